// What a backend supplies to the engine: pictures decoded from files, text rasterised in a
// font, an audio device, drawing, and the platform under the host loop (its events, clock and
// pacing). The SDL backend draws in a window or offscreen; the headless backend plays nothing
// and draws only when asked for a screenshot; the null backend (tests, benchmarks, fuzz targets)
// reads no file, draws nothing and records its sound calls.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/geometry.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/log.h"

namespace eng {

class Node;
class Scene;
class Texture;

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, row 0 at the top
  // Rendered text only: pixels of outline around the text on every side, drawn beyond the
  // label's size (a label is as large as its text).
  int margin = 0;
};

// Drawing calls made while walking the scene graph.
class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws the part src (in texture pixels) of a texture through a transform that maps the
  // quad (0, 0)-(w, h) in design points, tinted and with the given opacity 0-255.
  virtual void drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                           int opacity) = 0;
  // A blended point sprite for particles (additive or normal).
  virtual void drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                            bool additive) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void preloadEffect(const std::string& path) = 0;
  virtual unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                              float gain) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void setEffectsVolume(float v) = 0;
  virtual void preloadMusic(const std::string& path) = 0;
  virtual void playMusic(const std::string& path, bool loop) = 0;
  virtual void stopMusic(bool release) = 0;
  virtual void rewindMusic() = 0;
  virtual void setMusicVolume(float v) = 0;
  // Pauses the music and every playing effect where they are, or lets them go on.
  virtual void setSuspended(bool suspended) { (void)suspended; }
  // Loads the sound (or track) of this file now, as playing or preloading it would; false with
  // the reason when the file cannot be loaded. A device that loads nothing says true.
  virtual bool loadEffect(const std::string& path, std::string* why) {
    (void)path;
    (void)why;
    return true;
  }
  virtual bool loadMusic(const std::string& path, std::string* why) {
    (void)path;
    (void)why;
    return true;
  }
};

// Plays nothing and always succeeds (each effect gets its own id); the audio front end traces
// every call and names the files that cannot be read. The headless backend's sound.
class SilentAudio final : public AudioDevice {
 public:
  void preloadEffect(const std::string&) override {}
  unsigned playEffect(const std::string&, bool, float, float, float) override { return nextId_++; }
  void stopEffect(unsigned) override {}
  void setEffectsVolume(float) override {}
  void preloadMusic(const std::string&) override {}
  void playMusic(const std::string&, bool) override {}
  void stopMusic(bool) override {}
  void rewindMusic() override {}
  void setMusicVolume(float) override {}
  // Nothing is decoded: a file that opens is taken as a sound.
  bool loadEffect(const std::string& path, std::string* why) override {
    return audio::fileReadable(path, why);
  }
  bool loadMusic(const std::string& path, std::string* why) override {
    return audio::fileReadable(path, why);
  }

