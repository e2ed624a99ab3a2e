// Every word the battle writes for the player that is not a number of the game's own: the pause
// sign, the captions under the level-up choices and the result line over the end buttons. One
// place, so that another language can replace them all.
#pragma once

#include <string>

namespace captions {

enum class ChoiceSkill { Boost, Bolt, Bound, Body };

// Shown over the arena while the battle is paused.
std::string pauseWord();
// Under a level-up choice: the skill's name and its current level ("強 LV.9").
std::string choice(ChoiceSkill skill, int level);
// Over the end buttons: the stage cleared or the defeat, and the player level reached.
std::string result(bool won, int stage, int playerLevel);

}  // namespace captions
