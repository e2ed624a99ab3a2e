// Peak resident memory of the heaviest battle (stage 12, twenty enemies, 300 shots in flight) run
// for a minute of game time: first headless (nothing drawn), then drawn on every frame through
// SDL's GL renderer on the offscreen video driver. The process's own high-water mark (VmHWM) and
// resident size (VmRSS) in MB; the second benchmark's mark includes the first's, being the larger.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/scenes.h"
#include "engine/sdl/sdl_draw.h"

namespace {

constexpr int kFrames = 60 * 60;

// A field of /proc/self/status in MB.
double statusMegabytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string name;
  double kb = 0;
  while (in >> name) {
    if (name == field + ":") {
      in >> kb;
      return kb / 1024;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

void report(benchmark::State& state) {
  state.counters["peak_MB"] = statusMegabytes("VmHWM");
  state.counters["resident_MB"] = statusMegabytes("VmRSS");
}

void BM_HeavyBattleHeadless(benchmark::State& state) {
  for (auto _ : state) {
    scenes::Session session;
    scenes::HeavyBattle heavy(12, 300);
    for (int f = 0; f < kFrames; ++f) {
      heavy.topUpShots();
      heavy.step();
    }
    report(state);
  }
}
BENCHMARK(BM_HeavyBattleHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeavyBattleDrawn(benchmark::State& state) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no offscreen video");
  SDL_GL_LoadLibrary(nullptr);
  SDL_Window* window =
      SDL_CreateWindow("mirajion bench", 0, 0, 480, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) return state.SkipWithError("no GL renderer");
  for (auto _ : state) {
    scenes::Session session;
    scenes::HeavyBattle heavy(12, 300);
    eng::sdl::SceneRenderer drawer(renderer);
    for (int f = 0; f < kFrames; ++f) {
      heavy.topUpShots();
      heavy.step();
      drawer.drawScene(heavy.scene(), {480, 720}, 480, 720, 0);
      // Waits for the frame as a display's swap would: software GL on the offscreen driver
      // otherwise queues frame after frame.
      uint32_t pixel;
      SDL_Rect one{0, 0, 1, 1};
      SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
      SDL_RenderPresent(renderer);
    }
    report(state);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_HeavyBattleDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
