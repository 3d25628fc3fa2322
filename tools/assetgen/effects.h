// The nine sound effects.
#pragma once

#include <string>
#include <vector>

// Names of the effect files without ".wav".
extern const char *const kEffectNames[9];

// Renders the named effect as mono samples at 44100 Hz.
std::vector<float> renderEffect(const std::string &name);
