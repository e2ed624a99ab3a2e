// The player's two timed skills: the 0.5 s launch window that makes the player's hits count,
// and the bolt burst that fires small shots from the player at the bolt mark.
#include <iterator>

#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

// The bolt by skill level: speed gain toward the mark, shots per burst, seconds between shots.
struct BoltTier {
  int minLevel;
  double gain;
  int burstSize;
  float interval;
};
constexpr BoltTier kBoltTiers[] = {
    {60, 1.3, 20, 0.05f}, {50, 1.2, 16, 0.05f}, {40, 1.1, 13, 0.05f}, {30, 1.0, 10, 0.05f},
    {20, 0.9, 10, 0.1f},  {10, 0.8, 7, 0.1f},   {0, 0.7, 5, 0.1f},
};

const BoltTier& boltTier(int level) {
  for (const BoltTier& tier : kBoltTiers)
    if (level >= tier.minLevel) return tier;
  return kBoltTiers[std::size(kBoltTiers) - 1];
}

// One axis of a shot's velocity: the distance to the mark times the gain and pursuitGain, in
// double precision except at gain 1.
float boltSpeed(float distance, double gain, float pursuitGain) {
  if (gain == 1.0) return distance * pursuitGain;
  return static_cast<float>(distance * gain * pursuitGain);
}

}  // namespace

int HelloWorld::boltBurstSize(int level) {
  return boltTier(level).burstSize;
}

// Called by every launch: opens the window, cancelling the close of an earlier one.
void HelloWorld::attack1() {
  attackState = dash::kWindowOpen;
  backgroundSprite->stopAllActions();
  backgroundSprite->runAction(act::sequence({act::delay(0.5f), callStep(&HelloWorld::attack2)}));
}

// 0.5 s after the latest launch: the window closes and the boost loses one charge.
void HelloWorld::attack2() {
  attackState = dash::kNone;
  attackPower = 1;
  if (boostCharges <= 0) return;
  boostCharges -= 1;
  if (boostCharges != 0) return;
  boostGauge = 0;
  boostParticle->stop();
  playerBody->setDensity(5);
  boostSprite->runAction(
      act::sequence({act::scaleTo(0.1f, 1.5f * uiScale), act::scaleTo(0.1f, 0), act::fadeOut(0)}));
}

// Called by a bolt release with boltShotCount 0, then by itself: one shot per call.
void HelloWorld::bolt1() {
  boltActive = 1;
  eng::audio::playEffect("just.mp3");

  eng::Ref<eng::Sprite> shot = eng::Sprite::createWithTexture(boltTex);
  shot->setTag(tags::kBolt);
  shot->setScale(uiScale / 2);
  shot->setPosition(playerPrevX, playerPrevY);
  eng::Ref<eng::PhysicsBody> body =
      eng::PhysicsBody::circle(10 * uiScale, {static_cast<float>(bs + 1.0), 0.9f, 5.0f});
  body->setRotationEnabled(false);
  body->setLinearDamping(0);
  body->setGravityEnabled(false);
  body->setCategoryMask(category::kPlayerSide);
  body->setCollisionMask(category::kPlayerSideMeets);
  body->setContactTestMask(category::kPlayerSideMeets);
  body->setVelocityLimit(speedLimit::kUnit);
  shot->setBody(body);
  addChild(shot);

  const BoltTier& tier = boltTier(bl);
  body->setVelocity({boltSpeed(boltSprite->x() - playerPrevX, tier.gain, pursuitGain),
                     boltSpeed(boltSprite->y() - playerPrevY, tier.gain, pursuitGain)});

  boltShotCount += 1;
  if (boltShotCount < tier.burstSize)
    runAfter(tier.interval, &HelloWorld::bolt1);
  else
    runAfter(1.0f, &HelloWorld::bolt2);
}

// 1 s after the last shot of a burst: the burst ends and every lock is released.
void HelloWorld::bolt2() {
  boltActive = 0;
  for (int i = unitArray->count() - 1; i >= 0; --i) {
    auto* unit = unitArray->atAs<eng::Node>(i);
    if (unit && (unit->tag() == tags::kLeader || unit->tag() == tags::kEnemy) && unit->body())
      unit->body()->setVelocityLimit(speedLimit::kUnit);
  }
}
