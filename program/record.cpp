// Recording a window run as a script: the seed, the profile keys the store holds at the start,
// the first scene, then every touch and lifecycle change at its frame, so that playing the
// script (on a fresh profile) repeats the run exactly.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/profile.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/store.h"
#include "program/program.h"

namespace program {

Recorder::~Recorder() {
  finish();
}

bool Recorder::open(const std::string& path, std::string* error) {
  out_ = std::fopen(path.c_str(), "w");
  if (!out_) {
    *error = "cannot write the recording '" + path + "': " + std::strerror(errno);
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

std::string Recorder::number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // reads back as the same float
  return buf;
}

void Recorder::begin(uint64_t seed, const std::string& start) {
  line("# recorded by mirajion; play it back on a fresh profile: --profile NEW-PATH");
  line("seed " + std::to_string(seed));
  // As the game reads them: a value out of its key's range is recorded mended, as it is played.
  for (const profile::IntKey& key : profile::kIntKeys)
    if (eng::store::contains(key.name))
      line(std::string("store ") + key.name + " " + std::to_string(profile::read(key)));
  for (const profile::FloatKey& key : profile::kFloatKeys)
    if (eng::store::contains(key.name))
      line(std::string("store ") + key.name + " " + number(profile::read(key)));
  if (!start.empty()) line("start " + start);

  listener_ = eng::TouchListener::create();
  listener_->swallow = false;  // the recorder only watches; the game still gets every touch
  listener_->began = [this](const eng::Touch& t) {
    touch("down", t);
    return true;
  };
  listener_->moved = [this](const eng::Touch& t) { touch("move", t); };
  listener_->ended = [this](const eng::Touch& t) { touch("up", t); };
  // A script has no cancelled touch. Only the built-in player cancels one: when a script takes
  // the touches back (script runs are not recorded) or when a screen changes under its finger
  // (every change fades through a blank screen first, which lifts it). Should one come, the end
  // is the nearest a script can say.
  listener_->cancelled = [this](const eng::Touch& t) { touch("up", t); };
  watch();
}

void Recorder::watch() {
  if (listener_) eng::input::addListener(listener_, INT_MIN);
}

// A touch is delivered on the frame after it was queued; the script queues it after the frames
// before that one have run.
void Recorder::touch(const char* command, const eng::Touch& t) {
  const uint64_t now = eng::engine::frame();
  catchUp(now > 0 ? now - 1 : 0);
  line(std::string(command) + " " + number(t.location.x) + " " + number(t.location.y));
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
  if (!out_) return;
  if (listener_) eng::input::removeListener(listener_);
  listener_ = nullptr;
  catchUp(eng::engine::frame());
  line("quit");
  std::fclose(out_);
  out_ = nullptr;
}

}  // namespace program
