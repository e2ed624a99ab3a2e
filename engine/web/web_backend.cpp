// The browser backend: the WebGL context on the page's canvas, pictures and text from the
// browser, Web Audio, the page's pointer and visibility events, and the animation frames that
// drive the host loop.
#include "engine/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/picture_size.h"
#include "engine/web/web_draw.h"

namespace eng {

namespace {

// The backend that the page's exported event functions reach. The constructor sets it and the
// destructor clears it; while it is null those events are dropped.
WebBackend* g_current = nullptr;

// --- the browser side (web_backend.js)

EM_JS(bool, web_picture_size, (const char* path, int* width, int* height), {
  const size = Module.web.pictureSize(UTF8ToString(path));
  if (!size) return false;
  HEAP32[width >> 2] = size[0];
  HEAP32[height >> 2] = size[1];
  return true;
});
// Writes through a bare pointer, so out must already have room for width * height * 4 bytes;
// loadImage sizes it from web_picture_size first.
EM_JS(bool, web_picture_pixels, (const char* path, uint8_t* out),
      { return Module.web.picturePixels(UTF8ToString(path), out); });
// First half of a two-step call: it reports the size, the caller allocates, then web_text_pixels
// fills the buffer. HEAP32 is indexed in 4-byte units, hence the shift of each address by 2.
EM_JS(bool, web_render_text,
      (const char* text, const char* font, float size, int* w, int* h, int* margin), {
        const made = Module.web.renderText(UTF8ToString(text), UTF8ToString(font), size);
        if (!made) return false;
        HEAP32[w >> 2] = made[0];
        HEAP32[h >> 2] = made[1];
        HEAP32[margin >> 2] = made[2];
        return true;
      });
// Names no text, so it relies on the web_render_text call just before it; no other text may be
// rendered between the two.
EM_JS(bool, web_text_pixels, (uint8_t * out), { return Module.web.textPixels(out); });
EM_JS(bool, web_save_png, (const char* path, const uint8_t* rgba, int w, int h),
      { return Module.web.savePng(UTF8ToString(path), rgba, w, h); });
EM_JS(void, web_share, (const char* text), { Module.web.share(UTF8ToString(text)); });
EM_JS(bool, web_prefers_reduced_motion, (), {
  return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
});
// A C++ bool reaches the script as a number; the double negation makes it a real JavaScript
// boolean.
EM_JS(void, web_set_silent, (bool silent), { Module.web.silent = !!silent; });
EM_JS(bool, web_can_fullscreen, (), { return Module.web.canFullscreen(); });
EM_JS(bool, web_fullscreen, (), { return Module.web.fullscreen(); });
EM_JS(void, web_set_fullscreen, (bool on), { Module.web.setFullscreen(!!on); });
EM_JS(bool, web_touch_only, (), { return Module.web.touchOnly(); });
EM_JS(bool, web_can_vibrate, (), { return Module.web.canVibrate(); });
EM_JS(void, web_vibrate, (int ms), { Module.web.vibrate(ms); });
EM_JS(void, web_set_language, (const char* tag), { Module.web.setLanguage(UTF8ToString(tag)); });
EM_JS(bool, web_attach_canvas, (const char* selector), {
  const canvas = document.querySelector(UTF8ToString(selector));
  if (!canvas) return false;
  Module.web.attachCanvas(canvas);
  return true;
});
EM_JS(void, web_page_size, (int* w, int* h), {
  const size = Module.web.pageSize();
  HEAP32[w >> 2] = size[0];
  HEAP32[h >> 2] = size[1];
});
EM_JS(void, web_place_canvas, (int x, int y, int w, int h),
      { Module.web.placeCanvas(x, y, w, h); });
EM_JS(bool, web_save_window_png,
      (const char* path, const uint8_t* rgba, int x, int y, int w, int h),
      { return Module.web.saveWindowPng(UTF8ToString(path), rgba, x, y, w, h); });
EM_JS(void, web_record_frame, (double workMs, double intervalMs),
      { Module.web.recordFrame(workMs, intervalMs); });
EM_JS(void, web_first_frame, (), { Module.web.firstFrame(); });
// The files the screen waits for, one a line (empty: none).
EM_JS(void, web_wait_for, (const char* paths), { Module.web.waitFor(UTF8ToString(paths)); });
EM_JS(void, web_undrawn, (int count), { Module.web.undrawn = count; });

EM_JS(void, web_preload_effect, (const char* path),
      { Module.web.preloadEffect(UTF8ToString(path)); });
// The id is chosen on the C++ side and handed over, so playing needs no answer from the page, and
// web_stop_effect later names the sound by the same id.
EM_JS(void, web_play_effect, (unsigned id, const char* path, bool loop, float pan, float gain),
      { Module.web.playEffect(id, UTF8ToString(path), loop, pan, gain); });
EM_JS(void, web_stop_effect, (unsigned id), { Module.web.stopEffect(id); });
EM_JS(void, web_effects_volume, (float v), { Module.web.setEffectsVolume(v); });
EM_JS(void, web_preload_music, (const char* path),
      { Module.web.preloadMusic(UTF8ToString(path)); });
EM_JS(void, web_play_music, (const char* path, bool loop),
      { Module.web.playMusic(UTF8ToString(path), loop); });
EM_JS(void, web_stop_music, (bool release), { Module.web.stopMusic(release); });
EM_JS(void, web_rewind_music, (), { Module.web.rewindMusic(); });
EM_JS(void, web_music_volume, (float v), { Module.web.setMusicVolume(v); });

// Web Audio behind the engine's device. Ids count up whatever is heard, as the headless
// device's do, so that a trace reads the same in every build.
class WebAudio final : public AudioDevice {
 public:
  void preloadEffect(const std::string& path) override { web_preload_effect(path.c_str()); }
  unsigned playEffect(const std::string& path, bool loop, float, float pan, float gain) override {
    unsigned id = nextId_++;
    // After 4294967295 the counter wraps to 0, which is skipped so that no effect is ever given
    // the id 0.
    if (nextId_ == 0) nextId_ = 1;
    web_play_effect(id, path.c_str(), loop, pan, gain);
    return id;
  }
  void stopEffect(unsigned id) override { web_stop_effect(id); }
  void setEffectsVolume(float v) override { web_effects_volume(v); }
  void preloadMusic(const std::string& path) override { web_preload_music(path.c_str()); }
  void playMusic(const std::string& path, bool loop) override {
    web_play_music(path.c_str(), loop);
  }
  void stopMusic(bool release) override { web_stop_music(release); }
  void rewindMusic() override { web_rewind_music(); }
  void setMusicVolume(float v) override { web_music_volume(v); }

