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
// The most pixels all the pictures read in a run may hold together (the game's own hold about
// 31 million; this leaves room for four times as much). A picture beyond it is stood in for.
constexpr uint64_t kMaxPixelsInAll = 128'000'000;

// True when a picture of this size is larger than the game decodes.
bool pictureTooLarge(uint64_t width, uint64_t height);

// The most pixels a file can hold per byte of its own. A PNG's rows are deflated: deflate never
// packs more than 1032 bytes into one (a 258-byte match coded in two 1-bit codes), and a row
// holds at most 8 pixels a byte (1 bit a pixel), so 8 x 1032. A Huffman-coded JPEG spends at
// least one bit on every 8x8 block of the component it codes at the lowest resolution (a
// quarter of the picture's on each side at most), so 8 x 64 x 16. A header claiming more than its
// file can hold is forged or cut short: the decoder would make room for all of it and fill what
// the file lacks.
constexpr uint64_t kMaxPngPixelsPerByte = 8 * 1032;
constexpr uint64_t kMaxJpegPixelsPerByte = 8 * 64 * 16;

struct PictureHeader {
  enum class Kind { kOther, kPng, kJpeg };
  enum class Size {
    kRead,         // a PNG or an ordinary 8-bit JPEG of this size, within the limit
    kTooLarge,     // the header declares a size beyond the limit
    kImplausible,  // more pixels than a file of its length can hold
    kUnsupported,  // a JPEG coding no known ratio bounds (arithmetic), which is not decoded
    kUnread,       // damaged or out of the ordinary: only a full decode can tell
  };
  Kind kind = Kind::kOther;  // by the file's first bytes; kOther also when it cannot be read
  Size size = Size::kUnread;
  uint64_t width = 0, height = 0;  // set for kRead, kTooLarge, kImplausible and kUnsupported
  uint64_t fileBytes = 0;          // the file's length
};

// Why a picture with this header is not decoded, for a message ("4000x4000 is larger than..."),
// or empty when the header does not refuse it.
std::string refusal(const PictureHeader& header);

// What the head of a file declares. A size read says nothing about the rest of the file.
PictureHeader readPictureHeader(const std::string& path);

// The width and height a PNG or a baseline or progressive 8-bit JPEG file declares, when that
// is within the limit; false otherwise (the caller then decodes the whole file, which says what
// is wrong with it, or refuses it as too large).
bool readPictureSize(const std::string& path, int& width, int& height);

}  // namespace eng
