// The game under the faults a player's machine throws at it: the app sent to the background
// mid-battle, a pause left for an hour, a damaged asset folder, and a bad command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::linesOf;
using program_run::readFile;
using program_run::Result;

// A dump line without its frame number, to compare the state of runs that took different
// numbers of frames to get there.
std::string withoutFrame(const std::string& dump) {
  const std::string head = "{\"frame\":";
  if (dump.rfind(head, 0) != 0) return dump;
  const size_t comma = dump.find(',', head.size());
  return comma == std::string::npos ? dump : std::string(1, '{').append(dump, comma + 1);
}

// Empty when the two are equal, else a little of each around where they first differ (dumps
// are long single lines).
std::string difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 60 ? at - 60 : 0;
  return "at " + std::to_string(at) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

class Faults : public program_run::ProgramDir {
 protected:
  // A headless run of the script with a fresh profile of its own.
  Result play(const std::string& script, const program_run::Environment& env = {}) {
    const fs::path profile = dir / "profile";
    fs::remove(profile);
    return run(
        {"--headless", "--script", write("s.txt", script).string(), "--profile", profile.string()},
        env);
  }
};

// Stage 1 under seed 11, in play, with the hero launched and flying.
const std::string kBattleInFlight =
    "seed 11\n"
    "start battle 1\n"
    "wait 7\n"
    "drag 41 343 439 377 10\n"
    "frames 8\n";

// Taps the pause button (top right), which also resumes a paused battle.
const std::string kPauseTap = "tap 432 677\nframes 2\n";

TEST_F(Faults, TenSecondsInTheBackgroundMidBattleChangeNothingAndPlayResumes) {
  Result away = play(kBattleInFlight +
                     "dump\n"
                     "background\n"
                     "wait 10\n"
                     "dump\n"
                     "foreground\n"
                     "frames 240\n"
                     "dump\n");
  Result stayed = play(kBattleInFlight +
                       "dump\n"
                       "frames 240\n"
                       "dump\n");
  ASSERT_EQ(away.status, 0) << away.err;
  ASSERT_EQ(stayed.status, 0) << stayed.err;
  auto a = away.dumps(), s = stayed.dumps();
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NE(a[0].find("\"battlePhase\":98"), std::string::npos) << "not in play";
  EXPECT_EQ(difference(a[1], a[0]), "") << "the game moved in the background";
  EXPECT_EQ(difference(a[2], s[1]), "") << "coming back did not resume where the game stopped";
  EXPECT_NE(a[2], a[1]) << "the battle did not go on after coming back";
}

TEST_F(Faults, ABattlePausedForAnHourOfFramesResumesAsAfterAShortPause) {
  // Game time is frames: an hour paused is 216000 frames with nothing due in them, and the
  // battle afterwards is the one a ten-second pause gives.
  const std::string paused = kBattleInFlight + kPauseTap + "frames 600\ndump\n";
  const std::string resumed = kPauseTap + "frames 300\ndump\n";
  Result hour =
      play(paused + "frames " + std::to_string(60 * 60 * 60 - 600) + "\ndump\n" + resumed);
  Result moment = play(paused + resumed);
  ASSERT_EQ(hour.status, 0) << hour.err;
  ASSERT_EQ(moment.status, 0) << moment.err;
  auto h = hour.dumps(), m = moment.dumps();
  ASSERT_EQ(h.size(), 3u);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NE(h[0].find("\"battlePhase\":97"), std::string::npos) << "not paused";
  EXPECT_EQ(difference(withoutFrame(h[1]), withoutFrame(h[0])), "") << "the paused battle changed";
  EXPECT_NE(h[2].find("\"battlePhase\":98"), std::string::npos) << "not resumed";
  EXPECT_NE(withoutFrame(h[2]), withoutFrame(h[1])) << "the battle did not go on";
  EXPECT_EQ(difference(withoutFrame(h[2]), withoutFrame(m[1])), "")
      << "the length of the pause mattered";
}

// Lines of standard error that name the file.
int linesNaming(const std::string& err, const std::string& file) {
  auto lines = linesOf(err);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find("'" + file + "'") != std::string::npos;
  }));
}

TEST_F(Faults, AnAssetFolderWithAPictureGoneAndADefinitionCutShortStillPlays) {
  const fs::path built = MIRAJION_BUILD_ASSET_DIR;
  ASSERT_TRUE(fs::is_regular_file(built / "st1.png")) << "the built assets are needed";
  // The stage-1 tile and title is shown by the stage select and by the battle; the box effect
  // plays on both screens too.
  const std::string gone = "st1.png", cut = "box.plist";
  const fs::path assets = dir / "assets";
  fs::create_directory(assets);
  for (const auto& entry : fs::directory_iterator(built)) {
    const std::string name = entry.path().filename().string();
    if (name == gone) continue;
    if (name == cut) {
      const std::string whole = readFile(entry.path());
      std::ofstream(assets / name, std::ios::binary) << whole.substr(0, whole.size() / 2);
      continue;
    }
    fs::create_symlink(entry.path(), assets / name);
  }

  // From the title through the play button and the stage-1 tile into a battle, and a launch.
  Result r = play(
      "seed 3\n"
      "start title\n"
      "wait 1\n"
      "tap 240 216\n"
      "wait 3\n"
      "dump\n"
      "tap 240 684\n"
      "wait 8\n"
      "drag 41 343 439 377 10\n"
      "wait 3\n"
      "dump\n",
      {{"MIRAJION_ASSET_DIR", assets.string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = r.dumps();
  ASSERT_EQ(d.size(), 2u) << r.out;
  EXPECT_NE(d[0].find("\"scene\":\"stage\""), std::string::npos) << d[0];
  EXPECT_NE(d[1].find("\"scene\":\"battle\""), std::string::npos) << d[1];
  EXPECT_NE(d[1].find("\"battlePhase\":98"), std::string::npos) << d[1];
  EXPECT_EQ(linesNaming(r.err, gone), 1) << r.err;
  EXPECT_EQ(linesNaming(r.err, cut), 1) << r.err;
}

TEST_F(Faults, ABadCommandLineSaysWhatIsWrongAndWhereToReadMoreAndExitsWithTwo) {
  const std::string script = write("s.txt", "frames 1\n").string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--jump"}, "unknown option '--jump'"},
      {{"-x"}, "unknown option '-x'"},
      {{"level1"}, "unexpected argument 'level1'"},
      {{"--seed", "abc"}, "--seed: 'abc' is not a whole number from 0 to 9223372036854775807"},
      {{"--seed", "-1"}, "--seed: '-1' is not a whole number from 0 to 9223372036854775807"},
      {{"--seed"}, "--seed needs a value"},
      {{"--script="}, "--script needs a value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--headless"}, "--headless needs --script FILE (a headless run plays a script)"},
      {{"--headless", "--script", script, "--record", "r.txt"},
       "--record records play in a window; it cannot be used with --headless"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " " + a;
    Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err, "mirajion: " + c.error + "\nTry 'mirajion --help' for more information.\n")
        << shown;
  }
}

}  // namespace
