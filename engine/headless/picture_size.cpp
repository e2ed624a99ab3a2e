// Reads the size of a PNG from its first chunk (checked as the decoder checks it: signature,
// length, field values, CRC) and of a JPEG from its frame header, stepping from segment to
// segment by their lengths so that large metadata segments before it are skipped, not read.
#include "engine/headless/picture_size.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace eng {

namespace {

// Larger pictures take the full decode, which knows its own limits.
constexpr uint32_t kMaxSide = 16384;
// A JPEG whose frame header is not within this many segments is not one we expect.
constexpr int kMaxSegments = 4096;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t bigEndian16(const uint8_t* p) {
  return (uint32_t{p[0]} << 8) | p[1];
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

bool sideFits(uint32_t side) {
  return side > 0 && side <= kMaxSide;
}

// The 8 signature bytes are already read and matched.
bool pngSize(std::FILE* f, int& width, int& height) {
  uint8_t chunk[25];  // length, "IHDR", 13 bytes of fields, CRC
  if (std::fread(chunk, 1, sizeof chunk, f) != sizeof chunk) return false;
  if (bigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return false;
  if (crc32(chunk + 4, 17) != bigEndian32(chunk + 21)) return false;
  const uint8_t* fields = chunk + 8;
  const uint32_t w = bigEndian32(fields), h = bigEndian32(fields + 4);
  const int depth = fields[8], colour = fields[9];
  bool depthFits = false;
  switch (colour) {
    case 0:
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:
      depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:
    case 4:
    case 6:
      depthFits = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  if (!depthFits || fields[10] != 0 || fields[11] != 0 || fields[12] > 1) return false;
  if (!sideFits(w) || !sideFits(h)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// The 2 start-of-image bytes are already read and matched.
bool jpegSize(std::FILE* f, int& width, int& height) {
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    int c = std::fgetc(f);
    if (c != 0xFF) return false;
    while (c == 0xFF) c = std::fgetc(f);  // fill bytes before a marker
    if (c == EOF) return false;
    const int marker = c;
    // Markers that stand alone, without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    // Image data, the end or a second start before any frame header: not a picture we read.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) return false;
    uint8_t lengthBytes[2];
    if (std::fread(lengthBytes, 1, 2, f) != 2) return false;
    const uint32_t length = bigEndian16(lengthBytes);
    if (length < 2) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frame) {
      if (std::fseek(f, static_cast<long>(length - 2), SEEK_CUR) != 0) return false;
      continue;
    }
    // Baseline, extended and progressive Huffman coding only; the others decode fully.
    if (marker > 0xC2) return false;
    uint8_t header[6];  // precision, height, width, components
    if (length < 8 || std::fread(header, 1, sizeof header, f) != sizeof header) return false;
    const uint32_t h = bigEndian16(header + 1), w = bigEndian16(header + 3);
    const int components = header[5];
    if (header[0] != 8 || (components != 1 && components != 3)) return false;
    if (length != 8 + 3 * static_cast<uint32_t>(components)) return false;
    // A height of 0 is given later in the data: only the full decode finds it.
    if (!sideFits(w) || !sideFits(h)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  }
  return false;
}

}  // namespace

bool readPictureSize(const std::string& path, int& width, int& height) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  uint8_t head[8];
  if (std::fread(head, 1, 2, f.get()) != 2) return false;
  if (head[0] == 0xFF && head[1] == 0xD8) return jpegSize(f.get(), width, height);
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fread(head + 2, 1, 6, f.get()) != 6 || std::memcmp(head, kPngSignature, 8) != 0)
    return false;
  return pngSize(f.get(), width, height);
}

}  // namespace eng
