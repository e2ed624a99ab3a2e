// The audio front end: forwards to the backend's device (when there is one) and writes every
// call to the trace, so that headless runs show what would have been heard.
#include "engine/audio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/trace.h"

namespace eng::audio {

namespace {
// What the game last asked for, kept here whether or not a device exists, so the getters answer
// the same in a headless run. The volumes are the game's own, before the player's scale.
struct State {
  float effectsVolume = 1;
  float musicVolume = 1;
  bool musicPlaying = false;
  std::string musicFile;
  // The player's volume settings: what reaches the device is the game's volume times these.
  float effectsScale = 1;
  float musicScale = 1;
  bool suspended = false;
  std::set<std::string> asked;  // the files already tried, by path and kind
};
State& st() {
  static State s;
  return s;
}

// Looked up afresh on every call and null when there is no backend, so each caller tests it before
// use.
AudioDevice* device() {
  Backend* b = engine::backend();
  return b ? &b->audio() : nullptr;
}

// The first time a file is asked for, the device loads it; a failure is said then, once.
void loadOnce(AudioDevice& d, const std::string& file, const std::string& path, bool music) {
  // The key goes in before the load is tried, so a file that fails counts as tried and is not
  // loaded or reported again. The prefix keeps the kinds apart: one path used as music and as a
  // sound is loaded once for each.
  if (!st().asked.insert((music ? "music:" : "sound:") + path).second) return;
  std::string why;
  if (music ? d.loadMusic(path, &why) : d.loadEffect(path, &why)) return;
  eng::log::report("cannot load %s %s: %s", music ? "music" : "sound",
                   eng::log::quoted(file).c_str(),
                   why.empty() ? "it does not decode" : why.c_str());
}

// An empty std::function throws when called, hence the test of more before it adds its fields
// after the action.
void traceMusic(const char* action, const std::function<void(JsonWriter&)>& more = {}) {
  trace::event("music", [&](JsonWriter& w) {
    w.field("action", action);
    if (more) more(w);
  });
}
}  // namespace

void preloadEffect(const std::string& file) {
  trace::event("preloadEffect", [&](JsonWriter& w) { w.field("name", file); });
  if (auto* d = device()) {
    const std::string path = engine::assetPath(file);
    loadOnce(*d, file, path, false);
    // loadOnce returns no result, so the device gets this call even for a file that failed to
    // load.
    d->preloadEffect(path);
  }
}

unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
  trace::event("sound", [&](JsonWriter& w) { w.field("name", file); });
  if (auto* d = device()) {
    const std::string path = engine::assetPath(file);
    loadOnce(*d, file, path, false);
    return d->playEffect(path, loop, pitch, pan, gain);
  }
  // Without a device the id is 0, though the sound is already in the trace.
  return 0;
}

void stopEffect(unsigned id) {
  trace::event("stopEffect", [&](JsonWriter& w) { w.field("id", id); });
  if (auto* d = device()) d->stopEffect(id);
}

void setEffectsVolume(float v) {
  st().effectsVolume = v;
  trace::event("effectsVolume", [&](JsonWriter& w) { w.field("value", v); });
  // With v at 0.5 and the player's scale at 0.4 the device gets 0.2, while effectsVolume() still
  // answers 0.5.
  if (auto* d = device()) d->setEffectsVolume(v * st().effectsScale);
}

float effectsVolume() {
  return st().effectsVolume;
}

void preloadMusic(const std::string& file) {
  traceMusic("preload", [&](JsonWriter& w) { w.field("name", file); });
  if (auto* d = device()) {
    const std::string path = engine::assetPath(file);
    loadOnce(*d, file, path, true);
    d->preloadMusic(path);
  }
}

void playMusic(const std::string& file, bool loop) {
  traceMusic("play", [&](JsonWriter& w) {
    w.field("name", file);
    w.field("loop", loop);
  });
  // Set with or without a device: it records the game's request, not what is heard, and stopMusic
  // clears it.
  st().musicPlaying = true;
  st().musicFile = file;
  if (auto* d = device()) {
    const std::string path = engine::assetPath(file);
    loadOnce(*d, file, path, true);
    d->playMusic(path, loop);
  }
}

void stopMusic(bool release) {
  traceMusic("stop", [&](JsonWriter& w) { w.field("release", release); });
  st().musicPlaying = false;
  if (auto* d = device()) d->stopMusic(release);
}

void rewindMusic() {
  traceMusic("rewind");
  // stopMusic keeps the file name, so a rewind after a stop counts as playing again; before the
  // first playMusic the flag stays false.
  if (!st().musicFile.empty()) st().musicPlaying = true;
  if (auto* d = device()) d->rewindMusic();
}

void setMusicVolume(float v) {
  st().musicVolume = v;
  traceMusic("volume", [&](JsonWriter& w) { w.field("value", v); });
  if (auto* d = device()) d->setMusicVolume(v * st().musicScale);
}

void setPlayerVolumes(float music, float effects) {
  State& s = st();
  s.musicScale = std::clamp(music, 0.0f, 1.0f);
  s.effectsScale = std::clamp(effects, 0.0f, 1.0f);
  if (auto* d = device()) {
    // Computed from the stored game volume, so repeated changes do not compound: at 0.5, a scale
    // of 0.4 gives 0.2, and a later scale of 1 gives 0.5 again.
    d->setMusicVolume(s.musicVolume * s.musicScale);
    d->setEffectsVolume(s.effectsVolume * s.effectsScale);
  }
}

void suspend(bool suspended) {
  // A repeated request stops here, so the device hears only changes.
  if (st().suspended == suspended) return;
  st().suspended = suspended;
  if (auto* d = device()) d->setSuspended(suspended);
}

bool suspended() {
  return st().suspended;
}

float musicVolume() {
  return st().musicVolume;
}
bool musicPlaying() {
  return st().musicPlaying;
}

// Tests by opening the file and closing it at once; why may be null and is written only on
// failure.
bool fileReadable(const std::string& path, std::string* why) {
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  if (why) *why = std::string("not found or not readable (") + std::strerror(errno) + ")";
  return false;
}

}  // namespace eng::audio
