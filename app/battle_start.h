// The moment a battle begins, for whoever records battles (the program's board client): told
// just before each battle is set up, while the random source and the profile are still as the
// battle will first read them.
#pragma once

#include <functional>

namespace battle_start {

// The one watcher (none: nobody is told).
void setWatcher(std::function<void()> watcher);
// Called by the battle scene's factory before anything of the battle is made.
void aboutToSetUp();

}  // namespace battle_start
