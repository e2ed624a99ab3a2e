// The desktop's decoders: a JPEG decoded straight into RGBA rows gives exactly what SDL_image's
// own decoder gives, a damaged one nothing; a PNG of every layout its format allows gives its
// colours as straight RGBA, a damaged one nothing and not a word on standard error; labels drawn in
// one size, then another, then the first again, come out as they did the first time (one font face
// serves every size).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/sdl/sdl_media.h"

namespace eng::sdl {
namespace {

namespace fs = std::filesystem;

// A PNG written here byte by byte, its pixel data stored uncompressed, so that every layout the
// format allows can be made: `samples` gives each pixel's samples at the file's bit depth.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is mixed in just when the bit shifted out was 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}
// Takes the lowest `bytes` bytes of v, highest first, and drops the rest: bigEndian(40, 2) gives
// 00 28.
std::string bigEndian(uint32_t v, int bytes = 4) {
  std::string out;
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return out;
}
std::string chunk(const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum covers the type and the data but not the
  // length.
  return bigEndian(static_cast<uint32_t>(data.size())) + type + data +
         bigEndian(crc32(type + data));
}
using Samples = std::function<std::vector<int>(int x, int y)>;
// Samples must fit the depth and come in the number and order the colour type calls for; nothing
// here checks them. `extra` holds finished chunks and goes between the header and the pixel data,
// where PNG wants its palette and transparency.
std::string pngFile(int w, int h, int depth, int colourType, const Samples& samples,
                    const std::string& extra = "", bool interlaced = false) {
  // The rows of one pass (the whole picture, or one of the seven interlaced passes).
  auto rows = [&](int x0, int y0, int dx, int dy) {
    std::string out;
    for (int y = y0; y < h; y += dy) {
      // A pass without columns must add nothing, not even filter bytes, or a decoder would take
      // those for the next pass's rows.
      if (x0 >= w) break;
      out.push_back(0);  // no filter
      uint32_t bits = 0;
      int held = 0;
      for (int x = x0; x < w; x += dx)
        for (int v : samples(x, y)) {
          if (depth == 16) {
            out += bigEndian(static_cast<uint32_t>(v), 2);
            continue;
          }
          // The leftmost pixel ends up in the highest bits: 4-bit samples 1 then 2 make 0x12. The
          // depths below 16 all divide 8, so `held` reaches exactly 8 and a sample never straddles
          // two bytes.
          bits = (bits << depth) | static_cast<uint32_t>(v);
          if ((held += depth) == 8) out.push_back(static_cast<char>(bits)), bits = 0, held = 0;
        }
      // Rows start on a byte boundary, so a partial last byte is padded on the right: 11 pixels of
      // 1 bit fill one byte and leave 3 bits, moved up by 5.
      if (held) out.push_back(static_cast<char>(bits << (8 - held)));
    }
    return out;
  };
  std::string raw;
  if (interlaced) {
    // Each entry is first column, first row, column step, row step. Together the passes visit each
    // pixel once; in an 11 x 6 picture the first one takes just (0,0) and (8,0).
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes) raw += rows(p[0], p[1], p[2], p[3]);
  } else {
    raw = rows(0, 0, 1, 1);
  }
  // A zlib stream of one stored block.
  uint32_t a = 1, b = 0;
  // The Adler-32 sum that ends a zlib stream; b must add the a already updated for this byte.
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  // A stored block's length has 16 bits, so the rows may take 65535 bytes at most. The largest
  // layout here, 16-bit RGBA, takes 6 rows of 1 + 11 * 8 bytes, 534.
  const auto n = static_cast<uint32_t>(raw.size());
  std::string z = "\x78\x01\x01";
  // Length and complement go low byte first, unlike the numbers elsewhere in a PNG: 534 is written
  // 16 02, then E9 FD.
  z += static_cast<char>(n & 0xFF), z += static_cast<char>(n >> 8);
  z += static_cast<char>(~n & 0xFF), z += static_cast<char>((~n >> 8) & 0xFF);
  z += raw + bigEndian((b << 16) | a);
  // Thirteen bytes. The two zeros, compression and filter method, are built by count because a
  // literal of zero characters would append as an empty string.
  const std::string header = bigEndian(static_cast<uint32_t>(w)) +
                             bigEndian(static_cast<uint32_t>(h)) + static_cast<char>(depth) +
                             static_cast<char>(colourType) + std::string(2, '\0') +
                             static_cast<char>(interlaced ? 1 : 0);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + extra + chunk("IDAT", z) + chunk("IEND", "");
}

class Decoders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("picture_decode_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  Media media;
};

TEST_F(Decoders, AJpegDecodesToWhatSdlImageGivesAndADamagedOneToNothing) {
  // A picture with smooth and sharp changes, saved as a JPEG.
  const int w = 301, h = 203;
  SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_NE(made, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the pitch, since SDL may pad the 903 bytes a row needs.
      uint8_t* p = static_cast<uint8_t*>(made->pixels) + y * made->pitch + x * 3;
      p[0] = static_cast<uint8_t>(x * 255 / w);
      // Squares of 20 pixels put some sharp edges inside the JPEG's 8-pixel blocks, not just
      // between them.
      p[1] = static_cast<uint8_t>((x / 20 + y / 20) % 2 ? 230 : 20);
      p[2] = static_cast<uint8_t>(y * 255 / h);
    }
  const std::string jpeg = (dir / "made.jpg").string();
  ASSERT_EQ(IMG_SaveJPG(made, jpeg.c_str(), 90), 0) << SDL_GetError();
  SDL_FreeSurface(made);

  Image mine;
  ASSERT_TRUE(media.loadImage(jpeg, mine));
  ASSERT_EQ(mine.width, w);
  ASSERT_EQ(mine.height, h);
  SDL_Surface* theirs = IMG_Load(jpeg.c_str());
  ASSERT_NE(theirs, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(theirs, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(theirs);
  ASSERT_NE(rgba, nullptr);
  // Checked before the comparison below, which reads w * 4 bytes per row from `mine` with no
  // padding between rows.
  ASSERT_EQ(mine.rgba.size(), static_cast<size_t>(w) * h * 4);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    differing +=
        std::memcmp(static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    &mine.rgba[static_cast<size_t>(y) * w * 4], static_cast<size_t>(w) * 4) != 0;
  SDL_FreeSurface(rgba);
  EXPECT_EQ(differing, 0) << "rows that differ";

  // Cut short: nothing, however far it got (never the rest filled with grey).
  std::ifstream in(jpeg, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file must be longer than 700 bytes for the second case to damage it, as substr stops
  // quietly at the end.
  for (const size_t keep : {bytes.size() / 2, size_t{700}}) {
    const std::string cut = (dir / ("cut" + std::to_string(keep) + ".jpg")).string();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // load.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, keep);
    Image damaged;
    EXPECT_FALSE(media.loadImage(cut, damaged)) << keep << " bytes";
    EXPECT_TRUE(damaged.rgba.empty()) << keep << " bytes";
  }
}

TEST_F(Decoders, APngOfEveryLayoutDecodesToItsColoursAndADamagedOneToNothingQuietly) {
  // Eleven columns leave a partial byte at depths 1 and 4, and 11 x 6 is large enough for all
  // seven interlaced passes to hold pixels.
  const int w = 11, h = 6;
  using Rgba = std::vector<int>;
  std::string palette;
  for (int i = 0; i < 16; ++i)
    palette += std::string{static_cast<char>(i * 16), static_cast<char>(255 - i * 16),
                           static_cast<char>(i * 3)};
  // Alpha for the first two palette entries only; PNG takes the entries after them as opaque.
  const std::string paletteAlpha = chunk("tRNS", std::string{'\0', '\x80'});
  struct Case {
    const char* name;
    int depth, colourType;
    Samples samples;
    std::function<Rgba(int, int)> colour;
    std::string extra;
    bool interlaced;
  };
  const Case cases[] = {
      {"grey, 1 bit", 1, 0, [](int x, int y) { return std::vector{(x + y) % 2}; },
       [](int x, int y) {
         return (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
       },
       "", false},
      {"grey, 16 bits", 16, 0, [](int x, int) { return std::vector{x * 6000}; },
       [](int x, int) {
         // Sixteen bits become eight by keeping the high byte, not by rescaling: at x = 10, 60000
         // gives 234, where dividing by 257 would give 233.
         return Rgba{x * 6000 >> 8, x * 6000 >> 8, x * 6000 >> 8, 255};
       },
       "", false},
      {"grey with a transparent level", 8, 0, [](int x, int) { return std::vector{x * 20}; },
       [](int x, int) {
         // The transparent level 0x0028 is 40, the grey of column 2. Its colour stays 40 and only
         // its alpha drops to 0.
         return Rgba{x * 20, x * 20, x * 20, x == 2 ? 0 : 255};
       },
       chunk("tRNS", std::string{'\0', '\x28'}), false},
      {"grey and alpha", 8, 4,
       [](int x, int y) {
         return std::vector{x * 20, y * 40};
       },
       [](int x, int y) {
         // The grey is not multiplied by alpha: the top row has alpha 0 and still keeps x * 20.
         return Rgba{x * 20, x * 20, x * 20, y * 40};
       },
       "", false},
      {"palette of 16, two entries see-through", 4, 3,
       [](int x, int y) { return std::vector{(x + y) % 16}; },
       [](int x, int y) {
         const int i = (x + y) % 16;
         // x + y runs from 0 to 15, so each palette entry is used; entry 1 gives 16, 239, 3 at
         // alpha 128.
         return Rgba{i * 16, 255 - i * 16, i * 3, i == 0 ? 0 : i == 1 ? 128 : 255};
       },
       chunk("PLTE", palette) + paletteAlpha, false},
      {"RGB with a transparent colour", 8, 2,
       [](int x, int y) {
         return std::vector{x % 2 * 255, y * 40, 7};
       },
       [](int x, int y) {
         // All three samples must match 0, 40, 7. In row 1 the odd columns differ in red alone and
         // stay opaque.
         return Rgba{x % 2 * 255, y * 40, 7, x % 2 == 0 && y == 1 ? 0 : 255};
       },
       chunk("tRNS", bigEndian(0, 2) + bigEndian(40, 2) + bigEndian(7, 2)), false},
      {"RGBA, 16 bits", 16, 6,
       [](int x, int y) {
         return std::vector{x * 5000, y * 9000, 65535, x * y * 900};
       },
       [](int x, int y) {
         return Rgba{x * 5000 >> 8, y * 9000 >> 8, 255, x * y * 900 >> 8};
       },
       "", false},
      {"RGBA, interlaced", 8, 6,
       [](int x, int y) {
         // Red tells the column and green the row, so a pixel put in the wrong place by a pass
         // shows up as a wrong colour.
         return std::vector{x * 23, y * 41, (x + y) * 9, 200 + x};
       },
       [](int x, int y) {
         return Rgba{x * 23, y * 41, (x + y) * 9, 200 + x};
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One path is rewritten for each layout, so a decoder that remembered results by path would
    // fail here.
    const std::string file = (dir / "layout.png").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << pngFile(w, h, c.depth, c.colourType, c.samples, c.extra, c.interlaced);
    Image img;
    ASSERT_TRUE(media.loadImage(file, img));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &img.rgba[static_cast<size_t>(y * w + x) * 4];
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), c.colour(x, y)) << x << "," << y;
      }
  }

  // Cut short, or a checksum that does not match: nothing, and nothing said by the decoder (the
  // caller says it, on its own thread; a decoder thread writing would land anywhere).
  const std::string whole = pngFile(w, h, 8, 6, [](int x, int y) {
    return std::vector{x, y, 0, 255};
  });
  std::string badSum = whole;
  // The type takes four bytes, so this is the fifth byte of the chunk's data, changed after its
  // checksum was worked out.
  badSum[whole.find("IDAT") + 8] ^= 0x01;
  // The last 40 bytes are the 12 of the end chunk, two checksums of 4, and 20 of the final row's
  // 45, so the header stays whole and pixels are missing.
  for (const auto& [name, bytes] : {std::pair{"cut short", whole.substr(0, whole.size() - 40)},
                                    std::pair{"bad checksum", badSum}}) {
    SCOPED_TRACE(name);
    const std::string file = (dir / "damaged.png").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    Image damaged;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(media.loadImage(file, damaged));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(damaged.rgba.empty());
  }
}

TEST_F(Decoders, ALabelInOneSizeThenAnotherThenTheFirstComesOutAsItDid) {
  const std::string text = "強:1 Boost";
  Image first, larger, again;
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 24, first));
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 40, larger));
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 24, again));
  // Shows that the size really changed in between; a face stuck at one size would pass the
  // equality checks below.
  EXPECT_GT(larger.height, first.height);
  EXPECT_GT(larger.width, first.width);
  EXPECT_EQ(again.width, first.width);
  EXPECT_EQ(again.height, first.height);
  EXPECT_TRUE(again.rgba == first.rgba);
}

}  // namespace
}  // namespace eng::sdl
