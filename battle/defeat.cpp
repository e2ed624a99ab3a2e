// The player's recovery from a stagger, the player's fall in two steps, and the clearing of
// floating labels (damage numbers, the pause screen's hit points).
#include "battle/HelloWorld.h"
#include "engine/audio.h"

namespace {

// Takes every listed label off the screen. Labels taken off by an earlier call are dropped
// from the list first; the ones taken off now stay listed until the next call, since the
// caller may be one of them, still inside its own action.
void clearLabels(eng::ObjectArray& labels) {
  for (int i = labels.count() - 1; i >= 0; --i) {
    auto* label = dynamic_cast<eng::Node*>(labels.at(i));
    if (!label || !label->parent()) labels.removeAt(i);
  }
  for (int i = labels.count() - 1; i >= 0; --i)
    if (auto* label = dynamic_cast<eng::Node*>(labels.at(i))) label->removeFromParent(true);
}

}  // namespace

// Runs at the end of the player's 0.4 s stagger squash after a full blow.
void HelloWorld::damage1() {
  attackState = dash::kNone;
  // A blow taken after the battle was decided (a stray bomb on the hero's way out) must not
  // reopen play: the end buttons only answer once the battle is over, and the battle would be
  // stuck.
  if (battlePhase == phase::kOver) return;
  battlePhase = phase::kPlaying;
}

// Runs 1.0 s after the blow that felled the player.
void HelloWorld::dead1() {
  enemiesLeft = 0;
  eng::audio::stopMusic(true);
  eng::audio::rewindMusic();
  eng::audio::setMusicVolume(0.5f);
  eng::audio::playMusic("zenmetsu.mp3", true);
  playerSprite->runAction(eng::act::fadeOut(1.0f));
  hudHeroFalls();
  deathBurst->setDuration(2.0f);
  deathBurst->setPosition(playerSprite->position());
  deathBurst->restart();
  eng::audio::playEffect("gekiha.mp3");
  runAfter(2.0f, &HelloWorld::dead2);
}

// Runs 2.0 s after dead1: the level-ups earned in the battle are offered as after a victory.
void HelloWorld::dead2() {
  dragLevel = 0;
  if (levelUpsPending < 1) {
    runAfter(0.0f, &HelloWorld::lvup3);
    return;
  }
  statPoints = levelUpsPending;
  levelUpsPending = 0;
  runAfter(0.0f, &HelloWorld::lvup2);
}

// The last step of every floating damage number: every number still showing goes at once.
void HelloWorld::remove1() {
  clearLabels(*damageLabels);
}

// Runs when the game resumes from the pause screen.
void HelloWorld::remove2() {
  clearLabels(*pauseHpLabels);
}
