// A picture's size read from its file's header matches what the decoder gives, for PNG and JPEG
// (with large metadata before the frame header too); damaged or unusual headers read as nothing.
// Textures made from the header alone decode on first use (headless) or ahead (the window): a
// damaged body is said when its pixels are first asked for, once, and not drawn; a damaged
// header still gives the stand-in at once.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/picture_size.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture.h"
#include "fake_backend.h"
#include "headless_assets_fixture.h"

namespace eng {
namespace {

using Bytes = std::vector<unsigned char>;

class PictureSizeTest : public HeadlessAssetsFixture {
 protected:
  PictureSizeTest() : HeadlessAssetsFixture("picture-size") {}

  // A w x h picture in the given layout, saved by SDL_image; its bytes.
  Bytes save(const std::string& file, int w, int h, Uint32 format, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format);
    EXPECT_NE(s, nullptr) << SDL_GetError();
    if (!s) return {};
    if (s->format->palette) {
      SDL_Color colours[2] = {{10, 20, 30, 255}, {200, 100, 50, 255}};
      SDL_SetPaletteColors(s->format->palette, colours, 0, 2);
    }
    SDL_Rect half{0, 0, w / 2 + 1, h};
    SDL_FillRect(s, &half, SDL_MapRGBA(s->format, 200, 100, 50, 255));
    const int saved =
        jpeg ? IMG_SaveJPG(s, path(file).c_str(), 90) : IMG_SavePNG(s, path(file).c_str());
    SDL_FreeSurface(s);
    EXPECT_EQ(saved, 0) << IMG_GetError();
    return read(file);
  }
  Bytes read(const std::string& file) const {
    std::ifstream in(path(file), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write(const std::string& file, const Bytes& bytes) const {
    std::ofstream out(path(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // The size SDL_image decodes, or 0 x 0 when it cannot.
  std::pair<int, int> decodedSize(const std::string& file) const {
    SDL_Surface* s = IMG_Load(path(file).c_str());
    if (!s) return {0, 0};
    std::pair<int, int> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
  }
};

// A JPEG with metadata segments before its frame header, as cameras and editors write them.
Bytes withMetadata(const Bytes& jpeg, size_t segments, size_t length) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);  // start of image
  for (size_t k = 0; k < segments; ++k) {
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length & 0xFF));
    out.insert(out.end(), length - 2,
               static_cast<unsigned char>(0xFF));  // bytes that look like markers
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The offset of the first frame header marker of a JPEG.
size_t frameMarker(const Bytes& jpeg) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return i;
  return 0;
}

TEST_F(PictureSizeTest, HeaderSizeMatchesTheDecodedSize) {
  struct Case {
    const char* name;
    int w, h;
    Uint32 format;
    bool jpeg;
  };
  const Case cases[] = {{"rgba.png", 37, 5, SDL_PIXELFORMAT_RGBA32, false},
                        {"rgb.png", 1, 300, SDL_PIXELFORMAT_RGB24, false},
                        {"palette.png", 130, 7, SDL_PIXELFORMAT_INDEX8, false},
                        {"photo.jpg", 333, 17, SDL_PIXELFORMAT_RGB24, true},
                        {"tall.jpg", 9, 1025, SDL_PIXELFORMAT_RGB24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = save(c.name, c.w, c.h, c.format, c.jpeg);
    ASSERT_FALSE(bytes.empty());
    int w = 0, h = 0;
    ASSERT_TRUE(readPictureSize(path(c.name), w, h));
    EXPECT_EQ(std::make_pair(w, h), decodedSize(c.name));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h));
  }
  // Metadata larger than one read of the file's head, and the lengths it is stepped by.
  write("meta.jpg", withMetadata(read("photo.jpg"), 3, 65535));
  ASSERT_EQ(decodedSize("meta.jpg"), std::make_pair(333, 17));
  int w = 0, h = 0;
  ASSERT_TRUE(readPictureSize(path("meta.jpg"), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(333, 17));
}

TEST_F(PictureSizeTest, DamagedOrUnusualHeadersReadAsNothing) {
  const Bytes png = save("good.png", 4, 3, SDL_PIXELFORMAT_RGBA32, false);
  const Bytes jpeg = save("good.jpg", 16, 16, SDL_PIXELFORMAT_RGB24, true);
  ASSERT_GT(png.size(), 33u);
  const size_t sof = frameMarker(jpeg);
  ASSERT_GT(sof, 0u);

  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}});
  cases.push_back({"png cut in its first chunk", Bytes(png.begin(), png.begin() + 30)});
  Bytes badCrc = png;
  badCrc[29] ^= 0x01;
  cases.push_back({"png first chunk with a wrong checksum", badCrc});
  Bytes zeroWidth = png;
  zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;  // checksum left as it was
  cases.push_back({"png zero width", zeroWidth});
  Bytes notHeader = png;
  notHeader[12] = 'I', notHeader[13] = 'D', notHeader[14] = 'A', notHeader[15] = 'T';
  cases.push_back({"png not starting with its header chunk", notHeader});
  cases.push_back({"jpeg cut before its frame header",
                   Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(sof))});
  cases.push_back({"jpeg cut inside its frame header",
                   Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(sof) + 6)});
  Bytes lossless = jpeg;
  lossless[sof + 1] = 0xC3;
  cases.push_back({"jpeg with lossless coding", lossless});
  Bytes zeroHeight = jpeg;
  zeroHeight[sof + 5] = zeroHeight[sof + 6] = 0;
  cases.push_back({"jpeg height given later", zeroHeight});
  Bytes badLength = withMetadata(jpeg, 1, 100);
  badLength[4] = 0, badLength[5] = 1;
  cases.push_back({"jpeg segment length under 2", badLength});
  Bytes runsOff = withMetadata(jpeg, 1, 100);
  runsOff[4] = 0xFF, runsOff[5] = 0xFF;
  runsOff.resize(200);
  cases.push_back({"jpeg segment running off the end", runsOff});

  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    write("case.bin", bytes);
    int w = -1, h = -1;
    EXPECT_FALSE(readPictureSize(path("case.bin"), w, h));
  }
  int w = -1, h = -1;
  EXPECT_FALSE(readPictureSize(path("not there.png"), w, h));
}

