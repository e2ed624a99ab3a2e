// Token buckets, refilled lazily when an address comes back.
#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace board {

bool RateLimit::take(const std::string& address, int* retryAfterSeconds) {
  if (perMinute_ <= 0) return true;
  const Clock::time_point now = Clock::now();
  const double perSecond = perMinute_ / 60.0;
  auto refilled = [&](const Bucket& b) {
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    return std::min(perMinute_, b.tokens + seconds * perSecond);
  };
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxAddresses)
    std::erase_if(buckets_, [&](const auto& item) { return refilled(item.second) >= perMinute_; });
  // A new address starts with a full bucket; a known one keeps its own.
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{perMinute_, now});
  Bucket& b = it->second;
  // Saved even when the request is refused, so fractions add up between attempts. With a limit of
  // 20 and 0.4 tokens left, a third of a token returns each second: 0.6 is missing, 1.8 seconds,
  // told as 2.
  b.tokens = refilled(b);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  *retryAfterSeconds = std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond)));
  return false;
}

}  // namespace board
