// Every battle recorded as a replay for the online board, from the moment it is set up to its
// end: the random source's state as a seed, the profile keys the store holds, the stage, then
// each touch, key, focus change and lifecycle change at its frame of the battle. A won battle
// that raised the best stage or beat the stage's kept time goes to the board client.
#include <climits>
#include <cstdio>

#include "app/battle_start.h"
#include "app/board_client.h"
#include "app/profile.h"
#include "app/records.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/random.h"
#include "program/program.h"

namespace program::board_replay {

namespace {

struct Recording {
  bool on = false;
  std::string text;
  int stage = 0;
  int bestBefore = 0, timeBefore = 0;
  uint64_t firstFrame = 0;  // the battle's first frame on the engine's clock; 0: not begun
  uint64_t written = 0;     // battle frames the replay runs so far
  bool bestRaised = false;
};
Recording& rec() {
  static Recording r;
  return r;
}
eng::Ref<eng::TouchListener>& listener() {
  static eng::Ref<eng::TouchListener> l;
  return l;
}

bool battleShowing() {
  const eng::Scene* scene = eng::engine::activeScene();
  return scene && scene->layer<HelloWorld>();
}

void line(const std::string& text) {
  rec().text += text;
  rec().text += '\n';
}

// The replay runs `frames` frames of the battle so far.
void catchUp(uint64_t frames) {
  Recording& r = rec();
  if (frames > r.written) line("frames " + std::to_string(frames - r.written));
  r.written = std::max(r.written, frames);
}

// An input delivered now (at the start of this frame): the replay queues it after the battle's
// frames before this one. Inputs while the battle is not on screen (its fade in has not begun)
// never reach it and are not part of it.
void input(const std::string& command) {
  Recording& r = rec();
  if (!r.on || !battleShowing()) return;
  const uint64_t now = eng::engine::frame();
  if (r.firstFrame == 0) r.firstFrame = now;
  catchUp(now - r.firstFrame);
  line(command);
}

void touch(const char* command, const eng::Touch& t) {
  input(std::string(command) + " " + recordedNumber(t.location.x) + " " +
        recordedNumber(t.location.y));
}

void begin() {
  Recording& r = rec();
  r = Recording{};
  r.on = true;
  r.stage = stagelv;
  r.bestBefore = profile::read(profile::kBest);
  r.timeBefore = profile::read(records::timeKey(stagelv));
  line("seed " + std::to_string(eng::random::seedOfState()));
  r.text += recordedProfile();
  line("start battle " + std::to_string(stagelv));
}

}  // namespace

void install(bool attract) {
  rec() = Recording{};
  // The built-in player's battles are nobody's to list.
  if (attract) return;
  battle_start::setWatcher(begin);
  listener() = eng::TouchListener::create();
  listener()->swallow = false;  // it only watches
  listener()->began = [](const eng::Touch& t) {
    touch("down", t);
    return true;
  };
  listener()->moved = [](const eng::Touch& t) { touch("move", t); };
  listener()->ended = [](const eng::Touch& t) { touch("up", t); };
  listener()->cancelled = [](const eng::Touch& t) { touch("up", t); };
  eng::input::addListener(listener().get(), INT_MIN);
}

void uninstall() {
  battle_start::setWatcher(nullptr);
  if (listener()) eng::input::removeListener(listener().get());
  listener() = nullptr;
  rec() = Recording{};
}

void watch() {
  if (listener()) eng::input::addListener(listener().get(), INT_MIN);
}

void key(eng::input::Key k) {
  input(std::string("key ") + eng::input::keyName(k));
}

void focus(bool focused) {
  input(focused ? "focus in" : "focus out");
}

void lifecycle(bool background) {
  Recording& r = rec();
  if (!r.on || r.firstFrame == 0) return;
  catchUp(eng::engine::frame() - r.firstFrame + 1);
  line(background ? "background" : "foreground");
}

void afterFrame() {
  Recording& r = rec();
  if (r.on && r.firstFrame == 0 && battleShowing()) r.firstFrame = eng::engine::frame();
  watch();
}

void bestRaised() {
  rec().bestRaised = true;
}

void battleOver(bool won, int frames) {
  Recording& r = rec();
  if (!r.on || r.firstFrame == 0) return;
  r.on = false;
  catchUp(eng::engine::frame() - r.firstFrame + 1);
  const bool faster = r.timeBefore == 0 || frames < r.timeBefore;
  const bool higher = r.bestRaised || profile::read(profile::kBest) > r.bestBefore;
  if (!won || !(faster || higher)) return;
  board_client::submit({r.text, r.stage, frames, profile::read(profile::kLv)});
}

const std::string& replay() {
  return rec().text;
}

}  // namespace program::board_replay
