// A picture's size read from the head of its file (PNG or JPEG), without decoding its pixels: the
// headless backend sizes textures with it and decodes only when a screenshot needs the pixels.
#pragma once

#include <string>

namespace eng {

// The width and height a PNG or a baseline or progressive 8-bit JPEG file declares. False when
// the file cannot be opened, is of another kind, or its header is damaged or out of the ordinary
// (very large, an unusual JPEG coding): the caller then decodes the whole file, which says what
// is wrong with it. A true answer says nothing about the rest of the file.
bool readPictureSize(const std::string& path, int& width, int& height);

}  // namespace eng
