// A battle held still right after ready1 for the control tests: the opening chain is cancelled,
// play is open (phase::kPlaying), the camera stays at the origin, and the player floats at a known
// point. Touches go straight to the layer's handlers; units are placed by hand.
#pragma once

#include <string>
#include <vector>

#include "battle_fixture.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "kind_pictures.h"

namespace battle_test {

class ControlsTest : public BattleTest {
 protected:
  static constexpr float u = 0.75f;
  static constexpr eng::Vec2 kPlayerAt{240, 300};

  HelloWorld& startPlay(int stage = 1) {
    HelloWorld& b = startBattle(stage);
    // A battle made while another runs takes over a frame later, so wait for ready1 itself.
    for (int i = 0; i < 120 && !b.playerSprite; ++i) runFrames(1);
    EXPECT_TRUE(b.playerSprite) << "ready1 has made every sprite";
    b.stopAllActions();  // no opening, no per-frame step, no spawns
    b.battlePhase = phase::kPlaying;
    b.playerBody->setGravityEnabled(false);
    b.playerBody->setVelocity({0, 0});
    b.playerSprite->setPosition(kPlayerAt);
    return b;
  }

  static eng::Touch touchAt(eng::Vec2 at) {
    eng::Touch t;
    t.location = at;
    return t;
  }
  void down(eng::Vec2 at) { battle().onTouchBegan(touchAt(at)); }
  void move(eng::Vec2 at) { battle().onTouchMoved(touchAt(at)); }
  void up(eng::Vec2 at) { battle().onTouchEnded(touchAt(at)); }
  void tap(eng::Vec2 at) {
    down(at);
    up(at);
  }
  // Down at `from`, `moves` equal steps of `step`, up where the last step ends.
  eng::Vec2 drag(eng::Vec2 from, eng::Vec2 step, int moves) {
    down(from);
    eng::Vec2 at = from;
    for (int i = 0; i < moves; ++i) move(at = at + step);
    up(at);
    return at;
  }

  // An ordinary enemy (tag 3) or a leader (tag 9) as the waves make them: a circle body with
  // velocity limit 200, listed in unitArray with its hit points. Gravity is off so it stays put.
  eng::Sprite* addUnit(eng::Vec2 at, int tag = 3, int hp = 100) {
    HelloWorld& b = battle();
    eng::Ref<eng::Sprite> unit =
        eng::Sprite::createWithTexture(tag == 9 ? b.picture(Kind::Boss1) : b.picture(Kind::Enemy1));
    unit->setPosition(at);
    unit->setScale(b.scaleSmall);
    eng::Ref<eng::PhysicsBody> body = eng::PhysicsBody::circle(97.5f * b.scaleSmall, {1, 0.5f, 0});
    body->setRotationEnabled(false);
    body->setGravityEnabled(false);
    body->setCategoryMask(2);
    body->setCollisionMask(12);
    body->setContactTestMask(12);
    body->setVelocityLimit(200);
    unit->setBody(body);
    unit->setTag(tag);
    b.addChild(unit);
    b.unitArray->add(unit);
    b.unitHp->add(eng::make<eng::Integer>(hp));
    return unit;
  }

  // Layer children with the tag, in the order they were added.
  std::vector<eng::Node*> childrenTagged(int tag) {
    std::vector<eng::Node*> out;
    for (const eng::Ref<eng::Node>& child : battle().children())
      if (child->tag() == tag) out.push_back(child.get());
    return out;
  }
  int effectCount(const std::string& file) {
    int n = 0;
    for (const AudioCall& c : audio().only("effect")) n += c.file == file;
    return n;
  }
};

}  // namespace battle_test
