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

#include "battle/HelloWorld.h"
#include "bench/scenes.h"
#include "engine/host.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/texture.h"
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
    double drawn = 0, sinceMain = 0;
    {
      scenes::Session session(std::make_unique<eng::SdlBackend>());
      auto& window = session.backendAs<eng::SdlBackend>();
      std::string why;
      if (!window.openWindow("mirajion", eng::WindowState{480, 720}, &why,
                             session.app().contextAttributes()) ||
          !program::runLaunchScene(session.app(), &why))
        return state.SkipWithError(why.c_str());
      // The main loop steps a frame, draws and presents it, and comes back for the next.
      int frames = 0;
      eng::host::run([&] {
        if (frames++ == 0) return eng::engine::stepFrame(), true;
        drawn = secondsSinceProcessStart();
        sinceMain = scenes::secondsSince(start);
        return false;
      });
    }
    state.SetIterationTime(drawn);
    state.counters["from_process_start_ms"] = drawn * 1e3;
    state.counters["before_main_ms"] = atMain * 1e3;
    state.counters["from_main_ms"] = sinceMain * 1e3;
  }
}
BENCHMARK(BM_FirstTitleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program's window with the title up, for the main-loop figures below; null with the reason
// in *why when no window opens.
struct TitleWindow {
  scenes::Session session{windowBackend()};
  eng::SdlBackend& window = session.backendAs<eng::SdlBackend>();
  std::string why;
  bool open = false;

  TitleWindow() {
    open = window.openWindow("mirajion", eng::WindowState{480, 720}, &why,
                             session.app().contextAttributes()) &&
           program::runLaunchScene(session.app(), &why);
  }
  // The window's backend on SDL's offscreen driver unless another is chosen, silent.
  static std::unique_ptr<eng::Backend> windowBackend() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    return std::make_unique<eng::SdlBackend>();
  }
};

// The main loop for three seconds on the title screen (argument 0) or in a stage-12 battle's
// opening (12, from one second in): how many frames it presents for the game steps it runs (one
// each is the aim; vsync is off in an Xvfb window and on the offscreen driver).
void BM_PresentsPerStep(benchmark::State& state) {
  for (auto _ : state) {
    TitleWindow w;
    if (!w.open) return state.SkipWithError(w.why.c_str());
    if (state.range(0) > 0) {
      stagelv = static_cast<int>(state.range(0));
      eng::engine::replaceScene(HelloWorld::createScene(), 0);
    }
    long steps = 0, presentsBefore = 0;
    auto start = scenes::Clock::now();
    bool counting = state.range(0) == 0;
    eng::host::run([&] {
      eng::engine::stepFrame();
      if (!counting && scenes::secondsSince(start) >= 1.0) {
        counting = true;
        start = scenes::Clock::now();
        presentsBefore = w.window.presents();
      }
      steps += counting;
      return !counting || scenes::secondsSince(start) < 3.0;
    });
    const double seconds = scenes::secondsSince(start);
    const auto presents = static_cast<double>(w.window.presents() - presentsBefore);
    state.SetIterationTime(seconds);
    state.counters["presents_per_s"] = presents / seconds;
    state.counters["steps_per_s"] = static_cast<double>(steps) / seconds;
    state.counters["presents_per_step"] = presents / static_cast<double>(steps);
  }
}
BENCHMARK(BM_PresentsPerStep)
    ->Arg(0)
    ->Arg(12)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A stage-12 battle started from the title as the stage select starts it (the scene made in a
// game step, then the fade), through its opening: the time from one frame presented to the next
// in the window's main loop (a pass that runs two steps shows one frame) for the first six
// seconds, stepping, drawing and presenting included. The longest is the hitch a player sees
// at a battle's start.
void BM_BattleStartFrames(benchmark::State& state) {
  for (auto _ : state) {
    TitleWindow w;
    if (!w.open) return state.SkipWithError(w.why.c_str());
    scenes::FrameTimes frames;
    int stepsOnTitle = 30;
    double setup = 0;
    long presented = -1;
    auto last = scenes::Clock::now();
    eng::host::run([&] {
      // The first step of a pass comes right after the previous pass presented.
      if (w.window.presents() != presented) {
        const auto now = scenes::Clock::now();
        if (stepsOnTitle < 0) frames.add(std::chrono::duration<double>(now - last).count());
        last = now;
        presented = w.window.presents();
      }
      if (stepsOnTitle-- == 0) {
        stagelv = 12;
        const auto begin = scenes::Clock::now();
        eng::engine::replaceScene(HelloWorld::createScene(), 1.5f);
        setup = scenes::secondsSince(begin);
      }
      eng::engine::stepFrame();
      return frames.size() < 360;
    });
    state.SetIterationTime(frames.quantile(1.0));
    frames.report(state);
    state.counters["longest_ms"] = frames.quantile(1.0) * 1e3;
    state.counters["setup_ms"] = setup * 1e3;
  }
}
BENCHMARK(BM_BattleStartFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int enemyTexturesLoaded(const HelloWorld& b) {
  int n = 0;
  for (const auto& pictures : b.kindPictures)
    for (const eng::Texture* t : pictures) n += t && !t->placeholder();
  return n;
}

// The battle scene from its factory through `ready1`, as the stage select starts it.
eng::Ref<eng::Scene> setUpBattle(HelloWorld*& battle) {
  eng::Ref<eng::Scene> scene = HelloWorld::createScene();
  battle = scenes::battleLayer(scene);
  if (battle) battle->ready1();
  return scene;
}

void BM_BattleSetup(benchmark::State& state) {
  scenes::Session session;
  stagelv = static_cast<int>(state.range(0));
  scenes::FrameTimes times;
  int enemyTextures = 0;
  for (auto _ : state) {
    eng::textures::clear();
    const auto start = scenes::Clock::now();
    HelloWorld* battle = nullptr;
    eng::Ref<eng::Scene> scene = setUpBattle(battle);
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

// The same set-up on the window's backend (no window needed to decode): the set-up itself, which
// reads the pictures' sizes, and the time until the worker threads have decoded every picture
// it asked for.
void BM_BattleSetupWindow(benchmark::State& state) {
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  scenes::Session session(std::make_unique<eng::SdlBackend>());
  stagelv = static_cast<int>(state.range(0));
  scenes::FrameTimes setups, decoded;
  for (auto _ : state) {
    eng::textures::clear();
    const auto start = scenes::Clock::now();
    HelloWorld* battle = nullptr;
    eng::Ref<eng::Scene> scene = setUpBattle(battle);
    const double t = scenes::secondsSince(start);
    eng::textures::waitDecodedAhead();
    const double all = scenes::secondsSince(start);
    state.SetIterationTime(all);
    setups.add(t);
    decoded.add(all);
    scene->removeAllChildren(true);
  }
  setups.report(state, "setup_");
  decoded.report(state, "decoded_");
}
BENCHMARK(BM_BattleSetupWindow)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);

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
