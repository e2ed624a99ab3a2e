// A PostgreSQL server of the tests' own: initdb and pg_ctl from Debian's packages in a temporary
// folder, reached over a Unix socket in that folder (no port to collide with anyone's), once
// per test program. As root it runs as the `postgres` system user, since PostgreSQL refuses to
// run as root.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/database.h"

extern char** environ;

namespace board_test {

namespace fs = std::filesystem;

// Runs `argv` to its end with its output in `log` and `env` over this process's environment;
// its exit status (-1: not started).
inline int runTo(const std::vector<std::string>& argv, const fs::path& log,
                 const std::map<std::string, std::string>& env = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (!env.count(kv.substr(0, kv.find('=')))) vars.push_back(kv);
  }
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& kv : vars) envp.push_back(kv.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Postgres {
 public:
  // The one server of this test program, started on first use. Null (with why()) when
  // PostgreSQL cannot start here.
  static Postgres* shared() {
    static std::unique_ptr<Postgres> instance = [] {
      auto p = std::unique_ptr<Postgres>(new Postgres);
      p->start();
      return p;
    }();
    return instance->running_ ? instance.get() : nullptr;
  }
  static std::string why() {
    shared();
    return failure();
  }

  ~Postgres() {
    if (running_) runTo(as({bin("pg_ctl"), "-D", data(), "-m", "immediate", "stop"}), dir_ / "log");
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // A new, empty database; its URL for mirajion-server.
  std::string freshDatabase() {
    const std::string name = "board_" + std::to_string(++databases_);
    std::string error;
    auto admin = board::db::Database::open(url("postgres"), 1, &error);
    if (!admin) return "";
    admin->take()->query("CREATE DATABASE " + name);
    return url(name);
  }

  std::string url(const std::string& database) const {
    return "postgresql://board@/" + database + "?host=" + dir_.string() + "&port=5432";
  }

 private:
  Postgres() = default;
  static std::string& failure() {
    static std::string f;
    return f;
  }
  static std::string bin(const std::string& tool) {
    return std::string(MIRAJION_PG_BINDIR) + "/" + tool;
  }
  std::string data() const { return (dir_ / "data").string(); }

  // As root, the command runs as the postgres user.
  std::vector<std::string> as(std::vector<std::string> argv) const {
    if (!asPostgres_) return argv;
    argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    return argv;
  }

  void start() {
    if (!fs::exists(bin("initdb"))) {
      failure() = "PostgreSQL's initdb is not at " + bin("initdb") +
                  " (tools/install-deps.sh test installs postgresql)";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "mirajion-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      failure() = "cannot make a temporary folder";
      return;
    }
    dir_ = pattern;
    if (geteuid() == 0) {
      const passwd* pg = getpwnam("postgres");
      if (!pg || chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        failure() = "running as root, and there is no postgres user to run PostgreSQL as";
        return;
      }
      asPostgres_ = true;
    }
    const fs::path log = dir_ / "log";
    if (runTo(as({bin("initdb"), "-D", data(), "-U", "board", "--auth=trust", "-E", "UTF8",
                  "--no-sync"}),
              log) != 0) {
      failure() = "initdb failed: " + lastLine(log);
      return;
    }
    const std::string settings = "-c listen_addresses='' -c unix_socket_directories='" +
                                 dir_.string() + "' -p 5432 -c fsync=off -c max_connections=200";
    if (runTo(as({bin("pg_ctl"), "-D", data(), "-o", settings, "-l", (dir_ / "server.log").string(),
                  "-w", "start"}),
              log) != 0) {
      failure() = "pg_ctl could not start PostgreSQL: " + lastLine(dir_ / "server.log");
      return;
    }
    running_ = true;
  }

  static std::string lastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
      if (!line.empty()) last = line;
    return last;
  }

  fs::path dir_;
  bool asPostgres_ = false;
  bool running_ = false;
  int databases_ = 0;
};

}  // namespace board_test
