// The desktop's decoders: a JPEG decoded straight into RGBA rows gives exactly what SDL_image's
// own decoder gives, a damaged one nothing; labels drawn in one size, then another, then the first
// again, come out as they did the first time (one font face serves every size).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/sdl/sdl_media.h"

namespace eng::sdl {
namespace {

namespace fs = std::filesystem;

class Decoders : public ::testing::Test {
 protected:
  void SetUp() override {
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
      uint8_t* p = static_cast<uint8_t*>(made->pixels) + y * made->pitch + x * 3;
      p[0] = static_cast<uint8_t>(x * 255 / w);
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
  for (const size_t keep : {bytes.size() / 2, size_t{700}}) {
    const std::string cut = (dir / ("cut" + std::to_string(keep) + ".jpg")).string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, keep);
    Image damaged;
    EXPECT_FALSE(media.loadImage(cut, damaged)) << keep << " bytes";
    EXPECT_TRUE(damaged.rgba.empty()) << keep << " bytes";
  }
}

TEST_F(Decoders, ALabelInOneSizeThenAnotherThenTheFirstComesOutAsItDid) {
  const std::string text = "強:1 Boost";
  Image first, larger, again;
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 24, first));
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 40, larger));
  ASSERT_TRUE(media.renderText(text, "HiraKakuProN-W6", 24, again));
  EXPECT_GT(larger.height, first.height);
  EXPECT_GT(larger.width, first.width);
  EXPECT_EQ(again.width, first.width);
  EXPECT_EQ(again.height, first.height);
  EXPECT_TRUE(again.rgba == first.rgba);
}

}  // namespace
}  // namespace eng::sdl
