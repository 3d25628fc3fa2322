// Uncompressed 8-bit BMP files with the shared palette.
#pragma once

#include <string>

#include "image.h"

// Writes img as a bottom-up 8-bit BMP (BITMAPINFOHEADER, 256-colour
// palette). Returns false when the file cannot be written.
bool writeBmp(const std::string &path, const Image &img);
