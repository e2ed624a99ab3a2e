// The three touch handlers of the battle: guard, target lock, drag charge and launch, bolt
// release, boost markers, the aim ring, pause and resume. Opacities of a few sprites are states
// here, tested exactly (opacity::kShown, and the bolt mark's boltMark values, in rules.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

std::string levelCaption(const char* prefix, int level) {
  char text[32];
  std::snprintf(text, sizeof text, "%sLV.%d", prefix, level);
  return text;
}

// A caption and its banner: shown at once, held 1 s, faded out over 0.25 s.
void flashCaption(eng::Node* banner, eng::Node* label) {
  for (eng::Node* node : {banner, label}) {
    node->stopAllActions();
    node->runAction(act::sequence({act::fadeIn(0), act::delay(1.0f), act::fadeOut(0.25f)}));
  }
}

// A distance along one axis in whole points (the fraction dropped), however far the touch.
float wholePoints(float d) {
  return std::fabs(std::trunc(d));
}

}  // namespace

bool HelloWorld::withinReach(eng::Vec2 touch, eng::Vec2 camera, const eng::Node* node,
                             float reach) {
  return wholePoints(touch.x + camera.x - node->x()) + wholePoints(touch.y + camera.y - node->y()) <
         reach;
}

namespace {

// The handlers' pieces that several cases share. They act on the layer's public fields.
struct TouchSteps {
  HelloWorld& layer;

  float s() const { return layer.uiScale; }
  eng::Vec2 camera() const { return {layer.cameraX, layer.cameraY}; }
  bool reaches(eng::Vec2 at, const eng::Node* node) const {
    return HelloWorld::withinReach(at, camera(), node, reach::kTouch * s());
  }

  // The shield pops up and stays fully opaque for 0.4 s; an opaque shield guards a hit.
  void guard() const {
    eng::Sprite* shield = layer.shieldSprite;
    shield->stopAllActions();
    shield->setRotation(0);
    shield->runAction(act::sequence({
        act::fadeIn(0),
        act::scaleTo(0, 0),
        act::scaleTo(0.05f, 1.1f * s()),
        act::scaleTo(0.1f, s()),
        act::delay(0.25f),
        act::together({act::fadeOut(0.5f), act::scaleTo(0.5f, 0)}),
    }));
    layer.shieldParticle->setDuration(0.45f);
    layer.shieldParticle->restart();
  }

  void dismissShield() const {
    layer.shieldSprite->runAction(
        act::together({act::fadeOut(0.5f), act::rotateBy(0.5f, -720), act::scaleTo(0.5f, 0)}));
    layer.shieldParticle->stop();
  }

  // The charge indicator swells and settles.
  void boundPop() const {
    layer.boundSprite->runAction(
        act::sequence({act::scaleTo(0.05f, 1.1f * s()), act::scaleTo(0.05f, s())}));
  }

  // Fires a burst at boltSprite; the mark and the ring spin away and are hidden after 0.75 s.
  void releaseBolt() const {
    for (eng::Node* node :
         {static_cast<eng::Node*>(layer.boltSprite), static_cast<eng::Node*>(layer.ringSprite)}) {
      node->runAction(act::sequence({
          act::scaleTo(0, s()),
          act::fadeIn(0),
          act::together({act::scaleTo(0.25f, 1.1f * s()), act::rotateBy(0.25f, -360)}),
          act::together({act::scaleTo(0.5f, 0), act::rotateBy(0.5f, -720)}),
          act::fadeOut(0),
      }));
    }
    eng::audio::playEffect("shoot.mp3");
    layer.boltShotCount = 0;
    layer.bolt1();
    flashCaption(layer.boltLevelBanner, layer.boltLevelLabel);
    layer.boltLevelLabel->setText(
        levelCaption(texts::get(texts::Text::BoltCaption), HelloWorld::skillTier(layer.bl)));
  }

