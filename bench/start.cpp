// Setting scenes up from a cold texture cache: the title screen from its factory (the part of the
// program's start that is the game's own; the process start as a whole is timed from outside,
// see BENCHMARKS.md), and a stage-12 battle from its factory through ready1, which loads every
// texture of the stage (all thirty enemy pictures) and makes every display object.
#include <benchmark/benchmark.h>

#include "bench/scenes.h"
#include "menus/titlescene.h"

namespace {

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
