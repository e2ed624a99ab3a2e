// The contact handler: which touches count as blows, the nodes they strike, and every blow's
// outcome (damage to enemies and to the player, guard, stagger, the fall, bursting shots).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/haptics.h"
#include "engine/random.h"

namespace {

// A touch counts as a blow when a body moves faster than this (simulated units per second).
constexpr double kHardContactSpeed = 25.0;

constexpr eng::Color3 kDamageDealt{0, 255, 0};
constexpr eng::Color3 kDamageTaken{255, 0, 0};
// A phone's vibration on a blow taken (where the player has them on).
constexpr int kBlowTakenPulseMs = 40;

bool isEnemy(const eng::Node* node) {
  return node->tag() == tags::kEnemy || node->tag() == tags::kLeader;
}

eng::Texture* textureOf(const eng::Node* node) {
  const auto* sprite = dynamic_cast<const eng::Sprite*>(node);
  return sprite ? sprite->texture() : nullptr;
}

// The hit spark, a quarter second at the struck unit.
void sparkAt(HelloWorld& b, eng::Vec2 at) {
  b.hitSpark->setDuration(0.25f);
  b.hitSpark->setPosition(at);
  b.hitSpark->restart();
}

int truncated(float v) {
  return static_cast<int>(v);
}

}  // namespace

// Called by the physics world, inside its step, when two bodies begin to touch.
bool HelloWorld::onContactBegin(const eng::Contact& contact) {
  hardContact = 0;
  eng::Node* nodeA = contact.nodeA;
  eng::Node* nodeB = contact.nodeB;
  if (!nodeA || !nodeB) return false;
  const int tagA = nodeA->tag(), tagB = nodeB->tag();
  if ((tagA == tags::kEnemyShot && tagB == tags::kBolt) ||
      (tagA == tags::kBolt && tagB == tags::kEnemyShot))
    return true;

  collectHits(contact.bodyA, nodeA, contact.bodyB, nodeB);
  collectHits(contact.bodyB, nodeB, contact.bodyA, nodeA);

  if (hardContact == 1) resolvePendingHits();
  return true;
}

// The hard-contact test with `mover` as the moving body: sets the impact power and appends
// the nodes this blow strikes.
void HelloWorld::collectHits(eng::PhysicsBody* moverBody, eng::Node* mover,
                             eng::PhysicsBody* otherBody, eng::Node* other) {
  const eng::Vec2 v = moverBody->velocity();
  const double vx = v.x, vy = v.y;
  if (!(vx * vx + vy * vy > kHardContactSpeed * kHardContactSpeed)) return;

  hardContact = 1;
  impactPower = static_cast<int>((moverBody->density() - otherBody->density()) / 5.0);
  if (impactPower < 1) impactPower = 1;
  impactPower = (std::abs(truncated(v.x)) + std::abs(truncated(v.y))) * impactPower;
  if (impactPower < 1) impactPower = 1;

  if (other->tag() != tags::kWall) {
    if (!pendingHits->contains(other)) {
      // An enemy that has attacked and rests does not hurt by running into something.
      if (isEnemy(mover)) {
        if (moverBody->angularDamping() != attackMark::kResting) pendingHits->add(other);
      } else {
        pendingHits->add(other);
      }
    }
    // Running into a shot that is not a magnet ends the dash: the shot hits in full.
    if (other->tag() == tags::kEnemyShot && textureOf(other) != bombhTex &&
        !pendingHits->contains(mover)) {
      attackState = dash::kNone;
      pendingHits->add(mover);
    }
  }
  if ((mover->tag() == tags::kEnemyShot || mover->tag() == tags::kBolt) &&
      !pendingHits->contains(mover))
    pendingHits->add(mover);
}

