// The closing timeline of a battle, in the order it runs: the stage-clear caption with the best
// stage posted to the host, the level-up caption and screen, the close into the end phase, the
// player's exit with the end buttons laid out, and the buttons popping in. The timetable is in
// HelloWorld.h; a defeat joins it from dead2 (defeat.cpp), a spent last point from choices.cpp.
#include <string>
#include <utility>
#include <vector>

#include "app/AdViewManager.h"
#include "app/profile.h"
#include "app/settings.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

// How far a caption letter or end button swells as it pops in: to ten times, or with the
// flashing reduced to twice its settled size (the same timing either way).
float popPeak(float scale) {
  return settings::reducesFlashing() ? 2 * scale : 10.0f;
}

// Swells while appearing, then settles at `scale`.
eng::Ref<eng::Action> popIn(float scale) {
  return act::sequence({act::together({act::scaleTo(0.05f, popPeak(scale)), act::fadeIn(0.0f)}),
                        act::scaleTo(0.05f, scale)});
}

// Appears at once from nothing, swells to 1.5 times `scale`, settles at `scale`.
eng::Ref<eng::Action> growIn(float scale) {
  return act::sequence({act::scaleTo(0.0f, 0.0f), act::fadeIn(0.0f),
                        act::scaleTo(0.1f, 1.5f * scale), act::scaleTo(0.1f, scale)});
}

}  // namespace

// Runs 2 s after the last enemy falls.
void HelloWorld::result1() {
  const float s = uiScale;
  pauseButton->setOpacity(0);
  eng::audio::setMusicVolume(1.0f);
  eng::audio::playMusic("win.mp3", false);

  clearedStage = stagelv;
  bestStage = profile::read(profile::kBest);
  if (profile::raiseBest(clearedStage)) {
    bestStage = profile::read(profile::kBest);
    AdViewManager::postHighScore(std::to_string(bestStage).c_str());
  }

  // "STAGE CLEAR" letter by letter, 0.1 s apart, each with a tick; the last one rings out and
  // hands over to result2 a second later.
  for (int k = 1; k <= 9; ++k)
    clearLetters[k - 1]->runAction(act::sequence(
        {act::delay(static_cast<float>(k - 1) * 0.1f), callStep(&HelloWorld::lvup15), popIn(s)}));
  clearLetters[9]->runAction(
      act::sequence({act::delay(0.9f), callStep(&HelloWorld::lvup14), popIn(s), act::delay(1.0f),
                     callStep(&HelloWorld::result2)}));
}

// Runs 2 s after result1, at the end of the caption.
void HelloWorld::result2() {
  const float s = uiScale;
  for (eng::Sprite* letter : clearLetters)
    letter->runAction(
        act::sequence({act::scaleTo(0.05f, 1.5f * s),
                       act::together({act::fadeOut(0.05f), act::scaleTo(0.05f, 0.0f)})}));

  if (levelUpsPending < 1) {
    lvup3();
    return;
  }
  statPoints = levelUpsPending;
  levelUpsPending = 0;
  runAfter(0.0f, &HelloWorld::lvup1);
}

// Runs with no delay when a kill raises the player level, and after result2 moves the battle's
// level-ups into statPoints.
void HelloWorld::lvup1() {
  const float s = uiScale;
  if (statPoints == 0) levelUpsPending += 1;

  eng::Sprite* const caption[] = {lvupLl, lvupLv, lvupLu, lvupLp, lvupLbi};
  for (eng::Sprite* picture : caption) picture->stopAllActions();
  for (int k = 0; k < 5; ++k) {
    const bool last = k == 4;
    std::vector<eng::Ref<eng::Action>> steps{act::delay(0.1f * static_cast<float>(k))};
    if (last) steps.push_back(callStep(&HelloWorld::lvup14));
    steps.push_back(act::together({act::scaleTo(0.05f, popPeak(s)), act::fadeIn(0.0f)}));
    steps.push_back(act::scaleTo(0.05f, s));
    if (last) {
      steps.push_back(act::delay(1.0f));
      steps.push_back(callStep(&HelloWorld::lvup2));
    }
    caption[k]->runAction(act::sequence(std::move(steps)));
  }
}

