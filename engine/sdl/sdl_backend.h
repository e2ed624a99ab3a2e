// The desktop backend: a resizable window with the design area letterboxed in it, drawn by SDL's
// GL renderer paced by vsync under the host loop; the left mouse button and touchscreen fingers as
// the engine's touch; sound effects and music through SDL_mixer (silent on SDL's dummy driver when
// no device opens).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng {

// Where the window is and how large, as the desktop remembers it between runs.
struct WindowState {
  int width = 0, height = 0;  // in window units; 0 x 0: a size that suits the display
  bool placed = false;        // false: centred on the display
  int x = 0, y = 0;
  bool fullscreen = false;
};

namespace sdl {
// The scale of the design area that makes a comfortable window: the screen's density (dots an
// inch over the usual 96, divided by the pixels the desktop already gives each window unit) and
// at least half the usable height, but no more than fits the usable area with room for the
// window's frame; in steps of a quarter.
float comfortableScale(Size design, float dpi, float unitPixels, int usableWidth, int usableHeight);
}  // namespace sdl

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  // Starts SDL's video and checks that the driver it chose shows windows: with the display out
  // of reach SDL falls back to drivers that draw nowhere (offscreen, dummy), where a game would
  // run unseen. False with a one-line reason in *why.
  static bool displayShowsWindows(std::string* why);

  // Opens the window (resizable; the design area is letterboxed inside it, the rest black) with
  // a GL renderer and vsync, at the state's size and place, kept on a display that shows it.
  // False with a one-line reason in *error when there is no display.
  bool openWindow(const std::string& title, const WindowState& state, std::string* error,
                  const Application::ContextAttributes& context = {});
  bool windowOpen() const;
  // Whether the open window is one the player can see (not on a driver that draws nowhere).
  bool windowSeen() const;
  // The window's picture in the desktop's task list and title bar; false when it cannot be read.
  bool setIcon(const std::string& pngPath);
  // The size and place the window has when it is not fullscreen (the last ones it had, while it
  // is), and whether it is.
  WindowState windowState() const;

  void toggleFullscreen();
  void setFullscreen(bool on) override;
  bool fullscreen() const override;
  bool takeKey(input::Key key) override;
  // SDL_OpenURL: the desktop's handler for web links.
  bool openUrl(const std::string& url) override;
  // The frame-time overlay, shown and hidden with F3.
  bool frameTimesShown() const;

  // Frames presented so far: one per pass of the host loop that stepped the game.
  long presents() const;
  // Told the time (seconds() clock) right after each frame is presented, for measurements of
  // what the player sees (the benchmarks); none by default.
  void setPresentObserver(std::function<void(double presentedAt)> observer);

  // --- The host loop's platform: real-time pacing on the performance counter, paced further by
  // vsync. The window and input events: touches go to input::queue, keys to input::pressKey
  // (F11 toggles fullscreen, F3 the frame times, the others go to the game), the keyboard focus
  // to input::queueFocus, minimise and restore to the host's lifecycle. False once the window
  // was closed (or none was opened).
  bool pollEvents() override;
  host::Pacing pacing() const override { return host::Pacing::RealTime; }
  double seconds() override;
  void sleep(double seconds) override;
  void waitForEvents(double seconds) override;
  // Presents the frame drawn this pass (drawing the running scene first if nothing has), with the
  // frame-time overlay over it while it is shown; a pass that stepped nothing presents nothing.
  void showFrame(Scene* scene, bool stepped, double passStart, double interval) override;

  // --- Backend
  bool loadImage(const std::string& path, Image& out) override;
  // Sizes come from the files' headers and the pixels are decoded in the background (a picture
  // drawn before its turn is decoded at its first draw), so a screen's set-up does not wait.
  bool readImageSize(const std::string& path, int& width, int& height) override;
  bool loadsImagesConcurrently() const override { return true; }
  bool decodesAhead() const override { return true; }
  void imageThreadDone() override;
  bool renderText(const std::string& text, const std::string& fontName, float size,
                  Image& out) override;
  AudioDevice& audio() override;
  // Draws the scene into the window's back buffer; the host loop's showFrame presents it.
  void present(Scene* scene) override;
  bool screenshot(Scene* scene, const std::string& pngPath) override;
  // What the window shows now, at its size in pixels, bars included.
  bool windowShot(Scene* scene, const std::string& pngPath) override;
  // The desktop's clipboard (needs the window's video subsystem; ignored before it is open).
  void setClipboardText(const std::string& text) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace eng
