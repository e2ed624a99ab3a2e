// The backend with nothing behind it, for tests, benchmarks and fuzz targets: no window, no
// sound device, no file read. Pictures decode to blank ones of a chosen size (or to none, so that
// the engine draws its stand-in), text to blank images as wide as the text is long (or to none);
// the sound device records every call on the frame it came; the clipboard is kept; the host loop
// runs unpaced. What was asked of it is kept for the caller to look at.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/backend.h"

namespace eng {

// One call to the recording sound device: the frame it came on, what it was ("preload",
// "effect", "preloadMusic", "music", "musicOnce", "stopMusic", "releaseMusic", "rewind"), and the
// file as the device was given it and by its name alone (both empty for the calls without one).
struct AudioCall {
  uint64_t frame = 0;
  std::string what;
  std::string file;  // without its folder
  std::string path;
};

// Plays nothing and keeps the calls that start, stop or load a sound (in `calls`) and the
// volumes and suspension as last set. It decodes nothing, so no file is refused: the sound files'
// checks belong to the devices that play them.
class RecordingAudio final : public AudioDevice {
 public:
  std::vector<AudioCall> calls;
  float effectsVolume = -1, musicVolume = -1;  // -1: never set
  bool suspended = false;

  // The calls of one kind, in order.
  std::vector<AudioCall> only(const std::string& what) const;

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                      float gain) override;
  void stopEffect(unsigned id) override;
  void setEffectsVolume(float v) override;
  void preloadMusic(const std::string& path) override;
  void playMusic(const std::string& path, bool loop) override;
  void stopMusic(bool release) override;
  void rewindMusic() override;
  void setMusicVolume(float v) override;
  void setSuspended(bool on) override;

 private:
  void record(const char* what, const std::string& path);
  unsigned nextId_ = 1;
};

class NullBackend : public Backend {
 public:
  // What pictures and text come out as.
  struct Output {
    // Every picture a blank one this large; 0 x 0: no picture at all (the engine's stand-in).
    int pictureWidth = 4, pictureHeight = 2;
    // Text as a blank image 10 pixels a byte wide and the font size tall; false: none.
    bool text = true;
  };
  NullBackend();
  explicit NullBackend(Output output);

  RecordingAudio recorder;
  // Picture files that do not load (as the engine asks for them: with the asset folder).
  std::set<std::string> unreadable;
  // What was asked for, in order: the picture files, the texts, the clipboard's texts.
  std::vector<std::string> picturesLoaded, textsRendered, clipboard;

  bool loadImage(const std::string& path, Image& out) override;
  bool renderText(const std::string& text, const std::string& fontName, float size,
                  Image& out) override;
  AudioDevice& audio() override { return recorder; }
  void present(Scene* scene) override { (void)scene; }
  bool screenshot(Scene* scene, const std::string& pngPath) override;
  void setClipboardText(const std::string& text) override { clipboard.push_back(text); }

 private:
  Output output_;
};

}  // namespace eng
