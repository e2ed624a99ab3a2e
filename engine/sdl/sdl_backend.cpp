// The desktop backend: the window and its GL renderer, events turned into touches, keys and
// lifecycle reports, and the window's part of the host loop (its clock, sleeps and presents, paced
// by vsync).
#include "engine/sdl/sdl_backend.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/picture_size.h"
#include "engine/sdl/frame_overlay.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/sdl/sdl_media.h"
#include "engine/texture.h"

namespace eng {

namespace {

// How long the window may take to come back to its size after fullscreen.
constexpr Uint64 kRestoreMs = 1000;

// The keys the game answers to.
bool keyOf(SDL_Keycode code, input::Key& out) {
  switch (code) {
    case SDLK_ESCAPE:
      out = input::Key::Escape;
      return true;
    case SDLK_p:
      out = input::Key::P;
      return true;
    case SDLK_m:
      out = input::Key::M;
      return true;
    case SDLK_F11:
      out = input::Key::F11;
      return true;
    case SDLK_F3:
      out = input::Key::F3;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      out = input::Key::Enter;
      return true;
    case SDLK_BACKSPACE:
      out = input::Key::Escape;  // back, as Esc
      return true;
    case SDLK_UP:
      out = input::Key::Up;
      return true;
    case SDLK_DOWN:
      out = input::Key::Down;
      return true;
    case SDLK_LEFT:
      out = input::Key::Left;
      return true;
    case SDLK_RIGHT:
      out = input::Key::Right;
      return true;
    default:
      return false;
  }
}

// A gamepad's buttons as the keys the menus answer to: A presses, B goes back, Start pauses,
// the pad moves the focus.
bool padKeyOf(Uint8 button, input::Key& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      out = input::Key::Enter;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = input::Key::Escape;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = input::Key::P;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = input::Key::Up;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = input::Key::Down;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = input::Key::Left;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = input::Key::Right;
      return true;
    default:
      return false;
  }
}

// The left stick moves the focus as the pad does: one step when it is pushed past half way,
// the next once it has come back near the middle (so that resting a thumb on it does not
// repeat).
constexpr int kStickPressed = 16384, kStickReleased = 8192;

// One open gamepad and where its stick leans (-1, 0 or 1 on each axis).
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  int leanX = 0, leanY = 0;
};

// What SDL and the GL driver read from the environment, set before SDL's video and the sound
// device start the first other thread.
void prepareEnvironment() {
  sdl::chooseRasteriserThreads();
  // The window's class (X11) and app id (Wayland) name the desktop entry, so that launchers
  // and task bars put the window with the entry's name and icon. SDL reads them from the
  // environment only; a class the user chose stays.
  setenv("SDL_VIDEO_X11_WMCLASS", MIRAJION_DESKTOP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", MIRAJION_DESKTOP_ID, 0);
  // With no runtime folder (and no socket named otherwise) there is no Wayland display to reach,
  // and trying one only makes the Wayland library print a line of its own: SDL's other drivers
  // are tried in their usual order. A driver the user chose stays.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (!set("SDL_VIDEODRIVER") && !set("XDG_RUNTIME_DIR") && !set("WAYLAND_SOCKET") &&
      !(socket && socket[0] == '/'))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
}

// SDL's video with the desktop's touch settings (the window's own fingers and mouse, never one
// made from the other).
bool startVideo(std::string* why) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (why) *why = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  return true;
}

