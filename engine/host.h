// The main loop every platform shares. The game steps at a fixed 60 Hz whatever the display: a
// pass of the loop takes the platform's events, runs the steps the clock owes (two at most: a slow
// pass drops its backlog instead of running the game faster afterwards), then has the platform
// show the frame. The app going to the background and coming back (a minimised window, a hidden
// page) is reported here by every platform and handled once: the clock holds meanwhile and the
// program's handlers are told. The platform's part (events, clock, pacing, showing a frame) is
// the backend's (Backend's host part): the window, the page, and headless and null, which run as
// fast as possible.
#pragma once

#include <functional>

namespace eng::host {

// How a platform's passes are paced.
enum class Pacing {
  RealTime,  // the loop waits for the next step on the platform's clock (the window)
  Browser,   // the browser calls a pass at each animation frame (the page)
  Unpaced,   // each pass runs one step at once, as fast as possible (headless, null)
};

// The steps owed on a real clock. Seconds pass between the passes; each pass takes up to
// kMaxStepsPerPass whole steps of them, and what is still owed beyond one step after that is
// dropped, never made up.
class FixedStep {
 public:
  static constexpr double kStepSeconds = 1.0 / 60.0;
  static constexpr int kMaxStepsPerPass = 2;

  // The clock starts at `now` with one step owed: the first pass runs a step at once.
  void start(double now);
  // A pass begins at `now`: the time since the last one is owed. Returns that interval.
  double tick(double now);
  // True (and one step paid) while this pass may run another step.
  bool take();
  // The pass is over: a backlog beyond one step is dropped.
  void endPass();
  // Nothing is owed from `now` on (while the app is away, and on its return).
  void hold(double now);
  // Seconds from `now` until the next step is due (negative: overdue).
  double untilNext(double now) const;

 private:
  double last_ = 0, owed_ = 0;
  int taken_ = 0;
};

// The program's handlers of the app going to the background and coming back.
void setLifecycleHandlers(std::function<void()> background, std::function<void()> foreground);
// What the platforms report: the window minimised or the page hidden, and back. Each is told to
// the handlers once: a second report of the same state is ignored.
void enterBackground();
void enterForeground();
bool inBackground();

// Runs the main loop on the engine's backend: `gameFrame` once for each step owed (it usually
// calls engine::stepFrame(); false ends the loop), the frame shown once a pass that stepped.
// Ends when `gameFrame` returns false or the player closes the window, then calls `ended`.
// Returns once the loop has ended, except under the browser, where it returns at once and the
// browser drives the passes from then on.
void run(std::function<bool()> gameFrame, std::function<void()> ended = {});
// Asks the loop to end after the pass it is in, in the background too. Safe in a signal handler.
void stopSoon();
// Whether a loop is running (under the browser, between run and its end).
bool running();
// The handlers and any loop forgotten (the end of a session).
void reset();

}  // namespace eng::host
