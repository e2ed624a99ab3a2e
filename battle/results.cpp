// The two ends of a battle's closing sequence: the stage-clear caption with the best stage and
// its posting to the host, and the frozen arena with the end buttons popping in.
#include <string>

#include "app/AdViewManager.h"
#include "app/profile.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

// Swells to ten times its size while appearing, then settles at `scale`.
eng::Ref<eng::Action> popIn(float scale) {
  return act::sequence(
      {act::together({act::scaleTo(0.05f, 10.0f), act::fadeIn(0.0f)}), act::scaleTo(0.05f, scale)});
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
  showResultLine();
}