// Both backends make textures from the header alone: headless decodes the pixels at their first
// use, the window's decodes them ahead on worker threads (the main thread decoding a picture
// itself when it asks before a worker has begun it). Either way the pixels are the file's, and a
// damaged body is said once, when its pixels are first asked for.
TEST_F(PictureSizeTest, TexturesFromTheHeaderDecodeTheirPixelsLaterOrAhead) {
  const Bytes png = save("body.png", 3, 2, SDL_PIXELFORMAT_RGBA32, false);
  ASSERT_GT(png.size(), 40u);
  // The header whole, the pixel data cut short.
  write("body.png", Bytes(png.begin(), png.begin() + 40));
  ASSERT_EQ(decodedSize("body.png"), std::make_pair(0, 0));
  Bytes badHeader = png;
  badHeader[29] ^= 0x01;
  write("header.png", badHeader);
  write("fine.png", png);
  std::vector<std::string> many;
  for (int i = 0; i < 24; ++i) {
    many.push_back("copy" + std::to_string(i) + ".png");
    write(many.back(), png);
  }

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend window;  // no window opened: it decodes ahead all the same
  for (Backend* b : {static_cast<Backend*>(&backend_), static_cast<Backend*>(&window)}) {
    SCOPED_TRACE(b == &window ? "window" : "headless");
    textures::clear();
    engine::reset();
    engine::setBackend(b);
    engine::setAssetDir(dir_.string());

    ::testing::internal::CaptureStderr();
    std::vector<std::string> files = {"body.png", "fine.png"};
    files.insert(files.end(), many.begin(), many.end());
    textures::preload(files);
    Texture* body = textures::get("body.png");
    Texture* fine = textures::get("fine.png");
    const std::string atLoad = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(atLoad, "");  // the damaged body is not known yet
    EXPECT_FALSE(body->placeholder());
    EXPECT_EQ(body->width(), 3);
    EXPECT_EQ(body->height(), 2);
    EXPECT_EQ(fine->width(), 3);
    EXPECT_EQ(fine->pixels()[0], 200);  // the filled half is there on first use
    EXPECT_EQ(fine->pixels()[3], 255);
    // Asked for from the last (likely not begun yet) to the first (likely decoded already).
    for (auto it = many.rbegin(); it != many.rend(); ++it)
      EXPECT_EQ(textures::get(*it)->pixels(), fine->pixels()) << *it;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(body->pixels(), Bytes{});  // nothing to draw, and nothing allocated for it
    EXPECT_EQ(body->pixels(), Bytes{});
    const std::string atDraw = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(atDraw.find("body.png"), std::string::npos) << atDraw;
    EXPECT_EQ(atDraw.find("body.png"), atDraw.rfind("body.png")) << atDraw;

    // A header that does not read: said at once and stood in for, as a file that will not decode.
    ::testing::internal::CaptureStderr();
    Texture* header = textures::get("header.png");
    const std::string atHeader = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(header->placeholder());
    EXPECT_EQ(header->width(), 64);
    EXPECT_NE(atHeader.find("header.png"), std::string::npos) << atHeader;
    EXPECT_EQ(atHeader.find("header.png"), atHeader.rfind("header.png")) << atHeader;
  }
  // Pictures still being decoded ahead when the backend goes are left to their first use.
  textures::clear();
  engine::reset();
  engine::setBackend(&window);
  textures::preload(many);
  engine::setBackend(&backend_);
  EXPECT_EQ(textures::get(many.back())->pixels()[0], 200);
  textures::clear();
  engine::reset();
  engine::setBackend(&backend_);
}

