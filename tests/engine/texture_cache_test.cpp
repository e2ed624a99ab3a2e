// The texture cache on a backend that decodes ahead, as the window's does: the pictures a
// screen preloads are decoded on worker threads, those a scene change let go as well, so that
// the first draw of the coming screen decodes nothing on the main thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/picture_size.h"
#include "engine/sdl/sdl_media.h"
#include "engine/texture.h"
#include "tests/engine/fake_backend.h"

namespace eng {
namespace {

// Reads sizes from the files' headers and decodes the pixels (opaque white) wherever it is asked,
// noting which files were decoded on the test's own thread.
class AheadBackend : public NullBackend {
 public:
  std::thread::id mainThread = std::this_thread::get_id();
  std::mutex m;
  std::vector<std::string> onMain, onWorkers;

  bool readImageSize(const std::string& path, int& width, int& height) override {
    return readPictureSize(path, width, height);
  }
  bool loadsImagesConcurrently() const override { return true; }
  bool decodesAhead() const override { return true; }
  bool loadImage(const std::string& path, Image& out) override {
    if (!readPictureSize(path, out.width, out.height)) return false;
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);
    std::lock_guard lock(m);
    const std::string name = std::filesystem::path(path).filename().string();
    (std::this_thread::get_id() == mainThread ? onMain : onWorkers).push_back(name);
    return true;
  }
};

TEST(TextureCache, PicturesPreloadedAgainAfterASceneLetThemGoAreDecodedAhead) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("texture_cache_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<std::string> files = {"arena.png", "enemy.png", "shot.png"};
  for (const std::string& f : files)
    ASSERT_TRUE(sdl::writePng(Image{6, 4, std::vector<uint8_t>(6 * 4 * 4, 255)},
                              (dir / f).string(), nullptr));
  engine::reset();
  textures::clear();
  AheadBackend backend;
  engine::setBackend(&backend);
  engine::setAssetDir(dir.string());

  // A screen's set-up: sizes now, pixels on the workers; its first draw takes them.
  textures::preload(files);
  textures::waitDecodedAhead();
  for (const std::string& f : files) EXPECT_EQ(textures::get(f)->pixels().size(), 6u * 4 * 4);
  EXPECT_EQ(backend.onWorkers.size(), 3u);
  EXPECT_TRUE(backend.onMain.empty());

  // A scene change lets two of them go; the next screen asks for them again (and for one it
  // still has), and its first draw finds them decoded.
  for (const char* f : {"arena.png", "enemy.png"}) textures::get(f)->releaseCopies();
  EXPECT_FALSE(textures::get("arena.png")->hasPixels());
  textures::preload({"shot.png", "arena.png", "enemy.png"});
  textures::waitDecodedAhead();
  for (const std::string& f : files) EXPECT_EQ(textures::get(f)->pixels().size(), 6u * 4 * 4);
  EXPECT_EQ(backend.onWorkers.size(), 5u) << "shot.png kept its pixels and is not decoded again";
  EXPECT_TRUE(backend.onMain.empty()) << backend.onMain.front();

  textures::clear();
  engine::setBackend(nullptr);
  engine::setAssetDir("");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eng
