// The signals that ask a run to stop: noted, so that the run ends as when its window is closed
// and everything it made for itself (its temporary profile, the private copy) goes with it.
#include <signal.h>
#include <time.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "engine/host.h"
#include "program/program.h"

namespace program {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
// When the first stop was asked for, in milliseconds of the monotonic clock.
std::atomic<int64_t> g_firstStopMs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read and written in a signal handler");

// A stop asked again within this long is the same request: `timeout` and a terminal deliver one
// signal to the process and again to its process group.
constexpr int64_t kSameRequestMs = 1000;

int64_t monotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);  // safe in a signal handler
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void noteStop(int signal) {
  const int64_t now = monotonicMs();
  if (g_stopSignal != 0) {
    if (now - g_firstStopMs.load() < kSameRequestMs) return;
    // Asked again later: the run did not stop in time, so the program ends at once.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_firstStopMs.store(now);
  g_stopSignal = signal;
  eng::host::stopSoon();
}

}  // namespace

void catchStopSignals() {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction now {};
    // A signal the program was started ignoring (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    struct sigaction note {};
    note.sa_handler = noteStop;
    sigemptyset(&note.sa_mask);
    ::sigaction(signal, &note, nullptr);
  }
}

int stopSignal() {
  return g_stopSignal;
}

}  // namespace program
