// The pause keys and the focus as the window delivers them: SDL's own key and window events go
// through the desktop backend's event handling to the game, which pauses the battle with the
// pause panel over it and resumes it on Esc.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "battle/HelloWorld.h"
#include "battle/rules.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/store.h"
#include "menus/screens.h"
#include "program/application.h"
#include "program/program.h"
#include "tests/common/temp_profile.h"

namespace {

namespace fs = std::filesystem;

HelloWorld* runningBattle() {
  eng::Scene* scene = eng::engine::runningScene();
  return scene ? scene->layer<HelloWorld>() : nullptr;
}

void pushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

void pushWindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  SDL_PushEvent(&e);
}

TEST(WindowKeys, EscAndTheFocusLossFromTheWindowPauseTheBattle) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  test_support::TempProfile profile("mirajion-keys");
  ASSERT_TRUE(profile.made());
  eng::engine::setAssetDir(MIRAJION_BUILD_ASSET_DIR);
  eng::random::seed(11);

  program::Session session;
  auto owned = std::make_unique<eng::SdlBackend>();
  eng::SdlBackend& window = *owned;
  session.begin(std::move(owned));
  program::desktop::install(false);
  program::prepareView();
  std::string why;
  ASSERT_TRUE(window.openWindow("keys", {}, &why)) << why;
  ASSERT_TRUE(program::findStartTarget("battle")->run(*session.app, 1, &why)) << why;

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      window.pollEvents();
      eng::engine::stepFrame();
      program::desktop::afterFrame();
    }
  };
  frames(7 * 60);
  HelloWorld* battle = runningBattle();
  ASSERT_NE(battle, nullptr);
  ASSERT_EQ(battle->battlePhase, phase::kPlaying);

  pushKey(SDLK_ESCAPE);
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPaused);
  ASSERT_NE(screens::Panel::current(), nullptr);
  EXPECT_EQ(screens::Panel::current()->kind(), screens::Kind::Pause);

  pushKey(SDLK_ESCAPE);
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
  EXPECT_EQ(screens::Panel::current(), nullptr);

  // F3 is the window's own: the battle goes on.
  pushKey(SDLK_F3);
  frames(1);
  EXPECT_TRUE(window.frameTimesShown());
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);

  // Away from the window, the battle pauses and the sound is held until the focus is back.
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPaused);
  EXPECT_NE(screens::Panel::current(), nullptr);
  EXPECT_TRUE(eng::audio::suspended());
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frames(30);
  EXPECT_FALSE(eng::audio::suspended());
  EXPECT_EQ(battle->battlePhase, phase::kPaused) << "the battle waits for the player";

  pushKey(SDLK_p);  // P only pauses; the panel's Resume or Esc goes on
  pushKey(SDLK_ESCAPE);
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
}

}  // namespace
