// The first scenes a script's `start` (or the command line) can open. Each screen adds one row
// to the table below.
#include <memory>

#include "app/save_notice.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "menus/stage.h"
#include "program/application.h"
#include "program/demo_scene.h"
#include "program/program.h"

namespace program {

// Maps the name of a first scene to a function that opens it. findStartTarget returns a row of the
// table, and the row's function takes the application, a number and an error string, returning
// false with the error filled in when the scene cannot open. The stage select, battle and demo
// rows build and run their own scene on the view that prepareView sets up, while the title row
// only checks that launching finished.
bool runLaunchScene(GameApplication& app, std::string* error) {
  if (app.launchFinished()) return true;
  *error = "the application did not finish launching";
  return false;
}

namespace {

bool runTitle(GameApplication& app, int64_t, std::string* error) {
  return runLaunchScene(app, error);
}

bool runStageSelect(GameApplication&, int64_t, std::string* error) {
  prepareView();
  eng::Ref<eng::Scene> scene = stage::createScene();
  // A screen whose set-up fails leaves its scene empty.
  if (!scene->layer<stage>()) {
    *error = "the stage select could not be set up";
    return false;
  }
  eng::engine::runScene(scene);
  return true;
}

bool runBattle(GameApplication&, int64_t stage, std::string* error) {
  prepareView();
  // Set before createScene, so the number is already in place while the battle sets itself up.
  stagelv = static_cast<int>(stage);
  eng::Ref<eng::Scene> scene = HelloWorld::createScene();
  if (!scene->layer<HelloWorld>()) {
    *error = "the battle could not be set up";
    return false;
  }
  eng::engine::runScene(scene);
  return true;
}

bool runDemo(GameApplication&, int64_t, std::string* error) {
  prepareView();
  eng::Ref<eng::Scene> scene = demo::createScene();
  if (!scene) {
    *error = "the demo scene could not be set up";
    return false;
  }
  eng::engine::runScene(scene);
  return true;
}

}  // namespace

const std::vector<StartTarget>& startTargets() {
  static const std::vector<StartTarget> targets = {
      // The title screen is what launching opens.
      {"title", false, runTitle},
      {"stage", false, runStageSelect},
      {"battle", true, runBattle},
      {"demo", false, runDemo},
  };
  return targets;
}

// The pointer leads into the static table and stays valid; an unknown name gives null.
const StartTarget* findStartTarget(const std::string& name) {
  for (const StartTarget& t : startTargets())
    if (name == t.name) return &t;
  return nullptr;
}

// Can run more than once: the shell calls it before launching and the scene functions call it
// again. The view is made only when there is none; the other settings are applied anew.
void prepareView() {
  if (!eng::engine::view()) eng::engine::setView(std::make_unique<eng::View>("My Game"));
  eng::engine::view()->setDesignResolution(eng::kDesignSize.width, eng::kDesignSize.height,
                                           eng::ResolutionPolicy::ShowAll);
  eng::engine::setFrameInterval(1.0 / 60.0);
  savenotice::install();
}

}  // namespace program
