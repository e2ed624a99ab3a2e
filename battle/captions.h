// Every word the battle writes for the player that is not a number of the game's own: the pause
// sign, the captions under the level-up choices and what each choice gives, the result line, the
// heads-up display and the results panel. One place, in the language the game speaks now, so
// that another language can replace them all.
#pragma once

#include <string>

namespace captions {

enum class ChoiceSkill { Boost, Bolt, Bound, Body };

// Shown over the arena while the battle is paused.
std::string pauseWord();
// Under a level-up choice: the skill's name and its current level ("強 LV.9").
std::string choice(ChoiceSkill skill, int level);
// What one more point in a skill gives, on one line. `atLevel` is the level that brings the next
// step: 0 when this point brings it, -1 when the skill has no further step.
std::string boostEffect(int nextTier, int atLevel);             // "BOOST: marker tier 2 at LV.10"
std::string boltEffect(int shots, int nextShots, int atLevel);  // "BOLT: 5 shots, 7 at LV.10"
std::string boundEffect(double damage, int nextCharge, int atLevel);  // "BOUND: damage x1.01, ..."
std::string bodyEffect(int hitPoints);                                // "BODY: +100 HP"
// The results panel's heading: the stage cleared or the defeat, and the player level reached.
std::string result(bool won, int stage, int playerLevel);

// --- the heads-up display
// The enemies still to beat, over two lines ("Enemies\n12/20").
std::string enemiesLeft(int left, int total);
// Over the leader's health bar: its attacks ("LEADER  Cannon / Slash").
std::string leader(const std::string& attacks);

// --- the results panel
// "Time 0:41.20" and the stage's best kept before this battle ("Best 0:39.00", "Best -").
std::string clearTime(int frames);
std::string bestTime(int frames);
std::string newRecord();
// How far a lost battle got: "Stage 10: 13 of 20 beaten".
std::string howFar(int stage, int beaten, int total);
std::string kills(int beaten, int total);
std::string bestCombo(int chain);
std::string experienceGained(int experience);
// The added end buttons.
std::string retry();
std::string next();

}  // namespace captions
