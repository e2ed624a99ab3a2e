// What the enemy attack chain and the named techniques share: enemy kinds told by texture (also
// read by the contact handler and the kills), the random draws, the walk over marked attackers,
// and the shots they fire.
#pragma once

#include <cstdint>

#include "battle/HelloWorld.h"
#include "engine/random.h"

namespace attack {

enum class Kind {
  Other,
  Enemy1,
  Enemy2,
  Enemy3,
  R,
  E,
  H,
  Boss1,
  Boss2,
  BossR,
  BossH,
  BossE,
  Ryu,
  Tarquell,
  Vesk,
  Gorlith,
};

// The two facings of every enemy kind, in the order they are tried: the first texture shows
// while the unit is left of or level with the player, the second while it is right of it.
struct Facings {
  eng::Texture* HelloWorld::*first;
  eng::Texture* HelloWorld::*second;
  Kind kind;
};

inline constexpr Facings kFacings[] = {
    {&HelloWorld::enemyTex1, &HelloWorld::enemyTex12, Kind::Enemy1},
    {&HelloWorld::enemyTex2, &HelloWorld::enemyTex22, Kind::Enemy2},
    {&HelloWorld::enemyTex3, &HelloWorld::enemyTex32, Kind::Enemy3},
    {&HelloWorld::enemyTexR1, &HelloWorld::enemyTexR12, Kind::R},
    {&HelloWorld::enemyTexE1, &HelloWorld::enemyTexE12, Kind::E},
    {&HelloWorld::enemyTexH1, &HelloWorld::enemyTexH12, Kind::H},
    {&HelloWorld::bossTex1, &HelloWorld::bossTex12, Kind::Boss1},
    {&HelloWorld::bossTex2, &HelloWorld::bossTex22, Kind::Boss2},
    {&HelloWorld::bossTexR1, &HelloWorld::bossTexR12, Kind::BossR},
    {&HelloWorld::bossTexH1, &HelloWorld::bossTexH12, Kind::BossH},
    {&HelloWorld::bossTexE1, &HelloWorld::bossTexE12, Kind::BossE},
    {&HelloWorld::ryuTex1, &HelloWorld::ryuTex12, Kind::Ryu},
    {&HelloWorld::tarquellTex1, &HelloWorld::tarquellTex2, Kind::Tarquell},
    {&HelloWorld::veskTex1, &HelloWorld::veskTex2, Kind::Vesk},
    {&HelloWorld::gorlithTex1, &HelloWorld::gorlithTex2, Kind::Gorlith},
};

// The kind an enemy shows now. A texture the stage did not load is null and never matches.
inline Kind kindOf(const HelloWorld& b, const eng::Sprite* enemy) {
  const eng::Texture* t = enemy->texture();
  if (!t) return Kind::Other;
  for (const Facings& f : kFacings)
    if (t == b.*f.first || t == b.*f.second) return f.kind;
  return Kind::Other;
}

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
