// The backend for scripts and tests: no window and no sound device. Screenshots open SDL's
// offscreen video driver once and draw through the same scene renderer as the window, on GL when
// the offscreen driver offers it and in software otherwise.
#include "engine/headless/headless_backend.h"

#include <SDL.h>

#include <cstdio>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picture_size.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/sdl/sdl_media.h"

namespace eng {

namespace {

// The offscreen video driver and the GL library, started once and kept for the life of the
// process: backends made one after another (tests) share them, and the system's GL driver is
// not unloaded and reloaded, which it does not survive without leaking.
bool startOffscreenVideo() {
  static bool started = [] {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (ok) SDL_GL_LoadLibrary(nullptr);  // software drawing still works without it
    return ok;
  }();
  return started;
}

}  // namespace

struct HeadlessBackend::State {
  sdl::Media media;
  SilentAudio audio;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::SceneRenderer> drawer;
  std::string driver;
  bool failed = false;  // the offscreen surface could not be made; said once

  ~State() {
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  bool tryDriver(const char* name, Size design) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (std::string(name) == "opengl") flags |= SDL_WINDOW_OPENGL;
    window = SDL_CreateWindow("mirajion", 0, 0, static_cast<int>(design.width),
                              static_cast<int>(design.height), flags);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer) {
      SDL_RendererInfo info;
      if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name == std::string(name)) {
        driver = name;
        return true;
      }
      SDL_DestroyRenderer(renderer);
    }
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }

  bool ensureSurface(std::string* error) {
    if (drawer) return true;
    if (failed) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (!startOffscreenVideo()) {
      failed = true;
      if (error) *error = std::string("no offscreen video driver: ") + SDL_GetError();
      return false;
    }
    Size design = engine::visibleSize();
    if (!tryDriver("opengl", design) && !tryDriver("software", design)) {
      failed = true;
      if (error) *error = std::string("no offscreen renderer: ") + SDL_GetError();
      return false;
    }
    drawer = std::make_unique<sdl::SceneRenderer>(renderer);
    return true;
  }
};

HeadlessBackend::HeadlessBackend() : state_(std::make_unique<State>()) {}
HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::loadImage(const std::string& path, Image& out) {
  return state_->media.loadImage(path, out);
}

bool HeadlessBackend::readImageSize(const std::string& path, int& width, int& height) {
  return readPictureSize(path, width, height);
}

void HeadlessBackend::imageThreadDone() {
  sdl::Media::threadDone();
}

bool HeadlessBackend::renderText(const std::string& text, const std::string& fontName, float size,
                                 Image& out) {
  return state_->media.renderText(text, fontName, size, out);
}

AudioDevice& HeadlessBackend::audio() {
  return state_->audio;
}

void HeadlessBackend::present(Scene*) {}

bool HeadlessBackend::screenshot(Scene* scene, const std::string& pngPath) {
  std::string why;
  bool ok =
      state_->ensureSurface(&why) &&
      state_->drawer->screenshot(scene, engine::visibleSize(), engine::fadeAmount(), pngPath, &why);
  if (!ok)
    eng::log::report("cannot take the screenshot %s: %s", eng::log::quoted(pngPath).c_str(),
                     why.empty() ? "no drawing surface" : why.c_str());
  return ok;
}

std::string HeadlessBackend::renderDriver() const {
  return state_->driver;
}

}  // namespace eng
