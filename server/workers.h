// The verification workers: threads that claim queued entries from the database, play each in
// a child process and store the verdict. Entries queued by any server sharing the database
// are claimed by whichever worker is free; a request waits for its own entry's verdict.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/board.h"
#include "server/verifier.h"

namespace board {

// After this many claims of one entry (each ended by its worker's server stopping), it is
// refused rather than tried again.
inline constexpr int kMaxAttempts = 3;

class Workers {
 public:
  // `count` threads (0: this server only queues; others verify), each playing the entries of
  // the game `version` it has.
  Workers(BoardStore& store, const Verifier& verifier, std::string version, int count,
          double replaySeconds);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // An entry was queued here: a free worker takes it at once.
  void wake();
  // Waits until the entry has a verdict, at most `timeout`. Nothing on timeout.
  std::optional<SubmissionState> await(int64_t id, std::chrono::milliseconds timeout);
  // Replays played to a verdict since the start.
  int64_t verified() const { return verified_; }

 private:
  void run();

  BoardStore& store_;
  const Verifier& verifier_;
  std::string version_;
  int64_t leaseMs_;
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> verified_{0};
  std::mutex mutex_;
  std::condition_variable queued_, finished_;
  uint64_t wakeups_ = 0;   // entries queued here
  uint64_t finishes_ = 0;  // verdicts stored here
  std::vector<std::thread> threads_;
};

int64_t nowMs();

}  // namespace board
