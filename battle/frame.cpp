// The per-frame step: the unit walk (arena clamp, bolt target, facing, enemy initiative, boost
// pickup), then the presentation step, then the enemy and leader tick counters.
#include <iterator>
#include <string>

#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/attack_shots.h"
#include "engine/audio.h"
#include "engine/random.h"

namespace {

constexpr int kTickTop = 250;

// A texture the stage did not load is null and never matches.
bool shows(const eng::Sprite* sprite, eng::Texture* texture) {
  return texture != nullptr && sprite->texture() == texture;
}

// Pushes a unit that left the arena back in; one axis per frame, x first.
void clampToArena(const HelloWorld& layer, eng::Node* unit) {
  const float w = layer.visibleSize.width, h = layer.visibleSize.height;
  const eng::Vec2 p = unit->position();
  if (p.x < 0)
    unit->setPosition(0.05f * w, p.y);
  else if (p.x > 3 * w)
    unit->setPosition(2.95f * w, p.y);
  else if (p.y < 0.15f * h)
    unit->setPosition(p.x, 0.2f * h);
  else if (p.y > 2 * h)
    unit->setPosition(p.x, 1.95f * h);
}

// A kind's first picture while left of or level with the player, its second while right of it.
void faceThePlayer(const HelloWorld& layer, eng::Sprite* unit) {
  const kinds::Facts* kind = layer.kindOf(unit);
  if (!kind) return;
  const int side =
      unit->x() > layer.playerSprite->x() ? kinds::kRightOfPlayer : kinds::kLeftOfPlayer;
  eng::Texture* facing = layer.picture(kind->kind, side);
  if (unit->texture() != facing) unit->setTexture(facing);
}

// A new velocity toward the player: chasing kinds head straight for it with a random vertical
// speed; drifting kinds ease toward twice the player's height.
void giveNewMove(HelloWorld& layer, eng::Sprite* unit, eng::PhysicsBody* body) {
  const kinds::Facts* kind = layer.kindOf(unit);
  if (!kind) return;
  const float x = unit->x(), y = unit->y();
  const float px = layer.playerPrevX, py = layer.playerPrevY;
  if (kind->chases) {
    const int r = attack::signedRandomBelow(50);
    layer.randomVy = r;
    body->setVelocity({(px - x) * layer.pursuitGain, 5.0f * static_cast<float>(r)});
  } else {
    const float s = static_cast<float>(attack::randomBelow(20));
    body->setVelocity({(px - x) / 10.0f, (2.0f * py - y + s) / 20.0f});
  }
}

// An enemy's chance to move or attack on its kind's tick. The draws happen only when the tick
// has the value tested.
void takeInitiative(HelloWorld& layer, eng::Sprite* unit, int& tick,
                    void (HelloWorld::*startAttack)()) {
  eng::PhysicsBody* body = unit->body();
  if (!body) return;
  if (tick == 100 && attack::randomBelow(3) == 0) {
    giveNewMove(layer, unit, body);
  } else if (tick == 200 && attack::randomBelow(3) == 0) {
    giveNewMove(layer, unit, body);
  } else if (tick == kTickTop && attack::randomBelow(10) == 0 &&
             body->angularDamping() <= attackMark::kResting) {
    body->setAngularDamping(attackMark::kAttacking);
    tick = 0;
    (layer.*startAttack)();
  }
}

// What a boost marker of each tier gives (tier 1 first).
struct BoostTier {
  float amount;
  float speedFactor;
};

constexpr BoostTier kBoostTiers[] = {
    {10, 2.0f}, {20, 2.2f}, {30, 2.5f}, {40, 3.0f}, {50, 3.5f}, {60, 4.0f}, {70, 5.0f},
};

// The boost banner's caption at a level 1 to 7 ("『強』LV.3").
std::string boostLevelText(int level) {
  return texts::get(texts::Text::BoostCaption) + ("LV." + std::to_string(level));
}

// The most boost a boost skill level can hold: 10 per ten levels, no cap from 60 on.
float boostCapFor(int boostLevel) {
  if (boostLevel < 10) return 10.0f;
  if (boostLevel >= 60) return 70.0f;
  return static_cast<float>((boostLevel / 10 + 1) * 10);
}

// The player flew through a boost marker: the gauge rises by the marker's tier, the badge and
// the caption show the new level, and the marker is collected.
void collectBoost(HelloWorld& layer, eng::Sprite* marker) {
  eng::Ref<eng::Sprite> keep(marker);
  for (size_t k = 0; k < std::size(kBoostTiers); ++k) {
    const BoostTier& tier = kBoostTiers[k];
    if (shows(marker, layer.boostTiers[k])) {
      layer.boostGauge += tier.amount;
      layer.boostSpeedFactor = tier.speedFactor;
      break;
    }
  }
  if (layer.boostGauge > 70.0f) layer.boostGauge = 70.0f;
  const float cap = boostCapFor(layer.rl);
  if (layer.boostGauge > cap) layer.boostGauge = cap;

  // A marker of no known tier, picked up with no boost held, gives nothing to show: the body
  // keeps its density and the marker is only collected.
  const int level = static_cast<int>(layer.boostGauge / 10.0f);
  if (level >= 1) {
    if (level == 7) {
      eng::audio::playEffect("zenkeshi.mp3");
      if (!layer.boostParticle->active()) layer.boostParticle->restart();
    } else {
      eng::audio::playEffect("shoot.mp3");
    }
    eng::Sprite* badge = layer.boostSprite;
    badge->stopAllActions();
    badge->setTexture(layer.boostTiers[level - 1]);
    badge->setOpacity(opacity::kShown);
    badge->runAction(eng::act::sequence(
        {eng::act::scaleTo(0.1f, 1.5f * layer.uiScale), eng::act::scaleTo(0.1f, layer.uiScale)}));

    eng::Node* const captions[] = {layer.boostLevelBanner, layer.boostLevelLabel};
    for (eng::Node* caption : captions) {
      caption->stopAllActions();
      caption->runAction(eng::act::sequence(
          {eng::act::fadeIn(0.0f), eng::act::delay(1.0f), eng::act::fadeOut(0.25f)}));
    }
    layer.boostLevelLabel->setText(boostLevelText(level));

    // The contact handler weighs the player's blows by this density.
    layer.playerBody->setDensity(layer.boostGauge);
    if (dash::dashing(layer.attackState)) {
      // The open launch window ends with one charge used: three boosted launches remain.
      layer.boostCharges = 4;
      layer.playerBody->setVelocity(layer.playerBody->velocity() * layer.boostSpeedFactor);
    } else {
      layer.boostCharges = 3;
    }
  }

  // The marker stands in its own hit-point slot; the two arrays stay parallel.
  const int unitIndex = layer.unitArray->indexOf(marker);
  const int hpIndex = layer.unitHp->indexOf(marker);
  if (unitIndex >= 0) layer.unitArray->removeAt(unitIndex);
  if (hpIndex >= 0)
    layer.unitHp->removeAt(hpIndex);
  else if (unitIndex >= 0 && unitIndex < layer.unitHp->count())
    layer.unitHp->removeAt(unitIndex);
  marker->removeFromParent(true);
}

// Visits every unit from the last to the first, so the visited unit may be removed.
void walkUnits(HelloWorld& layer) {
  if (!layer.unitArray || layer.unitArray->empty()) return;
  // Enemies take no initiative while their ticks stand still (opening, battle over).
  const bool ticking =
      layer.battlePhase == phase::kPlaying || layer.battlePhase == phase::kStaggered;
  for (int i = layer.unitArray->count() - 1; i >= 0; --i) {
    // An attack started on this walk may have taken more than the visited unit away.
    if (i >= layer.unitArray->count()) continue;
    auto* unit = layer.unitArray->atAs<eng::Sprite>(i);
    if (!unit) break;

    eng::PhysicsBody* body = unit->body();
    if (body && body->velocityLimit() == speedLimit::kLockedTarget)
      layer.boltSprite->setPosition(unit->position());

    clampToArena(layer, unit);

    if (unit->tag() == tags::kEnemy) {
      faceThePlayer(layer, unit);
      if (ticking) takeInitiative(layer, unit, layer.enemyTick, &HelloWorld::enemyattack1);
    } else if (unit->tag() == tags::kLeader) {
      faceThePlayer(layer, unit);
      if (ticking) takeInitiative(layer, unit, layer.bossTick, &HelloWorld::benemyattack1);
    } else if (unit->tag() == tags::kBoostMarker &&
               unit->position().distance(layer.playerSprite->position()) <
                   reach::kPickup * layer.uiScale) {
      collectBoost(layer, unit);
    }
  }
}

}  // namespace

// Every frame from ready11 on while the layer runs (not while paused, not after game over).
// Counts frames: the elapsed time is ignored, so the enemies' pace follows the frame rate.
void HelloWorld::update(float dt) {
  (void)dt;
  walkUnits(*this);
  presentFrame();
  if (battlePhase == phase::kPlaying || battlePhase == phase::kStaggered) {
    if (enemyTick < kTickTop) ++enemyTick;
    if (bossTick < kTickTop) ++bossTick;
  }
}
