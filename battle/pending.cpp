// Battle steps whose behaviour is still to be built. Each is an empty member for now; whoever
// builds a step deletes it here and defines it in the file the header names.
#include "battle/HelloWorld.h"

// results.cpp: stage clear, best stage, end music and the end buttons.
void HelloWorld::result1() {}
void HelloWorld::result2() {}
void HelloWorld::gameover() {}
void HelloWorld::gameover2() {}

// levelup.cpp: the level-up screen, its close and the player's exit.
void HelloWorld::lvup1() {}
void HelloWorld::lvup2() {}
void HelloWorld::lvup3() {}
void HelloWorld::lvup4() {}
void HelloWorld::lvup14() {}
void HelloWorld::lvup15() {}

// choices.cpp: spending level-up points and the end buttons.
bool HelloWorld::chooseLevelUp(const eng::Touch& touch) {
  (void)touch;
  return false;
}
void HelloWorld::pressEndButton(const eng::Touch& touch) {
  (void)touch;
}