// Resolves every struck node of the current contact, from the last appended to the first.
void HelloWorld::resolvePendingHits() {
  for (int i = pendingHits->count() - 1; i >= 0; --i) {
    if (i >= pendingHits->count()) continue;
    // Held here: the node may lose its parent and its other references while it is resolved.
    eng::Ref<eng::Node> node(dynamic_cast<eng::Node*>(pendingHits->at(i)));
    if (!node) {
      pendingHits->removeAt(i);
      continue;
    }
    switch (node->tag()) {
      case tags::kEnemy:
      case tags::kLeader:
        pendingHits->removeAt(i);
        strikeEnemy(node);
        break;
      case tags::kPlayer:
        pendingHits->removeAt(i);
        strikePlayer();
        break;
      case tags::kEnemyShot:
        pendingHits->removeAt(i);
        burstShot(node);
        break;
      case tags::kBolt:
        pendingHits->removeAt(i);
        if (eng::PhysicsBody* body = node->body()) body->removeFromWorld();
        node->removeFromParent(true);
        break;
      default:
        break;
    }
  }
}

// An enemy struck by the player's dash or bolt.
void HelloWorld::strikeEnemy(eng::Node* enemy) {
  // Beaten earlier in this physics step: already gone from the units.
  const int index = unitArray->indexOf(enemy);
  if (index < 0) return;
  if (attackState == dash::kNone && boltActive == 0) return;

  eng::PhysicsBody* body = enemy->body();
  if (body && body->angularDamping() == attackMark::kResting) attackState = dash::kFinishing;

  const float damage = static_cast<float>(attackPower * impactPower) * ys;
  char text[32];
  std::snprintf(text, sizeof text, "%0.f", static_cast<double>(damage));
  showFloatingNumber(enemy->position(), text, kDamageDealt);
  hudBlow(enemy, std::llround(std::min(static_cast<double>(damage), 1e15)), false);
  if (attackPower >= 4) hudShake(4);

  eng::audio::playEffect("receive.mp3");
  sparkAt(*this, enemy->position());

  // The squash swings about the kind's struck size; a unit of no kind is not squashed.
  if (const kinds::Facts* kind = kindOf(enemy)) {
    const float s = sizeOf(kind->struckSize);
    eng::Ref<eng::Action> first = kind->squashStartsScaled
                                      ? eng::act::scaleTo(0.25f, s * uiScale / 2, s * uiScale)
                                      : eng::act::scaleTo(0.25f, s / 2, s);
    enemy->runAction(
        eng::act::sequence({first, eng::act::scaleTo(0.25f, 1.5f * s, s),
                            eng::act::scaleTo(0.25f, s / 2, s), eng::act::scaleTo(0.25f, s, s)}));
  }

  auto* hp = unitHp->atAs<eng::Integer>(index);
  if (!hp) return;
  // Compared before it becomes an int: a blow far beyond the hit points is no int.
  const float left = static_cast<float>(hp->value) - damage;
  if (left >= 1) {
    hp->value = static_cast<int>(left);
    return;
  }
  defeatEnemy(enemy, body);
}

// The player struck by an enemy or a shot: guard, a dash that shrugs it off, a full blow with
// its stagger (and perhaps the fall), or a tenth of it while the guard aura runs.
void HelloWorld::strikePlayer() {
  const float u = uiScale;
  if (shieldSprite->opacity() == opacity::kShown) {
    eng::audio::setEffectsVolume(1.0f);
    eng::audio::playEffect("guard.mp3");
    guardAura->setDuration(3.0f);
    guardAura->restart();
    guardAura->setScale(u);
    guardAura->runAction(
        eng::act::sequence({eng::act::scaleTo(0.2f, 3 * u), eng::act::scaleTo(0.2f, u)}));
    return;
  }

  // Stronger by a twentieth with every stage; the far extra stages' blows stop at the top.
  const int blow = static_cast<int>(std::min<int64_t>(
      impactPower + (int64_t{stagelv - 1} * impactPower) / 20, std::numeric_limits<int>::max()));
  auto* hp = unitHp->atAs<eng::Integer>(0);
  const bool dashing = dash::dashing(attackState);

  if (!guardAura->active()) {
    if (dashing) return;
    attackState = dash::kNone;
    showFloatingNumber(playerSprite->position(), std::to_string(blow), kDamageTaken);
    eng::audio::playEffect("receive.mp3");
    sparkAt(*this, playerSprite->position());
    // Once the battle is decided it stays decided: a stray shot on the hero's way out staggers
    // him but must not take the end buttons away.
    if (battlePhase != phase::kOver) battlePhase = phase::kStaggered;
    playerSprite->stopAllActions();
    playerSprite->setScale(u, u);
    playerSprite->runAction(
        eng::act::sequence({eng::act::scaleTo(0.1f, u / 2, u), eng::act::scaleTo(0.1f, 1.5f * u, u),
                            eng::act::scaleTo(0.1f, u / 2, u), eng::act::scaleTo(0.1f, u, u),
                            callStep(&HelloWorld::damage1)}));
    const int left = hp->value - blow;
    hudBlowTaken(blow, left < 1);
    eng::haptics::pulse(kBlowTakenPulseMs);
    if (left >= 1) {
      hp->value = left;
      return;
    }
    eng::audio::stopMusic(true);
    eng::audio::playEffect("receive.mp3");
    boltSprite->setOpacity(boltMark::kNone);
    chainSprite->setOpacity(0);
    ringSprite->setOpacity(0);
    playerBody->setCategoryMask(category::kNone);
    playerBody->setEnabled(false);
    pauseButton->setOpacity(0);
    runAfter(1.0f, &HelloWorld::dead1);
    return;
  }

  attackState = dash::kNone;
  const int reduced = blow / 10;
  showFloatingNumber(playerSprite->position(), std::to_string(reduced), kDamageTaken);
  hudBlowTaken(reduced, false);
  eng::haptics::pulse(kBlowTakenPulseMs);
  eng::audio::playEffect("receive.mp3");
  sparkAt(*this, playerSprite->position());
  hp->value = std::max(1, hp->value - reduced);
}

