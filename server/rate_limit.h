// Requests per address: a bucket of tokens per client address, refilled at a steady rate, so a
// burst up to the limit passes and a flood is turned away.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimit {
 public:
  // `perMinute` requests a minute from one address, all of them at once at most (0: no limit).
  explicit RateLimit(double perMinute) : perMinute_(perMinute) {}

  // Takes a token for `address`. When there is none: false, and the seconds until there is.
  bool take(const std::string& address, int* retryAfterSeconds);

 private:
  using Clock = std::chrono::steady_clock;
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  // Addresses kept at most; past it, the buckets that are full again (as good as new) go.
  static constexpr size_t kMaxAddresses = 100000;

  double perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
