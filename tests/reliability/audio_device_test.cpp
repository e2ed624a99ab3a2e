// Losing the sound device in the window: the game goes on silent, and when a device comes back
// the sound does too, with the music that was playing. SDL's dummy driver stands in for the card
// and the window's device events are sent as SDL would send them.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_backend.h"

namespace eng {
namespace {

std::string asset(const std::string& file) {
  return std::string(MIRAJION_BUILD_ASSET_DIR) + "/" + file;
}

void sendDeviceEvent(Uint32 type, Uint32 which, bool capture) {
  SDL_Event e{};
  e.type = type;
  e.adevice.type = type;
  e.adevice.which = which;
  e.adevice.iscapture = capture ? 1 : 0;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(AudioDevice, LosingTheDeviceGoesSilentAndItsReturnBringsTheMusicBack) {
  ASSERT_TRUE(std::filesystem::is_regular_file(asset("tsujo.mp3")))
      << "the built assets are needed";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlBackend backend;  // the window's backend: its event handling reaches the mixer
  auto& audio = dynamic_cast<sdl::MixerAudio&>(backend.audio());
  ASSERT_TRUE(audio.open());
  const unsigned device = audio.deviceId();
  ASSERT_NE(device, 0u);

  audio.playMusic(asset("tsujo.mp3"), true);
  ASSERT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_NE(audio.playEffect(asset("pass.mp3"), false, 1, 0, 1), 0u);

  // Another device, or a microphone, going away changes nothing.
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, device + 1, false);
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, device, true);
  backend.pollEvents();
  EXPECT_FALSE(audio.lost());
  EXPECT_EQ(Mix_PlayingMusic(), 1);

  ::testing::internal::CaptureStderr();
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, device, false);
  backend.pollEvents();
  EXPECT_TRUE(audio.lost());
  // Silent, and every call still safe while no device is there.
  EXPECT_EQ(audio.playEffect(asset("pass.mp3"), false, 1, 0, 1), 0u);
  audio.setMusicVolume(0.5f);
  audio.rewindMusic();
  audio.stopEffect(1);
  audio.preloadEffect(asset("shoot.mp3"));
  audio.playMusic(asset("stage.mp3"), true);  // the game moved on to the stage select's track

  sendDeviceEvent(SDL_AUDIODEVICEADDED, 0, true);  // a microphone is not a way back
  backend.pollEvents();
  EXPECT_TRUE(audio.lost());
  sendDeviceEvent(SDL_AUDIODEVICEADDED, 0, false);
  backend.pollEvents();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio.lost());
  ASSERT_TRUE(audio.open());
  EXPECT_NE(audio.deviceId(), 0u);
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the stage track plays again";
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2) << "at the volume set while silent";
  EXPECT_NE(audio.playEffect(asset("pass.mp3"), false, 1, 0, 1), 0u);
  EXPECT_EQ(said,
            "mirajion: the sound device was lost; the game goes on silent\n"
            "mirajion: a sound device is back; sound resumes\n");

  // Stopped music stays stopped across a loss and return.
  audio.stopMusic(false);
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, audio.deviceId(), false);
  sendDeviceEvent(SDL_AUDIODEVICEADDED, 0, false);
  ::testing::internal::CaptureStderr();
  backend.pollEvents();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio.lost());
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

}  // namespace
}  // namespace eng
