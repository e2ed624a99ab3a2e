// The null backend: blank pictures and text, a recording sound device, nothing drawn.
#include "engine/null/null_backend.h"

#include <filesystem>

#include "engine/engine.h"

namespace eng {

// Answers sound, picture and text requests without a real device, keeping a log of them to be
// looked up afterwards. Sound calls that go through record land in calls with their frame number,
// and this method picks out those of one kind; volumes and suspension are only stored as latest
// values. Pictures and texts are logged by path or content and filled with opaque white pixels.
std::vector<AudioCall> RecordingAudio::only(const std::string& what) const {
  std::vector<AudioCall> out;
  for (const AudioCall& c : calls)
    if (c.what == what) out.push_back(c);
  return out;
}

void RecordingAudio::record(const char* what, const std::string& path) {
  calls.push_back({engine::frame(), what, std::filesystem::path(path).filename().string(), path});
}

void RecordingAudio::preloadEffect(const std::string& path) {
  record("preload", path);
}

unsigned RecordingAudio::playEffect(const std::string& path, bool, float, float, float) {
  record("effect", path);
  // Ids count up, and a counter that wraps to 0 moves on to 1.
  const unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  return id;
}

void RecordingAudio::stopEffect(unsigned) {}

void RecordingAudio::setEffectsVolume(float v) {
  effectsVolume = v;
}

void RecordingAudio::preloadMusic(const std::string& path) {
  record("preloadMusic", path);
}

void RecordingAudio::playMusic(const std::string& path, bool loop) {
  // Looping and single plays are logged under different names, so a lookup can tell them apart.
  record(loop ? "music" : "musicOnce", path);
}

void RecordingAudio::stopMusic(bool release) {
  record(release ? "releaseMusic" : "stopMusic", "");
}

void RecordingAudio::rewindMusic() {
  record("rewind", "");
}

void RecordingAudio::setMusicVolume(float v) {
  musicVolume = v;
}

void RecordingAudio::setSuspended(bool on) {
  suspended = on;
}

NullBackend::NullBackend() = default;

NullBackend::NullBackend(Output output) : output_(output) {}

bool NullBackend::loadImage(const std::string& path, Image& out) {
  // Logged before the checks, so failed loads appear in the list too.
  picturesLoaded.push_back(path);
  if (output_.pictureWidth <= 0 || output_.pictureHeight <= 0 || unreadable.count(path))
    return false;
  out.width = output_.pictureWidth;
  out.height = output_.pictureHeight;
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);
  return true;
}

bool NullBackend::renderText(const std::string& text, const std::string&, float size, Image& out) {
  textsRendered.push_back(text);
  if (!output_.text || text.empty() || size < 1) return false;
  // Width follows the byte count, so characters of several bytes count more than once. Five bytes
  // at size 18.5 give 50x18.
  out.width = 10 * static_cast<int>(text.size());
  out.height = static_cast<int>(size);
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);
  return true;
}

// Nothing draws here: the caller names the picture it could not take.
bool NullBackend::screenshot(Scene*, const std::string&) {
  return false;
}

}  // namespace eng
