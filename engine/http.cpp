// The requests under way and the replies waiting for the main thread.
#include "engine/http.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::http {

namespace {

struct State {
  std::mutex mutex;
  std::condition_variable replied;
  int nextId = 1;
  std::map<int, Done> waiting;                  // main thread only
  std::vector<std::pair<int, Reply>> arrivals;  // under the mutex
};
State& st() {
  static State* s = new State;  // replies may arrive while the program ends
  return *s;
}

}  // namespace

void send(const std::string& method, const std::string& url, const std::string& body,
          double seconds, Done done) {
  const int id = st().nextId++;
  st().waiting.emplace(id, std::move(done));
  detail::start(id, method, url, body, seconds);
}

void detail::arrived(int id, Reply reply) {
  {
    std::lock_guard lock(st().mutex);
    st().arrivals.emplace_back(id, std::move(reply));
  }
  st().replied.notify_all();
}

void deliver() {
  std::vector<std::pair<int, Reply>> arrived;
  {
    std::lock_guard lock(st().mutex);
    arrived.swap(st().arrivals);
  }
  for (auto& [id, reply] : arrived) {
    auto found = st().waiting.find(id);
    if (found == st().waiting.end()) continue;
    Done done = std::move(found->second);
    st().waiting.erase(found);
    if (done) done(reply);  // it may send another request
  }
}

int pending() {
  return static_cast<int>(st().waiting.size());
}

bool finish(double seconds) {
#if defined(__EMSCRIPTEN__)
  // The page's replies come from the browser's event loop, which cannot run while this waits.
  (void)seconds;
  deliver();
  return st().waiting.empty();
#endif
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  for (;;) {
    deliver();
    if (st().waiting.empty()) {
      // The requests' threads and clients go now, while the program still runs, not among the
      // static destructors after the TLS library has been torn down.
      detail::stopAll();
      return true;
    }
    std::unique_lock lock(st().mutex);
    if (!st().replied.wait_until(lock, deadline, [] { return !st().arrivals.empty(); })) {
      lock.unlock();
      detail::stopAll();
      std::lock_guard again(st().mutex);
      st().arrivals.clear();
      st().waiting.clear();
      return false;
    }
  }
}

}  // namespace eng::http
