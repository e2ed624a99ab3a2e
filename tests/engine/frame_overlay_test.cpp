// The window's frame-time overlay: its figures cover the recent passes only, and its graph shows
// each pass as a bar coloured by its share of the 1/60 s budget, newest on the right; hidden, it
// draws nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/host.h"
#include "engine/sdl/frame_overlay.h"
#include "engine/sdl/sdl_backend.h"

namespace eng::sdl {
namespace {

TEST(FrameOverlayTest, FiguresCoverTheRecentPassesOnly) {
  FrameOverlay overlay;
  EXPECT_EQ(overlay.meanMs(), 0);
  overlay.record(0.050);  // a hitch, pushed out below by newer passes
  for (int i = 0; i < FrameOverlay::kHistory; ++i) overlay.record(i % 2 ? 0.003 : 0.001);
  EXPECT_NEAR(overlay.meanMs(), 2.0, 1e-4);
  EXPECT_NEAR(overlay.longestMs(), 3.0, 1e-4);
  overlay.record(0.020);
  EXPECT_NEAR(overlay.longestMs(), 20.0, 1e-4);
}

class FrameOverlayDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SDL_Color at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

TEST_F(FrameOverlayDrawTest, BarsShowEachPassAgainstTheBudget) {
  FrameOverlay overlay;
  for (int i = 0; i < 10; ++i) overlay.record(0.002);
  overlay.record(0.012);
  overlay.record(0.030);  // the newest: over the budget
  overlay.draw(renderer);
  EXPECT_EQ(at(60, 50).r, 0) << "hidden, the overlay draws nothing";

  overlay.toggle();
  overlay.draw(renderer);
  // At scale 1 the graph's bottom row is 4 + 4 + 10 + 4 + 32 = 54, its columns 8 ... 127.
  const int bottom = 53, newest = 127;
  const SDL_Color over = at(newest, bottom), slow = at(newest - 1, bottom),
                  quick = at(newest - 2, bottom);
  EXPECT_GT(over.r, 200);
  EXPECT_LT(over.g, 100);
  EXPECT_GT(slow.r, 200);
  EXPECT_GT(slow.g, 150);
  EXPECT_LT(quick.r, 100);
  EXPECT_GT(quick.g, 200);
  // Bar heights: 2 ms is 3 pixels tall, 30 ms is cut at the graph's 32.
  EXPECT_GT(at(newest - 2, bottom - 2).g, 200);
  EXPECT_LT(at(newest - 2, bottom - 4).g, 100);
  EXPECT_GT(at(newest, bottom - 31).r, 200);
  // Older than the ten passes: no bar, only the panel.
  EXPECT_LT(at(newest - 20, bottom).g, 60);
  // The numbers are drawn in white at the top left.
  bool white = false;
  for (int y = 8; y < 18; ++y)
    for (int x = 8; x < 40; ++x) white = white || at(x, y).g == 255;
  EXPECT_TRUE(white);

  overlay.toggle();
  EXPECT_FALSE(overlay.shown());
}

// In the window, F3 shows the overlay and hides it again; a held key's repeats change nothing.
TEST(WindowFrameOverlay, F3TogglesIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::reset();
  SdlBackend window;
  std::string why;
  ASSERT_TRUE(window.openWindow("test", WindowState{}, &why)) << why;
  auto press = [](bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F3;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  };
  EXPECT_FALSE(window.frameTimesShown());
  press(false);
  press(true);
  window.pollEvents();
  EXPECT_TRUE(window.frameTimesShown());
  // The main loop draws it over the frames it presents.
  int frames = 0;
  engine::setBackend(&window);
  host::run([&] { return ++frames < 3; });
  EXPECT_TRUE(window.frameTimesShown());
  press(false);
  window.pollEvents();
  EXPECT_FALSE(window.frameTimesShown());
  engine::setBackend(nullptr);
  engine::reset();
}

// Without vsync (the offscreen driver has none) the loop presents once for each pass that stepped,
// never the same frame again while it waits for the next step.
TEST(WindowMainLoop, PresentsOnceForEachPassThatStepped) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::reset();
  SdlBackend window;
  std::string why;
  ASSERT_TRUE(window.openWindow("test", WindowState{}, &why)) << why;
  int steps = 0;
  engine::setBackend(&window);
  host::run([&] { return ++steps < 20; });
  EXPECT_LE(window.presents(), steps);
  EXPECT_GE(window.presents(), steps / 2);  // two steps in a pass at most
  engine::setBackend(nullptr);
  engine::reset();
}

}  // namespace
}  // namespace eng::sdl
