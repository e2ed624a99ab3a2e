// Helpers for the enemy attack tests: a quiet battle (no per-frame step, no waves) with marked
// attackers placed by hand, random draws steered by the seed, and the shots in the arena.
#pragma once

#include <cstdint>
#include <vector>

#include "combat_fixture.h"
#include "engine/random.h"

namespace battle_test {

class AttackTest : public CombatTest {
 protected:
  // A quiet battle of the stage whose player stands still at `player`, that point also being
  // the position the per-frame step would have copied for the enemies to aim at. The player's
  // body takes no part in the physics, so that no shot ends the battle in the middle of a test.
  HelloWorld& attackBattle(int stage, eng::Vec2 player = {0.5f * w, 1.2f * h}) {
    HelloWorld& b = quietBattle(stage);
    b.playerBody->setEnabled(false);
    placePlayer(player);
    return b;
  }

  void placePlayer(eng::Vec2 at) {
    HelloWorld& b = battle();
    b.playerSprite->setPosition(at);
    b.playerPrevX = at.x;
    b.playerPrevY = at.y;
  }

  // An enemy whose attack runs (angular damping 2), as the per-frame step marks it.
  eng::Sprite* attacker(eng::Texture* texture, eng::Vec2 at, int tag = 3) {
    return addEnemy(texture, at, 1000, 2.0f, tag);
  }

  // Seeds the random source so that its next number is congruent to `residue` modulo `m`.
  static void steerNextDraw(uint32_t m, uint32_t residue) {
    for (uint64_t s = 1;; ++s) {
      eng::random::seed(s);
      if (eng::random::next() % m == residue) {
        eng::random::seed(s);
        return;
      }
    }
  }

  // Shots (tag 7) in the arena showing the texture, in the order they were added.
  std::vector<eng::Sprite*> shotsShowing(eng::Texture* texture) {
    std::vector<eng::Sprite*> out;
    for (const eng::Ref<eng::Node>& c : battle().children())
      if (auto* s = dynamic_cast<eng::Sprite*>(c.get());
          s && s->tag() == 7 && s->texture() == texture)
        out.push_back(s);
    return out;
  }

  static eng::Vec2 velocityOf(eng::Node* n) { return n->body()->velocity(); }

  // The frames, counted from now, on which `counter` changed while running `frames` frames.
  std::vector<int> framesCounting(const int& counter, int frames) {
    std::vector<int> changes;
    int last = counter;
    for (int f = 1; f <= frames; ++f) {
      runFrames(1);
      if (counter != last) changes.push_back(f);
      last = counter;
    }
    return changes;
  }
};

}  // namespace battle_test