// Runs 1.5 s after lvup1, and right after dead2 when a defeat leaves points to spend.
void HelloWorld::lvup2() {
  const float s = uiScale;
  for (eng::Sprite* picture : {lvupLl, lvupLv, lvupLu, lvupLp, lvupLbi})
    picture->runAction(
        act::sequence({act::scaleTo(0.05f, 1.05f),
                       act::together({act::fadeOut(0.05f), act::scaleTo(0.05f, 0.0f)})}));

  if (statPoints <= 0) return;  // during play the point waits in levelUpsPending

  if (playerSprite->opacity() == opacity::kShown) {
    boxParticle->setDuration(-1);
    boxParticle->restart();
  }
  flashOverlay->runAction(act::fadeIn(1.0f));
  pointsLabel->setText(std::to_string(statPoints));
  pointsLabel->setOpacity(opacity::kShown);
  refreshChoiceCaptions();
  for (eng::Sprite* choice : {levelUpSprite, boostIcon, boltIcon, boundIcon})
    choice->runAction(growIn(s));
  hpIcon->runAction(growIn(s * hpIconScale));
}

// Called when the last point is spent, by result2 or dead2 when there is none: the end phase.
void HelloWorld::lvup3() {
  profile::save();  // the battle is over: all its progress reaches the disk now
  AdViewManager::showasta();
  boltSprite->setOpacity(boltMark::kNone);
  ringSprite->setOpacity(0);
  chainSprite->setOpacity(0);
  battlePhase = phase::kOver;
  if (playerSprite->opacity() == opacity::kShown && flashOverlay->opacity() == opacity::kShown) {
    boxParticle->stop();
    flashOverlay->runAction(act::fadeOut(1.0f));
  }
  runAfter(1.0f, &HelloWorld::lvup4);
}

// Runs 1 s after lvup3: the arena opens at the top, a living player flies out, and the end
// buttons are placed where the camera stands now.
void HelloWorld::lvup4() {
  const float w = visibleSize.width, h = visibleSize.height, s = uiScale;
  ceilingBody->removeFromWorld();

  if (playerSprite->opacity() == opacity::kShown) {
    onParticle->setPosition(playerSprite->x(), 0.5f * h);
    eng::audio::playEffect("shoot.mp3");
    onParticle->setScaleY(10.0f * s);
    onParticle->setDuration(1.5f);
    onParticle->setRotation(180.0f);
    onParticle->restart();
    playerSprite->setTexture(runTex4);
    playerBody->setVelocity({0.0f, 800.0f});
  }

  const float x = 0.5f * w + cameraX;
  stageButton->setPosition(x, cameraY + 0.415f * h);
  reviewButton->setPosition(x, cameraY + 0.355f * h);
  shareButton->setPosition(x, cameraY + 0.295f * h);
  titleButton->setPosition(x, cameraY + 0.235f * h);
  buttonCameraX = cameraX;
  buttonCameraY = cameraY;

  stopAllActions();  // also ends a bolt burst still running: its steps are the layer's actions
  runAfter(1.5f, &HelloWorld::gameover2);
}

// Runs 1.5 s after lvup4.
void HelloWorld::gameover2() {
  playerBody->setEnabled(false);
  pause();  // the per-frame step and the layer's own timers stop; its children's actions go on
  gameover();
}

// Called by gameover2: the host's end-of-battle advertising and the four end buttons.
void HelloWorld::gameover() {
  AdViewManager::showAdView2();
  AdViewManager::showasta();
  AdViewManager::showAdView3();

  const float s = uiScale;
  struct Pop {
    eng::Sprite* button;
    float delay;
  };
  for (const Pop& pop : {Pop{stageButton, 0.0f}, Pop{reviewButton, 0.1f}, Pop{shareButton, 0.2f},
                         Pop{titleButton, 0.3f}})
    pop.button->runAction(act::sequence({act::delay(pop.delay), popIn(s)}));
  showResults();
}

// Sound cues for action sequences.
void HelloWorld::lvup14() {
  eng::audio::playEffect("zenkeshi.mp3");
}
void HelloWorld::lvup15() {
  eng::audio::playEffect("lvupsound.mp3");
}
