// The board's JSON API, apart from the HTTP server that carries it (so that tests and the fuzz
// target can call it directly):
//   GET  /health          {"status": "ok", "version": ..., "database": ..., "waiting": N}
//   GET  /api/boards/N    N = 1 ... 10 (fastest clears) or extra (highest extra stage);
//                         ?top=K (1 ... 100, default 10), ?player=ID marks and places its row
//                         -> {"board": N, "entries": [...], "own": {...} | null}
//   POST /api/entries     an entry (entry.h) -> 201 {"listed": true, "board": N, "place": K}
//                         when listed, else 4xx / 503 {"error": "why"}
#pragma once

#include <chrono>
#include <string>

#include "server/board.h"
#include "server/rate_limit.h"
#include "server/workers.h"

namespace board {

struct Reply {
  int status = 200;
  std::string body;    // JSON
  int retryAfter = 0;  // seconds, for 429 and 503
};

struct ApiSettings {
  std::string version;                           // the game version replays must come from
  double submitPerMinute = 20;                   // per address
  double readPerMinute = 240;                    // per address
  std::chrono::milliseconds verdictWait{60000};  // how long a submission waits for its verdict
  int64_t maxWaiting = 1000;  // entries queued at most before new ones are turned away
};

class Api {
 public:
  Api(BoardStore& store, Workers& workers, db::Database& database, ApiSettings settings);

  Reply health();
  Reply board(const std::string& name, const std::string& top, const std::string& player,
              const std::string& address);
  Reply submit(const std::string& body, const std::string& address);

 private:
  BoardStore& store_;
  Workers& workers_;
  db::Database& database_;
  ApiSettings settings_;
  RateLimit submits_, reads_;
};

// One line of JSON: {"error": reason}.
std::string errorBody(const std::string& reason);

// The key an address is rate-limited under: itself for IPv4, its /64 network for IPv6 (one
// machine there often holds a whole /64).
std::string clientKey(const std::string& address);

}  // namespace board
