// Pictures decode to straight RGBA rows whatever layout the file holds: RGBA, RGB with padded
// rows, palette colours, and JPEG; preloading puts the same textures in the cache as asking for
// them one by one, with stand-ins for files that do not load; pixels let go once on the GPU are
// read again from the file.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/texture.h"
#include "headless_assets_fixture.h"

namespace eng {
namespace {

// The colour of cell (x, y) of a picture 3 cells wide and 2 high: row 0 red, green, blue; row 1
// white, black, grey.
SDL_Color expected(int x, int y) {
  static const SDL_Color kRows[2][3] = {
      {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
      {{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}}};
  return kRows[y][x];
}

// The picture in cells of `cell` pixels a side (odd widths give padded rows in RGB).
SDL_Surface* pictureIn(Uint32 format, int cell = 1) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, 3 * cell, 2 * cell, SDL_BITSPERPIXEL(format), format);
  if (!s) return nullptr;
  if (s->format->palette) {
    SDL_Color colours[6];
    for (int i = 0; i < 6; ++i) colours[i] = expected(i % 3, i / 3);
    SDL_SetPaletteColors(s->format->palette, colours, 0, 6);
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const SDL_Color c = expected(x, y);
      SDL_Rect px{x * cell, y * cell, cell, cell};
      SDL_FillRect(s, &px, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    }
  return s;
}

class ImageLayoutTest : public HeadlessAssetsFixture {
 protected:
  ImageLayoutTest() : HeadlessAssetsFixture("image-layout") {}
};

TEST_F(ImageLayoutTest, EveryLayoutDecodesToStraightRgbaRows) {
  struct Case {
    const char* name;
    Uint32 format;
    bool jpeg;
    int cell;
  };
  // JPEG works in blocks of 16 pixels: its cells fill whole blocks.
  const Case cases[] = {{"rgba.png", SDL_PIXELFORMAT_RGBA32, false, 1},
                        {"rgb.png", SDL_PIXELFORMAT_RGB24, false, 1},
                        {"palette.png", SDL_PIXELFORMAT_INDEX8, false, 1},
                        {"photo.jpg", SDL_PIXELFORMAT_RGB24, true, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* s = pictureIn(c.format, c.cell);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    const int saved =
        c.jpeg ? IMG_SaveJPG(s, path(c.name).c_str(), 100) : IMG_SavePNG(s, path(c.name).c_str());
    SDL_FreeSurface(s);
    ASSERT_EQ(saved, 0) << IMG_GetError();

    Image img;
    ASSERT_TRUE(backend_.loadImage(path(c.name), img));
    ASSERT_EQ(img.width, 3 * c.cell);
    ASSERT_EQ(img.height, 2 * c.cell);
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width * img.height * 4));
    const int tolerance = c.jpeg ? 8 : 0;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const int px = x * c.cell + c.cell / 2, py = y * c.cell + c.cell / 2;
        const uint8_t* p = &img.rgba[static_cast<size_t>(py * img.width + px) * 4];
        const SDL_Color e = expected(x, y);
        EXPECT_NEAR(p[0], e.r, tolerance) << x << "," << y;
        EXPECT_NEAR(p[1], e.g, tolerance) << x << "," << y;
        EXPECT_NEAR(p[2], e.b, tolerance) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
      }
  }
}

TEST_F(ImageLayoutTest, PreloadFillsTheCacheAsGetWould) {
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    SDL_Surface* s = pictureIn(SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    files.push_back(std::string(1, 'p').append(std::to_string(i)).append(".png"));
    ASSERT_EQ(IMG_SavePNG(s, path(files.back()).c_str()), 0);
    SDL_FreeSurface(s);
  }
  files.push_back("missing.png");
  files.push_back("p0.png");  // asked for twice

  testing::internal::CaptureStderr();
  textures::preload(files);
  const std::string said = testing::internal::GetCapturedStderr();

  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    Texture* t = textures::get(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fileName(), f);
    if (f == "missing.png") {
      EXPECT_TRUE(t->placeholder());
    } else {
      EXPECT_FALSE(t->placeholder());
      EXPECT_EQ(t->width(), 3);
      EXPECT_EQ(t->pixels()[4], 0);  // pixel 1 of row 0 is green
      EXPECT_EQ(t->pixels()[5], 255);
    }
  }
  // The same object the second time; the missing file said once, by name.
  EXPECT_EQ(textures::get("p3.png"), textures::get("p3.png"));
  EXPECT_NE(said.find("missing.png"), std::string::npos) << said;
  EXPECT_EQ(said.find("missing.png"), said.rfind("missing.png")) << said;
  testing::internal::CaptureStderr();
  textures::preload(files);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ImageLayoutTest, PixelsLetGoAreReadAgainFromTheFile) {
  SDL_Surface* s = pictureIn(SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(IMG_SavePNG(s, path("kept.png").c_str()), 0);
  ASSERT_EQ(IMG_SavePNG(s, path("gone.png").c_str()), 0);
  SDL_FreeSurface(s);

  Texture* kept = textures::get("kept.png");
  const std::vector<uint8_t> original = kept->pixels();
  kept->releasePixels();
  EXPECT_EQ(kept->pixels(), original);

  // A file gone since: no pixels (it is not drawn), said once; the size stays as laid out.
  Texture* gone = textures::get("gone.png");
  gone->releasePixels();
  std::filesystem::remove(path("gone.png"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(gone->pixels().empty());
  EXPECT_TRUE(gone->pixels().empty());
  EXPECT_EQ(gone->width(), 3);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("gone.png"), std::string::npos) << said;
  EXPECT_EQ(said.find("gone.png"), said.rfind("gone.png")) << said;

  // Pictures not read from a file have nothing to read again and keep their pixels.
  Ref<Texture> made = make<Texture>("made", 1, 1, std::vector<uint8_t>{1, 2, 3, 4}, false);
  made->releasePixels();
  EXPECT_EQ(made->pixels(), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace eng
