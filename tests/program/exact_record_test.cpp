// A window run recorded with keys and the focus in it replays exactly: the driver plays a battle
// in a real window on a virtual display (its SDL events pushed as the window would get them: a
// mouse launch, Esc and P pauses, the focus lost and back), the recorder takes what came into the
// input queue, and the program plays the recording headless to the same dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program/e2e_program.h"

namespace {

bool onPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class ExactRecording : public e2e::ProgramRuns {};

TEST_F(ExactRecording, AWindowRunPausedByKeysAndTheFocusReplaysHeadlessToTheSameDump) {
  if (!onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
  const e2e::Result window =
      finish(start({MIRAJION_VIRTUAL_DISPLAY, MIRAJION_RECORD_DRIVER, dir.string()}, "window"));
  ASSERT_EQ(window.status, 0) << window.err;
  const std::vector<std::string> recorded = e2e::linesOf(e2e::readFile(dir / "run.txt"));
  ASSERT_FALSE(recorded.empty());
  ASSERT_EQ(recorded.back(), "quit");
  auto count = [&](const std::string& start) {
    int n = 0;
    for (const std::string& line : recorded) n += line.rfind(start, 0) == 0;
    return n;
  };
  EXPECT_EQ(count("key escape"), 4);
  EXPECT_EQ(count("key p"), 1);
  EXPECT_GE(count("focus out"), 1);
  EXPECT_GE(count("down "), 1);
  EXPECT_GE(count("move "), 20);

  std::string replay;
  for (size_t i = 0; i + 1 < recorded.size(); ++i) replay += recorded[i] + "\n";
  replay += "dump\nquit\n";
  const e2e::Result back = runHeadless(replay, "replay", "replay.profile", {"--lang", "ja"});
  ASSERT_EQ(back.status, 0) << back.err;
  const std::string live = e2e::readFile(dir / "window.dump");
  ASSERT_FALSE(live.empty());
  EXPECT_EQ(e2e::parseJson(back.out)["frame"].asInt(), 800);
  EXPECT_EQ(back.out, live) << "the replay parts from the window run";
}

}  // namespace
