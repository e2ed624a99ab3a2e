// The HTTP server that carries the API, and the browser build's site when one is given.
#pragma once

#include <memory>
#include <string>

#include "server/api.h"

namespace httplib {
class Server;
}

namespace board {

struct HttpSettings {
  std::string site;         // a folder served at /, or empty
  std::string forwardedBy;  // a proxy whose X-Forwarded-For names the client, or empty
  int threads = 64;         // connections served at once (a submission holds one while it waits)
};

class HttpServer {
 public:
  HttpServer(Api& api, HttpSettings settings);
  ~HttpServer();

  // Binds to HOST:PORT (port 0: any free one). The port bound, or -1.
  int bind(const std::string& host, int port);
  // Serves until stop() (from any thread).
  void run();
  void stop();

 private:
  Api& api_;
  HttpSettings settings_;
  std::unique_ptr<httplib::Server> server_;
};

}  // namespace board
