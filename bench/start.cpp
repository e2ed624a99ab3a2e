// Starting: the first title frame drawn in a window, timed from the start of the process, the
// way the program opens it (window, application object, launch scene, main loop); then setting
// scenes up from a cold texture cache: the title screen from its factory, and a stage-12 battle
// from its factory through ready1, which loads every texture of the stage (all thirty enemy
// pictures) and makes every display object.
//
// The window is on SDL_VIDEODRIVER when set (x11 under Xvfb), else on the offscreen driver.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/scenes.h"
#include "engine/sdl/sdl_backend.h"
#include "menus/titlescene.h"
#include "program/application.h"
#include "program/program.h"

namespace {

// Seconds from the start of this process to now, by the kernel's clock (to its tick, 10 ms).
double secondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // Field 22 of the file, the 20th after the name: the start time in clock ticks since boot.
  for (int i = 0; i < 20; ++i) fields >> field;
  const double started = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

// Runs first, while the process is young: nothing before it but loading the program.
void BM_FirstTitleFrame(benchmark::State& state) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (auto _ : state) {
    const double atMain = secondsSinceProcessStart();
    const auto start = scenes::Clock::now();
    const auto profile = std::filesystem::temp_directory_path() /
                         ("mirajion-bench-start-" + std::to_string(::getpid()) + ".profile");
    eng::store::setPath(profile.string());
    eng::engine::setAssetDir(scenes::assetDir());
    double drawn = 0, sinceMain = 0;
    {
      eng::SdlBackend window;
      eng::engine::setBackend(&window);
      std::unique_ptr<GameApplication> app(nativeEntry());
      program::prepareView();
      std::string why;
      if (!window.openWindow("mirajion", eng::WindowState{480, 720}, &why,
                             app->contextAttributes()) ||
          !program::runLaunchScene(*app, &why)) {
        eng::engine::setBackend(nullptr);
        return state.SkipWithError(why.c_str());
      }
      // The main loop steps a frame, draws and presents it, and comes back for the next.
      int frames = 0;
      window.run([&] {
        if (frames++ == 0) return eng::engine::stepFrame(), true;
        drawn = secondsSinceProcessStart();
        sinceMain = scenes::secondsSince(start);
        return false;
      });
      eng::engine::reset();
      eng::engine::setBackend(nullptr);
    }
    eng::store::close();
    std::filesystem::remove(profile);
    state.SetIterationTime(drawn);
    state.counters["from_process_start_ms"] = drawn * 1e3;
    state.counters["before_main_ms"] = atMain * 1e3;
    state.counters["from_main_ms"] = sinceMain * 1e3;
  }
}
BENCHMARK(BM_FirstTitleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int enemyTexturesLoaded(const HelloWorld& b) {
  const eng::Texture* const all[] = {
      b.enemyTex1,    b.enemyTex12,   b.enemyTex2,  b.enemyTex22,  b.enemyTex3,   b.enemyTex32,
      b.enemyTexR1,   b.enemyTexR12,  b.enemyTexE1, b.enemyTexE12, b.enemyTexH1,  b.enemyTexH12,
      b.bossTex1,     b.bossTex12,    b.bossTex2,   b.bossTex22,   b.bossTexR1,   b.bossTexR12,
      b.bossTexH1,    b.bossTexH12,   b.bossTexE1,  b.bossTexE12,  b.ryuTex1,     b.ryuTex12,
      b.tarquellTex1, b.tarquellTex2, b.veskTex1,   b.veskTex2,    b.gorlithTex1, b.gorlithTex2};
  int n = 0;
  for (const eng::Texture* t : all) n += t && !t->placeholder();
  return n;
}

void BM_BattleSetup(benchmark::State& state) {
  scenes::Session session;
  stagelv = static_cast<int>(state.range(0));
  scenes::FrameTimes times;
  int enemyTextures = 0;
  for (auto _ : state) {
    eng::textures::clear();
    const auto start = scenes::Clock::now();
    eng::Ref<eng::Scene> scene = HelloWorld::createScene();
    HelloWorld* battle = scenes::battleLayer(scene);
    if (battle) battle->ready1();
    const double t = scenes::secondsSince(start);
    state.SetIterationTime(t);
    times.add(t);
    if (battle) enemyTextures = enemyTexturesLoaded(*battle);
    scene->removeAllChildren(true);
  }
  times.report(state);
  state.counters["enemy_textures"] = enemyTextures;
}
BENCHMARK(BM_BattleSetup)->Arg(12)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TitleSetup(benchmark::State& state) {
  scenes::Session session;
  scenes::FrameTimes times;
  for (auto _ : state) {
    eng::textures::clear();
    const auto start = scenes::Clock::now();
    eng::Ref<eng::Scene> scene = titlescene::createScene();
    const double t = scenes::secondsSince(start);
    state.SetIterationTime(t);
    times.add(t);
    scene->removeAllChildren(true);
  }
  times.report(state);
}
BENCHMARK(BM_TitleSetup)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
