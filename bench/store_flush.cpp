// Saving the profile during play: frames of the heaviest battle (stage 12, twenty enemies, 300
// shots) with a save on every other frame, as a kill makes one, against the frames between with
// none. The game's save hands the bytes to the store's writer thread; the synchronous flush
// (sync:1) is measured the same way to show what that keeps off the frame. The profile is in the
// temporary folder: on a disk (not a memory file system) the syncs are real.
#include <benchmark/benchmark.h>

#include "app/profile.h"
#include "bench/scenes.h"

namespace {

enum class Save { Game, Synchronous };

// Frames in pairs, one without a save and one with, so that both see the same machine.
void BM_FrameWithSave(benchmark::State& state) {
  const auto save = static_cast<Save>(state.range(0));
  scenes::Session session;
  scenes::HeavyBattle heavy(12, 300);
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  scenes::FrameTimes plain, saving, ratios;
  int experience = 0;
  auto frame = [&](bool withSave) {
    heavy.topUpShots();
    const auto start = scenes::Clock::now();
    heavy.step();
    if (withSave) {
      profile::write(profile::kExperience, ++experience);
      if (save == Save::Game)
        profile::flush();
      else
        eng::store::flush();
    }
    return scenes::secondsSince(start);
  };
  for (auto _ : state) {
    const double without = frame(false), with = frame(true);
    state.SetIterationTime(with);
    plain.add(without);
    saving.add(with);
    ratios.add(with / without);
  }
  // Every save is on disk by the end, the last one included.
  eng::store::close();
  eng::store::setPath(session.profilePath().string());
  if (profile::read(profile::kExperience) != experience)
    return state.SkipWithError("a save was lost");
  saving.report(state);
  plain.report(state, "nosave_");
  state.counters["ratio_median"] = ratios.quantile(0.5);
}
BENCHMARK(BM_FrameWithSave)
    ->ArgName("sync")
    ->Arg(static_cast<int>(Save::Game))
    ->Arg(static_cast<int>(Save::Synchronous))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
