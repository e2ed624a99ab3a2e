// The desktop's web client: each request on a thread of its own through cpp-httplib (https with
// the system's certificates, checked). When the program ends with requests still under way,
// they are cut off and their threads joined.
#include <httplib.h>

#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/http.h"

namespace eng::http {

std::string pageBoard() {
  return "";
}

}  // namespace eng::http

namespace eng::http::detail {

namespace {

struct Request {
  std::unique_ptr<httplib::Client> client;  // null when the address did not read
  std::thread thread;
  bool done = false;
};

struct Requests {
  std::mutex mutex;
  std::list<Request> all;
  ~Requests() { stopAll(); }
  // Cuts off every request under way and joins its thread (each thread still finishes its own
  // bookkeeping under the lock, which is not held meanwhile).
  void stopAll() {
    std::list<Request> left;
    {
      std::lock_guard lock(mutex);
      left.splice(left.end(), all);
    }
    for (Request& r : left)
      if (r.client) r.client->stop();
    for (Request& r : left)
      if (r.thread.joinable()) r.thread.join();
  }
  // The threads of finished requests are joined as new ones start.
  void reap() {
    for (auto it = all.begin(); it != all.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      if (it->thread.joinable()) it->thread.join();
      it = all.erase(it);
    }
  }
};
Requests& requests() {
  static Requests r;
  return r;
}

// "https://host:port/path" into the client's part and the path.
bool split(const std::string& url, std::string& origin, std::string& path) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const size_t slash = url.find('/', scheme + 3);
  origin = url.substr(0, slash);
  path = slash == std::string::npos ? "/" : url.substr(slash);
  return true;
}

}  // namespace

void start(int id, const std::string& method, const std::string& url, const std::string& body,
           double seconds) {
  Requests& all = requests();
  std::lock_guard lock(all.mutex);
  all.reap();
  std::string origin, path;
  if (!split(url, origin, path)) {
    arrived(id, Reply{0, "", "not a web address: " + url});
    return;
  }
  Request& r = all.all.emplace_back();
  r.client = std::make_unique<httplib::Client>(origin);
  if (!r.client->is_valid()) {
    r.done = true;
    arrived(id, Reply{0, "", "not a web address: " + url});
    return;
  }
  httplib::Client* client = r.client.get();
  client->set_connection_timeout(5, 0);
  const auto whole = static_cast<time_t>(seconds);
  client->set_read_timeout(whole,
                           static_cast<time_t>((seconds - static_cast<double>(whole)) * 1e6));
  client->set_write_timeout(whole, 0);
  client->enable_server_certificate_verification(true);
  r.thread = std::thread([id, method, path, body, client, &r] {
    httplib::Result result =
        method == "POST" ? client->Post(path, body, "application/json") : client->Get(path);
    Reply reply;
    if (result) {
      reply.status = result->status;
      reply.body = result->body;
    } else {
      reply.error = httplib::to_string(result.error());
    }
    arrived(id, std::move(reply));
    std::lock_guard lock(requests().mutex);
    r.done = true;
  });
}

void stopAll() {
  requests().stopAll();
}

}  // namespace eng::http::detail
