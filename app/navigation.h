// Where the game's screens meet: the battle and the menus lead to one another, and the desktop's
// pause panel drives the battle, without either seeing the other's code. Both include this
// header; each function is defined by the screen it names (tools/check-layers keeps battle/ and
// menus/ apart).
#pragma once

#include "engine/node.h"

namespace navigation {

// A new scene of each screen, set up and ready to run.
eng::Ref<eng::Scene> titleScene();        // menus/titlescene.cpp
eng::Ref<eng::Scene> stageSelectScene();  // menus/stage.cpp
eng::Ref<eng::Scene> battleScene();       // battle/navigation.cpp; plays the stage in stagelv

// The battle in the running scene, as the pause panel sees it (battle/navigation.cpp). Each does
// nothing when no battle runs.
bool battlePaused();         // a battle runs and is paused by its pause button or the desktop
void resumeBattle();         // resumes it as its pause button would
void leaveBattleForTitle();  // leaves it for the title as its title button does
// The screen height of the paused battle's PAUSE sign, in the half of the screen away from the
// hero: the pause panel puts its buttons under it.
float battlePauseSignY();

}  // namespace navigation