 private:
  unsigned nextId_ = 1;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool loadImage(const std::string& path, Image& out) = 0;
  // A backend that draws only when asked (headless) reads just the size a picture's file
  // declares here, and the texture decodes its pixels through loadImage the first time they are
  // asked for. False (the default, and for any file whose head cannot be read): the whole picture
  // is decoded by loadImage at once. Safe on several threads when loadImage is.
  virtual bool readImageSize(const std::string& path, int& width, int& height) {
    (void)path;
    (void)width;
    (void)height;
    return false;
  }
  // True when loadImage may run on several threads at once (for different files).
  virtual bool loadsImagesConcurrently() const { return false; }
  // True for a backend that reads sizes with readImageSize but will draw every picture it is
  // asked to preload: their pixels are decoded on worker threads in the background, in the order
  // asked for, so that a screen's set-up does not wait for them (needs loadsImagesConcurrently).
  virtual bool decodesAhead() const { return false; }
  // Called on such a thread (never the main one) after its last loadImage, before it ends.
  virtual void imageThreadDone() {}
  // A backend that decodes pictures in the background by itself (the browser's): preload hands
  // it each picture a screen is about to use whose size it read with readImageSize, so that the
  // decoding (and the download, when the file has not come yet) starts at once. Its renderer draws
  // nothing of a picture until its pixels are there, and what the game sees never waits for them.
  virtual void decodeSoon(Texture& picture) { (void)picture; }
  // Text as a white-on-transparent image, in the best installed font for the family name
  // that covers every character of the text.
  virtual bool renderText(const std::string& text, const std::string& fontName, float size,
                          Image& out) = 0;
  virtual AudioDevice& audio() = 0;
  // Draws the scene into the window (or offscreen target).
  virtual void present(Scene* scene) = 0;
  // Draws the scene into a PNG file.
  virtual bool screenshot(Scene* scene, const std::string& pngPath) = 0;
  // Draws the scene as the window shows it (at the window's size, letterbox bars included) into
  // a PNG file; a backend without a window says so on standard error and returns false.
  virtual bool windowShot(Scene* scene, const std::string& pngPath) {
    (void)scene;
    eng::log::report("cannot take the window picture '%s': no window", pngPath.c_str());
    return false;
  }
  // Puts UTF-8 text on the system clipboard; a backend without one ignores it.
  virtual void setClipboardText(const std::string& text) { (void)text; }
  // The window's fullscreen switch; a backend without a window has none and stays windowed.
  virtual void setFullscreen(bool on) { (void)on; }
  virtual bool fullscreen() const { return false; }
  // A key press reaches the backend before the game: true when the backend took it for
  // itself (the window: F11 fullscreen, F3 frame times), else it goes on to the game's queue.
  virtual bool takeKey(input::Key key) {
    (void)key;
    return false;
  }
  // Opens a web page in the desktop's browser; false (with nothing done) where there is none.
  virtual bool openUrl(const std::string& url) {
    (void)url;
    return false;
  }
  // The system asks for less motion (a browser's prefers-reduced-motion); false where it cannot
  // say.
  virtual bool prefersReducedMotion() const { return false; }
  // Whether a fullscreen switch works here (the window's always does; a browser may have none).
  virtual bool canFullscreen() const { return true; }
  // The device is played by touch alone (a phone, a tablet): the screens name no keys.
  virtual bool touchOnly() const { return false; }
  // The player's profile and settings are kept in the browser's storage for the site, not in
  // files on the disk (whose paths the about page shows).
  virtual bool keepsFilesInBrowser() const { return false; }
  // A short vibration of the device (engine/haptics.h), where it has one.
  virtual bool canVibrate() const { return false; }
  virtual void vibrate(int milliseconds) { (void)milliseconds; }

  // --- The platform under the host loop (engine/host.h). The defaults are a platform with no
  // window and no events of its own, run as fast as possible (headless, null).
  virtual host::Pacing pacing() const { return host::Pacing::Unpaced; }
  // Takes the events waiting: touches, key presses (input::pressKey) and the keyboard focus go
  // to the input queue, the app going away and coming back to host::enterBackground and
  // host::enterForeground. False once the player closed the window.
  virtual bool pollEvents() { return true; }
  // Seconds on a steady clock (the real-time and browser pacings step by it).
  virtual double seconds() { return 0; }
  // Real-time pacing: gives the core away for about this long.
  virtual void sleep(double seconds) { (void)seconds; }
  // While the app is in the background: waits for an event, at most this long.
  virtual void waitForEvents(double seconds) { (void)seconds; }
  // Shows the pass's frame: `stepped` when the game stepped in the pass (a pass that did not has
  // nothing new to show); `passStart` (on the clock above) and `interval` (since the pass before)
  // for the frame-time figures. The default draws a stepped frame.
  virtual void showFrame(Scene* scene, bool stepped, double passStart, double interval) {
    (void)passStart;
    (void)interval;
    if (stepped) present(scene);
  }
  // The game's steps wait while this is true (the page, while its screen shows pictures whose
  // files are still on their way): the clock owes nothing meanwhile, as while the app is away.
  virtual bool holdsSteps() { return false; }
  // Browser pacing: the browser calls `pass` at each animation frame until stopPasses.
  virtual void drivePasses(std::function<void()> pass) { (void)pass; }
  virtual void stopPasses() {}
};

}  // namespace eng
