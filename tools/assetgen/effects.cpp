#include "effects.h"
const char *const kEffectNames[9] = {"pelk", "hit1", "kan", "oo", "msg", "select", "sw", "jump", "puwa"};
std::vector<float> renderEffect(const std::string &) { return {}; }