  // Upgrades the boost marker under the finger by one tier (as far as rl allows), or drops a
  // new marker there. Once per touch.
  void tapBoostMarker(eng::Vec2 at) const {
    const auto& tiers = layer.boostTiers;
    eng::ObjectArray& units = *layer.unitArray;
    for (int i = units.count() - 1; i >= 0; --i) {
      auto* marker = units.atAs<eng::Sprite>(i);
      if (!marker || marker->tag() != tags::kBoostMarker || !reaches(at, marker) ||
          layer.boostTouchDone != 0)
        continue;
      layer.boostTouchDone = 1;
      for (int tier = 1; tier < 7; ++tier) {
        if (marker->texture() != tiers[tier - 1]) continue;
        if (layer.rl >= tier * 10) {
          marker->setTexture(tiers[tier]);
          eng::audio::playEffect(tier + 1 == 7 ? "zenkeshi.mp3" : "target.mp3");
        }
        break;
      }
      marker->stopAllActions();
      marker->setRotation(0);
      marker->runAction(act::sequence({act::scaleTo(0.05f, 0), act::scaleTo(0.05f, s())}));
    }
    if (layer.boostTouchDone != 0) return;

    layer.boostTouchDone = 1;
    eng::audio::playEffect("target.mp3");
    eng::Ref<eng::Sprite> marker = eng::Sprite::createWithTexture(layer.boostTiers[0]);
    marker->setPosition(at + camera());
    layer.addChild(marker);
    layer.boostMarker = marker;
    marker->setScale(0);
    marker->runAction(act::sequence({
        act::together({act::scaleTo(0.05f, 1.5f * s()), act::rotateBy(0.05f, 720)}),
        act::together({act::scaleTo(0.05f, s()), act::rotateBy(0.05f, 720)}),
    }));
    marker->setTag(tags::kBoostMarker);
    // The marker stands in its own hit-point slot so the two arrays keep the same length.
    layer.unitArray->add(marker);
    layer.unitHp->add(marker);
  }

  // Every unit within reach of a touch going down locks in turn, the earlier in unitArray last;
  // leaders and enemies keep separate locks.
  void lockTargets(eng::Vec2 at) const {
    eng::ObjectArray& units = *layer.unitArray;
    for (int i = units.count() - 1; i >= 0; --i) {
      auto* unit = units.atAs<eng::Node>(i);
      if (!unit || !reaches(at, unit)) continue;
      if (unit->tag() == tags::kLeader || unit->tag() == tags::kEnemy) lock(unit);
    }
  }

  void lock(eng::Node* target) const {
    eng::ObjectArray& units = *layer.unitArray;
    for (int i = units.count() - 1; i >= 0; --i) {
      auto* unit = units.atAs<eng::Node>(i);
      if (unit && unit->tag() == target->tag() && unit->body())
        unit->body()->setVelocityLimit(speedLimit::kUnit);
    }
    if (target->body()) target->body()->setVelocityLimit(speedLimit::kLockedTarget);
    layer.lockThisTouch = 1;
    eng::audio::playEffect("target.mp3");
    layer.boltSprite->setPosition(target->position());
    layer.boltSprite->runAction(
        act::together({act::fadeIn(0), act::rotateBy(0.25f, 360), act::scaleTo(0.25f, s())}));
    layer.chainSprite->setOpacity(opacity::kShown);
    if (layer.ringSprite->opacity() == opacity::kShown) {
      dismissShield();
      layer.chainSprite->setOpacity(0);
      releaseBolt();
    }
  }

  // A charged drag released: the drag becomes the player's velocity, its charge the damage
  // multiplier.
  void launch(eng::Vec2 at) const {
    layer.lockThisTouch = 0;
    layer.touchEndX = at.x;
    layer.touchEndY = at.y;
    layer.launchVelX = charge::launchVelocity(layer.touchStartX, layer.touchEndX, layer.dragLevel);
    layer.launchVelY = charge::launchVelocity(layer.touchStartY, layer.touchEndY, layer.dragLevel);
    layer.attackPower = layer.dragLevel;
    layer.attack1();
    flashCaption(layer.boundLevelBanner, layer.boundLevelLabel);
    layer.boundLevelLabel->setText(
        levelCaption(texts::get(texts::Text::BoundCaption), layer.attackPower));
    layer.shieldSprite->setOpacity(0);
    layer.playerBody->setVelocity(
        {charge::kLaunchGain * layer.launchVelX, charge::kLaunchGain * layer.launchVelY});
    layer.boundSprite->setOpacity(0);
    layer.boundSprite->setTexture(layer.boundTiers[0]);
    eng::audio::playEffect("shoot.mp3");
    layer.boundParticle->setDuration(0.25f);
    layer.boundParticle->setPosition(layer.playerSprite->position());
    layer.boundParticle->restart();
    if (layer.attackPower == 7) chargeBeam();
  }

  // A column of light along a charge-7 drag.
  void chargeBeam() const {
    layer.measureChain(layer.touchStartX - layer.touchEndX, layer.touchStartY - layer.touchEndY);
    eng::ParticleSystem* beam = layer.onParticle;
    beam->setScaleY(layer.chainLength);
    beam->setRotation(layer.chainAngleDeg + 90);
    beam->setDuration(0.75f);
    beam->restart();
  }

