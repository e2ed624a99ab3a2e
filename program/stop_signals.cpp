// The signals that ask a run to stop: noted, so that the run ends as when its window is closed
// and everything it made for itself (its temporary profile, the private copy) goes with it.
#include <signal.h>

#include <csignal>

#include "engine/host.h"
#include "program/program.h"

namespace program {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void noteStop(int signal) {
  if (g_stopSignal != 0) {
    // Asked twice: the run did not stop in time, so the program ends at once.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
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
