// The folders a run makes for itself in the temporary folder (the built-in player's profile, the
// private copy of a profile another run owns) go with the run when it is asked to stop by a
// signal, as when it ends; and those a killed run could not remove are removed by the next run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/store.h"
#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::Result;

class TemporaryFolders : public program_run::ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    tmp = dir / "tmp";
    fs::create_directory(tmp);
  }
  std::vector<std::string> inTmp() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp)) names.push_back(e.path().filename().string());
    return names;
  }
  // A long headless run with TMPDIR in the test's folder.
  Started startLong(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {MIRAJION_BINARY, "--headless", "--script",
                                     write("long.txt", "start title\nframes 100000000\n").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv, "long", {{"TMPDIR", tmp.string()}});
  }
  // Waits (up to 20 s) until the temporary folder holds something.
  bool waitForAFolder() const {
    for (int i = 0; i < 2000; ++i) {
      if (!fs::is_empty(tmp)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  fs::path tmp;
};

TEST_F(TemporaryFolders, ARunStoppedByASignalRemovesItsOwn) {
  // The profile another program owns: the run plays on a private copy.
  const fs::path profile = dir / "profile";
  eng::store::setPath(profile.string());
  eng::store::setInt("lv", 2);
  ASSERT_TRUE(eng::store::flush());
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"the built-in player's profile", {"--autoplay"}},
                        {"a private copy", {"--profile", profile.string()}}};
  // Sent once, or twice in a moment as `timeout` does (to the process, then to its group): both
  // are one request to stop, and the run ends as closing its window would.
  for (const Case& c : cases)
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
      for (const int times : {1, 2}) {
        SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal) + " x" +
                     std::to_string(times));
        const Started run = startLong(c.args);
        ASSERT_TRUE(waitForAFolder());
        for (int i = 0; i < times; ++i) {
          if (i > 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
          ::kill(run.pid, signal);
        }
        const Result r = finish(run);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_EQ(inTmp(), std::vector<std::string>{});
      }
  eng::store::close();
  eng::store::setPath("");
}

TEST_F(TemporaryFolders, ARunRemovesThoseAKilledRunLeftBehind) {
  // A process that has ended: its pid is free.
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string left = "mirajion-copy-" + std::to_string(gone) + "-abcdef",
                    alsoLeft = "mirajion-attract-" + std::to_string(gone) + "-ghijkl",
                    living = "mirajion-copy-" + std::to_string(::getpid()) + "-mnopqr",
                    other = "mirajion-copy-elsewhere";
  for (const std::string& name : {left, alsoLeft, living, other}) {
    fs::create_directory(tmp / name);
    program_run::ProgramDir::write(("tmp/" + name + "/profile"), "lv int 3\n");
  }
  const Result r = finish(start({MIRAJION_BINARY, "--headless", "--script",
                                 write("short.txt", "start title\nframes 2\n").string(),
                                 "--profile", (dir / "profile").string()},
                                "short", {{"TMPDIR", tmp.string()}}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> kept = inTmp();
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{living, other}));
}

}  // namespace