// A shot that struck something or was struck: its sound or burst, then it leaves the arena.
void HelloWorld::burstShot(eng::Node* shot) {
  eng::Texture* kind = textureOf(shot);
  auto burst = [&](const char* file) {
    eng::Ref<eng::ParticleSystem> effect = eng::ParticleSystem::create(file);
    effect->setPosition(shot->position());
    addChild(effect);
    effect->setScale(uiScale);
    effect->setDuration(0.25f);
    effect->setTag(tags::kShotBurst);
    effect->restart();
    // A burst leaves the arena once its last particle is gone, so that a long battle's bursts
    // do not pile up in the layer.
    eng::ParticleSystem* self = effect;
    effect->runAction(eng::act::repeatForever(
        eng::act::sequence({eng::act::delay(0.25f), eng::act::call([self] {
                              if (!self->active() && self->particleCount() == 0)
                                self->removeFromParent(true);
                            })})));
  };
  if (kind && kind == bombTex) {
    eng::audio::playEffect("bomb.mp3");
    burst("bomb.plist");
  } else if (kind && kind == bombrTex) {
    burst("bombr.plist");
  } else if (kind && kind == bombeTex) {
    // Blades leave without a sound.
  } else if (kind && kind == bombhTex) {
    magnetShots->remove(shot);
    if (magnetActive == 0) {
      magnetActive = 1;
      enemyattackh2();
    }
  } else {
    eng::audio::playEffect("appear.mp3");
  }
  if (eng::PhysicsBody* body = shot->body()) body->removeFromWorld();
  shot->removeFromParent(true);
}

// A floating damage number: up and aside, back down, fade, then every number is cleared. It runs
// its course unseen: the HUD draws the blows' numbers (hud.cpp).
void HelloWorld::showFloatingNumber(eng::Vec2 at, const std::string& text, eng::Color3 colour) {
  const float u = uiScale;
  eng::Ref<eng::Label> label = eng::Label::create("1000000", texts::kLabelFont, 45 * u);
  label->setVisible(false);
  label->setColor(colour);
  label->setPosition(at);
  addChild(label);
  label->setLocalZOrder(6);
  label->setText(text);
  int drift = static_cast<int>(eng::random::next() % 100);
  if (drift % 2 == 0) drift = -drift;
  const float r = static_cast<float>(drift);
  damageLabels->add(label);
  label->runAction(eng::act::sequence({eng::act::fadeIn(0.0f),
                                       eng::act::moveTo(0.2f, {at.x + r, at.y + 100 * u}),
                                       eng::act::moveTo(0.2f, {at.x + 2 * r, at.y}),
                                       eng::act::fadeOut(1.0f), callStep(&HelloWorld::remove1)}));
}
