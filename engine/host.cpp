// The host loop: the fixed-step clock, the passes on each pacing, and the app's lifecycle.
#include "engine/host.h"

#include <cmath>
#include <csignal>
#include <utility>

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng::host {

void FixedStep::start(double now) {
  last_ = now;
  owed_ = kStepSeconds;
  taken_ = 0;
}

double FixedStep::tick(double now) {
  const double interval = now - last_;
  owed_ += interval;
  last_ = now;
  taken_ = 0;
  return interval;
}

bool FixedStep::take() {
  if (taken_ >= kMaxStepsPerPass || owed_ < kStepSeconds) return false;
  owed_ -= kStepSeconds;
  ++taken_;
  return true;
}

void FixedStep::endPass() {
  if (owed_ >= kStepSeconds) owed_ = std::fmod(owed_, kStepSeconds);  // a slow pass: dropped
}

void FixedStep::hold(double now) {
  owed_ = 0;
  last_ = now;
}

double FixedStep::untilNext(double now) const {
  return kStepSeconds - owed_ - (now - last_);
}

namespace {

// While the app is away, the window's loop looks for its return this often.
constexpr double kAwayWaitSeconds = 0.1;

struct State {
  std::function<void()> background, foreground;
  bool away = false;
  bool running = false;
  std::function<bool()> gameFrame;
  std::function<void()> ended;
  FixedStep clock;
};
State& st() {
  static State s;
  return s;
}

// Set by stopSoon, from anywhere.
volatile std::sig_atomic_t g_stopSoon = 0;

// One pass of the loop; false once it has ended.
bool pass(Backend& b) {
  State& s = st();
  if (g_stopSoon || !b.pollEvents()) return false;
  if (b.pacing() == Pacing::Unpaced) {
    if (!s.gameFrame()) return false;
    b.showFrame(engine::runningScene(), true, 0, 0);
    return true;
  }
  const double start = b.seconds();
  const double interval = s.clock.tick(start);
  if (s.away) {
    // Nothing shows and the frame loop is stopped: wait for the app to come back.
    b.waitForEvents(kAwayWaitSeconds);
    s.clock.hold(b.seconds());
    return true;
  }
  bool more = true, stepped = false;
  if (b.holdsSteps()) s.clock.hold(start);
  while (more && s.clock.take()) {
    more = s.gameFrame();
    stepped = true;
  }
  s.clock.endPass();
  if (!more) return false;
  b.showFrame(engine::runningScene(), stepped, start, interval);
  if (b.pacing() == Pacing::RealTime) {
    // Do not spin: sleep until the next step is nearly due (a sleep can overrun by a
    // millisecond or more), then only give the core away until it is.
    const double wait = s.clock.untilNext(b.seconds());
    if (wait > 0.002)
      b.sleep(wait - 0.001);
    else if (wait > 0)
      b.sleep(0);
  }
  return true;
}

void end(Backend& b) {
  State& s = st();
  if (b.pacing() == Pacing::Browser) b.stopPasses();
  s.running = false;
  s.gameFrame = nullptr;
  // The handler may start another loop or end the program: take it out first.
  std::function<void()> ended = std::move(s.ended);
  s.ended = nullptr;
  if (ended) ended();
}

}  // namespace

void setLifecycleHandlers(std::function<void()> background, std::function<void()> foreground) {
  st().background = std::move(background);
  st().foreground = std::move(foreground);
}

void enterBackground() {
  State& s = st();
  if (s.away) return;
  s.away = true;
  if (s.background) s.background();
}

void enterForeground() {
  State& s = st();
  if (!s.away) return;
  s.away = false;
  if (Backend* b = engine::backend()) s.clock.hold(b->seconds());
  if (s.foreground) s.foreground();
}

bool inBackground() {
  return st().away;
}

void run(std::function<bool()> gameFrame, std::function<void()> ended) {
  State& s = st();
  Backend* b = engine::backend();
  if (!b || !gameFrame) {
    if (ended) ended();
    return;
  }
  s.ended = std::move(ended);
  s.gameFrame = std::move(gameFrame);
  s.running = true;
  s.clock.start(b->seconds());
  if (b->pacing() == Pacing::Browser) {
    b->drivePasses([] {
      Backend* current = engine::backend();
      if (current && st().running && !pass(*current)) end(*current);
    });
    return;
  }
  while (pass(*b)) {
  }
  end(*b);
}

void stopSoon() {
  g_stopSoon = 1;
}

bool running() {
  return st().running;
}

void reset() {
  State& s = st();
  s = State{};
  g_stopSoon = 0;
}

}  // namespace eng::host
