// Helpers for the battle-loop tests: a battle stopped just after ready1 (sprites and arrays made,
// the per-frame step not yet scheduled) so that tests call the per-frame step themselves, and
// hand-made units to walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle_fixture.h"

namespace battle_test {

class LoopTest : public BattleTest {
 protected:
  // ready1 runs 1.0 s after set-up and ready11 (which schedules the per-frame step) at 1.5 s.
  HelloWorld& builtBattle(int stage) {
    HelloWorld& b = startBattle(stage);
    runUntil(1.1);
    return b;
  }

  // Runs frames until play begins (ready2 sets phase::kPlaying and makes the first spawn).
  void runUntilPlay() {
    for (int i = 0; i < 60 * 10 && battle().battlePhase != phase::kPlaying; ++i) runFrames(1);
    ASSERT_EQ(battle().battlePhase, phase::kPlaying);
  }

  // A unit in both arrays, drawn above the arena. With a body it is an enemy-side circle whose
  // speed is not capped, so that the velocities the step gives can be read back unchanged.
  eng::Sprite* addUnit(eng::Texture* texture, eng::Vec2 at, int tag, bool withBody = true) {
    HelloWorld& b = battle();
    eng::Ref<eng::Sprite> unit = eng::Sprite::createWithTexture(texture);
    unit->setPosition(at);
    b.addChild(unit, 3);
    if (withBody) {
      eng::Ref<eng::PhysicsBody> body = eng::PhysicsBody::circle(75, {1, 2, 5});
      body->setRotationEnabled(false);
      body->setGravityEnabled(false);
      body->setVelocityLimit(1e6f);
      body->setCategoryMask(2);
      body->setCollisionMask(12);
      body->setContactTestMask(12);
      unit->setBody(body);
    }
    unit->setTag(tag);
    b.unitArray->add(unit);
    b.unitHp->add(eng::make<eng::Integer>(1000));
    return unit;
  }

  static eng::Texture* tex(const std::string& file) { return eng::textures::get(file); }

  // The frames on which an enemy appeared (each spawn plays "appear.mp3").
  std::vector<uint64_t> spawnFrames() {
    std::vector<uint64_t> frames;
    for (const AudioCall& c : audio().only("effect"))
      if (c.file == "appear.mp3") frames.push_back(c.frame);
    return frames;
  }

  // One spawn outside any chain, with spawnCount as given before it; the new enemy.
  eng::Sprite* spawnAt(int spawnCount) {
    HelloWorld& b = battle();
    b.spawnCount = spawnCount;
    b.spawnQueue = 1;
    b.appear();
    EXPECT_EQ(b.spawnCount, spawnCount + 1);
    EXPECT_EQ(b.spawnQueue, 0);
    return b.unitArray->atAs<eng::Sprite>(b.unitArray->count() - 1);
  }

  int hpOf(eng::Node* unit) {
    HelloWorld& b = battle();
    return b.unitHp->atAs<eng::Integer>(b.unitArray->indexOf(unit))->value;
  }

  // Beats the last n enemies in the unit array as a kill would.
  void killEnemies(int n) {
    HelloWorld& b = battle();
    for (int i = b.unitArray->count() - 1; i > 0 && n > 0; --i) {
      auto* unit = b.unitArray->atAs<eng::Sprite>(i);
      if (unit->tag() != 3 && unit->tag() != 9) continue;
      b.defeatEnemy(unit, unit->body());
      --n;
    }
    ASSERT_EQ(n, 0) << "not enough enemies to beat";
  }
};

}  // namespace battle_test
