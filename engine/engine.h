// The engine as the game sees it: the application base, the view, the running scene, scene
// changes through a fade, and the frame loop. Frame order: (1) input events of the frame,
// (2) actions, (3) per-frame updates, (4) physics step with contact callbacks, (5) node
// positions from bodies, (6) draw. Game time is frames (1/60 s each, whatever the display).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

class Backend;

// The game's application object derives from this.
class Application {
 public:
  virtual ~Application() = default;
  // Once, when the engine is ready; returns true to go on.
  virtual bool launchFinished() = 0;
  virtual void enteredBackground() {}
  virtual void enteredForeground() {}
  struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
  };
  virtual ContextAttributes contextAttributes() const { return {}; }
};

enum class ResolutionPolicy { ShowAll };

// The design area every scene is laid out in, in points; the view shows it whole on any screen.
inline constexpr Size kDesignSize{480, 720};

// The drawing view: the window (or offscreen surface) and the design area on it.
class View {
 public:
  explicit View(std::string title) : title_(std::move(title)) {}
  const std::string& title() const { return title_; }
  void setDesignResolution(float w, float h, ResolutionPolicy p);
  Size designSize() const { return design_; }

 private:
  std::string title_;
  Size design_ = kDesignSize;
};

namespace engine {
// --- view and timing
View* view();
void setView(std::unique_ptr<View> v);
// The visible size and origin of the design area (480 x 720 and (0, 0) under show-all).
Size visibleSize();
Vec2 visibleOrigin();
void setFrameInterval(double seconds);
double frameInterval();
// Frames run since the program started; game time is frame() / 60 seconds.
uint64_t frame();

// --- scenes
void runScene(Scene* s);
// Replaces the running scene behind a fade of the given length; the old scene is destroyed
// when the new one takes over.
void replaceScene(Scene* s, float fadeSeconds);
// The scene on screen (during the first half of a fade, the old one).
Scene* runningScene();
// The scene whose actions, updates, physics and touches run now: null during the first half of
// a fade, when the old scene has stopped and the new one has not taken over yet.
Scene* activeScene();
// How far the screen is faded to black, 0 (clear) to 1 (black); the backend draws it over the
// scene.
float fadeAmount();
// A node drawn over every scene and its fade (a notice for the player), or null. It is no part
// of any scene: its update(1/60 s) is called once every frame the loop runs, and its actions do
// not run.
void setOverlay(Ref<Node> overlay);
Node* overlay();

// --- the frame loop (stopped while the app is in the background)
void stopFrameLoop();
void startFrameLoop();
bool frameLoopRunning();
// Runs one frame of the six steps (the host loop calls this for each step it owes).
void stepFrame();
// The player asked to leave: the host loop ends after the frame it is in.
void requestQuit();
bool quitRequested();

// --- backend
void setBackend(Backend* b);
Backend* backend();
// Asset folder used by textures, sounds and particle definitions.
void setAssetDir(const std::string& dir);
const std::string& assetDir();
std::string assetPath(const std::string& file);
// The language the game's texts are in now, as a language tag ("ja", "en"; empty until the game
// says), for a backend that shows it around the game (the page's own language).
void setTextLanguage(const std::string& tag);
const std::string& textLanguage();
// Drops the scenes, listeners and caches (end of program, between tests).
void reset();
}  // namespace engine

}  // namespace eng
