// The board's server for the tests: the real program on 127.0.0.1 (a free port), with the
// database a test asks for, and an HTTP client for it; and replays of won battles, made by
// playing the game itself.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/common/json_reader.h"
#include "tests/common/run_program.h"
#include "tests/server/postgres.h"
#include "tests/server/replays.h"

namespace board_test {

using program_run::readFile;
using testjson::Json;

inline Json parseJson(const std::string& text) {
  try {
    return testjson::JsonReader(text).document();
  } catch (const std::exception&) {
    return Json{};
  }
}

// A test's folder, with what the helpers below use of it.
class BoardDir : public program_run::ProgramDir {
 public:
  using ProgramDir::dir;
  using ProgramDir::finish;
  using ProgramDir::run;
  using ProgramDir::start;
  using ProgramDir::Started;
  using ProgramDir::write;
};

// A started mirajion-server; stopped (SIGTERM) when it goes.
class Server {
 public:
  Server(BoardDir& dir, std::vector<std::string> args, const std::string& tag) {
    args.insert(args.begin(), {MIRAJION_SERVER_BINARY, "--listen", "127.0.0.1:0"});
    started_ = dir.start(args, tag);
    // The first line on standard output gives the address.
    for (int k = 0; k < 400 && port_ == 0; ++k) {
      const std::string out = readFile(started_.out);
      const size_t at = out.find("listening on http://127.0.0.1:");
      if (at != std::string::npos) {
        port_ = std::atoi(out.c_str() + at + 30);
        break;
      }
      if (waitpid(started_.pid, &status_, WNOHANG) == started_.pid) {
        exited_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~Server() { stop(); }

  bool up() const { return port_ > 0; }
  int port() const { return port_; }
  std::string errors() const { return readFile(started_.err); }
  // Its exit status once it has ended by itself (it refused to start).
  int exitStatus() {
    if (!exited_) {
      waitpid(started_.pid, &status_, 0);
      exited_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  void stop() {
    if (exited_ || started_.pid <= 0) return;
    kill(started_.pid, SIGTERM);
    waitpid(started_.pid, &status_, 0);
    exited_ = true;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120, 0);
    return c;
  }

  struct Response {
    int status = 0;
    Json json;
    std::string body;
    std::string header(const std::string& name) const {
      return headers.count(name) ? headers.find(name)->second : "";
    }
    httplib::Headers headers;
  };
  Response get(const std::string& path) const { return wrap(client().Get(path)); }
  Response post(const std::string& path, const std::string& body) const {
    return wrap(client().Post(path, body, "application/json"));
  }

 private:
  static Response wrap(const httplib::Result& r) {
    Response out;
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    out.json = parseJson(r->body);
    out.headers = r->headers;
    return out;
  }

  BoardDir::Started started_;
  int port_ = 0;
  int status_ = 0;
  bool exited_ = false;
};

// The game played on `script` in the test's folder.
inline std::optional<Replay> played(BoardDir& dir, const std::string& script) {
  return playReplay(MIRAJION_BINARY, dir.dir, script);
}

}  // namespace board_test
