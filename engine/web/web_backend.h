// The browser backend: a WebGL canvas that fills the page with the design area letterboxed in
// it, pictures decoded and labels drawn by the browser, Web Audio, pointer events as the engine's
// one touch, and the animation frames that drive the host loop. Its browser side is
// web_backend.js (Module.web).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng::web {
struct PixelRect;
}

namespace eng {

class WebBackend final : public Backend {
 public:
  // Silent: no sound at all, as a headless run (the audio front end still traces every call).
  explicit WebBackend(bool silent);
  ~WebBackend() override;

  // Makes the WebGL context on the page's canvas (CSS selector) and starts listening to its
  // pointer events. False with a one-line reason when the browser has no WebGL.
  bool openCanvas(const std::string& selector, std::string* error);

  // --- The host loop's platform: the browser calls a pass at each animation frame (a silent run
  // plays its script unpaced, as fast as the page can), on the page's clock; each animation frame
  // draws the running scene and notes its frame time for the page.
  host::Pacing pacing() const override;
  double seconds() override;
  void drivePasses(std::function<void()> pass) override;
  void stopPasses() override;
  void showFrame(Scene* scene, bool stepped, double passStart, double interval) override;
  // While the screen shows pictures whose files have not come yet, the steps wait for them (the
  // page shows how much is still to come): the game never goes on with a part of its screen
  // missing.
  bool holdsSteps() override;

  // What the page's pointer and visibility events call (through the exported C functions): the
  // page hidden and shown are the app going to the background and coming back.
  void pointer(int phase, float x, float y, float cssWidth, float cssHeight);
  void visibility(bool hidden);
  // A key of the page's keyboard (0 Escape, 1 P, 2 M; the browser's Back and the page's back
  // button are an Escape too).
  void key(int code);
  // The canvas's WebGL context came back after the browser took it: the drawing starts over.
  void contextRestored();

  // --- Backend
  bool loadImage(const std::string& path, Image& out) override;
  // From the site's index (the file may not have come yet), else from the file's head.
  bool readImageSize(const std::string& path, int& width, int& height) override;
  void decodeSoon(Texture& picture) override;
  bool renderText(const std::string& text, const std::string& fontName, float size,
                  Image& out) override;
  AudioDevice& audio() override;
  void present(Scene* scene) override;
  // Draws the scene at the design size and writes a PNG into the page's file system.
  bool screenshot(Scene* scene, const std::string& pngPath) override;
  // The canvas as the page shows it (its pixel size, letterbox bars included) as a PNG.
  bool windowShot(Scene* scene, const std::string& pngPath) override;
  // The host's share: the browser's share sheet, else the clipboard with "Copied" on screen.
  void setClipboardText(const std::string& text) override;
  // The browser's prefers-reduced-motion media query.
  bool prefersReducedMotion() const override;
  // The Fullscreen API, where the browser has one.
  bool canFullscreen() const override;
  bool fullscreen() const override;
  void setFullscreen(bool on) override;
  // A coarse pointer and no fine one: a phone or a tablet.
  bool touchOnly() const override;
  bool keepsFilesInBrowser() const override;
  // navigator.vibrate, where the browser has it (a silent run vibrates nothing).
  bool canVibrate() const override;
  void vibrate(int milliseconds) override;

  struct State;

 private:
  void animationFrame();
  // Draws the frame on the page: the game's canvas placed over the design area, the bars behind
  // it; the game's canvas's place in the page's pixels.
  web::PixelRect drawPage(Scene* scene);
  std::unique_ptr<State> state_;
};

// The backend of this page, for the exported event entry points (null before one is made).
WebBackend* currentWebBackend();

}  // namespace eng
