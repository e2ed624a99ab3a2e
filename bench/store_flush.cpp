// Saving the profile during play: frames of the heaviest battle (stage 12, twenty enemies, 300
// shots) with a save on every frame, as a kill makes one, against frames with none. The game's
// save hands the bytes to the store's writer thread; the synchronous flush is measured beside it
// to show what that keeps off the frame. The profile is in the temporary folder: on a disk (not
// a memory file system) the syncs are real.
#include <benchmark/benchmark.h>

#include "app/profile.h"
#include "bench/scenes.h"

namespace {

enum class Save { None, Game, Synchronous };

void BM_FrameWithSave(benchmark::State& state) {
  const auto save = static_cast<Save>(state.range(0));
  scenes::Session session;
  scenes::HeavyBattle heavy(12, 300);
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  scenes::FrameTimes times;
  int experience = 0;
  for (auto _ : state) {
    heavy.topUpShots();
    const auto start = scenes::Clock::now();
    heavy.step();
    if (save != Save::None) {
      profile::write(profile::kExperience, ++experience);
      if (save == Save::Game)
        profile::flush();
      else
        eng::store::flush();
    }
    const double t = scenes::secondsSince(start);
    state.SetIterationTime(t);
    times.add(t);
  }
  // Every save is on disk by the end, the last one included.
  eng::store::close();
  eng::store::setPath(session.profilePath().string());
  if (save != Save::None && profile::read(profile::kExperience) != experience)
    state.SkipWithError("a save was lost");
  times.report(state);
}
BENCHMARK(BM_FrameWithSave)
    ->ArgName("save")
    ->Arg(static_cast<int>(Save::None))
    ->Arg(static_cast<int>(Save::Game))
    ->Arg(static_cast<int>(Save::Synchronous))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