// The checksum of a PNG chunk (over its type and data).
uint32_t pngCrc(const unsigned char* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}
void putBigEndian32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = (v >> (24 - 8 * k)) & 0xFF;
}
// A PNG whose header claims another size, with a checksum that matches (the body stays small).
Bytes pngClaiming(Bytes png, uint32_t w, uint32_t h) {
  putBigEndian32(png, 16, w);
  putBigEndian32(png, 20, h);
  putBigEndian32(png, 29, pngCrc(png.data() + 12, 17));
  return png;
}
// A JPEG whose frame header claims another size, and optionally another coding.
Bytes jpegClaiming(Bytes jpeg, uint32_t w, uint32_t h, unsigned char marker = 0) {
  const size_t sof = frameMarker(jpeg);
  if (marker) jpeg[sof + 1] = marker;
  jpeg[sof + 5] = (h >> 8) & 0xFF, jpeg[sof + 6] = h & 0xFF;
  jpeg[sof + 7] = (w >> 8) & 0xFF, jpeg[sof + 8] = w & 0xFF;
  return jpeg;
}

// A picture beyond the limit is refused from its header, before anything is decoded, by both the
// headless backend (which reads headers) and the window's (which decodes whole files): the file
// is named once with its size and stood in for. At the limit, pictures still read.
TEST_F(PictureSizeTest, PicturesBeyondTheLimitAreRefusedBeforeTheyAreDecoded) {
  const Bytes png = save("small.png", 4, 3, SDL_PIXELFORMAT_RGBA32, false);
  const Bytes jpeg = save("small.jpg", 16, 16, SDL_PIXELFORMAT_RGB24, true);
  ASSERT_GT(frameMarker(jpeg), 0u);
  save("wide.png", 8193, 1, SDL_PIXELFORMAT_RGBA32, false);  // a real one: it decodes
  save("widest.png", 8192, 1, SDL_PIXELFORMAT_RGBA32, false);
  write("huge.png", pngClaiming(png, 65535, 65535));
  write("area.png", pngClaiming(png, 8192, 8192));  // 67 megapixels
  // Long enough to hold that many pixels: the limit is what refuses or lets it through here.
  Bytes areaLimit = pngClaiming(png, 8000, 8000);
  areaLimit.resize(8000 * 8000 / kMaxPngPixelsPerByte + 1);
  write("area-limit.png", areaLimit);
  write("huge.jpg", jpegClaiming(jpeg, 65535, 65535));
  write("lossless.jpg", jpegClaiming(jpeg, 9000, 9000, 0xC3));
  write("tall-limit.jpg", jpegClaiming(jpeg, 10, 8192));

  struct Case {
    const char* file;
    PictureHeader::Size size;
    uint64_t w, h;
  };
  using S = PictureHeader::Size;
  const Case cases[] = {
      {"huge.png", S::kTooLarge, 65535, 65535},   {"wide.png", S::kTooLarge, 8193, 1},
      {"area.png", S::kTooLarge, 8192, 8192},     {"huge.jpg", S::kTooLarge, 65535, 65535},
      {"lossless.jpg", S::kTooLarge, 9000, 9000}, {"widest.png", S::kRead, 8192, 1},
      {"area-limit.png", S::kRead, 8000, 8000},   {"tall-limit.jpg", S::kRead, 10, 8192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const PictureHeader header = readPictureHeader(path(c.file));
    EXPECT_EQ(header.size, c.size);
    EXPECT_EQ(std::make_pair(header.width, header.height), std::make_pair(c.w, c.h));
  }
  ASSERT_EQ(decodedSize("wide.png"), std::make_pair(8193, 1));

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend window;  // no window opened: its pictures are decoded all the same
  for (Backend* b : {static_cast<Backend*>(&backend_), static_cast<Backend*>(&window)}) {
    SCOPED_TRACE(b == &window ? "window" : "headless");
    engine::reset();
    engine::setBackend(b);
    engine::setAssetDir(dir_.string());
    std::vector<std::string> refused;
    for (const Case& c : cases)
      if (c.size == S::kTooLarge) refused.push_back(c.file);
    ::testing::internal::CaptureStderr();
    textures::preload(refused);
    for (const std::string& file : refused) EXPECT_TRUE(textures::get(file)->placeholder()) << file;
    Texture* widest = textures::get("widest.png");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(widest->placeholder());
    EXPECT_EQ(widest->pixels().size(), 8192u * 4);
    for (const Case& c : cases) {
      if (c.size != S::kTooLarge) continue;
      const std::string line = std::string("mirajion: cannot load picture '") + c.file +
                               "': " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " is larger than a picture may be";
      EXPECT_NE(err.find(line), std::string::npos) << err;
      EXPECT_EQ(err.find(c.file), err.rfind(c.file)) << err;  // once
    }
    // The decoder itself refuses them too, for a file read again after it changed.
    Image img;
    for (const std::string& file : refused) EXPECT_FALSE(b->loadImage(path(file), img)) << file;
    EXPECT_TRUE(img.rgba.empty());
  }
  engine::reset();
  engine::setBackend(&backend_);
}

// A header claiming more pixels than its file could hold (a forged one, or a file cut short)
// is refused before anything is decoded, as one too large is, by both backends: the decoder
// would make room for all it claims and fill in what the file lacks. So is a JPEG whose coding
// no length of file bounds.
TEST_F(PictureSizeTest, PicturesClaimingMoreThanTheirFileHoldsAreRefusedBeforeTheyAreDecoded) {
  const Bytes png = save("small.png", 4, 3, SDL_PIXELFORMAT_RGBA32, false);
  const Bytes jpeg = save("small.jpg", 16, 16, SDL_PIXELFORMAT_RGB24, true);
  ASSERT_GT(frameMarker(jpeg), 0u);
  ASSERT_LT(png.size(), 100u);
  auto padded = [](Bytes b, size_t size) {
    b.resize(size);
    return b;
  };
  using S = PictureHeader::Size;
  struct Case {
    const char* file;
    Bytes bytes;
    S size;
    uint64_t w, h;
  };
  const uint64_t ratio = kMaxPngPixelsPerByte;
  const Case cases[] = {
      {"forged.png", pngClaiming(png, 8192, 7812), S::kImplausible, 8192, 7812},
      {"forged.jpg", jpegClaiming(jpeg, 8000, 8000), S::kImplausible, 8000, 8000},
      // As many pixels as 100 bytes can hold, in 100 bytes and in 99.
      {"just.png", padded(pngClaiming(png, ratio / 2, 200), 100), S::kRead, ratio / 2, 200},
      {"short.png", padded(pngClaiming(png, ratio / 2, 200), 99), S::kImplausible, ratio / 2, 200},
      {"arithmetic.jpg", jpegClaiming(jpeg, 16, 16, 0xC9), S::kUnsupported, 16, 16},
      {"arithmetic-progressive.jpg", jpegClaiming(jpeg, 16, 16, 0xCA), S::kUnsupported, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file, c.bytes);
    const PictureHeader header = readPictureHeader(path(c.file));
    EXPECT_EQ(header.size, c.size);
    EXPECT_EQ(std::make_pair(header.width, header.height), std::make_pair(c.w, c.h));
    EXPECT_EQ(header.fileBytes, c.bytes.size());
  }

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend window;
  for (Backend* b : {static_cast<Backend*>(&backend_), static_cast<Backend*>(&window)}) {
    SCOPED_TRACE(b == &window ? "window" : "headless");
    engine::reset();
    engine::setBackend(b);
    engine::setAssetDir(dir_.string());
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
      if (c.size == S::kRead) continue;
      EXPECT_TRUE(textures::get(c.file)->placeholder()) << c.file;
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("mirajion: cannot load picture 'forged.png': its header claims 8192x7812, "
                       "more than its " +
                       std::to_string(cases[0].bytes.size()) + " bytes can hold"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("mirajion: cannot load picture 'arithmetic.jpg': an arithmetic-coded JPEG"),
              std::string::npos)
        << err;
    Image img;
    for (const Case& c : cases) {
      if (c.size == S::kRead) continue;
      EXPECT_FALSE(b->loadImage(path(c.file), img)) << c.file;
    }
    EXPECT_TRUE(img.rgba.empty());
  }
  engine::reset();
  engine::setBackend(&backend_);
}

// Only the PNG and JPEG decoders run, whose sizes are checked before decoding: a file of another
// kind, or one that starts as a JPEG but goes on as a drawing (which would be drawn at any size
// it asks for), is not decoded by either backend.
TEST_F(PictureSizeTest, OnlyPngAndJpegFilesAreDecoded) {
  const std::string drawing =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
      "<rect width=\"20\" height=\"10\" fill=\"red\"/></svg>";
  write("drawing.svg", Bytes(drawing.begin(), drawing.end()));
  Bytes posing{0xFF, 0xD8, 0xFF};
  posing.insert(posing.end(), drawing.begin(), drawing.end());
  write("drawing.jpg", posing);
  SDL_Surface* bitmap = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_EQ(SDL_SaveBMP(bitmap, path("bitmap.bmp").c_str()), 0);
  SDL_FreeSurface(bitmap);
  ASSERT_EQ(decodedSize("bitmap.bmp"), std::make_pair(4, 4));  // the general loader would

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend window;
  for (Backend* b : {static_cast<Backend*>(&backend_), static_cast<Backend*>(&window)}) {
    SCOPED_TRACE(b == &window ? "window" : "headless");
    Image img;
    for (const char* file : {"drawing.svg", "drawing.jpg", "bitmap.bmp"})
      EXPECT_FALSE(b->loadImage(path(file), img)) << file;
  }
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(textures::get("bitmap.bmp")->placeholder());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "mirajion: cannot load picture 'bitmap.bmp': not a PNG or JPEG picture\n");
}

