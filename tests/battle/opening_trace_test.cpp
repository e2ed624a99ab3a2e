// The opening seen from outside: the program plays a battle headless and its trace gives the
// frame of every sound and music call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the game as a separate process on a short script and checks on which frames its sounds and
// music fall. The fixture writes the script to a temporary folder, runs the program and reads back
// its trace, with frame numbers, and the state dumps from standard output. The test then picks
// events by substring and counts their frames from the battle's scene event, at 60 frames a
// second.
struct TraceEvent {
  long frame;
  std::string line;
};

class OpeningTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.make("mirajion-opening")) << folder_.why();
    dir_ = folder_.path();
  }

  // Runs the script headless; returns the dump lines and fills `trace`.
  std::vector<std::string> run(const std::string& script, std::vector<TraceEvent>& trace) {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the program starts.
    std::ofstream(dir_ / "s.txt") << script;
    const std::string cmd = std::string(MIRAJION_BINARY) + " --headless --profile " +
                            (dir_ / "p").string() + " --trace " + (dir_ / "t.jsonl").string() +
                            " --script " + (dir_ / "s.txt").string() + " > " +
                            (dir_ / "out").string() + " 2> " + (dir_ / "err").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir_ / "t.jsonl");
    // The frame is the number after the line's first colon, so it has to be the first field; stol
    // stops at the first non-digit.
    for (std::string line; std::getline(in, line);)
      trace.push_back({std::stol(line.substr(line.find(':') + 1)), line});
    std::vector<std::string> dumps;
    std::ifstream out(dir_ / "out");
    for (std::string line; std::getline(out, line);)
      if (!line.empty() && line[0] == '{') dumps.push_back(line);
    return dumps;
  }

 private:
  eng::TemporaryFolder folder_;
  fs::path dir_;
};

std::vector<long> framesOf(const std::vector<TraceEvent>& trace, const std::string& needle) {
  std::vector<long> out;
  for (const TraceEvent& e : trace)
    if (e.line.find(needle) != std::string::npos) out.push_back(e.frame);
  return out;
}

TEST_F(OpeningTrace, ClicksBlinkMusicAndStartOfPlay) {
  std::vector<TraceEvent> trace;
  // The dumps fall on either side of the start of play at frame 387: 6.4 s is frame 384, and 0.1 s
  // more makes 390.
  const std::vector<std::string> dumps =
      run("seed 5\nstart battle 3\nwait 6.4\ndump\nwait 0.1\ndump\n", trace);
  ASSERT_EQ(dumps.size(), 2u);

  const std::vector<long> scene = framesOf(trace, R"("event":"scene","name":"battle")");
  ASSERT_EQ(scene.size(), 1u);
  const long t0 = scene[0];  // the set-up step ran on this frame

  const std::vector<long> passes = framesOf(trace, R"("event":"sound","name":"pass.mp3")");
  ASSERT_EQ(passes.size(), 8u);
  EXPECT_LE(passes[0] - t0, 151);  // 2.5 s (an instant step lands on the next frame)
  EXPECT_GE(passes[0] - t0, 150);
  // The second click is due at 150 + 6 = 156 frames and the eighth at 192; the zenkeshi sound
  // comes 15 frames after that, at 207.
  for (size_t k = 1; k < 8; ++k) EXPECT_EQ(passes[k] - t0, 150 + 6 * static_cast<long>(k));
  EXPECT_EQ(framesOf(trace, R"("event":"sound","name":"zenkeshi.mp3")"),
            std::vector<long>{t0 + 207});

  const std::vector<long> music = framesOf(trace, R"("event":"music","action":"play")");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0] - t0, 387);  // 6.45 s
  EXPECT_EQ(framesOf(trace, R"("name":"tsujo2.mp3","loop":true)"), music);

  // Just before and just after the start of play.
  EXPECT_NE(dumps[0].find(R"("battlePhase":101)"), std::string::npos);
  EXPECT_NE(dumps[1].find(R"("scene":"battle")"), std::string::npos);
  EXPECT_NE(dumps[1].find(R"("battlePhase":98)"), std::string::npos);
  EXPECT_NE(dumps[1].find(R"("enemiesLeft":20)"), std::string::npos);
  const size_t pause = dumps[1].find(R"("pauseButton":{)");
  ASSERT_NE(pause, std::string::npos);
  // The search stops at the first closing brace, so another node's opacity cannot satisfy it.
  EXPECT_NE(dumps[1].substr(pause, dumps[1].find('}', pause) - pause).find(R"("opacity":255)"),
            std::string::npos);
}

}  // namespace
