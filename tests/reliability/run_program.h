// Runs the built program as a player's machine would: its arguments, a changed environment,
// and its exit status, standard output and standard error read back whole.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace reliability {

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

// A dump line without its frame number, to compare the state of runs that took different
// numbers of frames to get there.
inline std::string withoutFrame(const std::string& dump) {
  const std::string head = "{\"frame\":";
  if (dump.rfind(head, 0) != 0) return dump;
  const size_t comma = dump.find(',', head.size());
  return comma == std::string::npos ? dump : "{" + dump.substr(comma + 1);
}

// Empty when the two are equal, else a little of each around where they first differ (dumps
// are long single lines).
inline std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 60 ? at - 60 : 0;
  return "at " + std::to_string(at) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

struct Result {
  int status = -1;
  std::string out, err;
  std::vector<std::string> dumps() const { return linesOf(out); }
};

// A temp folder per test, removed afterwards; the program runs with its files there.
class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mirajion-reliability-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }

  // `env` sets variables for the program (an empty value removes one).
  Result run(std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), MIRAJION_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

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

    const std::string outPath = (dir / "stdout").string(), errPath = (dir / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
  }

  // A headless run of the script with a fresh profile of its own.
  Result play(const std::string& script, const std::map<std::string, std::string>& env = {}) {
    const fs::path profile = dir / "profile";
    fs::remove(profile);
    return run(
        {"--headless", "--script", write("s.txt", script).string(), "--profile", profile.string()},
        env);
  }

  fs::path dir;
};

}  // namespace reliability