  // The pause button tapped: the fighters freeze and show their hit points; the layer's timers
  // stop.
  void pauseBattle() const {
    const float w = layer.visibleSize.width, h = layer.visibleSize.height;
    eng::audio::playEffect("target.mp3");
    layer.flashOverlay->setScale(1.1f * s());
    layer.flashOverlay->setPosition(0.5f * w + layer.cameraX, 0.5f * h + layer.cameraY);
    layer.flashOverlay->setOpacity(opacity::kShown);
    layer.battlePhase = phase::kPaused;
    eng::ObjectArray& units = *layer.unitArray;
    for (int i = units.count() - 1; i >= 0; --i) {
      auto* unit = units.atAs<eng::Node>(i);
      if (!unit || !isFighter(unit)) continue;
      if (unit->body()) unit->body()->setEnabled(false);
      eng::Ref<eng::Label> label = eng::Label::create("100", texts::kLabelFont, 45 * s());
      label->setColor({0, 255, 0});
      auto* hp = layer.unitHp->atAs<eng::Integer>(i);
      label->setText(std::to_string(hp ? hp->value : 0));
      label->setPosition(unit->position());
      layer.addChild(label, 6);
      layer.pauseHpLabels->add(label);
      layer.lastPauseHpLabel = label;
    }
    layer.showPauseWord(true);
    layer.pause();
  }

  // The pause button tapped again: the fighters move on and their hit points go.
  void resumeBattle() const {
    eng::audio::playEffect("target.mp3");
    eng::ObjectArray& units = *layer.unitArray;
    for (int i = units.count() - 1; i >= 0; --i) {
      auto* unit = units.atAs<eng::Node>(i);
      if (unit && isFighter(unit) && unit->body()) unit->body()->setEnabled(true);
    }
    layer.flashOverlay->setScale(s());
    layer.flashOverlay->setOpacity(0);
    layer.showPauseWord(false);
    layer.battlePhase = phase::kPlaying;
    layer.resume();
    layer.remove2();
  }

  static bool isFighter(const eng::Node* unit) {
    return unit->tag() == tags::kEnemy || unit->tag() == tags::kPlayer ||
           unit->tag() == tags::kLeader;
  }
};

}  // namespace

bool HelloWorld::touchesAct() const {
  return battlePhase == phase::kPlaying || battlePhase == phase::kPaused ||
         battlePhase == phase::kStaggered || battlePhase == phase::kOver;
}

bool HelloWorld::canPause() const {
  return battlePhase == phase::kPlaying && pauseButton && pauseButton->opacity() == opacity::kShown;
}

void HelloWorld::pauseAsButton() {
  if (canPause()) TouchSteps{*this}.pauseBattle();
}

void HelloWorld::resumeAsButton() {
  if (battlePhase == phase::kPaused) TouchSteps{*this}.resumeBattle();
}

// Touch down. Claims every touch so that its moves and end come here too.
bool HelloWorld::onTouchBegan(const eng::Touch& touch) {
  hud.fingerDown = true;
  if (!touchesAct()) return true;
  const eng::Vec2 at = touch.location;
  if (battlePhase == phase::kPlaying && playerSprite->opacity() == opacity::kShown) {
    const TouchSteps steps{*this};
    attackState = attackState == dash::kWindowOpen ? dash::kFinishing : dash::kNone;
    steps.guard();
    boostTouchDone = 0;
    moveCount = 0;
    dragLevel = 0;
    touchStartX = lastTouchX = at.x;
    touchStartY = lastTouchY = at.y;
    dragLength = 0;
    if (boltSprite->opacity() == boltMark::kNone && !unitArray->empty()) steps.lockTargets(at);
  } else if (battlePhase == phase::kOver) {
    pressEndButton(touch);
  }
  return true;
}

// Each move of a claimed touch: the path grows and the charge climbs one level at most.
void HelloWorld::onTouchMoved(const eng::Touch& touch) {
  if (!touchesAct()) return;
  if (battlePhase != phase::kPlaying || playerSprite->opacity() != opacity::kShown) return;
  const TouchSteps steps{*this};
  const eng::Vec2 at = touch.location;
  moveCount += 1;
  dragLength += wholePoints(at.x - lastTouchX) + wholePoints(at.y - lastTouchY);
  lastTouchX = at.x;
  lastTouchY = at.y;

  if (moveCount == charge::kFirstMoves) {
    steps.dismissShield();
    dragLevel = 1;
    boundSprite->stopAllActions();
    boundSprite->setOpacity(opacity::kShown);
    boundSprite->setRotation(0);
    steps.boundPop();
    return;
  }

  int newLevel = 0;
  for (const charge::Step& step : charge::kSteps) {
    if (dragLength >= charge::pathFor(step.from + 1, uiScale) && dragLevel == step.from &&
        yl >= step.minYl) {
      newLevel = step.from + 1;
      break;
    }
  }
  // A very fast drag reaches the top charge within its first four moves.
  if (newLevel == 0 && dragLength >= charge::kFastTopPath && boundSprite->opacity() == 0 &&
      yl >= charge::boundLevelFor(charge::kTop))
    newLevel = charge::kTop;
  if (newLevel == 0) return;

  dragLevel = newLevel;
  boundSprite->setTexture(boundTiers[newLevel - 1]);
  boundSprite->stopAllActions();
  boundSprite->setOpacity(opacity::kShown);
  boundSprite->setRotation(0);
  steps.boundPop();
  if (newLevel == 7) eng::audio::playEffect("zenkeshi.mp3");
}

