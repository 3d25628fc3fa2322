// PNG previews of composed screens, for looking at the pictures together the
// way the game puts them on screen.
#pragma once

#include <string>

#include "image.h"

// Writes an indexed picture as a palette PNG (stored, uncompressed deflate,
// or packed: deflated with the fixed codes).
// With keyTransparent the key colour (index 0) is see-through.
bool writePng(const std::string &path, const Image &img, bool keyTransparent = false, bool packed = false);

// The title screen as the game shows it when it starts: the title picture
// with the first entry underlined.
Image titleScreen();

// Writes play.png, title.png and results.png into dir.
bool writePreviews(const std::string &dir);
