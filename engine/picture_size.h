// A picture's size read from the head of its file (PNG or JPEG), without decoding its pixels,
// and the largest picture the game agrees to decode.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// Pictures larger than this on a side, or in all, are refused before they are decoded: a file
// of a few bytes can claim a size whose pixels would not fit in memory.
constexpr uint64_t kMaxPictureSide = 8192;
constexpr uint64_t kMaxPicturePixels = 64'000'000;

// True when a picture of this size is larger than the game decodes.
bool pictureTooLarge(uint64_t width, uint64_t height);

struct PictureHeader {
  enum class Kind { kOther, kPng, kJpeg };
  enum class Size {
    kRead,      // a PNG or an ordinary 8-bit JPEG of this size, within the limit
    kTooLarge,  // the header declares a size beyond the limit
    kUnread,    // damaged or out of the ordinary: only a full decode can tell
  };
  Kind kind = Kind::kOther;  // by the file's first bytes; kOther also when it cannot be read
  Size size = Size::kUnread;
  uint64_t width = 0, height = 0;  // set for kRead and kTooLarge
};

// What the head of a file declares. A size read says nothing about the rest of the file.
PictureHeader readPictureHeader(const std::string& path);

// The width and height a PNG or a baseline or progressive 8-bit JPEG file declares, when that
// is within the limit; false otherwise (the caller then decodes the whole file, which says what
// is wrong with it, or refuses it as too large).
bool readPictureSize(const std::string& path, int& width, int& height);

}  // namespace eng
