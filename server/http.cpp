// Routes, limits on every connection (body size, read and write time-outs), cross-origin
// access for browser builds served elsewhere, and the site's files.
#include "server/http.h"

#include <httplib.h>
#include <sys/socket.h>

namespace board {

namespace {

// Whole seconds a slow client may take to send a request or read a reply.
constexpr time_t kReadSeconds = 10;
constexpr time_t kWriteSeconds = 30;

void send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  if (reply.retryAfter > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter));
  res.set_header("Cache-Control", "no-store");
  res.set_content(reply.body, "application/json");
}

// Any page may read the board and send entries: there are no cookies or accounts to protect.
void allowAnyOrigin(httplib::Response& res) {
  res.set_header("Access-Control-Allow-Origin", "*");
}

}  // namespace

HttpServer::HttpServer(Api& api, HttpSettings settings)
    : api_(api), settings_(std::move(settings)), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *server_;
  const int threads = settings_.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(kMaxEntryBytes);
  s.set_read_timeout(kReadSeconds, 0);
  s.set_write_timeout(kWriteSeconds, 0);
  s.set_keep_alive_timeout(5);
  // Replies are small and whole: waiting to fill a packet only delays them.
  s.set_tcp_nodelay(true);
  s.set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  // A request for many ranges of one file makes the library hold a copy of the file for each;
  // a browser asks for one range at most.
  s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.ranges.size() <= 1) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 416;
    return httplib::Server::HandlerResponse::Handled;
  });

  const std::string forwardedBy = settings_.forwardedBy;
  auto client = [forwardedBy](const httplib::Request& req) {
    if (forwardedBy.empty() || req.remote_addr != forwardedBy) return req.remote_addr;
    // The proxy appends the address it was reached from: the last one is the one it vouches for.
    std::string chain = req.get_header_value("X-Forwarded-For");
    std::string last =
        chain.substr(chain.rfind(',') == std::string::npos ? 0 : chain.rfind(',') + 1);
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last.empty() ? req.remote_addr : last;
  };

  s.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
    allowAnyOrigin(res);
    send(res, api_.health());
  });
  s.Get(R"(/api/boards/([^/]+))",
        [this, client](const httplib::Request& req, httplib::Response& res) {
          allowAnyOrigin(res);
          send(res, api_.board(req.matches[1], req.get_param_value("top"),
                               req.get_param_value("player"), client(req)));
        });
  s.Post("/api/entries", [this, client](const httplib::Request& req, httplib::Response& res) {
    allowAnyOrigin(res);
    send(res, api_.submit(req.body, client(req)));
  });
  s.Options("/api/entries", [](const httplib::Request&, httplib::Response& res) {
    allowAnyOrigin(res);
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Access-Control-Max-Age", "86400");
    res.status = 204;
  });
  // The library's own refusals (a body over the limit, no such path) say why in the API's form.
  s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (req.path.rfind("/api/", 0) == 0 || req.path == "/health") allowAnyOrigin(res);
    // (The library holds a form-encoded body to a few kilobytes: entries go as JSON.)
    const std::string reason = res.status == 413 ? "the entry is too large (at most " +
                                                       std::to_string(kMaxEntryBytes) +
                                                       " bytes, sent as application/json)"
                               : res.status == 404 ? "not found"
                               : res.status == 416 ? "one range at most"
                                                   : "the request cannot be served";
    res.set_content(errorBody(reason), "application/json");
  });

  if (!settings_.site.empty()) {
    s.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    s.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
    s.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    s.set_file_extension_and_mimetype_mapping("json", "application/json");
    s.set_mount_point("/", settings_.site);
  }
}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& host, int port) {
  // The library listens with a backlog of 5, so a burst of new connections has some of its
  // first packets dropped (and sent again a second later): the socket's backlog is raised.
  socket_t listening = INVALID_SOCKET;
  server_->set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  const int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound >= 0 && listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
  return bound;
}

void HttpServer::run() {
  server_->listen_after_bind();
}

void HttpServer::stop() {
  server_->stop();
}

}  // namespace board
