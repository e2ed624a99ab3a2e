// Whole battles played headless by the built-in player, as `--headless --autoplay` plays them:
// from the battle factory until the battle is over (won or lost), no drawing. Wall time, frames
// per second and how many times faster than real time (a frame is 1/60 s of game time), and the
// share of it that is the set-up.
#include <benchmark/benchmark.h>

#include "app/profile.h"
#include "bench/scenes.h"
#include "program/autoplay.h"

namespace {

// How long a battle may take before the benchmark gives up on it (game time).
constexpr int kMostFrames = 60 * 60 * 15;

void BM_WholeBattle(benchmark::State& state) {
  const int stage = static_cast<int>(state.range(0));
  double frames = 0, seconds = 0, setUpSeconds = 0, won = 0;
  for (auto _ : state) {
    scenes::Session session(7);
    // A seasoned player for the extra stage, so that the battle runs its course.
    if (stage > 10) {
      profile::write(profile::kLv, 60);
      profile::write(profile::kPl, 60);
      profile::write(profile::kPs, 30000.0f);
      profile::write(profile::kYl, 60);
      profile::write(profile::kBl, 60);
      profile::write(profile::kRl, 60);
    }
    stagelv = stage;
    autoplay::Player player(7);
    const auto start = scenes::Clock::now();
    eng::Ref<eng::Scene> scene = HelloWorld::createScene();
    eng::engine::runScene(scene);
    HelloWorld* battle = scenes::battleLayer(scene);
    int n = 0;
    double setUp = 0;
    while (battle && battle->battlePhase != 99 && n < kMostFrames) {
      player.beforeFrame();
      eng::engine::stepFrame();
      ++n;
      if (setUp == 0 && battle->playerSprite) setUp = scenes::secondsSince(start);
    }
    const double wall = scenes::secondsSince(start);
    state.SetIterationTime(wall);
    frames += n;
    seconds += wall;
    setUpSeconds += setUp;
    won += battle && battle->enemiesLeft <= 0;
    scene = nullptr;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / runs;
  state.counters["game_s"] = frames / runs / 60;
  state.counters["fps"] = frames / seconds;
  state.counters["x_realtime"] = frames / 60 / seconds;
  state.counters["won"] = won / runs;
  // The same without the set-up (the factory and ready1, which decode the stage's pictures).
  state.counters["setup_ms"] = setUpSeconds / runs * 1e3;
  state.counters["play_x_realtime"] = frames / 60 / (seconds - setUpSeconds);
}
BENCHMARK(BM_WholeBattle)
    ->ArgName("stage")
    ->Arg(1)
    ->Arg(12)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The heavy battle of bench/scripts/battle9_standstill.txt in process: stage 9, seed 4, a hero
// who stands still and survives (body level 400, 200,000 extra hit points) for ten minutes of
// game time while the shots pile up. Besides the speed, what the physics does: substeps a frame
// and shots in flight.
void BM_HeavyBattle(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  double seconds = 0, substeps = 0, shots = 0, mostShots = 0;
  for (auto _ : state) {
    scenes::Session session(4);
    profile::write(profile::kPl, 400);
    profile::write(profile::kPs, 200000.0f);
    stagelv = 9;
    const auto start = scenes::Clock::now();
    eng::Ref<eng::Scene> scene = HelloWorld::createScene();
    eng::engine::runScene(scene);
    HelloWorld* battle = scenes::battleLayer(scene);
    eng::PhysicsWorld* world = scene->physicsWorld();
    int substep = 0;
    world->setSubstepWatch([&](float) { ++substep; });
    for (int f = 0; f < frames; ++f) {
      substep = 0;
      eng::engine::stepFrame();
      substeps += substep;
      int n = 0;
      for (const eng::Ref<eng::Node>& c : battle->children()) n += c->tag() == tags::kEnemyShot;
      shots += n;
      mostShots = std::max(mostShots, static_cast<double>(n));
    }
    world->setSubstepWatch(nullptr);
    const double wall = scenes::secondsSince(start);
    state.SetIterationTime(wall);
    seconds += wall;
    scene = nullptr;
  }
  const double runs = static_cast<double>(state.iterations()), all = frames * runs;
  state.counters["x_realtime"] = all / 60 / seconds;
  state.counters["us_per_frame"] = seconds / all * 1e6;
  state.counters["substeps"] = substeps / all;
  state.counters["shots"] = shots / all;
  state.counters["most_shots"] = mostShots;
}
BENCHMARK(BM_HeavyBattle)
    ->ArgName("frames")
    ->Arg(60 * 600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
