// Sounds and music that cannot be loaded are named on standard error once, the first time they
// are asked for, in the headless backend (which only opens the files) and in the window's sound
// device (which decodes them); the game goes on silent for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/sdl/sdl_backend.h"
#include "headless_assets_fixture.h"

namespace eng {
namespace {

class SoundFilesTest : public HeadlessAssetsFixture {
 protected:
  SoundFilesTest() : HeadlessAssetsFixture("sound-files") {}

  // The files of each test round, in a folder of their own.
  void makeFiles(const std::string& folder) {
    std::filesystem::create_directories(dir_ / folder);
    const std::string built = MIRAJION_BUILD_ASSET_DIR;
    std::filesystem::copy_file(built + "/shoot.mp3", dir_ / folder / "fine.mp3");
    std::filesystem::copy_file(built + "/stage.mp3", dir_ / folder / "fine-music.mp3");
    for (const char* noise : {"noise.mp3", "noise-music.mp3"})
      std::ofstream(dir_ / folder / noise, std::ios::binary)
          << std::string(3000, '\x5a') << "not a sound";
    engine::setAssetDir((dir_ / folder).string());
  }
  // Every way the game asks for sounds, each more than once; what was said meanwhile.
  static std::string askForAll(const std::vector<std::string>& effects,
                               const std::vector<std::string>& tracks) {
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
      for (const std::string& e : effects) {
        audio::preloadEffect(e);
        audio::playEffect(e);
      }
      for (const std::string& t : tracks) {
        audio::preloadMusic(t);
        audio::playMusic(t, true);
        audio::stopMusic(true);
      }
    }
    return ::testing::internal::GetCapturedStderr();
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(SoundFilesTest, EachSoundThatCannotBeLoadedIsNamedOnce) {
  makeFiles("headless");
  const std::vector<std::string> effects = {"fine.mp3", "gone.mp3", "noise.mp3"};
  const std::vector<std::string> tracks = {"fine-music.mp3", "gone-music.mp3", "noise-music.mp3"};

  // Headless: files that do not open are named; what opens cannot be told from a sound.
  std::string err = askForAll(effects, tracks);
  EXPECT_EQ(count(err, "mirajion: cannot load sound 'gone.mp3': not found or not readable"), 1u)
      << err;
  EXPECT_EQ(count(err, "mirajion: cannot load music 'gone-music.mp3': not found"), 1u) << err;
  EXPECT_EQ(count(err, "mirajion: "), 2u) << err;

  // The window's device decodes them: the damaged ones are named too, once each.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend window;
  engine::reset();
  engine::setBackend(&window);
  makeFiles("window");
  err = askForAll(effects, tracks);
  for (const char* line : {"mirajion: cannot load sound 'gone.mp3': not found",
                           "mirajion: cannot load sound 'noise.mp3': ",
                           "mirajion: cannot load music 'gone-music.mp3': not found",
                           "mirajion: cannot load music 'noise-music.mp3': "})
    EXPECT_EQ(count(err, line), 1u) << line << "\n" << err;
  EXPECT_EQ(count(err, "fine"), 0u) << err;
  EXPECT_EQ(count(err, "mirajion: "), 4u) << err;
  engine::reset();
  engine::setBackend(&backend_);
}

}  // namespace
}  // namespace eng
