// What the enemy attack chain and the named techniques share: the random draws, the walk over
// marked attackers, and the shots they fire.
#pragma once

#include <cstdint>

#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/kinds.h"
#include "engine/random.h"

namespace attack {

// A named technique's caption, as its banner shows it (Technique::None: a direct attack's).
texts::Text techniqueName(kinds::Technique technique);

// A random number below n: the random source's next value mod n.
inline int randomBelow(int n) {
  return static_cast<int>(eng::random::next() % static_cast<uint32_t>(n));
}
// A random number below n, negated when even.
inline int signedRandomBelow(int n) {
  const int r = randomBelow(n);
  return r % 2 == 0 ? -r : r;
}
// A coin: random AND 1.
inline int coin() {
  return static_cast<int>(eng::random::next() & 1u);
}

// Calls fn(enemy, body) for every enemy of the tag whose attack runs, from the last unit to
// the first (fn may not remove units).
template <class Fn>
void forEachMarkedAttacker(HelloWorld& b, int tag, Fn fn) {
  for (int i = b.unitArray->count() - 1; i >= 0; --i) {
    auto* unit = b.unitArray->atAs<eng::Sprite>(i);
    if (!unit || unit->tag() != tag) continue;
    eng::PhysicsBody* body = unit->body();
    if (body && body->angularDamping() > attackMark::kResting) fn(unit, body);
  }
}

// The density an attack of the chain (ordinary enemies or leaders) took from its attacker.
inline float chainDensity(const HelloWorld& b, int tag) {
  return tag == tags::kLeader ? b.chainDensity.leader : b.chainDensity.ordinary;
}

// Half the way from `from` to `to` per second.
inline eng::Vec2 aimedAt(const HelloWorld& b, eng::Vec2 from, eng::Vec2 to) {
  return {(to.x - from.x) * b.pursuitGain, (to.y - from.y) * b.pursuitGain};
}
inline eng::Vec2 aimedAtPlayer(const HelloWorld& b, eng::Vec2 from) {
  return aimedAt(b, from, {b.playerPrevX, b.playerPrevY});
}

// Every enemy shot's body: a circle of the material that does not turn, is not damped and meets
// the player's side and the walls.
inline eng::Ref<eng::PhysicsBody> shotBody(float radius, eng::Material material) {
  eng::Ref<eng::PhysicsBody> body = eng::PhysicsBody::circle(radius, material);
  body->setRotationEnabled(false);
  body->setLinearDamping(0);
  body->setCategoryMask(category::kEnemySide);
  body->setCollisionMask(category::kEnemySideMeets);
  body->setContactTestMask(category::kEnemySideMeets);
  return body;
}

// An enemy shot in the arena: a sprite of the texture at the point, in the layer, scaled u/2,
// with the body, still.
inline eng::Sprite* placeShot(HelloWorld& b, eng::Texture* texture, eng::Vec2 at,
                              eng::Ref<eng::PhysicsBody> body) {
  eng::Ref<eng::Sprite> shot = eng::Sprite::createWithTexture(texture);
  shot->setPosition(at);
  b.addChild(shot);
  shot->setScale(b.uiScale / 2);
  shot->setBody(body);
  shot->setTag(tags::kEnemyShot);
  return shot;
}

// The shot of the techniques and the spread attacks: gravity off, the unit speed limit, a fifth
// of the attacker's density.
inline eng::Sprite* makeShot(HelloWorld& b, eng::Texture* texture, eng::Vec2 at, float radius,
                             float attackerDensity) {
  eng::Ref<eng::PhysicsBody> body = shotBody(radius, {attackerDensity / 5, 0.9f, 5.0f});
  body->setGravityEnabled(false);
  body->setVelocityLimit(speedLimit::kUnit);
  return placeShot(b, texture, at, body);
}

// A listed node that is an enemy shot showing the texture, or null. Shots that burst stay
// listed: the caller checks that the shot is still in the arena before moving it.
inline eng::Sprite* listedShot(eng::Object* listed, eng::Texture* texture) {
  auto* shot = dynamic_cast<eng::Sprite*>(listed);
  if (!shot || shot->tag() != tags::kEnemyShot || !texture || shot->texture() != texture)
    return nullptr;
  return shot;
}

}  // namespace attack
