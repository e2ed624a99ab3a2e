// The game's application object: the engine starts the game through it and tells it about the
// app going to the background and coming back.
#pragma once

#include "engine/engine.h"

class GameApplication : public eng::Application {
 public:
  ~GameApplication() override;
  // Sets up the view (480 x 720, whole area shown, 60 frames per second) and runs the first scene.
  bool launchFinished() override;
  // Stops the frame loop while the app is in the background, starts it again on return.
  void enteredBackground() override;
  void enteredForeground() override;
  ContextAttributes contextAttributes() const override;
};

// The native entry: writes the one start-up log line (tag "main") and makes the application
// object. The program's main owns the returned object.
GameApplication* nativeEntry();
