// A session as the player's window plays it: the program's own shell in a window on the attract
// mode (the built-in player from the title through the stage select into battle after battle,
// the same path as `mirajion --autoplay`), timed at the start of the first, second and tenth
// battle. A battle's start runs from the frame whose step makes the battle (the stage select's
// press: the set-up, then the 1.5 s fade) for six seconds into the opening; each figure is the
// longest time from one presented frame to the next in it, which is the hitch a player sees.
// The process's peak memory over the session is the window's (run alone, nothing else here).
//
// The window is on SDL_VIDEODRIVER when set (x11 under Xvfb), else on the offscreen driver.
//   tests/common/virtual-display taskset -c 0,1 build/dev/bench_session
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/scenes.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/sdl/sdl_backend.h"
#include "program/desktop_entry.h"
#include "program/program.h"

namespace {

// The figures of the battles measured, in the order they start.
constexpr int kMeasured[] = {1, 2, 10};
constexpr double kStartSeconds = 6.0;

// A field of /proc/self/status in kB (VmHWM, VmRSS), 0 when it is not there.
long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return 0;
}

// The desktop program's entry, with the assets the benchmarks use and an eye on the window.
class WatchedEntry final : public program::Entry {
 public:
  std::function<void(eng::SdlBackend&)> onWindow;
  std::optional<std::string> assetDir(std::string*) override { return scenes::assetDir(); }
  std::unique_ptr<eng::Backend> makeBackend(const program::Options& options) override {
    std::unique_ptr<eng::Backend> backend = desktop_.makeBackend(options);
    if (onWindow) onWindow(static_cast<eng::SdlBackend&>(*backend));
    return backend;
  }
  bool open(const program::Options& options, GameApplication& app, std::string* why) override {
    return desktop_.open(options, app, why);
  }

 private:
  program::DesktopEntry desktop_;
};

// Follows the presents: counts the battles as the stage select starts them and keeps the frames
// of the measured starts.
class StartWatch {
 public:
  explicit StartWatch(int lastBattle) : last_(lastBattle) {}

  void presented(double at) {
    if (previous_ > 0) {
      const double interval = at - previous_;
      if (measuring_ && at - startedAt_ <= kStartSeconds) {
        frames_[battles_].add(interval);
      } else if (measuring_) {
        measuring_ = false;
        rssAfter_[battles_] = statusKb("VmRSS");
        if (battles_ >= last_) eng::engine::requestQuit();
      }
    }
    // The stage select has made a battle this pass: the fade has begun from it.
    const eng::Scene* running = eng::engine::runningScene();
    const bool fromStageSelect =
        running && std::string(running->sceneName()) == "stage" && !eng::engine::activeScene();
    if (fromStageSelect && !fading_) {
      ++battles_;
      if (std::find(std::begin(kMeasured), std::end(kMeasured), battles_) != std::end(kMeasured)) {
        measuring_ = true;
        startedAt_ = previous_;
        frames_[battles_].add(at - previous_);  // the pass with the set-up
      }
    }
    fading_ = fromStageSelect;
    previous_ = at;
  }

  int battles() const { return battles_; }
  const std::map<int, scenes::FrameTimes>& frames() const { return frames_; }
  const std::map<int, long>& rssAfter() const { return rssAfter_; }

 private:
  int last_;
  int battles_ = 0;
  bool fading_ = false, measuring_ = false;
  double previous_ = 0, startedAt_ = 0;
  std::map<int, scenes::FrameTimes> frames_;
  std::map<int, long> rssAfter_;
};

void BM_SessionBattleStarts(benchmark::State& state) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int lastBattle = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The settings of a first run, in a folder of the benchmark's own.
    const auto config = std::filesystem::temp_directory_path() /
                        ("mirajion-bench-session-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    StartWatch watch(lastBattle);
    WatchedEntry entry;
    entry.onWindow = [&](eng::SdlBackend& window) {
      window.setPresentObserver([&](double at) { watch.presented(at); });
    };
    program::Options options;
    options.autoplay = true;
    options.seed = 1;
    const auto start = scenes::Clock::now();
    {
      program::Shell shell(options, entry);
      if (!shell.start() && watch.battles() == 0) {
        std::filesystem::remove_all(config);
        return state.SkipWithError("the session did not start");
      }
    }
    state.SetIterationTime(scenes::secondsSince(start));
    std::filesystem::remove_all(config);
    for (const auto& [battle, frames] : watch.frames()) {
      const std::string b = "battle" + std::to_string(battle) + "_";
      state.counters[b + "longest_ms"] = frames.quantile(1.0) * 1e3;
      state.counters[b + "p99_ms"] = frames.quantile(0.99) * 1e3;
    }
    for (const auto& [battle, kb] : watch.rssAfter())
      state.counters["battle" + std::to_string(battle) + "_rss_MiB"] =
          static_cast<double>(kb) / 1024;
    state.counters["battles"] = watch.battles();
    state.counters["peak_MiB"] = static_cast<double>(statusKb("VmHWM")) / 1024;
  }
}
BENCHMARK(BM_SessionBattleStarts)
    ->Arg(10)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
