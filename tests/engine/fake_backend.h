// A backend for the engine tests: blank pictures (none for names containing "missing"), text as
// a blank image 10 px per byte, recorded audio calls and drawing calls, no window.
#pragma once

#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng::testing {

class FakeAudio : public AudioDevice {
 public:
  // One entry per logged call, in the order made, so tests can check sequence as well as content.
  // Paths are kept, while volumes, loop flags and effect ids are left out of the text.
  std::vector<std::string> calls;
  float musicVolume = 1, effectsVolume = 1;  // as last set
  bool suspended = false;
  void preloadEffect(const std::string& p) override { calls.push_back("preloadEffect " + p); }
  unsigned playEffect(const std::string& p, bool, float, float, float) override {
    calls.push_back("playEffect " + p);
    // The length of the log after this entry serves as the id: it is never 0, and it rises with
    // each call while the log is not cleared. A preload followed by a play returns 2.
    return static_cast<unsigned>(calls.size());
  }
  void stopEffect(unsigned) override { calls.push_back("stopEffect"); }
  void setEffectsVolume(float v) override {
    calls.push_back("setEffectsVolume");
    effectsVolume = v;
  }
  void preloadMusic(const std::string& p) override { calls.push_back("preloadMusic " + p); }
  void playMusic(const std::string& p, bool) override { calls.push_back("playMusic " + p); }
  void stopMusic(bool) override { calls.push_back("stopMusic"); }
  void rewindMusic() override { calls.push_back("rewindMusic"); }
  void setMusicVolume(float v) override {
    calls.push_back("setMusicVolume");
    musicVolume = v;
  }
  // Sets the flag without adding to the log.
  void setSuspended(bool on) override { suspended = on; }
};

struct DrawCall {
  // Not owned: the pointer is valid only while the drawn texture lives.
  Texture* texture;
  Rect src;
  Size size;
  Transform transform;
  int opacity;
};

class FakeRenderer : public Renderer {
 public:
  // Grows with every draw; nothing here empties it between frames.
  std::vector<DrawCall> quads;
  int particles = 0;
  void drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3,
                   int opacity) override {
    quads.push_back({t, src, size, tr, opacity});
  }
  void drawParticle(Texture*, Vec2, float, float, Color4, bool) override { ++particles; }
};

class FakeBackend : public Backend {
 public:
  FakeAudio device;
  int imagesLoaded = 0, textsRendered = 0;
  std::vector<std::string> texts, loaded;

  bool loadImage(const std::string& path, Image& out) override {
    // Logged before the check, so loaded also holds paths that fail, while imagesLoaded counts
    // successes only. A failure leaves out untouched.
    loaded.push_back(path);
    if (path.find("missing") != std::string::npos) return false;
    ++imagesLoaded;
    out.width = 4;
    out.height = 2;
    out.rgba.assign(4 * 2 * 4, 255);
    return true;
  }
  bool renderText(const std::string& text, const std::string&, float size, Image& out) override {
    ++textsRendered;
    texts.push_back(text);
    // Bytes, not characters: a kana of three UTF-8 bytes is 30 px wide. "ab" at size 12.9 gives 20
    // x 12, as the height is truncated. Empty text gives width 0 and no pixels, yet still
    // succeeds.
    out.width = 10 * static_cast<int>(text.size());
    out.height = static_cast<int>(size);
    out.rgba.assign(static_cast<size_t>(out.width * out.height * 4), 255);
    return true;
  }
  AudioDevice& audio() override { return device; }
  void present(Scene*) override {}
  // Reports failure and writes no file.
  bool screenshot(Scene*, const std::string&) override { return false; }
};

// Runs n frames of the engine.
inline void runFrames(int n) {
  for (int i = 0; i < n; ++i) engine::stepFrame();
}

}  // namespace eng::testing
