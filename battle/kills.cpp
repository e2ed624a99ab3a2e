// A beaten enemy: its experience by kind, the kill chain in the experience slots, its removal
// with the defeat burst, victory or reinforcements, and the experience and level in the profile.
#include <string>

#include "app/profile.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/haptics.h"

namespace {

// A kill chain's slots stay 2.0 s and fade over 0.25 s; a kill inside that keeps the chain.
constexpr float kSlotShownSeconds = 2.0f;
constexpr float kSlotFadeSeconds = 0.25f;
// A phone's vibration on an enemy beaten (where the player has them on), shorter than a blow's.
constexpr int kKillPulseMs = 20;

// Experience base per stage level of the kind the enemy shows, as an ordinary enemy or as a
// leader; 0 for a unit of no kind.
int experiencePerStage(const HelloWorld& b, eng::Node* enemy) {
  const kinds::Facts* kind = b.kindOf(enemy);
  if (!kind) return 0;
  return enemy->tag() == tags::kLeader ? kind->leaderExperience : kind->experience;
}

// Shows a slot or the combo caption: at once, for 2.0 s, then a short fade.
void display(eng::Node* node) {
  node->runAction(eng::act::sequence({eng::act::fadeIn(0.0f), eng::act::delay(kSlotShownSeconds),
                                      eng::act::fadeOut(kSlotFadeSeconds)}));
}

}  // namespace

// Called by the contact handler for each enemy whose hit points drop below 1.
void HelloWorld::defeatEnemy(eng::Node* enemy, eng::PhysicsBody* body) {
  eng::Ref<eng::Node> keep(enemy);
  eng::haptics::pulse(kKillPulseMs);
  expGain = experiencePerStage(*this, enemy) * stagelv;

  // The chain is read back from the slots still showing; slot 10 only ever ends one.
  const auto& slots = comboSlots;
  const auto& slotLabels = comboSlotLabels;
  int highestShown = 0;
  for (int k = 9; k >= 1; --k)
    if (slots[k - 1]->opacity() > 0) {
      highestShown = k;
      break;
    }
  int slot = 1;
  if (highestShown > 0) {
    const int chain = highestShown + 1;
    comboBanner->stopAllActions();
    comboLabel->stopAllActions();
    display(comboBanner);
    display(comboLabel);
    comboLabel->setText(std::to_string(chain) + "Combo!");
    expGain *= chain;
    slot = chain;
  }
  slotLabels[slot - 1]->setText("EXP+" + std::to_string(expGain));
  // Slot 10 can still be fading from an earlier chain; its old fade must not cut this one short.
  slots[slot - 1]->stopAllActions();
  slotLabels[slot - 1]->stopAllActions();
  display(slots[slot - 1]);
  display(slotLabels[slot - 1]);
  hudKill(enemy, slot, expGain);

  const int index = unitArray->indexOf(enemy);
  if (index >= 0) {
    unitHp->removeAt(index);
    unitArray->removeAt(index);
  }

  defeatBurst->setDuration(1.0f);
  defeatBurst->setPosition(enemy->position());
  defeatBurst->restart();
  if (body) body->removeFromWorld();
  enemy->removeFromParent(true);
  eng::audio::playEffect("gekiha.mp3");

  enemiesLeft -= 1;
  if (enemiesLeft == 0) {
    unitHp->set(0, eng::make<eng::Integer>(static_cast<int>(ps + 5000.0)));
    eng::audio::stopMusic(true);
    runAfter(2.0f, &HelloWorld::result1);
  } else {
    killsSinceSpawn += 1;
    if (killsSinceSpawn % 5 == 0 && enemiesLeft > 9) {
      if (spawnQueue == 0) {
        spawnQueue = killsSinceSpawn;
        killsSinceSpawn = 0;
        appear();
      } else {
        spawnQueue += killsSinceSpawn;
        killsSinceSpawn = 0;
      }
    }
  }

  if (profile::gainExperience(expGain, experience, playerLevel)) runAfter(0.0f, &HelloWorld::lvup1);
}