// A backend whose decoding throws for one file, on whichever thread decodes it.
class ThrowingBackend : public NullBackend {
 public:
  bool loadImage(const std::string& path, Image& out) override {
    if (path.find("boom") != std::string::npos) throw std::bad_alloc();
    out.width = out.height = 1;  // (the null backend's own records are not for several threads)
    out.rgba.assign(4, 255);
    return true;
  }
  bool loadsImagesConcurrently() const override { return true; }
};

// Memory running out while a picture decodes, on a loading thread or the main one, stands the
// picture in and says so; the other pictures load and the program goes on.
TEST(PictureLoading, AnExceptionWhileDecodingNeverLeavesTheThread) {
  ThrowingBackend b;
  engine::reset();
  engine::setBackend(&b);
  ::testing::internal::CaptureStderr();
  textures::preload({"a.png", "boom1.png", "b.png", "c.png", "boom2.png", "d.png"});
  Texture* later = textures::get("boom3.png");
  const std::string err = ::testing::internal::GetCapturedStderr();
  for (const char* file : {"a.png", "b.png", "c.png", "d.png"})
    EXPECT_FALSE(textures::get(file)->placeholder()) << file;
  for (const char* file : {"boom1.png", "boom2.png"})
    EXPECT_TRUE(textures::get(file)->placeholder()) << file;
  EXPECT_TRUE(later->placeholder());
  EXPECT_EQ(err,
            "mirajion: cannot load picture 'boom1.png': out of memory while decoding it\n"
            "mirajion: cannot load picture 'boom2.png': out of memory while decoding it\n"
            "mirajion: cannot load picture 'boom3.png': out of memory while decoding it\n");
  engine::reset();
  engine::setBackend(nullptr);
}

