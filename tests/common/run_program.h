// Runs the built program for the tests that look at it from outside: a temporary folder per test,
// the program started there with its arguments and a changed environment (one at a time or
// several side by side), and its exit status, standard output and standard error read back whole.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/temporary_folder.h"

extern char** environ;

namespace program_run {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct Result {
  int status = -1;
  std::string out, err;
  std::vector<std::string> dumps() const { return linesOf(out); }
};

// Names mapped to values for the program's environment: a value sets the variable, an empty
// value removes it; the rest is this process's environment.
using Environment = std::map<std::string, std::string>;

// A temp folder per test, removed afterwards; the program runs with its files there.
class ProgramDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.make("mirajion-run")) << folder_.why();
    dir = folder_.path();
  }

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }

  // A started program; `finish` waits for it and reads what it wrote.
  struct Started {
    pid_t pid = -1;
    fs::path out, err;
  };

  // Starts `argv` (the first entry is the program, looked up on PATH when it has no slash) with
  // its standard output and error in files in the test's folder named after `tag`. Its settings
  // live in the test's folder unless `env` says where.
  Started start(std::vector<std::string> argv, const std::string& tag, Environment env = {}) {
    env.try_emplace("XDG_CONFIG_HOME", (dir / "config-home").string());
    Started s{-1, dir / (tag + ".out"), dir / (tag + ".err")};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (!env.count(kv.substr(0, kv.find('=')))) vars.push_back(kv);
    }
    for (const auto& [name, value] : env)
      if (!value.empty()) vars.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& kv : vars) envp.push_back(kv.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawnp(&s.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return s;
  }

  static Result finish(const Started& s) {
    Result r;
    if (s.pid > 0) {
      int status = 0;
      waitpid(s.pid, &status, 0);
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.out = readFile(s.out);
    r.err = readFile(s.err);
    return r;
  }

  // The built program with `args`, run to its end.
  Result run(std::vector<std::string> args, const Environment& env = {}) {
    args.insert(args.begin(), MIRAJION_BINARY);
    return finish(start(std::move(args), "run", env));
  }

  fs::path dir;

 private:
  eng::TemporaryFolder folder_;
};

}  // namespace program_run
