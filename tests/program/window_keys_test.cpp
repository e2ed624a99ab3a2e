// The pause keys and the focus as the window delivers them: SDL's own key and window events go
// through the desktop backend's event handling to the game, which pauses the battle with the
// pause panel over it and resumes it on Esc.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/stagelv.h"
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

// The game in a window on SDL's offscreen driver, with the desktop's keys, on a profile of its own.
class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(profile.made());
    eng::engine::setAssetDir(MIRAJION_BUILD_ASSET_DIR);
    eng::random::seed(11);
  }
  // Opens the window and starts the game at a start target ("battle" 1, "stage" 0, ...).
  void start(const char* target, int number) {
    auto owned = std::make_unique<eng::SdlBackend>();
    window = owned.get();
    session.begin(std::move(owned));
    program::desktop::install(false);
    program::prepareView();
    std::string why;
    ASSERT_TRUE(window->openWindow("keys", {}, &why)) << why;
    ASSERT_TRUE(program::findStartTarget(target)->run(*session.app, number, &why)) << why;
  }
  // Frames as the window runs them: its events first.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->pollEvents();
      eng::engine::stepFrame();
      program::desktop::afterFrame();
    }
  }

  test_support::TempProfile profile{"mirajion-keys"};
  program::Session session;
  eng::SdlBackend* window = nullptr;  // the session's
};

TEST_F(WindowKeys, EscAndTheFocusLossFromTheWindowPauseTheBattle) {
  start("battle", 1);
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
  EXPECT_TRUE(window->frameTimesShown());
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

  pushKey(SDLK_p);  // P resumes too
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
  pushKey(SDLK_p);
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPaused);
  pushKey(SDLK_BACKSPACE);  // back, as Esc
  frames(1);
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
  EXPECT_EQ(screens::Panel::current(), nullptr);
}

// The window's own keys in the menus: the arrows move the focus, Space presses as Enter does.
TEST_F(WindowKeys, TheArrowsMoveTheFocusAndSpacePressesIt) {
  eng::store::setInt("best", 4);
  start("stage", 0);
  frames(2 * 60);  // the tiles arrive
  pushKey(SDLK_DOWN);
  frames(1);
  EXPECT_EQ(program::focus::current(), "stage1") << "the first press shows the focus";
  pushKey(SDLK_DOWN);
  frames(1);
  EXPECT_EQ(program::focus::current(), "stage2");
  pushKey(SDLK_SPACE);
  frames(3 * 60);
  ASSERT_NE(runningBattle(), nullptr) << "Space pressed the tile";
  EXPECT_EQ(stagelv, 2);
}

// A gamepad in the menus, through SDL's game controller events from a virtual pad: the pad and
// the left stick move the focus, A presses, B goes back, Start pauses and resumes.
TEST_F(WindowKeys, AGamepadMovesTheFocusPressesAndGoesBack) {
  // The offscreen window never has the keyboard focus, without which SDL holds back a pad.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  eng::store::setInt("best", 4);
  start("stage", 0);

  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  auto button = [&](SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(pad, b, 1);
    frames(1);
    SDL_JoystickSetVirtualButton(pad, b, 0);
    frames(1);
  };
  auto stick = [&](Sint16 y) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, y);
    frames(1);
  };
  frames(2 * 60);  // the tiles arrive
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(program::focus::current(), "stage1") << "the first press shows the focus";
  button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(program::focus::current(), "stage2");
  // The stick steps once each time it is pushed past half way, not while it is held there.
  stick(30000);
  stick(32767);
  stick(20000);
  EXPECT_EQ(program::focus::current(), "stage3");
  stick(0);
  stick(30000);
  EXPECT_EQ(program::focus::current(), "stage4");
  stick(-30000);
  EXPECT_EQ(program::focus::current(), "stage3");
  stick(0);

  button(SDL_CONTROLLER_BUTTON_A);
  frames(3 * 60);
  HelloWorld* battle = runningBattle();
  ASSERT_NE(battle, nullptr) << "A pressed the tile";
  EXPECT_EQ(stagelv, 3);
  frames(5 * 60);
  ASSERT_EQ(battle->battlePhase, phase::kPlaying);
  button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(battle->battlePhase, phase::kPaused);
  button(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
  button(SDL_CONTROLLER_BUTTON_START);
  button(SDL_CONTROLLER_BUTTON_B);  // back: the pause panel resumes
  EXPECT_EQ(battle->battlePhase, phase::kPlaying);
  EXPECT_EQ(screens::Panel::current(), nullptr);

  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace
