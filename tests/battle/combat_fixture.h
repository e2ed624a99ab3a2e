// A battle for combat tests: sprites built, the opening stopped before it starts (no per-frame
// step, no waves, no enemy attacks), play open, and helpers that place units and shots and
// hand the contact handler a chosen pair of bodies.
#pragma once

#include <string>
#include <vector>

#include "battle_fixture.h"
#include "engine/physics.h"

namespace battle_test {

class CombatTest : public BattleTest {
 protected:
  static constexpr float w = 480, h = 720, u = 0.75f;

  // The player hangs still at (0.5w, 1.2h) until a test moves it.
  HelloWorld& quietBattle(int stage) {
    HelloWorld& b = startBattle(stage);
    while (!b.playerSprite) runFrames(1);
    b.stopAllActions();  // ready11 never comes: no opening, no per-frame step, no waves
    b.battlePhase = phase::kPlaying;
    b.enemiesLeft = 20;
    b.attackPower = 1;
    b.playerSprite->setPosition(0.5f * w, 1.2f * h);
    b.playerBody->setGravityEnabled(false);
    b.playerBody->setVelocity({0, 0});
    return b;
  }

  // An ordinary enemy (or a leader with tag 9) made the way the waves make them, its gravity
  // off so that it stays where it is put. `mark` is its attack mark (angular damping).
  eng::Sprite* addEnemy(eng::Texture* texture, eng::Vec2 at, int hp = 100, float mark = 0.0f,
                        int tag = 3) {
    HelloWorld& b = battle();
    eng::Ref<eng::Sprite> enemy = eng::Sprite::createWithTexture(texture);
    enemy->setPosition(at);
    enemy->setScale(b.scaleSmall);
    b.addChild(enemy, 3);
    eng::Ref<eng::PhysicsBody> body = eng::PhysicsBody::circle(40 * u, {1.0f, 1.0f, 5.0f});
    body->setRotationEnabled(false);
    body->setVelocityLimit(200.0f);
    body->setCategoryMask(2);
    body->setCollisionMask(12);
    body->setContactTestMask(12);
    body->setGravityEnabled(false);
    body->setAngularDamping(mark);
    enemy->setBody(body);
    enemy->setTag(tag);
    b.unitArray->add(enemy);
    b.unitHp->add(eng::make<eng::Integer>(hp));
    return enemy;
  }

  // An enemy shot (tag 7) or, with `bolt`, the player's bolt (tag 8).
  eng::Sprite* addShot(eng::Texture* texture, eng::Vec2 at, bool bolt = false) {
    HelloWorld& b = battle();
    eng::Ref<eng::Sprite> shot = eng::Sprite::createWithTexture(texture);
    shot->setPosition(at);
    b.addChild(shot, 3);
    eng::Ref<eng::PhysicsBody> body =
        eng::PhysicsBody::circle(10 * u, {bolt ? b.bs + 1.0f : 1.0f, 0.5f, 0.0f});
    body->setCategoryMask(bolt ? 4 : 2);
    body->setCollisionMask(bolt ? 10 : 12);
    body->setContactTestMask(bolt ? 10 : 12);
    body->setGravityEnabled(false);
    shot->setBody(body);
    shot->setTag(bolt ? 8 : 7);
    if (texture == b.bombhTex) b.magnetShots->add(shot);
    return shot;
  }

  eng::Node* wall() { return battle().ceilingBody->node(); }

  // Hands the handler the pair (a, b) as the physics world would, with a and b moving at the
  // given velocities at that moment; they are still again afterwards.
  bool touch(eng::Node* a, eng::Vec2 va, eng::Node* b, eng::Vec2 vb = {}) {
    eng::Ref<eng::PhysicsBody> bodyA = a->body(), bodyB = b->body();
    bodyA->setVelocity(va);
    bodyB->setVelocity(vb);
    const bool kept = battle().onContactBegin({bodyA, bodyB, a, b});
    bodyA->setVelocity({});
    bodyB->setVelocity({});
    return kept;
  }

  int hpOf(eng::Node* unit) {
    const int i = battle().unitArray->indexOf(unit);
    return i < 0 ? -1 : battle().unitHp->atAs<eng::Integer>(i)->value;
  }
  int playerHp() { return battle().unitHp->atAs<eng::Integer>(0)->value; }
  void setPlayerHp(int hp) { battle().unitHp->atAs<eng::Integer>(0)->value = hp; }

  // The floating numbers still on screen, oldest first.
  std::vector<eng::Label*> shownNumbers() {
    std::vector<eng::Label*> out;
    for (eng::Object* o : *battle().damageLabels)
      if (auto* l = dynamic_cast<eng::Label*>(o); l && l->parent()) out.push_back(l);
    return out;
  }
  std::string lastNumber() {
    std::vector<eng::Label*> shown = shownNumbers();
    return shown.empty() ? "" : shown.back()->text();
  }

  int soundCount(const std::string& file) {
    int n = 0;
    for (const AudioCall& c : audio().only("effect")) n += c.file == file;
    return n;
  }

  int childrenTagged(int tag) {
    int n = 0;
    for (const eng::Ref<eng::Node>& c : battle().children()) n += c->tag() == tag;
    return n;
  }
};

}  // namespace battle_test
