// The desktop program's entry: the display check, the assets' folder, the window or headless
// backend, and the window's state between runs.
#include "program/desktop_entry.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/settings.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/sdl/sdl_backend.h"
#include "program/application.h"

namespace program {

namespace {

// A display server to show the window on, or a video driver chosen.
bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// The view keeps its own name, which the game reads; the desktop shows the game's.
constexpr const char* kWindowTitle = "ミラジオン — mirajion";

constexpr const char* kNoWindowHint = "(use --headless --script FILE to run without a window)";

}  // namespace

bool DesktopEntry::canRun(const Options& options, std::string* why) {
  if (options.headless) return true;
  // No display server named at all needs no asking; one named may still be out of reach.
  std::string reason = "no display available";
  if (displayNamed() && eng::SdlBackend::displayShowsWindows(&reason)) return true;
  *why = reason + " " + kNoWindowHint;
  return false;
}

std::optional<std::string> DesktopEntry::assetDir(std::string* why) {
  return findAssetDir(why);
}

std::unique_ptr<eng::Backend> DesktopEntry::makeBackend(const Options& options) {
  if (options.headless) return std::make_unique<eng::HeadlessBackend>();
  auto window = std::make_unique<eng::SdlBackend>();
  window_ = window.get();
  return window;
}

bool DesktopEntry::open(const Options& options, GameApplication& app, std::string* why) {
  if (!window_) return true;
  const settings::Values& saved = settings::current();
  eng::WindowState state{saved.windowWidth, saved.windowHeight, saved.windowPlaced,
                         saved.windowX,     saved.windowY,      saved.fullscreen};
  state.fullscreen = saved.fullscreen || options.fullscreen;
  std::string reason;
  if (!window_->openWindow(kWindowTitle, state, &reason, app.contextAttributes())) {
    *why = "cannot open a window: " + reason + " " + kNoWindowHint;
    return false;
  }
  openedFullscreen_ = state.fullscreen;
  const std::string icon = eng::engine::assetDir() + "/mirajion-icon.png";
  if (!window_->setIcon(icon)) say("the window icon " + eng::log::quoted(icon) + " cannot be read");
  return true;
}

void DesktopEntry::closed() {
  if (!window_ || !window_->windowSeen()) return;
  const eng::WindowState state = window_->windowState();
  settings::Values values = settings::current();
  if (state.width > 0 && state.height > 0) {
    values.windowWidth = state.width;
    values.windowHeight = state.height;
  }
  if (state.placed) {
    values.windowPlaced = true;
    values.windowX = state.x;
    values.windowY = state.y;
  }
  if (state.fullscreen != openedFullscreen_) values.fullscreen = state.fullscreen;
  if (!(values == settings::current())) settings::change(values);
}

}  // namespace program
