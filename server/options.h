// mirajion-server's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/verifier.h"

namespace board {

struct ServerOptions {
  bool help = false;
  bool version = false;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database;  // a URL; empty: the SQLite file under the data folder
  std::string site;      // a folder served at /, or none
  std::string game;      // the game program that plays replays; empty: the one beside this
  int workers = -1;      // verification workers; -1: one per core
  VerifyBudget budget;
  double submitPerMinute = 20;
  double readPerMinute = 240;
  std::string forwardedBy;  // a proxy whose X-Forwarded-For names the client
};

// Reads the arguments after the program's name; the error (one line) when they are bad.
std::optional<std::string> parseServerOptions(const std::vector<std::string>& args,
                                              ServerOptions& out);
std::string serverUsage();

// sqlite:$XDG_DATA_HOME/mirajion-server/board.db (~/.local/share when it is not set).
std::string defaultDatabaseUrl();

}  // namespace board
