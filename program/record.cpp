// Recording a window run as a script: the seed, the profile keys the store holds at the start,
// the first scene, then what came into the input queue (touches, key presses, focus changes)
// and every lifecycle change, each after the frames that ran before it, so that playing the
// script (on a fresh profile) repeats the run exactly.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/profile.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/store.h"
#include "program/program.h"

namespace program {

Recorder::~Recorder() {
  finish();
}

bool Recorder::open(const std::string& path, std::string* error) {
  out_ = std::fopen(path.c_str(), "w");
  if (!out_) {
    *error = "cannot write the recording " + eng::log::quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Recorder::line(const std::string& text) {
  if (!out_) return;
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);  // a run that ends badly still leaves what it recorded
}

std::string recordedNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // reads back as the same float
  return buf;
}

std::string recordedProfile() {
  // As the game reads them: a value out of its key's range is recorded mended, as it is played.
  std::string out;
  for (const profile::IntKey& key : profile::kIntKeys)
    if (eng::store::contains(key.name))
      out += std::string("store ") + key.name + " " + std::to_string(profile::read(key)) + "\n";
  for (const profile::FloatKey& key : profile::kFloatKeys)
    if (eng::store::contains(key.name))
      out += std::string("store ") + key.name + " " + recordedNumber(profile::read(key)) + "\n";
  return out;
}

void Recorder::begin(uint64_t seed, const std::string& start, bool attract) {
  line("# recorded by mirajion; play it back on a fresh profile: --profile NEW-PATH");
  line("seed " + std::to_string(seed));
  if (std::string profile = recordedProfile(); !profile.empty()) {
    profile.pop_back();  // line() ends it
    line(profile);
  }
  if (!start.empty()) line("start " + start);
  attract_ = attract;
  watcher_ = eng::input::addQueueWatcher([this](const eng::input::Queued& q) { queued(q); });
}

std::string recordedCommand(const eng::input::Queued& q) {
  using Kind = eng::input::Queued::Kind;
  using eng::input::Phase;
  switch (q.kind) {
    case Kind::Touch: {
      // A script has no cancelled touch. Only the built-in player cancels one: when a screen
      // changes under its finger (every change fades through a blank screen first, which lifts
      // it), and the browser when it takes a finger for itself. The end is the nearest a script
      // can say.
      const char* command = q.phase == Phase::Began   ? "down"
                            : q.phase == Phase::Moved ? "move"
                                                      : "up";
      return std::string(command) + " " + recordedNumber(q.location.x) + " " +
             recordedNumber(q.location.y);
    }
    case Kind::Key:
      return std::string("key ") + eng::input::keyName(q.key);
    case Kind::Focus:
      break;
  }
  return q.focused ? "focus in" : "focus out";
}

// Queued now, after the frames run so far: delivered with the next one, as a script's line is.
void Recorder::queued(const eng::input::Queued& q) {
  // The attract mode does not pause for the focus (it only holds the sound, which a played script
  // does not hear); a `focus out` line would pause the played battle.
  if (q.kind == eng::input::Queued::Kind::Focus && attract_) return;
  catchUp(eng::engine::frame());
  line(recordedCommand(q));
}

void Recorder::lifecycle(const char* command) {
  catchUp(eng::engine::frame());
  line(command);
}

void Recorder::catchUp(uint64_t frame) {
  while (frame > written_) {
    const uint64_t n = std::min<uint64_t>(frame - written_, INT_MAX);
    line("frames " + std::to_string(n));
    written_ += n;
  }
}

void Recorder::finish() {
  if (watcher_ != 0) eng::input::removeQueueWatcher(watcher_);
  watcher_ = 0;
  if (!out_) return;
  catchUp(eng::engine::frame());
  line("quit");
  std::fclose(out_);
  out_ = nullptr;
}

}  // namespace program
