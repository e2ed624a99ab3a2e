// The program seen from outside: run the built binary with a script and read its exit status,
// its dump lines, its trace and its screenshots. Every run gets a fresh profile in a temp dir.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::linesOf;
using program_run::readFile;
using program_run::Result;

class Program : public program_run::ProgramDir {
 protected:
  // Runs the program with the arguments and a profile of its own; `dropEnv` names variables
  // taken out of its environment.
  Result run(std::vector<std::string> args, const std::vector<std::string>& dropEnv = {}) {
    args.insert(args.begin(), {"--profile", (dir / "profile").string()});
    program_run::Environment env;
    for (const auto& name : dropEnv) env[name] = "";
    return ProgramDir::run(std::move(args), env);
  }

  Result runScript(const std::string& script, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--headless", "--script", write("s.txt", script).string()});
    return run(extra);
  }
};

TEST_F(Program, RefusesABadScriptBeforeRunningAnything) {
  const fs::path trace = dir / "trace.jsonl";
  Result r = runScript("start demo\nframes 5\ndump\njump 3\n", {"--trace", trace.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "mirajion: " + (dir / "s.txt").string() + ":4: unknown command 'jump'\n");
  EXPECT_EQ(r.out, "") << "the dump on line 3 must not have run";
  EXPECT_FALSE(fs::exists(trace));
}

TEST_F(Program, DumpShowsFrameSceneAndTheWholeProfile) {
  Result r = runScript("start demo\ndump\nframes 30\nwait 0.5\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = linesOf(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  const std::string fresh =
      "\"store\":{\"best\":0,\"lv\":1,\"experience\":0,\"rl\":1,\"bl\":1,\"yl\":1,\"pl\":1,"
      "\"rs\":1.0,\"bs\":1.0,\"ys\":1.0,\"ps\":0.0,\"present\":[]}";
  EXPECT_EQ(lines[0].rfind("{\"frame\":0,\"scene\":\"demo\",\"stagelv\":0," + fresh, 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("{\"frame\":60,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].back(), '}');
}

TEST_F(Program, StoreCommandsShowAsPresentKeys) {
  Result r = runScript("store lv 4\nstore rs 1.5\nstart demo\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"lv\":4,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rs\":1.5,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"present\":[\"lv\",\"rs\"]"), std::string::npos) << r.out;
}

TEST_F(Program, TraceHasOneObjectALineStartingWithTheSeed) {
  const fs::path trace = dir / "trace.jsonl";
  Result r = runScript("store lv 2\nstart demo\nframes 3\nbackground\nframes 2\nforeground\n",
                       {"--trace", trace.string(), "--seed", "1234"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = linesOf(readFile(trace));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "{\"frame\":0,\"event\":\"seed\",\"value\":1234}");
  for (auto& line : lines) {
    EXPECT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
    EXPECT_NE(line.find(",\"event\":\""), std::string::npos) << line;
    EXPECT_EQ(line.back(), '}') << line;
  }
  auto has = [&](const std::string& text) {
    for (auto& line : lines)
      if (line == text) return true;
    return false;
  };
  EXPECT_TRUE(
      has("{\"frame\":0,\"event\":\"store\",\"action\":\"set\",\"key\":\"lv\",\"value\":2}"));
  EXPECT_TRUE(has("{\"frame\":0,\"event\":\"scene\",\"name\":\"demo\"}"));
  // In the background no frame runs: the app comes back on the frame it left.
  EXPECT_TRUE(has("{\"frame\":3,\"event\":\"lifecycle\",\"name\":\"background\"}"));
  EXPECT_TRUE(has("{\"frame\":3,\"event\":\"lifecycle\",\"name\":\"foreground\"}"));
}

TEST_F(Program, ARunWithoutASeedNamesTheOneItUsed) {
  const fs::path trace = dir / "trace.jsonl";
  ASSERT_EQ(runScript("start demo\nframes 1\n", {"--trace", trace.string()}).status, 0);
  auto lines = linesOf(readFile(trace));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("{\"frame\":0,\"event\":\"seed\",\"value\":", 0), 0u) << lines[0];
}

TEST_F(Program, TheDemoBallCanBeDraggedAndThrownAgainstTheWalls) {
  // The ball starts at the centre, 45 % up; a quick drag to the right throws it into the wall.
  const std::string script =
      "seed 5\nstart demo\nframes 2\n"
      "drag 240 324 300 330 6\nframes 1\ndump\nframes 60\ndump\n";
  Result r = runScript(script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = linesOf(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"held\":false,\"throws\":1,"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"ballVX\":600.0"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("\"wallHits\":0"), std::string::npos) << lines[1];

  // The same seed and script give the same run.
  Result again = runScript(script);
  EXPECT_EQ(again.out, r.out);
}

TEST_F(Program, RuntimeFailuresAreSaidAndTheRunGoesOn) {
  Result r = runScript("start demo\nscreenshot " + (dir / "missing" / "x.png").string() +
                       "\nframes 1\ndump\n");
  EXPECT_EQ(r.status, 1);
  const std::string at = "mirajion: " + (dir / "s.txt").string();
  auto said = [&](const std::string& start) {
    for (auto& line : linesOf(r.err))
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(said(at + ":2: cannot write the screenshot '")) << r.err;
  EXPECT_EQ(linesOf(r.out).size(), 1u) << "the dump after the failures still ran";
}

TEST_F(Program, HeadlessScreenshotOfTheDemoIsA480By720Png) {
  const fs::path shot = dir / "demo.png";
  Result r = runScript("start demo\nframes 30\nscreenshot " + shot.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = readFile(shot);
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 480u);
  EXPECT_EQ(be32(20), 720u);
}

// A window run needs a window the player sees: with no display, one that cannot be reached
// (SDL then falls back to a driver that draws nowhere) or such a driver asked for, it says so in
// one line and writes nothing, neither the settings nor the profile.
TEST_F(Program, WithoutADisplayAWindowRunSaysHowToRunHeadlessAndWritesNothing) {
  struct Case {
    const char* what;
    program_run::Environment env;
    std::string said;  // after "mirajion: "
  };
  const std::string hint = " (use --headless --script FILE to run without a window)\n";
  const fs::path script = write("s.txt", "frames 5\nquit\n");
  const Case cases[] = {
      {"no display",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
       "no display available"},
      {"a display that does not exist",
       {{"DISPLAY", ":97"},
        {"WAYLAND_DISPLAY", ""},
        {"SDL_VIDEODRIVER", ""},
        {"XDG_RUNTIME_DIR", dir.string()}},
       "no display to show a window on (SDL's video driver is 'offscreen', which draws nowhere)"},
      {"a display that does not exist, and no runtime folder",
       {{"DISPLAY", ":97"},
        {"WAYLAND_DISPLAY", ""},
        {"SDL_VIDEODRIVER", ""},
        {"XDG_RUNTIME_DIR", ""}},
       "no display to show a window on (SDL's video driver is 'offscreen', which draws nowhere)"},
      {"the offscreen driver",
       {{"SDL_VIDEODRIVER", "offscreen"}},
       "no display to show a window on (SDL's video driver is 'offscreen', which draws nowhere)"},
      {"the dummy driver",
       {{"SDL_VIDEODRIVER", "dummy"}},
       "no display to show a window on (SDL's video driver is 'dummy', which draws nowhere)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_run::Environment env = c.env;
    env["XDG_CONFIG_HOME"] = (dir / "config").string();
    env["XDG_DATA_HOME"] = (dir / "data").string();
    // A short script, so that a run that did open a window ends all the same.
    const Result r = ProgramDir::run({"--script", script.string()}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mirajion: " + c.said + hint);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "config")) << "settings written";
    EXPECT_FALSE(fs::exists(dir / "data")) << "profile written";
  }
}

TEST_F(Program, StandardErrorIsQuietUnlessVerbose) {
  // The title asks its host for a banner; playing it goes to the stage select.
  const fs::path script = write("s.txt", "frames 20\ntap 240 216\nframes 100\nquit\n");
  const std::string profile = (dir / "profile").string();
  const Result quiet = run({"--headless", "--script", script.string(), "--profile", profile});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const Result verbose =
      run({"--headless", "--verbose", "--script", script.string(), "--profile", profile});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(
      verbose.err,
      "D/main: native entry: making the application object\nhost: showAdView2\nhost: closeAdView\n"
      "host: closeAdView2\nhost: closeAdView\n");
}

TEST_F(Program, CommandLineErrorsAndInformation) {
  Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless --script"), std::string::npos);
  EXPECT_NE(help.out.find("--verbose"), std::string::npos);
  Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  const auto versionLines = linesOf(version.out);
  ASSERT_GE(versionLines.size(), 2u) << version.out;
  EXPECT_EQ(versionLines[0], std::string("mirajion ") + MIRAJION_VERSION);
  EXPECT_EQ(versionLines[1], "Copyright (c) 2026 the mirajion developers");

  Result bad = run({"--jump"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "mirajion: unknown option '--jump'\nTry 'mirajion --help' for more information.\n");
  Result missing = run({"--headless", "--script", (dir / "nope.txt").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("mirajion: cannot read the script '", 0), 0u) << missing.err;
}

// A profile file may hold numbers no play gives: each such key is said once on standard error
// and played at the nearest value in its range (a float that is no number at its default); the
// title, the stage select, a battle on the stage they lead to and the saves that follow never
// see, show or write a value out of range.
TEST_F(Program, ProfileValuesOutsideTheirRangesAreMendedOnceAndPlayedSafely) {
  struct Range {
    const char* key;
    double min, max;
  };
  const Range ranges[] = {{"best", 0, 100000}, {"lv", 1, 999999}, {"experience", 0, 4999994},
                          {"rl", 1, 999999},   {"bl", 1, 999999}, {"yl", 1, 999999},
                          {"pl", 1, 999999},   {"rs", 1, 10001},  {"bs", 1, 10001},
                          {"ys", 1, 10001},    {"ps", -4999, 1e8}};
  struct Case {
    const char* name;
    std::string profile;
    const char* script;  // after the first scene is open
    int stage;           // the battle it reaches
  };
  auto everyKey = [&](const char* intValue, const char* floatValue) {
    std::string text;
    for (const Range& r : ranges) {
      const bool isFloat = r.key[0] != 'e' && r.key[1] == 's';
      text += std::string(r.key) + (isFloat ? " float " : " int ") +
              (isFloat ? floatValue : intValue) + "\n";
    }
    return text;
  };
  const Case cases[] = {
      // The extra tile, with everything unlocked, plays the last stage.
      {"largest", everyKey("2147483647", "3.4e38"),
       "start stage\nframes 150\ntap 240 108\nframes 100\n", 100000},
      // Stage 1 is open even to a best below 0.
      {"smallest", everyKey("-2147483648", "-3.4e38"),
       "start stage\nframes 70\ntap 240 684\nframes 100\n", 1},
      {"not numbers", "bs float inf\nys float nan\nrs float -inf\nps float nan\n",
       "start battle 1\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("profile", c.profile);
    // Seeded: the built-in player wins stage 1 within the 40 s on some seeds and leaves it.
    Result r = runScript(std::string(c.script) + "autoplay on\nwait 40\ndump\n", {"--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"stagelv\":" + std::to_string(c.stage) + ","), std::string::npos)
        << r.out.substr(0, 200);
    // One warning for each key the file holds, whatever reads it how often.
    std::set<std::string> held;
    for (const std::string& line : linesOf(c.profile)) held.insert(line.substr(0, line.find(' ')));
    for (const Range& range : ranges) {
      const std::string said = "profile key '" + std::string(range.key) + "' holds ";
      size_t times = 0;
      for (size_t at = r.err.find(said); at != std::string::npos; at = r.err.find(said, at + 1))
        ++times;
      EXPECT_EQ(times, held.count(range.key)) << range.key << "\n" << r.err;
    }
    // What the run saved: every key in range.
    for (const std::string& line : linesOf(readFile(dir / "profile"))) {
      std::istringstream words(line);
      std::string key, kind;
      double value = 0;
      if (!(words >> key >> kind >> value)) continue;
      for (const Range& range : ranges)
        if (key == range.key) {
          EXPECT_TRUE(value >= range.min && value <= range.max) << line;
        }
    }
    fs::remove(dir / "profile");
  }
}

TEST_F(Program, ASecondProgramOnAProfileInUsePlaysOnACopyItNeverSavesBack) {
  // The first program owns the profile from its first frame on and plays for as long as the test
  // needs it.
  const fs::path profile = dir / "profile", trace = dir / "owner.jsonl";
  Started owner = start(
      {MIRAJION_BINARY, "--headless", "--script", write("owner.txt", "frames 100000000\n").string(),
       "--profile", profile.string(), "--trace", trace.string()},
      "owner");
  ASSERT_GT(owner.pid, 0);
  for (int i = 0; i < 500 && readFile(trace).find("\"scene\"") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(readFile(trace).find("\"scene\""), std::string::npos) << "the owner never started";
  const std::string owned = readFile(profile);
  ASSERT_NE(owned, "");

  fs::create_directory(dir / "tmp");
  const std::string script = write("second.txt", "store lv 9\nframes 2\ndump\n").string();
  Result second = run({"--headless", "--script", script}, {{"TMPDIR", (dir / "tmp").string()}});
  EXPECT_EQ(second.status, 0) << second.err;
  const std::string inUse = "mirajion: profile '" + profile.string() +
                            "' is in use by another mirajion; playing on a copy that is not "
                            "saved back\n";
  EXPECT_NE(second.err.find(inUse), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find("mirajion: "), second.err.rfind("mirajion: ")) << "one line";
  ASSERT_EQ(second.dumps().size(), 1u);
  EXPECT_NE(second.dumps()[0].find("\"lv\":9"), std::string::npos) << "it plays on the copy";
  EXPECT_EQ(readFile(profile), owned);
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the copy is gone";

  ::kill(owner.pid, SIGKILL);
  finish(owner);
  Result alone = run({"--headless", "--script", script});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err.find("mirajion: "), std::string::npos) << alone.err;
  EXPECT_NE(readFile(profile).find("lv int 9"), std::string::npos);
}

}  // namespace
