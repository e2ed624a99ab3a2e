// The battle's side of the screens' seam (app/navigation.h): its scene, and its pause as the
// desktop's pause panel drives it.
#include "app/navigation.h"

#include "battle/HelloWorld.h"
#include "engine/engine.h"

namespace {

HelloWorld* runningBattle() {
  eng::Scene* scene = eng::engine::runningScene();
  return scene ? scene->layer<HelloWorld>() : nullptr;
}

}  // namespace

eng::Ref<eng::Scene> navigation::battleScene() {
  return HelloWorld::createScene();
}

bool navigation::battlePaused() {
  const HelloWorld* b = runningBattle();
  return b && b->battlePhase == phase::kPaused;
}

void navigation::resumeBattle() {
  if (HelloWorld* b = runningBattle()) b->resumeAsButton();
}

float navigation::battlePauseSignY() {
  const HelloWorld* b = runningBattle();
  return b ? b->pauseSignY() : 0.36f * eng::engine::visibleSize().height;
}

void navigation::leaveBattleForTitle() {
  if (HelloWorld* b = runningBattle()) b->leaveForTitle();
}