// The address space this process has mapped, in bytes.
size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// A picture of 256 MB made from its header alone, first drawn with the address space limited to
// a little more than is mapped already; ends the process with 0 when it gives no pixels.
[[noreturn]] void firstDrawUnderALimit() {
  Ref<Texture> t = make<Texture>("big.png", 8192, 7812, std::vector<uint8_t>{}, false);
  t->setPixelsUnread();
  const rlimit limit{mappedBytes() + (64u << 20), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  std::_Exit(t->pixels().empty() ? 0 : 1);
}

// Memory running short when a picture made from its header alone is first drawn and its file
// does not decode: the picture is not drawn and the program goes on, with nothing allocated for
// the pixels it lacks.
TEST(PictureLoadingDeathTest, MemoryRunningShortAtTheFirstDrawEndsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's reservations leave no room for a limit on the address space";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(firstDrawUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// A backend whose every picture claims 8000 x 8000 from its header: the sizes alone are read.
class ClaimingBackend : public NullBackend {
 public:
  bool readImageSize(const std::string&, int& width, int& height) override {
    width = height = 8000;
    return true;
  }
};

// The pictures read in a run hold at most so many pixels together: the first picture past that
// is stood in for and said, and clearing the cache gives the room back.
TEST(PictureLoading, ThePicturesTogetherHoldAtMostTheLimit) {
  static_assert(2 * 8000 * 8000 <= kMaxPixelsInAll && 3 * 8000 * 8000 > kMaxPixelsInAll);
  ClaimingBackend b;
  engine::reset();
  engine::setBackend(&b);
  ::testing::internal::CaptureStderr();
  textures::preload({"a.png", "b.png"});
  Texture* third = textures::get("c.png");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(textures::get("a.png")->placeholder());
  EXPECT_FALSE(textures::get("b.png")->placeholder());
  EXPECT_TRUE(third->placeholder());
  EXPECT_EQ(err,
            "mirajion: cannot load picture 'c.png': 8000x8000 would take the pictures read "
            "past 128 megapixels in all\n");
  textures::clear();
  EXPECT_FALSE(textures::get("c.png")->placeholder());
  engine::reset();
  engine::setBackend(nullptr);
}

}  // namespace
}  // namespace eng