// Touch up: the first case whose condition holds acts.
void HelloWorld::onTouchEnded(const eng::Touch& touch) {
  hud.fingerDown = false;
  if (!touchesAct()) return;
  const TouchSteps steps{*this};
  const eng::Vec2 at = touch.location;
  const bool playing = battlePhase == phase::kPlaying;
  const bool tapping = dragLevel == 0 && lockThisTouch == 0;  // no charge, no lock this touch
  const bool nearPlayer = steps.reaches(at, playerSprite);

  // A level-up choice, tried before everything else.
  if (chooseLevelUp(touch)) return;

  // A charged drag launches the player.
  if (playing && dragLevel > 0 && playerSprite->opacity() == opacity::kShown) {
    steps.launch(at);
    return;
  }
  // A tap on the player with a target marked fires at the mark.
  if (playing && tapping && boltSprite->opacity() >= boltMark::kOnGround && nearPlayer) {
    steps.dismissShield();
    chainSprite->setOpacity(0);
    steps.releaseBolt();
    return;
  }
  // With the ring shown, a tap on the player drops a boost marker there.
  if (playing && tapping && ringSprite->opacity() == opacity::kShown && nearPlayer) {
    steps.dismissShield();
    steps.tapBoostMarker(at);
    return;
  }
  // With the ring shown and no mark, fire at the ground point.
  if (playing && tapping && ringSprite->opacity() == opacity::kShown &&
      boltSprite->opacity() == boltMark::kNone) {
    boltSprite->setPosition(at + steps.camera());
    boltSprite->setOpacity(boltMark::kOnGround);
    steps.releaseBolt();
    return;
  }
  // A tap on the ground mark takes it away.
  if (playing && tapping && boltSprite->opacity() == boltMark::kOnGround &&
      steps.reaches(at, boltSprite)) {
    eng::audio::playEffect("target.mp3");
    boltSprite->setOpacity(boltMark::kNone);
    chainSprite->setOpacity(0);
    return;
  }
  // The end of a touch that locked a target.
  if (playing && dragLevel == 0 && lockThisTouch == 1) {
    lockThisTouch = 0;
    steps.dismissShield();
    return;
  }
  // A tap on the player shows the aim ring.
  if (playing && tapping && nearPlayer && ringSprite->opacity() == 0) {
    eng::audio::playEffect("target.mp3");
    ringSprite->runAction(
        act::together({act::fadeIn(0), act::rotateBy(0.25f, 360), act::scaleTo(0.25f, uiScale)}));
    steps.dismissShield();
    return;
  }
  // A tap on the pause button pauses.
  if (playing && tapping && steps.reaches(at, pauseButton) &&
      pauseButton->opacity() == opacity::kShown) {
    steps.pauseBattle();
    return;
  }
  // Paused, a tap on the pause button resumes.
  if (battlePhase == phase::kPaused && tapping && steps.reaches(at, pauseButton)) {
    steps.resumeBattle();
    return;
  }
  // A release while staggered only resets the charge indicator.
  if (battlePhase == phase::kStaggered) {
    boundSprite->setOpacity(0);
    boundSprite->setTexture(boundTiers[0]);
    return;
  }
  // Anywhere else, a tap drops or upgrades a boost marker.
  if (playing && tapping) {
    steps.dismissShield();
    steps.tapBoostMarker(at);
  }
}

// A touch taken away before its end (the built-in player handing the finger back): the gesture
// is dropped without acting. A charge that was building is lost, and a lock made by this touch
// stays on its target as after any locking touch.
void HelloWorld::onTouchCancelled(const eng::Touch&) {
  hud.fingerDown = false;
  if (!touchesAct()) return;
  lockThisTouch = 0;
  if (dragLevel > 0) {
    dragLevel = 0;
    boundSprite->setOpacity(0);
    boundSprite->setTexture(boundTiers[0]);
  }
}