 private:
  unsigned nextId_ = 1;
};

}  // namespace

// What the backend keeps between calls. Several members remember what was last told to the page or
// the engine, so that repeats are not sent again.
struct WebBackend::State {
  WebAudio audio;
  // 0 means no context; openCanvas turns the failure codes into 0 too, so a plain truth test is
  // enough everywhere.
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<web::GlRenderer> drawer;
  // Being non-empty also marks that the browser's main loop is registered: stopPasses and the
  // destructor cancel the loop only then.
  std::function<void()> pass;  // the host loop's pass, while the browser drives it
  bool silent = false;
  bool hidden = false;
  bool drewFirstFrame = false;
  // True from a queued Began until its Ended or Cancelled; pointer() uses it to follow one press
  // at a time.
  bool fingerDown = false;
  std::string waitingFor;  // the files the screen waits for, as last told to the page
  std::string language;    // the page's language, as last told
};

WebBackend* currentWebBackend() {
  return g_current;
}

WebBackend::WebBackend(bool silent) : state_(std::make_unique<State>()) {
  state_->silent = silent;
  web_set_silent(silent);
  g_current = this;
}

// The main loop holds a bare pointer to this object, so it is cancelled here. The renderer goes
// before the context, since its GPU objects belong to that context. g_current is cleared only if
// no newer backend has taken its place.
WebBackend::~WebBackend() {
  if (g_current == this) g_current = nullptr;
  if (state_->pass) emscripten_cancel_main_loop();
  state_->drawer.reset();
  if (state_->context) emscripten_webgl_destroy_context(state_->context);
}

bool WebBackend::openCanvas(const std::string& selector, std::string* error) {
  State& s = *state_;
  // With a context already made, a further call changes nothing, whatever the selector.
  if (s.context) return true;
  if (!web_attach_canvas(selector.c_str())) {
    if (error) *error = "the page has no canvas '" + selector + "'";
    return false;
  }
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  // Without alpha the canvas is opaque to the page behind it, so alpha values left in the drawn
  // pixels do not let the page show through.
  attributes.alpha = false;
  attributes.depth = false;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.premultipliedAlpha = false;
  // Every frame is drawn whole, so the browser may hand the drawn buffer over as it is rather
  // than copy it to keep it (the bars, which are not drawn every frame, have a canvas of their
  // own).
  attributes.preserveDrawingBuffer = false;
  s.context = emscripten_webgl_create_context(selector.c_str(), &attributes);
  // Failure comes back as zero or a negative code.
  if (s.context <= 0) {
    s.context = 0;
    if (error) *error = "this browser gives the page no WebGL";
    return false;
  }
  // GL calls go to the current context, so this comes before the renderer is built.
  emscripten_webgl_make_context_current(s.context);
  s.drawer = std::make_unique<web::GlRenderer>();
  std::string why;
  if (!s.drawer->ready(&why)) {
    if (error) *error = "WebGL drawing cannot start (" + why + ")";
    s.drawer.reset();
    return false;
  }
  return true;
}

// A silent run does not wait for animation frames; otherwise the browser sets the pace through
// drivePasses.
host::Pacing WebBackend::pacing() const {
  return state_->silent ? host::Pacing::Unpaced : host::Pacing::Browser;
}

double WebBackend::seconds() {
  return emscripten_get_now() / 1000.0;
}

void WebBackend::drivePasses(std::function<void()> pass) {
  State& s = *state_;
  s.pass = std::move(pass);
  // A rate of 0 asks for the browser's own animation frames, and false makes this call return to
  // its caller instead of unwinding the stack as an endless loop would. The captureless lambda
  // gets the backend back through the void pointer.
  emscripten_set_main_loop_arg([](void* self) { static_cast<WebBackend*>(self)->animationFrame(); },
                               this, 0, false);
}

// May be called from inside a pass: animationFrame runs a copy, so clearing the held function does
// not destroy the one being executed. Does nothing when no loop is running.
void WebBackend::stopPasses() {
  State& s = *state_;
  if (!s.pass) return;
  emscripten_cancel_main_loop();
  s.pass = nullptr;
}

void WebBackend::animationFrame() {
  // A copy: the pass may end the loop, which lets the held one go.
  if (std::function<void()> pass = state_->pass) pass();
}

// Draws the scene, then tells the page how the frame went: its timing, which files are still
// awaited, and when the first complete frame is up. passStart is on the clock of seconds(), and
// interval is in seconds too; both reach the page as milliseconds.
void WebBackend::showFrame(Scene* scene, bool stepped, double passStart, double interval) {
  State& s = *state_;
  // A silent run plays a script as fast as it can and draws only its screenshots.
  if (s.silent) return;
  (void)stepped;  // every animation frame draws: the browser shows what was drawn in it
  // The language crosses to the page only when it has changed, not with every frame.
  if (engine::textLanguage() != s.language) {
    s.language = engine::textLanguage();
    web_set_language(s.language.c_str());
  }
  present(scene);
  web_record_frame((seconds() - passStart) * 1000.0, interval * 1000.0);
  // With no renderer there are no pictures to wait for, so the first frame is announced at once,
  // and only once.
  if (!s.drawer) {
    if (!s.drewFirstFrame) web_first_frame();
    s.drewFirstFrame = true;
    return;
  }
  // The list is joined into one string, a path a line, so that a single comparison shows a change.
  // With a.png and b.png missing it is two lines; when both have arrived it becomes empty, and
  // that empty string is sent as well, which ends the wait.
  std::string waiting;
  for (const std::string& path : s.drawer->missing()) waiting += path + "\n";
  if (waiting != s.waitingFor) {
    s.waitingFor = waiting;
    web_wait_for(waiting.c_str());
  }
  web_undrawn(s.drawer->undrawn());
  // The first frame the page shows: the first with every picture on it drawn.
  if (!s.drewFirstFrame && s.drawer->undrawn() == 0) {
    // Set before the call and not cleared again, so pictures missing from later frames do not
    // announce a first frame twice.
    s.drewFirstFrame = true;
    web_first_frame();
  }
}

// True while the renderer still lists missing pictures. Without a renderer it is false, so a run
// with no canvas is not held up.
bool WebBackend::holdsSteps() {
  return state_->drawer && !state_->drawer->missing().empty();
}

// Phases are 0 press, 1 move, 2 release and 3 cancel; other values are ignored. x and y are
// measured from the canvas's top left, in the same CSS pixels as the width and height.
void WebBackend::pointer(int phase, float x, float y, float cssWidth, float cssHeight) {
  // The canvas's CSS pixels to design points (origin bottom-left, y up) through the letterbox.
  const Size design = engine::visibleSize();
  const Rect area = web::letterbox(design, cssWidth, cssHeight);
  // An empty area falls back to a scale of 1, which avoids dividing by zero below. Example: an
  // area at x 100, y 0 and 1600 wide for an 800 by 600 design gives scale 2, so the point (500,
  // 300) becomes (200, 450).
  const float scale = area.width > 0 ? area.width / design.width : 1;
  const Vec2 at{(x - area.x) / scale, design.height - (y - area.y) / scale};
  switch (phase) {
    case 0:
      // A second press while one is down is dropped, as are moves and releases without a press, so
      // the input queue gets each Began followed by at most one end.
      if (state_->fingerDown) return;
      state_->fingerDown = true;
      input::queue(input::Phase::Began, at);
      break;
    case 1:
      if (state_->fingerDown) input::queue(input::Phase::Moved, at);
      break;
    case 2:
    case 3:
      if (!state_->fingerDown) return;
      state_->fingerDown = false;
      input::queue(phase == 2 ? input::Phase::Ended : input::Phase::Cancelled, at);
      break;
    default:
      break;
  }
}

void WebBackend::visibility(bool hidden) {
  State& s = *state_;
  // Repeated reports are ignored. The state starts as visible, so a first report of being visible
  // does nothing.
  if (hidden == s.hidden) return;
  s.hidden = hidden;
  // A hidden page has lost the player's attention as a window that loses the focus has: the
  // battle comes back paused.
  if (hidden) {
    // The two branches mirror each other: focus is lost before the host goes to the background,
    // and returns after the host is back in the foreground.
    input::queueFocus(false);
    host::enterBackground();
  } else {
    host::enterForeground();
    input::queueFocus(true);
  }
}

void WebBackend::key(int code) {
  using input::Key;
  // The page sends an index into this table: 0 is Escape, 1 is P, 2 is M. The order must stay in
  // step with the script; other codes are ignored.
  static constexpr Key kKeys[] = {Key::Escape, Key::P, Key::M};
  if (code >= 0 && code < static_cast<int>(std::size(kKeys))) input::pressKey(kKeys[code]);
}

// Does nothing if no canvas was opened. The context handle stays the same; only the renderer is
// rebuilt, the old one being dropped before the new one is made.
void WebBackend::contextRestored() {
  State& s = *state_;
  if (!s.context) return;
  // The old GPU copies went with the old context; the pictures are uploaded again when drawn.
  s.drawer.reset();
  emscripten_webgl_make_context_current(s.context);
  s.drawer = std::make_unique<web::GlRenderer>();
  std::string why;
  if (!s.drawer->ready(&why)) {
    eng::log::report("WebGL drawing cannot start again (%s)", why.c_str());
    // Without a renderer present() draws nothing and the screenshot calls report failure, while
    // the passes themselves go on.
    s.drawer.reset();
  }
}

// Asks for the size, allocates, then has the browser fill the buffer. Width and height are set
// only on success, and a failed read leaves the pixels empty.
bool WebBackend::loadImage(const std::string& path, Image& out) {
  int w = 0, h = 0;
  if (!web_picture_size(path.c_str(), &w, &h) || w <= 0 || h <= 0) return false;
  // Widened before multiplying: 30000 by 30000 pixels at 4 bytes is 3.6 billion, more than an int
  // holds.
  out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (!web_picture_pixels(path.c_str(), out.rgba.data())) {
    out.rgba.clear();
    return false;
  }
  out.width = w;
  out.height = h;
  return true;
}

bool WebBackend::readImageSize(const std::string& path, int& width, int& height) {
  // readPictureSize is tried only when the browser side has no size to give.
  return web_picture_size(path.c_str(), &width, &height) || readPictureSize(path, width, height);
}

// A hint only: with no renderer yet it is dropped.
void WebBackend::decodeSoon(Texture& picture) {
  if (state_->drawer) state_->drawer->prepare(&picture);
}

// Works like loadImage, with the size first and the pixels after, and must run both halves
// together because the second call takes whatever text was rendered last. The margin reported by
// the page is passed on with the image.
bool WebBackend::renderText(const std::string& text, const std::string& fontName, float size,
                            Image& out) {
  int w = 0, h = 0, margin = 0;
  if (!web_render_text(text.c_str(), fontName.c_str(), size, &w, &h, &margin) || w <= 0 || h <= 0)
    return false;
  out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (!web_text_pixels(out.rgba.data())) {
    out.rgba.clear();
    return false;
  }
  out.width = w;
  out.height = h;
  out.margin = margin;
  return true;
}

AudioDevice& WebBackend::audio() {
  return state_->audio;
}

void WebBackend::present(Scene* scene) {
  State& s = *state_;
  if (!s.drawer) return;
  drawPage(scene);
}

// Needs a renderer; present and windowShot test for it first. The canvas is placed before drawing
// so that the scene is drawn for the size it now has. The returned rectangle tells windowShot
// which pixels to read back and where they lie on the page.
web::PixelRect WebBackend::drawPage(Scene* scene) {
  State& s = *state_;
  int pageWidth = 0, pageHeight = 0;
  web_page_size(&pageWidth, &pageHeight);
  const Size design = engine::visibleSize();
  // The game's canvas covers the design area only; the bars' canvas is behind it.
  const web::PixelRect game = web::designPixels(design, pageWidth, pageHeight);
  web_place_canvas(game.x, game.y, game.width, game.height);
  s.drawer->drawScene(scene, design, game.width, game.height, engine::fadeAmount());
  s.drawer->showBars(pageWidth, pageHeight, engine::fadeAmount());
  return game;
}

// Goes through the renderer's offscreen capture rather than the page's canvas, so it also serves
// silent runs, for which showFrame draws nothing.
bool WebBackend::screenshot(Scene* scene, const std::string& pngPath) {
  State& s = *state_;
  Image image;
  // Stays null on success. The chain below does the work inside its conditions: capture fills the
  // image, then the save uses it, and the first step to fail names the reason and skips the rest.
  const char* why = nullptr;
  if (!s.drawer)
    why = "no WebGL canvas";
  else if (!s.drawer->capture(scene, engine::visibleSize(), engine::fadeAmount(), image))
    why = "cannot draw offscreen";
  else if (!web_save_png(pngPath.c_str(), image.rgba.data(), image.width, image.height))
    why = "cannot write the file";
  if (why) {
    eng::log::report("cannot take the screenshot '%s': %s", pngPath.c_str(), why);
    return false;
  }
  return true;
}

// Unlike screenshot, this takes the page as laid out now: the game's pixels are saved with their
// position, so the file can include what surrounds them.
bool WebBackend::windowShot(Scene* scene, const std::string& pngPath) {
  State& s = *state_;
  Image image;
  const char* why = nullptr;
  if (!s.drawer) {
    why = "no WebGL canvas";
  } else {
    // Drawn and read back in the same task, before the browser shows (and clears) it.
    const web::PixelRect game = drawPage(scene);
    web::GlRenderer::readBack(game.width, game.height, image);
    if (!web_save_window_png(pngPath.c_str(), image.rgba.data(), game.x, game.y, game.width,
                             game.height))
      why = "cannot write the file";
  }
  if (why) {
    eng::log::report("cannot take the window picture '%s': %s", pngPath.c_str(), why);
    return false;
  }
  return true;
}

void WebBackend::setClipboardText(const std::string& text) {
  web_share(text.c_str());
}

bool WebBackend::prefersReducedMotion() const {
  return web_prefers_reduced_motion();
}

bool WebBackend::canFullscreen() const {
  return web_can_fullscreen();
}

bool WebBackend::fullscreen() const {
  return web_fullscreen();
}

void WebBackend::setFullscreen(bool on) {
  web_set_fullscreen(on);
}

bool WebBackend::touchOnly() const {
  return web_touch_only();
}

bool WebBackend::keepsFilesInBrowser() const {
  return true;
}

bool WebBackend::canVibrate() const {
  // Silence is tested first, so a silent run reports no vibration whatever the device can do.
  return !state_->silent && web_can_vibrate();
}

void WebBackend::vibrate(int milliseconds) {
  if (!state_->silent) web_vibrate(milliseconds);
}

}  // namespace eng

// The page's events, called from web_backend.js.
extern "C" {
// C linkage and the keep-alive mark leave this function in the build under a plain name that the
// script can call. w and h are the canvas's CSS size, not its pixel size.
EMSCRIPTEN_KEEPALIVE void mirajion_web_pointer(int phase, float x, float y, float w, float h) {
  if (eng::WebBackend* b = eng::currentWebBackend()) b->pointer(phase, x, y, w, h);
}
EMSCRIPTEN_KEEPALIVE void mirajion_web_visibility(int hidden) {
  if (eng::WebBackend* b = eng::currentWebBackend()) b->visibility(hidden != 0);
}
// Called once the browser has given the context back; drawing resumes with a new renderer.
EMSCRIPTEN_KEEPALIVE void mirajion_web_context_restored() {
  if (eng::WebBackend* b = eng::currentWebBackend()) b->contextRestored();
}
EMSCRIPTEN_KEEPALIVE void mirajion_web_key(int code) {
  if (eng::WebBackend* b = eng::currentWebBackend()) b->key(code);
}
}
