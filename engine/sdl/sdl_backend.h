// The desktop backend: a resizable window with the design area letterboxed in it, drawn by SDL's
// GL renderer paced by vsync; the left mouse button and touchscreen fingers as the engine's touch;
// sound effects and music through SDL_mixer (silent on SDL's dummy driver when no device opens).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng {

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  // Opens the window at 480 x 720 (resizable; the design area is letterboxed inside it) with a GL
  // renderer and vsync. False with a one-line reason in *error when there is no display.
  bool openWindow(const std::string& title, bool fullscreen, std::string* error,
                  const Application::ContextAttributes& context = {});
  bool windowOpen() const;

  // Handles the waiting window and input events: touches go to input::queue, F11 toggles
  // fullscreen, minimise and restore call the lifecycle handlers. False once the window was closed.
  bool pollEvents();
  void setLifecycleHandlers(std::function<void()> background, std::function<void()> foreground);
  void toggleFullscreen();
  bool fullscreen() const;
  // The frame-time overlay, shown and hidden with F3.
  bool frameTimesShown() const;

  // The main loop: polls events, calls `gameFrame` once for each 1/60 s of real time that has
  // passed (a slow frame drops its backlog instead of running the game faster afterwards), then
  // draws the running scene and presents, waiting for vsync. Ends when the window is closed or
  // `gameFrame` returns false. `gameFrame` usually calls engine::stepFrame().
  void run(const std::function<bool()>& gameFrame);

  // --- Backend
  bool loadImage(const std::string& path, Image& out) override;
  bool loadsImagesConcurrently() const override { return true; }
  void imageThreadDone() override;
  bool renderText(const std::string& text, const std::string& fontName, float size,
                  Image& out) override;
  AudioDevice& audio() override;
  // Draws the scene into the window's back buffer; the main loop presents it.
  void present(Scene* scene) override;
  bool screenshot(Scene* scene, const std::string& pngPath) override;
  // The desktop's clipboard (needs the window's video subsystem; ignored before it is open).
  void setClipboardText(const std::string& text) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace eng