// The video drivers that make windows nobody sees.
bool drawsNowhere(const char* driver) {
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

struct SdlBackend::State {
  sdl::Media media;
  std::unique_ptr<sdl::MixerAudio> audio;  // opened with the backend, window or not
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::SceneRenderer> drawer;
  sdl::FrameOverlay overlay;  // F3
  bool fullscreen = false;
  bool minimised = false;  // reported to the host as the app in the background
  bool closed = false;
  bool drawnThisPass = false;
  long presents = 0;
  bool mouseDown = false;
  bool fingerDown = false;
  SDL_FingerID finger = 0;
  std::vector<Pad> pads;
  std::function<void(double)> presentObserver;
  WindowState windowed;  // the size and place out of fullscreen
  // Just out of fullscreen, until the window is back at its windowed size (or this tick): the
  // sizes reported meanwhile are the fullscreen one's, not the player's.
  Uint64 restoringUntil = 0;

  // Notes the window's size and place while it is neither fullscreen nor minimised or maximised
  // (a maximised window is restored to this size).
  void rememberWindowed() {
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (fullscreen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED |
                                SDL_WINDOW_MAXIMIZED | SDL_WINDOW_HIDDEN)))
      return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (restoringUntil != 0) {
      if (SDL_GetTicks64() < restoringUntil && (w != windowed.width || h != windowed.height))
        return;
      restoringUntil = 0;
    }
    windowed.width = w;
    windowed.height = h;
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    windowed.placed = true;
  }

  // Out of fullscreen at the windowed size and place. A window manager restores them itself;
  // without one the window would keep the screen's size.
  void leaveFullscreen() {
    fullscreen = false;
    SDL_SetWindowFullscreen(window, 0);
    if (windowed.width > 0 && windowed.height > 0)
      SDL_SetWindowSize(window, windowed.width, windowed.height);
    if (windowed.placed) SDL_SetWindowPosition(window, windowed.x, windowed.y);
    restoringUntil = SDL_GetTicks64() + kRestoreMs;
  }

  // Whether presenting waits for the display (the renderer says; the GL's swap interval can read
  // 0 on a display that paces the swaps all the same).
  bool vsync() const {
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }

  // Waits until the GL has done the drawing asked of it so far.
  void finishDrawing() {
    SDL_RenderFlush(renderer);
    using Finish = void (*)();
    static auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"));
    if (finish && SDL_GL_GetCurrentContext()) finish();
  }

  ~State() {
    for (Pad& pad : pads) SDL_GameControllerClose(pad.controller);
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    audio.reset();
  }

  // A point in the window's pixels to design points (origin bottom-left, y up).
  Vec2 toDesign(float px, float py) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    Size design = engine::visibleSize();
    SDL_FRect area = sdl::letterbox(design, w, h);
    float scale = area.w / design.width;
    return {(px - area.x) / scale, design.height - (py - area.y) / scale};
  }

  // Window coordinates (which differ from pixels on high-density screens) to design points.
  Vec2 windowToDesign(int x, int y) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1;
    float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1;
    return toDesign(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
  }

  Vec2 fingerToDesign(float nx, float ny) const {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    return toDesign(nx * static_cast<float>(pw), ny * static_cast<float>(ph));
  }

  void press(input::Key key, SdlBackend& self) { input::pressKey(key, self); }

  // A stick axis moved: a step in its direction as it passes half way.
  void lean(int& leaning, Sint16 value, input::Key less, input::Key more, SdlBackend& self) {
    const int now = value <= -kStickPressed ? -1 : value >= kStickPressed ? 1 : 0;
    if (now != 0 && now != leaning) {
      leaning = now;
      press(now < 0 ? less : more, self);
    } else if (leaning != 0 && std::abs(value) < kStickReleased) {
      leaning = 0;
    }
  }

  Pad* padOf(SDL_JoystickID id) {
    for (Pad& pad : pads)
      if (pad.id == id) return &pad;
    return nullptr;
  }

  void handle(const SDL_Event& e, SdlBackend& self) {
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_KEYDOWN: {
        if (e.key.repeat) break;
        input::Key key;
        if (keyOf(e.key.keysym.sym, key)) press(key, self);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which)) {
          const SDL_JoystickID id =
              SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
          if (padOf(id))
            SDL_GameControllerClose(controller);  // told twice: it is open already
          else
            pads.push_back({controller, id});
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(pads, [&](const Pad& pad) {
          if (pad.id != e.cdevice.which) return false;
          SDL_GameControllerClose(pad.controller);
          return true;
        });
        break;
      case SDL_CONTROLLERBUTTONDOWN: {
        input::Key key;
        if (padKeyOf(e.cbutton.button, key)) press(key, self);
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        if (Pad* pad = padOf(e.caxis.which)) {
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            lean(pad->leanX, e.caxis.value, input::Key::Left, input::Key::Right, self);
          else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            lean(pad->leanY, e.caxis.value, input::Key::Up, input::Key::Down, self);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
            !fingerDown && !mouseDown) {
          mouseDown = true;
          input::queue(input::Phase::Began, windowToDesign(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (mouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
          input::queue(input::Phase::Moved, windowToDesign(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown &&
            e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown = false;
          input::queue(input::Phase::Ended, windowToDesign(e.button.x, e.button.y));
        }
        break;
      case SDL_FINGERDOWN:
        // One touch at a time: later fingers are ignored until the first lifts.
        if (!fingerDown && !mouseDown) {
          fingerDown = true;
          finger = e.tfinger.fingerId;
          input::queue(input::Phase::Began, fingerToDesign(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_FINGERMOTION:
        if (fingerDown && e.tfinger.fingerId == finger)
          input::queue(input::Phase::Moved, fingerToDesign(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (fingerDown && e.tfinger.fingerId == finger) {
          fingerDown = false;
          input::queue(input::Phase::Ended, fingerToDesign(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_AUDIODEVICEREMOVED:
        if (audio) audio->deviceRemoved(e.adevice.which, e.adevice.iscapture != 0);
        break;
      case SDL_AUDIODEVICEADDED:
        if (audio) audio->deviceAdded(e.adevice.iscapture != 0);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MOVED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          rememberWindowed();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input::queueFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input::queueFocus(true);
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised) {
          minimised = true;
          host::enterBackground();
        } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                   minimised) {
          minimised = false;
          host::enterForeground();
        }
        break;
      default:
        break;
    }
  }
};

SdlBackend::SdlBackend() : state_(std::make_unique<State>()) {
  prepareEnvironment();
#if defined(__GLIBC__)
  // Pictures come and go with the screens (a background alone is 15 MB, and the GL driver keeps
  // its own copy): blocks this large are mapped on their own and given back when freed. With
  // the allocator's default, the first large block freed raises its threshold above every
  // picture, and the process kept ~100 MB of freed pictures in its heap after a tour of the
  // stages.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  state_->audio = std::make_unique<sdl::MixerAudio>();
}

SdlBackend::~SdlBackend() {
  textures::finishDecodingAhead();
}

namespace sdl {

float comfortableScale(Size design, float dpi, float unitPixels, int usableWidth,
                       int usableHeight) {
  if (design.width <= 0 || design.height <= 0) return 1;
  float wanted = 1;
  if (dpi > 0 && unitPixels > 0) wanted = std::max(wanted, dpi / 96 / unitPixels);
  wanted = std::max(wanted, static_cast<float>(usableHeight) / 2 / design.height);
  // The frame and title bar take some of the usable height.
  const float fits = std::min(static_cast<float>(usableWidth) * 0.95f / design.width,
                              static_cast<float>(usableHeight) * 0.9f / design.height);
  const float scale = std::floor(std::min(wanted, fits) * 4) / 4;
  return std::max(scale, 0.25f);
}

}  // namespace sdl

namespace {

// The display that shows most of the rectangle (the first when it is on none).
int displayShowing(const SDL_Rect& r) {
  int best = 0, bestArea = 0;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds, overlap;
    if (SDL_GetDisplayUsableBounds(i, &bounds) != 0) continue;
    if (SDL_IntersectRect(&r, &bounds, &overlap) && overlap.w * overlap.h > bestArea) {
      best = i;
      bestArea = overlap.w * overlap.h;
    }
  }
  return best;
}

}  // namespace

bool SdlBackend::openWindow(const std::string& title, const WindowState& state, std::string* error,
                            const Application::ContextAttributes& context) {
  State& s = *state_;
  if (s.window) return true;
  if (!startVideo(error)) return false;
  // Gamepads for the menus; without the subsystem the keyboard and mouse do as well.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // Video and the GL library stay up for the life of the process: the system's GL driver
  // leaks when it is unloaded.
  SDL_GL_LoadLibrary(nullptr);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, context.red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, context.green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, context.blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, context.alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, context.depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, context.stencil);

  // A remembered size and place are used while the place is on a display; a window stored on a
  // display that has gone is centred on the first.
  const bool sized = state.width > 0 && state.height > 0;
  const Size design = engine::visibleSize();
  const int designWidth = static_cast<int>(design.width);
  const int designHeight = static_cast<int>(design.height);
  SDL_Rect wanted{state.x, state.y, sized ? state.width : designWidth,
                  sized ? state.height : designHeight};
  bool placed = state.placed;
  if (placed) {
    SDL_Rect bounds, overlap;
    const int display = displayShowing(wanted);
    placed = SDL_GetDisplayUsableBounds(display, &bounds) == 0 &&
             SDL_IntersectRect(&wanted, &bounds, &overlap) && overlap.w >= 64 && overlap.h >= 64;
  }
  // A remembered size larger than the display's usable area (written by hand, or left on a
  // larger display) is cut to it: the part the display cannot show would only cost memory.
  if (SDL_Rect usable;
      sized && SDL_GetDisplayUsableBounds(placed ? displayShowing(wanted) : 0, &usable) == 0) {
    wanted.w = std::min(wanted.w, usable.w);
    wanted.h = std::min(wanted.h, usable.h);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!sized) flags |= SDL_WINDOW_HIDDEN;  // shown once it has its size
  auto make = [&] {
    return SDL_CreateWindow(title.c_str(), placed ? wanted.x : int{SDL_WINDOWPOS_CENTERED},
                            placed ? wanted.y : int{SDL_WINDOWPOS_CENTERED}, wanted.w, wanted.h,
                            flags);
  };
  s.window = make();
  if (!s.window) {
    // The display may not offer every buffer asked for; take what it has.
    SDL_GL_ResetAttributes();
    s.window = make();
  }
  if (!s.window) {
    if (error) *error = std::string("no window (") + SDL_GetError() + ")";
    return false;
  }
  if (!sized) {
    // The window's first size suits the display: a multiple of the design size that is neither
    // tiny on a dense screen nor larger than the screen.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(s.window));
    SDL_Rect usable{0, 0, designWidth, designHeight};
    SDL_GetDisplayUsableBounds(display, &usable);
    float dpi = 0;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0;
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(s.window, &pw, &ph);
    const float unitPixels = static_cast<float>(pw) / static_cast<float>(designWidth);
    const float scale = sdl::comfortableScale(design, dpi, unitPixels, usable.w, usable.h);
    SDL_SetWindowSize(s.window, static_cast<int>(std::lround(design.width * scale)),
                      static_cast<int>(std::lround(design.height * scale)));
    SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_ShowWindow(s.window);
  }
  s.rememberWindowed();
  if (state.fullscreen) {
    s.fullscreen = true;
    SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  s.renderer =
      SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!s.renderer) {
    eng::log::report("no GL renderer (%s); drawing in software", SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  }
  if (!s.renderer) {
    if (error) *error = std::string("no renderer (") + SDL_GetError() + ")";
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  s.drawer = std::make_unique<sdl::SceneRenderer>(s.renderer);
  return true;
}

bool SdlBackend::setIcon(const std::string& pngPath) {
  // The window manager gets the icon's pixels in one request, which an X server refuses (ending
  // the program) beyond a few megabytes; no desktop shows an icon larger than this.
  constexpr int kLargestIcon = 1024;
  State& s = *state_;
  Image image;
  if (!s.window || !s.media.loadImage(pngPath, image)) return false;
  if (image.width > kLargestIcon || image.height > kLargestIcon) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      image.rgba.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(s.window, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
  return true;
}

WindowState SdlBackend::windowState() const {
  const State& s = *state_;
  WindowState out = s.windowed;
  out.fullscreen = s.fullscreen;
  return out;
}

bool SdlBackend::windowOpen() const {
  return state_->window != nullptr;
}

bool SdlBackend::displayShowsWindows(std::string* why) {
  prepareEnvironment();
  if (!startVideo(why)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!drawsNowhere(driver)) return true;
  if (why)
    *why = std::string("no display to show a window on (SDL's video driver is '") +
           (driver ? driver : "none") + "', which draws nowhere)";
  return false;
}

bool SdlBackend::windowSeen() const {
  return state_->window && !drawsNowhere(SDL_GetCurrentVideoDriver());
}

bool SdlBackend::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) state_->handle(e, *this);
  return state_->window && !state_->closed;
}

void SdlBackend::toggleFullscreen() {
  State& s = *state_;
  if (!s.window) return;
  if (s.fullscreen) {
    s.leaveFullscreen();
    return;
  }
  s.rememberWindowed();
  s.fullscreen = true;
  SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlBackend::setFullscreen(bool on) {
  if (on != state_->fullscreen) toggleFullscreen();
}

bool SdlBackend::fullscreen() const {
  return state_->fullscreen;
}

bool SdlBackend::takeKey(input::Key key) {
  if (key == input::Key::F11) {
    toggleFullscreen();
    return true;
  }
  if (key == input::Key::F3) {
    state_->overlay.toggle();
    return true;
  }
  return false;
}

bool SdlBackend::openUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  eng::log::report("cannot open %s: %s", eng::log::quoted(url).c_str(), SDL_GetError());
  return false;
}

bool SdlBackend::frameTimesShown() const {
  return state_->overlay.shown();
}

namespace {
// Renderer pixels per window point (2 on a high-density screen).
int pixelDensity(const SdlBackend::State& s) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(s.window, &ww, &wh);
  SDL_GetRendererOutputSize(s.renderer, &pw, &ph);
  return ww > 0 ? std::max(1, pw / ww) : 1;
}
}  // namespace

double SdlBackend::seconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::sleep(double seconds) {
  SDL_Delay(static_cast<Uint32>(std::max(0.0, seconds) * 1000));
}

void SdlBackend::waitForEvents(double seconds) {
  SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000));
}

void SdlBackend::showFrame(Scene* scene, bool stepped, double passStart, double) {
  State& s = *state_;
  // A frame is drawn and presented once per pass that stepped the game: a pass that only
  // polled (woken early, or vsync faster than the steps) would show the same frame again.
  if (s.renderer && (stepped || s.drawnThisPass)) {
    if (!s.drawnThisPass) present(scene);
    const bool vsync = s.vsync();
    s.overlay.setVsync(vsync);
    if (s.overlay.shown()) s.overlay.draw(s.renderer, pixelDensity(s));
    // The pass's work, stepping, drawing and presenting (where software GL does most of its
    // drawing). With vsync the present also waits for the display: the time is taken once the
    // drawing is finished instead (only while the figures are shown, so play is not slowed).
    if (vsync && s.overlay.shown()) s.finishDrawing();
    double end = seconds();
    SDL_RenderPresent(s.renderer);
    ++s.presents;
    if (!vsync || !s.overlay.shown()) end = seconds();
    s.overlay.record(end - passStart);
    if (s.presentObserver) s.presentObserver(seconds());
  }
  s.drawnThisPass = false;
}

long SdlBackend::presents() const {
  return state_->presents;
}

void SdlBackend::setPresentObserver(std::function<void(double)> observer) {
  state_->presentObserver = std::move(observer);
}

bool SdlBackend::readImageSize(const std::string& path, int& width, int& height) {
  return readPictureSize(path, width, height);
}

bool SdlBackend::loadImage(const std::string& path, Image& out) {
  return state_->media.loadImage(path, out);
}

void SdlBackend::imageThreadDone() {
  sdl::Media::threadDone();
}

bool SdlBackend::renderText(const std::string& text, const std::string& fontName, float size,
                            Image& out) {
  return state_->media.renderText(text, fontName, size, out);
}

AudioDevice& SdlBackend::audio() {
  return *state_->audio;
}

void SdlBackend::present(Scene* scene) {
  State& s = *state_;
  if (!s.drawer) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(s.renderer, &w, &h);
  s.drawer->drawScene(scene, engine::visibleSize(), w, h, engine::fadeAmount());
  s.drawnThisPass = true;
}

bool SdlBackend::windowShot(Scene* scene, const std::string& pngPath) {
  State& s = *state_;
  std::string why = "no window";
  if (s.drawer) {
    present(scene);
    if (s.drawer->writeTarget(pngPath, &why)) return true;
  }
  eng::log::report("cannot take the window picture %s: %s", eng::log::quoted(pngPath).c_str(),
                   why.c_str());
  return false;
}

bool SdlBackend::screenshot(Scene* scene, const std::string& pngPath) {
  State& s = *state_;
  if (!s.drawer) {
    eng::log::report("cannot take the screenshot %s: no window", eng::log::quoted(pngPath).c_str());
    return false;
  }
  std::string why;
  if (!s.drawer->screenshot(scene, engine::visibleSize(), engine::fadeAmount(), pngPath, &why)) {
    eng::log::report("cannot take the screenshot %s: %s", eng::log::quoted(pngPath).c_str(),
                     why.c_str());
    return false;
  }
  return true;
}

}  // namespace eng
