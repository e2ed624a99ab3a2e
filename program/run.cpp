// Playing a script: the set-up commands before the first scene, then one game frame at a time,
// touches queued for the start of the next frame. Also the lifecycle notifications.
#include <cstdio>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/trace.h"
#include "program/application.h"
#include "program/autoplay.h"
#include "program/program.h"

namespace program {

// Called when a script says `background`. The trace event is written first, then the desktop layer
// is told, and the game's own handler runs last, so that handler already finds the desktop layer
// in its background state.
void enterBackground(GameApplication& app) {
  eng::trace::event("lifecycle", [](eng::JsonWriter& w) { w.field("name", "background"); });
  desktop::inBackground(true);
  app.enteredBackground();
}

// The mirror of enterBackground(), in the same order: trace, desktop layer, then the game.
void enterForeground(GameApplication& app) {
  eng::trace::event("lifecycle", [](eng::JsonWriter& w) { w.field("name", "foreground"); });
  desktop::inBackground(false);
  app.enteredForeground();
}

// Nothing runs on construction. begin() applies the set-up and opens the first scene; after that
// each advance() call runs at most one frame through stepFrame.
ScriptRunner::ScriptRunner(const Script& script, GameApplication& app,
                           std::function<void()> stepFrame)
    : script_(script), app_(app), stepFrame_(std::move(stepFrame)) {}

ScriptRunner::~ScriptRunner() = default;

// The player is made at the first `on`, seeded from the current random seed, and kept through a
// later `off`, so a second `on` resumes the same player. Turning it off makes it let go first,
// before the script may touch again.
void ScriptRunner::setAutoplay(bool on) {
  if (on && !player_) player_ = std::make_unique<autoplay::Player>(eng::random::currentSeed());
  if (!on && player_) player_->letGo();
  autoplay_ = on;
}

// Empty when the script names no seed. With several `seed` lines the last one wins.
std::optional<uint64_t> scriptSeed(const Script& script) {
  std::optional<uint64_t> seed;
  for (const Command& cmd : script.commands)
    if (cmd.op == Op::Seed) seed = cmd.seed;
  return seed;
}

// Walks the whole script before any frame, taking the store and start commands. Store values go in
// before the target runs, so the first scene can read them. A `start` line replaces the fallback,
// and without either the launch scene runs.
bool ScriptRunner::begin(const StartTarget* fallback, std::string* error) {
  const StartTarget* target = fallback;
  int64_t number = 0;
  for (const Command& cmd : script_.commands) {
    if (cmd.op == Op::Store) {
      if (cmd.isFloat)
        eng::store::setFloat(cmd.text, static_cast<float>(cmd.value));
      else
        eng::store::setInt(cmd.text, static_cast<int>(cmd.value));
    } else if (cmd.op == Op::Start) {
      target = findStartTarget(cmd.text);
      // The battle number: `start battle 3` passes 3 to run(). The fallback target gets 0.
      number = cmd.count;
    }
  }
  if (!target) return runLaunchScene(app_, error);
  return target->run(app_, number, error);
}

// Reports a command that failed while playing. The script goes on afterwards, but status_ stays 1.
void ScriptRunner::runtimeError(const Command& cmd, const std::string& what) {
  std::fprintf(stderr, "mirajion: %s:%d: %s\n", eng::log::shown(script_.name).c_str(), cmd.line,
               what.c_str());
  status_ = 1;
}

// Runs one step of a command and tells advance() what to do next. Instant: go on to the next
// command without a frame. Frame: run a frame, then call this same command again. FrameLast: run a
// frame and move on. step_ counts the calls made for the current command.
ScriptRunner::Progress ScriptRunner::execute(const Command& cmd) {
  using eng::input::Phase;
  const bool touch = cmd.op == Op::Down || cmd.op == Op::Move || cmd.op == Op::Up ||
                     cmd.op == Op::Tap || cmd.op == Op::Drag;
  if (touch && autoplay_) {
    // One finger on the screen: the built-in player's touches and the script's would mix.
    runtimeError(cmd, "the built-in player has the touches; 'autoplay off' before touching");
    return Progress::Instant;
  }
  switch (cmd.op) {
    case Op::Seed:
    case Op::Store:
    case Op::Start:
      return Progress::Instant;  // done by begin()

    case Op::Frames:
      // Without this test ++step_ would start at 1, miss a count of 0 and keep the command
      // running. With a count of 3 the calls return Frame, Frame, FrameLast.
      if (cmd.count == 0) return Progress::Instant;
      return ++step_ == cmd.count ? Progress::FrameLast : Progress::Frame;

    case Op::Down:
      eng::input::queue(Phase::Began, {cmd.x0, cmd.y0});
      return Progress::Instant;
    case Op::Move:
      eng::input::queue(Phase::Moved, {cmd.x0, cmd.y0});
      return Progress::Instant;
    case Op::Up:
      eng::input::queue(Phase::Ended, {cmd.x0, cmd.y0});
      return Progress::Instant;

    case Op::Tap:
      // down, one frame, then up (delivered with the next frame that runs)
      if (step_++ == 0) {
        eng::input::queue(Phase::Began, {cmd.x0, cmd.y0});
        return Progress::Frame;
      }
      eng::input::queue(Phase::Ended, {cmd.x0, cmd.y0});
      return Progress::Instant;

    case Op::Drag: {
      // down, then one move a frame evenly to the end point, then up there
      const int64_t k = step_++;
      // For `drag 0 0 100 0 4`, step 0 puts the finger down, steps 1 to 4 move it to x = 25, 50,
      // 75 and 100, and step 5 lifts it. That is five frames, one more than the count, and the
      // lift waits for the next command's frame.
      if (k == 0) {
        eng::input::queue(Phase::Began, {cmd.x0, cmd.y0});
        return Progress::Frame;
      }
      if (k <= cmd.count) {
        const float f = static_cast<float>(k) / static_cast<float>(cmd.count);
        eng::input::queue(Phase::Moved,
                          {cmd.x0 + (cmd.x1 - cmd.x0) * f, cmd.y0 + (cmd.y1 - cmd.y0) * f});
        return Progress::Frame;
      }
      eng::input::queue(Phase::Ended, {cmd.x1, cmd.y1});
      return Progress::Instant;
    }

    case Op::Background:
      enterBackground(app_);
      return Progress::Instant;
    case Op::Foreground:
      enterForeground(app_);
      return Progress::Instant;

    case Op::Autoplay:
      setAutoplay(cmd.on);
      return Progress::Instant;

    case Op::Key:
      eng::input::pressKey(cmd.key);
      return Progress::Instant;
    case Op::Focus:
      eng::input::queueFocus(cmd.on);
      return Progress::Instant;

    case Op::Dump: {
      const std::string line = dumpLine();
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      // Flushed at once, so a reader of the output gets the line while the game still runs.
      std::fflush(stdout);
      return Progress::Instant;
    }

    case Op::Screenshot: {
      eng::Backend* backend = eng::engine::backend();
      if (!backend || !backend->screenshot(eng::engine::runningScene(), cmd.text))
        runtimeError(cmd, "cannot write the screenshot " + eng::log::quoted(cmd.text));
      return Progress::Instant;
    }

    case Op::WindowShot: {
      eng::Backend* backend = eng::engine::backend();
      if (!backend || !backend->windowShot(eng::engine::runningScene(), cmd.text))
        runtimeError(cmd, "cannot write the window picture " + eng::log::quoted(cmd.text));
      return Progress::Instant;
    }

    case Op::Quit:
      ended_ = true;
      return Progress::Instant;
  }
  return Progress::Instant;
}

bool ScriptRunner::advance() {
  const std::vector<Command>& commands = script_.commands;
  // Instant commands are used up in this loop until one needs a frame, so touches and keys written
  // between two `frames` lines all land before the same frame.
  while (!ended_ && next_ < commands.size() && !eng::engine::quitRequested()) {
    const Progress progress = execute(commands[next_]);
    if (ended_) break;
    // step_ must be back at 0 before the next command starts, since tap, drag and frames all count
    // from it.
    if (progress != Progress::Frame) {
      ++next_;
      step_ = 0;
    }
    if (progress != Progress::Instant) {
      // player_ is set whenever autoplay_ is true, because setAutoplay() makes it first. Its turn
      // comes before the frame is stepped.
      if (autoplay_) player_->beforeFrame();
      stepFrame_();
      return true;
    }
  }
  // Reached by `quit`, by the end of the script or by a quit request from the engine; later calls
  // then return false at once.
  ended_ = true;
  return false;
}

}  // namespace program
