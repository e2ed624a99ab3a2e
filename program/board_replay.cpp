// Every battle recorded as a replay for the online board, from the moment it is set up to its
// end: the random source's state as a seed, the profile keys the store holds, the stage, then
// what comes into the input queue (touches, keys, focus changes, as a recording of the run has
// them) and each lifecycle change at its frame of the battle. A won battle that raised the best
// stage or beat the stage's kept time goes to the board client.
#include <cstdio>
#include <string>
#include <vector>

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
  // Queued before the battle showed: delivered with the next frame, which may be its first.
  std::vector<std::string> waiting;
};
Recording& rec() {
  static Recording r;
  return r;
}
int& watcher() {
  static int id = 0;
  return id;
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

// The battle frames run once the engine's frame `frame` has: the battle's first frame on screen
// is its first.
uint64_t battleFrames(uint64_t frame) {
  return frame + 1 - rec().firstFrame;
}

// Queued now, delivered with the next frame: the replay queues it after the battle's frames so
// far. What the battle never sees (queued before the frame that first shows it) is not part of
// it.
void queued(const eng::input::Queued& q) {
  Recording& r = rec();
  if (!r.on) return;
  if (r.firstFrame == 0) {
    r.waiting.push_back(recordedCommand(q));
    return;
  }
  if (!battleShowing()) {  // left before its end (the pause panel's Title): nobody's entry
    r.on = false;
    return;
  }
  catchUp(battleFrames(eng::engine::frame()));
  line(recordedCommand(q));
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
  watcher() = eng::input::addQueueWatcher(queued);
}

void uninstall() {
  battle_start::setWatcher(nullptr);
  if (watcher() != 0) eng::input::removeQueueWatcher(watcher());
  watcher() = 0;
  rec() = Recording{};
}

void lifecycle(bool background) {
  Recording& r = rec();
  if (!r.on || r.firstFrame == 0) return;
  catchUp(battleFrames(eng::engine::frame()));
  line(background ? "background" : "foreground");
}

void afterFrame() {
  Recording& r = rec();
  if (!r.on || r.firstFrame != 0) return;
  // What waited was delivered with this frame: to the battle, when this frame showed it.
  if (battleShowing()) {
    r.firstFrame = eng::engine::frame();
    for (const std::string& command : r.waiting) line(command);
  }
  r.waiting.clear();
}

void bestRaised() {
  rec().bestRaised = true;
}

void battleOver(bool won, int frames) {
  Recording& r = rec();
  if (!r.on || r.firstFrame == 0) return;
  r.on = false;
  catchUp(battleFrames(eng::engine::frame()));
  const bool faster = r.timeBefore == 0 || frames < r.timeBefore;
  const bool higher = r.bestRaised || profile::read(profile::kBest) > r.bestBefore;
  if (!won || !(faster || higher)) return;
  board_client::submit({r.text, r.stage, frames, profile::read(profile::kLv)});
}

const std::string& replay() {
  return rec().text;
}

}  // namespace program::board_replay
