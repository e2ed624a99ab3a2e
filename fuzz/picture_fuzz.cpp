// Fuzz target for picture files: whatever the bytes, the header reader and the decoder agree,
// never go beyond the size limit nor what the file's length can hold, and what decodes has the
// pixels its size says.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/picture_size.h"
#include "engine/sdl/sdl_media.h"
#include "fuzz/check.h"

using fuzz::require;

namespace {

// The decoders read files: each input is written to one file of this process's own, removed
// when the process ends.
struct InputFile {
  // The process id keeps fuzzing processes that run side by side from overwriting each other's
  // input.
  const std::string path = "/tmp/mirajion-fuzz-picture-" + std::to_string(::getpid()) + ".bin";
  ~InputFile() { std::remove(path.c_str()); }
};

}  // namespace

// The media object and the path are made on the first call and reused, so each input replaces the
// one before it in the same file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static eng::sdl::Media media;
  static const InputFile input;
  const std::string& path = input.path;
  // Opening with "wb" empties the file first, so a short input keeps no tail of a longer one
  // before it.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "the input file can be written");
  const bool written = std::fwrite(data, 1, size, f) == size;
  // Closing comes first in the test so that it happens even after a short write. It also flushes
  // the buffer, which the readers below need as they open the file by its path.
  require(std::fclose(f) == 0 && written, "the input file can be written");

  const eng::PictureHeader header = eng::readPictureHeader(path);
  using Size = eng::PictureHeader::Size;
  if (header.size == Size::kRead)
    require(
        header.width > 0 && header.height > 0 && !eng::pictureTooLarge(header.width, header.height),
        "a size read is within the limit");
  if (header.size == Size::kTooLarge)
    require(eng::pictureTooLarge(header.width, header.height), "a size refused is beyond it");
  const uint64_t perByte = header.kind == eng::PictureHeader::Kind::kPng
                               ? eng::kMaxPngPixelsPerByte
                               : eng::kMaxJpegPixelsPerByte;
  // The bound itself counts as fitting: a 100-byte file may be read at exactly 100 * perByte
  // pixels, and only a larger count may be called implausible.
  if (header.size == Size::kImplausible)
    require(header.width * header.height > header.fileBytes * perByte,
            "a size refused for its file's length is more than the file can hold");
  if (header.size == Size::kRead)
    require(header.width * header.height <= header.fileBytes * perByte,
            "a size read is one its file can hold");
  if (header.size != Size::kUnread)
    require(header.kind != eng::PictureHeader::Kind::kOther, "sizes come from PNG and JPEG only");
  // Only the answer is compared, in both directions; w and h are not looked at.
  int w = 0, h = 0;
  require(eng::readPictureSize(path, w, h) == (header.size == Size::kRead),
          "the size reader answers as the header does");

  eng::Image image;
  // A failed decode is accepted whatever the header said, since a sound header can stand before
  // damaged picture data.
  const bool decoded = media.loadImage(path, image);
  if (decoded) {
    require(eng::refusal(header).empty() && header.kind != eng::PictureHeader::Kind::kOther,
            "only PNG and JPEG within the limits decode");
    // The signs are tested before the casts, which would turn a negative size into a huge unsigned
    // one.
    require(image.width > 0 && image.height > 0 &&
                !eng::pictureTooLarge(static_cast<uint64_t>(image.width),
                                      static_cast<uint64_t>(image.height)),
            "a decoded picture is within the limit");
    // Four bytes a pixel, so 3 by 2 needs 24. Casting the width first makes the whole product
    // size_t instead of int.
    require(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4,
            "a decoded picture has all its pixels");
    if (header.size == Size::kRead)
      require(static_cast<uint64_t>(image.width) == header.width &&
                  static_cast<uint64_t>(image.height) == header.height,
              "a picture decodes at the size its header gives");
  }
  return 0;
}
