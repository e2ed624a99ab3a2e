// Reads the size of a PNG from its first chunk (checked as the decoder checks it: signature,
// length, field values, CRC) and of a JPEG from its frame header, stepping from segment to
// segment by their lengths so that large metadata segments before it are skipped, not read.
#include "engine/picture_size.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace eng {

namespace {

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

using Size = PictureHeader::Size;

// Sets the size when the header is refused by it; the ordinary checks come after these, so that
// a picture too large, or larger than its file can hold, is refused whatever else its header says.
bool refused(PictureHeader& header, uint32_t w, uint32_t h, uint64_t pixelsPerByte) {
  if (pictureTooLarge(w, h))
    header.size = Size::kTooLarge;
  else if (uint64_t{w} * h > header.fileBytes * pixelsPerByte)
    header.size = Size::kImplausible;
  else
    return false;
  header.width = w;
  header.height = h;
  return true;
}

// The 8 signature bytes are already read and matched.
void pngSize(std::FILE* f, PictureHeader& header) {
  uint8_t chunk[25];  // length, "IHDR", 13 bytes of fields, CRC
  if (std::fread(chunk, 1, sizeof chunk, f) != sizeof chunk) return;
  if (bigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return;
  const uint8_t* fields = chunk + 8;
  const uint32_t w = bigEndian32(fields), h = bigEndian32(fields + 4);
  if (refused(header, w, h, kMaxPngPixelsPerByte)) return;
  if (crc32(chunk + 4, 17) != bigEndian32(chunk + 21)) return;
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
  if (!depthFits || fields[10] != 0 || fields[11] != 0 || fields[12] > 1) return;
  if (w == 0 || h == 0) return;
  header.size = Size::kRead;
  header.width = w;
  header.height = h;
}

// The 2 start-of-image bytes are already read and matched.
void jpegSize(std::FILE* f, PictureHeader& header) {
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    int c = std::fgetc(f);
    if (c != 0xFF) return;
    while (c == 0xFF) c = std::fgetc(f);  // fill bytes before a marker
    if (c == EOF) return;
    const int marker = c;
    // Markers that stand alone, without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    // Image data, the end or a second start before any frame header: not a picture we read.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8 || marker == 0x00) return;
    uint8_t lengthBytes[2];
    if (std::fread(lengthBytes, 1, 2, f) != 2) return;
    const uint32_t length = bigEndian16(lengthBytes);
    if (length < 2) return;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (!frame) {
      if (std::fseek(f, static_cast<long>(length - 2), SEEK_CUR) != 0) return;
      continue;
    }
    uint8_t fields[6];  // precision, height, width, components
    if (length < 8 || std::fread(fields, 1, sizeof fields, f) != sizeof fields) return;
    const uint32_t h = bigEndian16(fields + 1), w = bigEndian16(fields + 3);
    // Every coding puts its size here; the limit holds for all of them. An arithmetic coder can
    // spend next to nothing on a plain block, so no length of file bounds what it decodes to:
    // those are not decoded at all (browsers do not decode them either).
    if (pictureTooLarge(w, h) || marker < 0xC8) {
      if (refused(header, w, h, kMaxJpegPixelsPerByte)) return;
    } else {
      header.size = Size::kUnsupported;
      header.width = w;
      header.height = h;
      return;
    }
    // Baseline, extended and progressive Huffman coding only; the others decode fully.
    if (marker > 0xC2) return;
    const int components = fields[5];
    if (fields[0] != 8 || (components != 1 && components != 3)) return;
    if (length != 8 + 3 * static_cast<uint32_t>(components)) return;
    // A height of 0 is given later in the data: only the full decode finds it.
    if (w == 0 || h == 0) return;
    header.size = Size::kRead;
    header.width = w;
    header.height = h;
    return;
  }
}

}  // namespace

bool pictureTooLarge(uint64_t width, uint64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels;
}

std::string refusal(const PictureHeader& header) {
  const std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
  switch (header.size) {
    case Size::kTooLarge:
      return size + " is larger than a picture may be (" + std::to_string(kMaxPictureSide) +
             " on a side, " + std::to_string(kMaxPicturePixels / 1'000'000) + " megapixels in all)";
    case Size::kImplausible:
      return "its header claims " + size + ", more than its " + std::to_string(header.fileBytes) +
             " bytes can hold (forged or cut short)";
    case Size::kUnsupported:
      return "an arithmetic-coded JPEG, which is not decoded";
    case Size::kRead:
    case Size::kUnread:
      break;
  }
  return {};
}

PictureHeader readPictureHeader(const std::string& path) {
  PictureHeader header;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return header;
  struct stat st;
  if (::fstat(::fileno(f.get()), &st) != 0) return header;
  header.fileBytes = static_cast<uint64_t>(st.st_size);
  uint8_t head[8];
  if (std::fread(head, 1, 2, f.get()) != 2) return header;
  if (head[0] == 0xFF && head[1] == 0xD8) {
    header.kind = PictureHeader::Kind::kJpeg;
    jpegSize(f.get(), header);
    return header;
  }
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fread(head + 2, 1, 6, f.get()) != 6 || std::memcmp(head, kPngSignature, 8) != 0)
    return header;
  header.kind = PictureHeader::Kind::kPng;
  pngSize(f.get(), header);
  return header;
}

bool readPictureSize(const std::string& path, int& width, int& height) {
  const PictureHeader header = readPictureHeader(path);
  if (header.size != PictureHeader::Size::kRead) return false;
  width = static_cast<int>(header.width);
  height = static_cast<int>(header.height);
  return true;
}

}  // namespace eng
