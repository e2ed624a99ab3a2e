// The real scenes the benchmarks measure, built through the game's own code: an engine session on
// the headless backend with the built assets, and the heaviest battle (a stage-12 battle with
// twenty enemies and hundreds of shots in flight), plus frame-time statistics.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "battle/attack_shots.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "tests/common/session.h"

namespace scenes {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The assets the program would use: MIRAJION_ASSET_DIR, else the build's own folder.
inline std::string assetDir() {
  const char* env = std::getenv("MIRAJION_ASSET_DIR");
  return env && *env ? env : MIRAJION_BUILD_ASSET_DIR;
}

// A fresh engine as the headless program has it: real pictures and text, silent audio, the
// 480 x 720 view, a seeded random source and a profile in a temporary folder of its own (the
// tests' session, on the headless backend unless another is given).
class Session {
 public:
  explicit Session(uint64_t seed = 20240601)
      : Session(std::make_unique<eng::HeadlessBackend>(), seed) {}
  // On another backend (the window's).
  explicit Session(std::unique_ptr<eng::Backend> backend, uint64_t seed = 20240601)
      : session_(std::move(backend), seed, "mirajion-bench") {
    eng::engine::setAssetDir(assetDir());
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  eng::Backend& backend() { return session_.backend(); }
  template <class B>
  B& backendAs() {
    return session_.backendAs<B>();
  }
  GameApplication& app() { return session_.app(); }
  std::filesystem::path profilePath() const { return session_.profile(); }

 private:
  test_support::TestSession session_;
};

// The battle layer of a battle scene.
inline HelloWorld* battleLayer(eng::Scene* scene) {
  if (!scene) return nullptr;
  for (const eng::Ref<eng::Node>& child : scene->children())
    if (auto* layer = dynamic_cast<HelloWorld*>(child.get())) return layer;
  return nullptr;
}

// The heaviest moment of play: a stage-12 battle past its opening with twenty enemies made by
// the spawn chain (the sixteenth its leader) and the shots the enemies' own attacks make, topped
// up to `shots` in flight before every frame. The player stands on the floor with hit points
// enough never to fall, so the battle never ends under the benchmark.
class HeavyBattle {
 public:
  static constexpr int kEnemies = 20;

  explicit HeavyBattle(int stage = 12, int shots = 300) : shotTarget_(shots) {
    stagelv = stage;
    scene_ = HelloWorld::createScene();
    eng::engine::runScene(scene_);
    battle_ = battleLayer(scene_);
    if (!battle_) return;
    // The opening, to the first spawn of the chain.
    for (int f = 0; f < 60 * 20 && battle_->battlePhase != 98; ++f) eng::engine::stepFrame();
    keepPlayerStanding();
    // The chain's own spawns, then one spawn at a time until twenty enemies are out.
    for (int f = 0; f < 60 * 30 && battle_->spawnQueue > 0; ++f) step();
    while (enemyCount() < kEnemies) {
      battle_->spawnQueue = 1;
      battle_->appear();
      step();
    }
    // The last enemies grow to full size and the enemies' attacks get going.
    for (int f = 0; f < 120; ++f) {
      topUpShots();
      step();
    }
  }
  ~HeavyBattle() {
    if (scene_) scene_->removeAllChildren(true);
  }
  HeavyBattle(const HeavyBattle&) = delete;
  HeavyBattle& operator=(const HeavyBattle&) = delete;

  bool ready() const { return battle_ && battle_->battlePhase != 99; }
  HelloWorld& battle() { return *battle_; }
  eng::Scene* scene() { return scene_; }
  eng::PhysicsWorld* world() { return scene_->physicsWorld(); }

  // One whole frame as the program runs it (input, actions, updates, physics), the player kept
  // alive.
  void step() {
    eng::engine::stepFrame();
    keepPlayerStanding();
  }

  int enemyCount() const {
    int n = 0;
    for (eng::Object* o : *battle_->unitArray)
      if (auto* node = dynamic_cast<eng::Node*>(o); node && (node->tag() == 3 || node->tag() == 9))
        ++n;
    return n;
  }
  int shotCount() const {
    int n = 0;
    for (const eng::Ref<eng::Node>& c : battle_->children()) n += c->tag() == tags::kEnemyShot;
    return n;
  }

  // Adds shots until `shots` are in flight, laid out as the all-out attack lays its shots: all
  // over the arena, drifting slowly until a follow-up sends them at the player. The kinds take
  // turns (bombs, spread shots, shells, blades). The draws are the benchmark's own, so the
  // game's random source sees the same sequence whatever the benchmark adds.
  void topUpShots() {
    HelloWorld& b = *battle_;
    eng::Texture* const kinds[] = {b.bombTex, b.bomb2Tex, b.bombrTex, b.bombeTex};
    const float u = b.uiScale;
    for (int have = shotCount(); have < shotTarget_; ++have) {
      const eng::Vec2 at{static_cast<float>(draw(1500) + 100) * u,
                         static_cast<float>(draw(1500) + 200) * u};
      eng::Sprite* shot = attack::makeShot(b, kinds[fired_ % 4], at, 10 * u, 1.0f);
      shot->body()->setVelocity(
          {static_cast<float>(draw(61) - 30), static_cast<float>(draw(61) - 30)});
      ++fired_;
    }
  }

 private:
  void keepPlayerStanding() {
    if (auto* hp = battle_->unitHp->atAs<eng::Integer>(0)) hp->value = 1000000000;
  }

  eng::Ref<eng::Scene> scene_;
  HelloWorld* battle_ = nullptr;  // kept alive by the scene
  int draw(int n) {
    dice_ = dice_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((dice_ >> 33) % static_cast<uint64_t>(n));
  }

  int shotTarget_;
  size_t fired_ = 0;
  uint64_t dice_ = 12345;
};

// Median and 99th percentile of per-frame times, put on the benchmark's counters in
// microseconds.
class FrameTimes {
 public:
  void add(double seconds) { samples_.push_back(seconds); }
  size_t size() const { return samples_.size(); }
  double quantile(double q) const {
    if (samples_.empty()) return 0;
    std::vector<double> s = samples_;
    const size_t i = std::min(
        s.size() - 1, static_cast<size_t>(std::ceil(q * static_cast<double>(s.size())) - 1));
    std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i), s.end());
    return s[i];
  }
  void report(benchmark::State& state, const std::string& prefix = "") const {
    state.counters[prefix + "median_us"] = quantile(0.5) * 1e6;
    state.counters[prefix + "p99_us"] = quantile(0.99) * 1e6;
  }

 private:
  std::vector<double> samples_;
};

}  // namespace scenes
