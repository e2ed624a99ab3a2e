// The application object: view set-up and the first scene at launch, the frame loop across
// background and foreground, and the native entry that makes the object.
#include "program/application.h"

#include <memory>

#include "engine/log.h"
#include "menus/titlescene.h"
#include "program/program.h"

GameApplication::~GameApplication() = default;

bool GameApplication::launchFinished() {
  program::prepareView();
  eng::engine::runScene(titlescene::createScene());
  return true;
}

// Nothing of the game runs in the background: no frames, no actions, no delayed calls.
void GameApplication::enteredBackground() {
  eng::engine::stopFrameLoop();
}

void GameApplication::enteredForeground() {
  eng::engine::startFrameLoop();
}

eng::Application::ContextAttributes GameApplication::contextAttributes() const {
  return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
}

GameApplication* nativeEntry() {
  eng::log::debug("main", "native entry: making the application object");
  return new GameApplication();
}
