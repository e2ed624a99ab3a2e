// The built-in player over whole runs: how often it clears stage 1 from a fresh profile, the
// ten stages in a row on one profile, the same dump for the same seed and script on every run,
// and a recorded window session played back headless.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/program/e2e_program.h"

namespace {

using e2e::Json;

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// One battle of a run, read from its trace: the stage (the best stage + 1 when it began, as the
// player always picks the last unlocked tile), its length in frames up to the last kill or the
// fatal blow, and whether it was won.
struct Battle {
  int stage = 0;
  int frames = 0;
  bool won = false;
  bool ended = false;
};

std::vector<Battle> battlesOf(const std::vector<Json>& trace, int best = 0) {
  std::vector<Battle> out;
  int start = -1;
  for (const Json& e : trace) {
    const std::string& event = e["event"].text;
    if (event == "scene") {
      start = e["name"].text == "battle" ? e["frame"].asInt() : -1;
      if (start >= 0) out.push_back({best + 1, 0, false, false});
    } else if (event == "store" && e["action"].text == "set" && e["key"].text == "best") {
      best = e["value"].asInt();
    } else if (event == "music" && e["action"].text == "play" && start >= 0 && !out.back().ended) {
      // The victory music comes 2 s after the last kill, the defeat music 1 s after the blow.
      const bool won = e["name"].text == "win.mp3";
      if (won || e["name"].text == "zenmetsu.mp3") {
        out.back().won = won;
        out.back().ended = true;
        out.back().frames = e["frame"].asInt() - start - (won ? 120 : 60);
      }
    }
  }
  return out;
}

class AutoplayRuns : public e2e::ProgramRuns {};

TEST_F(AutoplayRuns, ClearsStageOneFromAFreshProfileForAtLeastEightSeedsOfTen) {
  std::vector<Started> runs;
  for (int seed = 1; seed <= 10; ++seed) {
    const std::string tag = "seed" + std::to_string(seed);
    runs.push_back(start(
        headless("seed " + std::to_string(seed) + "\nstart battle 1\nautoplay on\nwait 90\ndump\n",
                 tag, tag + ".profile", {"--trace", (dir / (tag + ".trace")).string()}),
        tag));
  }
  int wins = 0;
  std::string summary;
  for (int seed = 1; seed <= 10; ++seed) {
    const e2e::Result r = finish(runs[static_cast<size_t>(seed - 1)]);
    ASSERT_EQ(r.status, 0) << "seed " << seed << ": " << r.err;
    const std::vector<Battle> battles =
        battlesOf(e2e::jsonLines(e2e::readFile(dir / ("seed" + std::to_string(seed) + ".trace"))));
    ASSERT_FALSE(battles.empty());
    const Battle& b = battles.front();
    // The player goes on to stage 2 after a win; the best stage shows the first was cleared.
    const bool won = b.won && e2e::parseJson(r.out)["store"]["best"].asInt() >= 1;
    wins += won;
    char line[64];
    std::snprintf(line, sizeof line, " %d:%s %.1fs", seed,
                  won       ? "won"
                  : b.ended ? "lost"
                            : "open",
                  b.frames / 60.0);
    summary += line;
  }
  RecordProperty("stage1_wins", wins);
  std::printf("stage 1, fresh profile, seeds 1-10:%s\n", summary.c_str());
  EXPECT_GE(wins, 8) << summary;
}

TEST_F(AutoplayRuns, PlaysTheTenStagesInTurnOnOneProfile) {
  const e2e::fs::path trace = dir / "trace.jsonl";
  const e2e::Result r = runHeadless("seed 21\nautoplay on\nwait 450\ndump\n", "run", "profile",
                                    {"--trace", trace.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Battle> battles = battlesOf(e2e::jsonLines(e2e::readFile(trace)));
  ASSERT_FALSE(battles.empty());

  // Each battle is the stage after the best one cleared: the same stage again after a loss, the
  // next one after a win.
  int expected = 1;
  std::string summary;
  for (const Battle& b : battles) {
    EXPECT_EQ(b.stage, expected) << summary;
    if (b.won) ++expected;
    summary.append(1, ' ')
        .append(std::to_string(b.stage))
        .append(b.won     ? "w"
                : b.ended ? "l"
                          : "-");
  }
  std::printf("ten stages, seed 21:%s\n", summary.c_str());
  EXPECT_GT(expected, 10) << "stage 10 was not cleared in time:" << summary;

  const Json end = e2e::parseJson(r.out);
  EXPECT_GE(end["store"]["best"].asInt(), 10);
  // The profile carried from battle to battle: every level gained was spent on a skill.
  const Json& store = end["store"];
  EXPECT_GT(store["lv"].asInt(), 20);
  EXPECT_GT(store["yl"].asInt(), 10);
}

TEST_F(AutoplayRuns, TheSameSeedAndScriptGiveTheSameDumpOnEveryRun) {
  // Through the title, the stage select and into the battle, dumping every 5 s.
  std::string dumps;
  for (int i = 0; i < 12; ++i) dumps += "wait 5\ndump\n";
  const std::string script = "autoplay on\n" + dumps;
  const e2e::fs::path trace = dir / "trace.jsonl";
  std::vector<Started> runs = {
      start(headless("seed 99\n" + script, "a", "a.profile"), "a"),
      start(headless("seed 99\n" + script, "b", "b.profile", {"--trace", trace.string()}), "b"),
      // --autoplay gives the player the touches from the start, as `autoplay on` does.
      start(headless("seed 99\n" + dumps, "c", "c.profile", {"--autoplay"}), "c"),
      start(headless("seed 100\n" + script, "d", "d.profile"), "d"),
  };
  std::vector<e2e::Result> results;
  for (const Started& s : runs) results.push_back(finish(s));
  for (const e2e::Result& r : results) ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<std::string> first = e2e::linesOf(results[0].out);
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(e2e::parseJson(first.back())["scene"].text, "battle");
  for (size_t run = 1; run < 3; ++run) {
    EXPECT_EQ(fnv1a(results[run].out), fnv1a(results[0].out)) << "run " << run;
    const std::vector<std::string> lines = e2e::linesOf(results[run].out);
    for (size_t i = 0; i < std::min(lines.size(), first.size()); ++i)
      if (lines[i] != first[i]) {
        ADD_FAILURE() << "run " << run << " first differs at dump " << i;
        break;
      }
  }
  EXPECT_NE(fnv1a(results[3].out), fnv1a(results[0].out)) << "another seed plays another game";
}

bool onPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST_F(AutoplayRuns, ARecordedWindowSessionPlaysBackHeadlessToTheSameEnd) {
  if (!onPath("Xvfb") || !onPath("timeout")) GTEST_SKIP() << "needs Xvfb and timeout";
  // The attract mode in a window on a virtual display, closed after 12 s as a person would
  // close it (SDL turns the signal into a window close).
  const e2e::fs::path recording = dir / "recording.txt";
  const e2e::fs::path windowTrace = dir / "window.jsonl";
  const e2e::Result window =
      finish(start({MIRAJION_VIRTUAL_DISPLAY, "timeout", "-s", "TERM", "12", MIRAJION_BINARY,
                    "--autoplay", "--record", recording.string(), "--profile",
                    (dir / "window.profile").string(), "--trace", windowTrace.string()},
                   "window"));
  const std::vector<std::string> recorded = e2e::linesOf(e2e::readFile(recording));
  ASSERT_FALSE(recorded.empty()) << window.err;
  ASSERT_EQ(recorded.back(), "quit") << "the window run did not end cleanly: " << window.err;
  int touchesDown = 0, frames = 0;
  for (const std::string& line : recorded) {
    touchesDown += line.rfind("down ", 0) == 0;
    if (line.rfind("frames ", 0) == 0) frames += std::stoi(line.substr(7));
  }
  // On a loaded machine the window runs fewer frames; the title's play button comes first.
  ASSERT_GE(touchesDown, 1) << "the recording holds no touch";
  ASSERT_GT(frames, 0);

  // Played back headless with a dump at its end ...
  std::string replay;
  for (size_t i = 0; i + 1 < recorded.size(); ++i) replay += recorded[i] + "\n";
  replay += "dump\nquit\n";
  const e2e::fs::path replayTrace = dir / "replay.jsonl";
  const e2e::Result back =
      runHeadless(replay, "replay", "replay.profile", {"--trace", replayTrace.string()});
  ASSERT_EQ(back.status, 0) << back.err;

  // ... it hears, shows and stores what the window run did, frame for frame (the window adds
  // only its closing save, asked for and on disk),
  std::vector<std::string> live = e2e::linesOf(e2e::readFile(windowTrace));
  ASSERT_GE(live.size(), 2u);
  EXPECT_NE(live.back().find("\"event\":\"store\",\"action\":\"written\""), std::string::npos);
  live.pop_back();
  EXPECT_NE(live.back().find("\"event\":\"store\",\"action\":\"flush\""), std::string::npos);
  live.pop_back();
  EXPECT_EQ(e2e::linesOf(e2e::readFile(replayTrace)), live);
  EXPECT_EQ(e2e::readFile(dir / "replay.profile"), e2e::readFile(dir / "window.profile"));

  // ... and ends in the dump the built-in player reaches headless in as many frames.
  std::string direct = recorded[1] + "\nautoplay on\nframes " + std::to_string(frames) + "\ndump\n";
  ASSERT_EQ(recorded[1].rfind("seed ", 0), 0u);
  const e2e::Result same = runHeadless(direct, "direct", "direct.profile");
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(e2e::parseJson(back.out)["frame"].asInt(), frames);
  EXPECT_EQ(back.out, same.out);
}

}  // namespace
