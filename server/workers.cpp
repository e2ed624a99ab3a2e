// The workers' loop: claim, play, store the verdict, tell whoever waits.
#include "server/workers.h"

#include <cstdio>

namespace board {

namespace {

// How often an idle worker looks for entries queued by other servers, and how often a waiting
// request looks for a verdict stored by another server's worker.
constexpr auto kIdlePoll = std::chrono::milliseconds(500);
constexpr auto kVerdictPoll = std::chrono::milliseconds(250);
// After a database failure a worker waits this long before trying again.
constexpr auto kFailurePause = std::chrono::seconds(1);

}  // namespace

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Workers::Workers(BoardStore& store, const Verifier& verifier, std::string version, int count,
                 double replaySeconds)
    : store_(store),
      verifier_(verifier),
      version_(std::move(version)),
      // A claim outlives any replay's budget by far before another worker may take it over.
      leaseMs_(static_cast<int64_t>(replaySeconds * 1000) * 2 + 30000) {
  for (int k = 0; k < count; ++k) threads_.emplace_back([this] { run(); });
}

Workers::~Workers() {
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  queued_.notify_all();
  finished_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Workers::wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  queued_.notify_one();
}

void Workers::run() {
  while (!stopping_) {
    uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = wakeups_;
    }
    std::optional<Job> job;
    try {
      job = store_.claim(version_, nowMs(), leaseMs_);
    } catch (const db::Error& e) {
      std::fprintf(stderr, "mirajion-server: claiming an entry: %s\n", e.what());
      std::this_thread::sleep_for(kFailurePause);
      continue;
    }
    if (!job) {
      std::unique_lock lock(mutex_);
      queued_.wait_for(lock, kIdlePoll, [&] { return stopping_ || wakeups_ != seen; });
      continue;
    }
    try {
      if (job->attempts > kMaxAttempts) {
        store_.finish(*job, false, "the replay could not be played to its end", nowMs());
      } else {
        const Verdict verdict = verifier_.verify(job->entry);
        if (verdict.retry) {
          store_.release(job->id);
          std::fprintf(stderr, "mirajion-server: entry %lld put back: %s\n",
                       static_cast<long long>(job->id), verdict.reason.c_str());
          std::this_thread::sleep_for(kFailurePause);
        } else {
          store_.finish(*job, verdict.listed, verdict.reason, nowMs());
          ++verified_;
        }
      }
    } catch (const db::Error& e) {
      std::fprintf(stderr, "mirajion-server: storing a verdict: %s\n", e.what());
      std::this_thread::sleep_for(kFailurePause);
    }
    {
      std::lock_guard lock(mutex_);
      ++finishes_;
    }
    finished_.notify_all();
  }
}

std::optional<SubmissionState> Workers::await(int64_t id, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard lock(mutex_);
      seen = finishes_;
    }
    const std::optional<SubmissionState> s = store_.state(id);
    if (s && (s->status == Status::Listed || s->status == Status::Refused)) return s;
    if (std::chrono::steady_clock::now() >= deadline || stopping_) return std::nullopt;
    std::unique_lock lock(mutex_);
    finished_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kVerdictPoll),
                         [&] { return stopping_ || finishes_ != seen; });
  }
}

}  // namespace board
