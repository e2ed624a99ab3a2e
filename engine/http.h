// Requests to web servers (the online board), in the background: the game never waits for the
// network. A reply is handed to its callback on the main thread, at the start of a frame, or
// while the program waits for the last replies before it ends.
#pragma once

#include <functional>
#include <string>

namespace eng::http {

struct Reply {
  int status = 0;  // the HTTP status; 0 when no answer came (offline, refused, timed out)
  std::string body;
  std::string error;  // why no answer came
};
using Done = std::function<void(const Reply&)>;

// Sends `method` to `url` (http:// or https://) with `body` as JSON when it is not empty. A reply
// may take up to `seconds`.
void send(const std::string& method, const std::string& url, const std::string& body,
          double seconds, Done done);
// Hands the replies that have come to their callbacks (the frame's first step).
void deliver();
// Requests sent and not yet answered.
int pending();
// Waits at most `seconds` for the replies still to come, handing each to its callback; the
// requests still under way then are cut off (their callbacks never run). True when none was left.
bool finish(double seconds);

// The board the page's site names: its <meta name="mirajion-board" content="URL">, else the
// page's own origin ("https://host:port"). Empty outside a page.
std::string pageBoard();

// --- for the platform's client (engine/net on the desktop, engine/web in the page)
namespace detail {
// Starts a request; the platform calls arrived() with its id once it is answered, from any thread.
void start(int id, const std::string& method, const std::string& url, const std::string& body,
           double seconds);
void arrived(int id, Reply reply);
// Cuts off every request under way.
void stopAll();
}  // namespace detail

}  // namespace eng::http
