// The desktop around the game, through the program: the pause keys and the focus, the pause
// panel and its way back, Esc on the title, the records written at a battle's end and shown on
// the records screen, the options, and the attract mode leaving the player's profile alone.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/rules.h"
#include "tests/program/e2e_program.h"

namespace {

using e2e::Json;

// Stage 1 under seed 11, in play, with the hero launched and flying.
const std::string kBattleInPlay =
    "seed 11\n"
    "start battle 1\n"
    "wait 7\n"
    "drag 41 343 439 377 10\n"
    "frames 8\n";

class Desktop : public e2e::ProgramRuns {
 protected:
  // A headless run with the settings file in the test's folder.
  e2e::Result run(const std::string& script, const std::string& profile = "profile",
                  const std::vector<std::string>& extra = {}) {
    return finish(start(headless(script, "run", profile, extra), "run",
                        {{"XDG_CONFIG_HOME", (dir / "config").string()}}));
  }
  static std::vector<Json> parsed(const e2e::Result& r) {
    std::vector<Json> out;
    for (const std::string& line : r.dumps()) out.push_back(e2e::parseJson(line));
    return out;
  }
  static int phaseOf(const Json& d) { return d["battle"]["battlePhase"].asInt(); }
  static std::string screenOf(const Json& d) { return d["screen"]["name"].text; }
  // The dump without its frame number and without the desktop's screen.
  static std::string battleOnly(const std::string& dump) {
    std::string out = dump;
    out.erase(0, out.find(",\"scene\""));
    if (size_t at = out.find(",\"screen\""); at != std::string::npos) out.erase(at);
    return out;
  }
};

// Esc, P and the focus going pause the battle as its pause button does, with the pause panel
// over it; nothing moves while paused; Esc resumes and the panel goes.
TEST_F(Desktop, EscPAndFocusLossPauseTheBattleAndEscResumesIt) {
  for (const char* pause : {"key escape", "key p", "focus out"}) {
    SCOPED_TRACE(pause);
    const e2e::Result r =
        run(kBattleInPlay + "dump\n" + pause +
            "\nframes 1\ndump\nframes 120\ndump\nframes 120\nfocus in\nframes 1\ndump\n"
            "key escape\nframes 1\ndump\nframes 60\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = r.dumps();
    const std::vector<Json> d = parsed(r);
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(phaseOf(d[0]), phase::kPlaying);
    EXPECT_EQ(phaseOf(d[1]), phase::kPaused);
    EXPECT_EQ(screenOf(d[1]), "pause");
    ASSERT_EQ(d[1]["screen"]["buttons"].items.size(), 3u);
    EXPECT_EQ(d[1]["screen"]["buttons"].items[0].text, "resume");
    // The pause button's own pause: the fighters' hit points are shown and nothing moves (once
    // the effects already under way have played out).
    EXPECT_NE(d[1]["nodes"]["lastPauseHpLabel"].kind, Json::Kind::Null);
    EXPECT_EQ(battleOnly(lines[3]), battleOnly(lines[2])) << "the paused battle moved";
    EXPECT_EQ(phaseOf(d[3]), phase::kPaused) << "the focus coming back resumed";
    EXPECT_EQ(phaseOf(d[4]), phase::kPlaying);
    EXPECT_EQ(screenOf(d[4]), "");
    EXPECT_NE(battleOnly(lines[5]), battleOnly(lines[4])) << "the battle did not go on";
  }
}

// The panel's Title leaves for the title screen; keys where nothing can be paused do nothing.
TEST_F(Desktop, ThePanelsTitleLeavesAndKeysOutsidePlayDoNothing) {
  const std::string start =
      "seed 11\nstart battle 1\nframes 30\nkey escape\nkey p\nfocus out\nframes 1\ndump\n"
      "wait 7\nkey p\nframes 1\n";
  // The panel keeps off the hero: where its Title button is, the first run says.
  const std::vector<Json> shown = parsed(run(start + "dump\n"));
  ASSERT_EQ(shown.size(), 2u);
  const Json& buttons = shown[1]["screen"]["buttons"];
  ASSERT_EQ(buttons.items.size(), 3u);
  ASSERT_EQ(buttons[2].text, "title");
  // Every button 44 CSS pixels tall or more where a phone 390 wide shows the screen (0.8125 CSS
  // pixels a point).
  for (const Json& each : shown[1]["screen"]["areas"].items)
    EXPECT_GE(each[3].number * 390 / 480, 44);
  const Json& area = shown[1]["screen"]["areas"][2];
  const int x = static_cast<int>(area[0].number + area[2].number / 2);
  const int y = static_cast<int>(area[1].number + area[3].number / 2);
  const e2e::Result r =
      run(start + "tap " + std::to_string(x) + " " + std::to_string(y) + "\nframes 200\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> d = parsed(r);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(phaseOf(d[0]), phase::kOpening) << "the opening was paused";
  EXPECT_EQ(screenOf(d[0]), "");
  EXPECT_EQ(d[1]["scene"].text, "title");
}

// On the title a first Esc shows the hint; a second one within two seconds quits (the script's
// later lines do not run), one later only shows the hint again. Esc closes the manual first.
TEST_F(Desktop, EscTwiceOnTheTitleQuits) {
  const e2e::Result r =
      run("start title\nframes 5\ntap 240 115\nframes 2\nkey escape\nframes 1\ndump\n"
          "key escape\nframes 1\ndump\nwait 3\nkey escape\nframes 1\ndump\n"
          "frames 60\nkey escape\nframes 1\ndump\nframes 10\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> d = parsed(r);
  ASSERT_EQ(d.size(), 3u) << "no quit on the second Esc";
  EXPECT_EQ(d[0]["nodes"]["manualSprite"]["opacity"].asInt(), 0) << "the manual stayed open";
  EXPECT_EQ(d[0]["notice"].text, "");
  EXPECT_EQ(d[1]["notice"].text, "もう一度 Esc で終了");
  EXPECT_EQ(d[2]["notice"].text, "もう一度 Esc で終了");
  // The same hint in English.
  const e2e::Result english =
      run("start title\nframes 5\nkey escape\nframes 1\ndump\n", "profile", {"--lang", "en"});
  ASSERT_EQ(english.status, 0) << english.err;
  const std::vector<Json> e = parsed(english);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]["notice"].text, "Esc again to quit");
}

// Esc on the stage select goes back to the title.
TEST_F(Desktop, EscOnTheStageSelectGoesBackToTheTitle) {
  const e2e::Result r = run("start stage\nwait 3\nkey escape\nwait 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> d = parsed(r);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["scene"].text, "title");
}

// A lost battle and a won one, played by the built-in player, are counted and the win's time
// kept; the records screen (the title's RANKING) shows them, and the dump's store lists only
// the profile's own keys as before.
TEST_F(Desktop, TheRecordsScreenShowsAWonAndALostBattle) {
  // A frail hero left to fall loses stage 1; then the built-in player wins it.
  const e2e::Result lost =
      run("seed 7\nstore ps -4500\nstart battle 1\nautoplay on\nwait 12\nautoplay off\nwait 60\n"
          "autoplay on\nwait 60\n");
  ASSERT_EQ(lost.status, 0) << lost.err;
  const e2e::Result played =
      run("seed 3\nstore ps 0\nstart battle 1\nautoplay on\nwait 60\ndump\n");
  ASSERT_EQ(played.status, 0) << played.err;
  const std::vector<Json> end = parsed(played);
  ASSERT_EQ(end.size(), 1u);
  for (const Json& key : end[0]["store"]["present"].items)
    EXPECT_TRUE(key.text != "won" && key.text != "lost" && key.text.rfind("time", 0) != 0)
        << key.text;
  auto disk = e2e::readProfile(dir / "profile");
  ASSERT_GE(disk["won"], 1) << "the run no longer wins a battle";
  ASSERT_GE(disk["lost"], 1) << "the run no longer loses a battle";
  // Play from the opening's end to the last kill: between 10 and 40 s.
  ASSERT_EQ(disk.count("time1"), 1u);
  EXPECT_GT(disk.at("time1"), 600);
  EXPECT_LT(disk.at("time1"), 2400);

  const e2e::Result shown = run("start title\nframes 5\ntap 240 165\nframes 2\ndump\n");
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::vector<Json> d = parsed(shown);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(screenOf(d[0]), "records");
  std::vector<std::string> lines;
  for (const Json& line : d[0]["screen"]["lines"].items) lines.push_back(line.text);
  auto after = [&](const std::string& name) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == name) return lines[i + 1];
    return std::string("(none)");
  };
  EXPECT_EQ(after("最高ステージ"), std::to_string(static_cast<int>(disk["best"])));
  EXPECT_EQ(after("勝利"), std::to_string(static_cast<int>(disk["won"])));
  EXPECT_EQ(after("敗北"), std::to_string(static_cast<int>(disk["lost"])));
  const int frames = static_cast<int>(disk.at("time1"));
  const int hundredths = (frames * 100 + 30) / 60;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  EXPECT_EQ(after("ステージ 1"), clock);
  if (!disk.count("time2")) {
    EXPECT_EQ(after("ステージ 2"), "-");
  }
  EXPECT_EQ(after("レベル"), std::to_string(static_cast<int>(disk.at("lv"))));
}

// The options and their comfort page change the settings file; M toggles the mute anywhere;
// Esc goes back from the comfort page to the options and from them to the about page they were
// opened on.
TEST_F(Desktop, OptionsAreSavedAndMToggleMute) {
  const e2e::Result r =
      run("start title\nframes 5\ntap 240 65\nframes 2\ntap 240 175\nframes 2\n"
          "tap 268 590\nframes 1\ntap 268 590\nframes 1\ntap 400 532\nframes 1\ntap 240 358\n"
          "frames 1\ntap 240 300\nframes 1\ntap 240 590\nframes 1\ntap 240 532\nframes 1\n"
          "tap 240 474\nframes 1\ntap 240 416\nframes 1\ndump\nkey escape\nframes 1\n"
          "key m\nframes 1\ndump\nkey escape\nframes 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> d = parsed(r);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(screenOf(d[0]), "comfort");
  EXPECT_EQ(screenOf(d[1]), "options");
  const std::string settings = e2e::readFile(dir / "config/mirajion/settings");
  EXPECT_NE(settings.find("music-volume 80"), std::string::npos) << settings;
  EXPECT_NE(settings.find("effects-volume 100"), std::string::npos) << settings;
  EXPECT_NE(settings.find("language ja"), std::string::npos) << settings;
  EXPECT_NE(settings.find("mute 1"), std::string::npos) << settings;
  // The comfort options, each pressed once.
  for (const char* changed :
       {"reduce-flashing 1", "text-size 125", "colour-blind-colours 1", "screen-shake 0"})
    EXPECT_NE(settings.find(changed), std::string::npos) << changed << "\n" << settings;
  bool muteShown = false;
  for (const Json& line : d[1]["screen"]["lines"].items) muteShown |= line.text == "ミュート: オン";
  EXPECT_TRUE(muteShown);
  EXPECT_EQ(screenOf(d[2]), "about");
}

// The attract mode plays on a profile of its own: the player's file stays byte for byte as it
// was, and the temporary one is gone afterwards.
TEST_F(Desktop, TheAttractModeLeavesThePlayersProfileAlone) {
  const e2e::fs::path profile = dir / "data/mirajion/profile";
  // Written by the game itself, so that its bytes are what the store writes.
  const e2e::Result seeded =
      finish(start({MIRAJION_BINARY, "--headless", "--script",
                    write("seed.script", "store best 4\nstore lv 7\nframes 1\n").string()},
                   "seed", {{"XDG_DATA_HOME", (dir / "data").string()}}));
  ASSERT_EQ(seeded.status, 0) << seeded.err;
  const std::string bytes = e2e::readFile(profile);
  ASSERT_NE(bytes.find("best"), std::string::npos);
  std::filesystem::create_directories(dir / "tmp");
  const e2e::Result r = finish(start(
      {MIRAJION_BINARY, "--headless", "--autoplay", "--trace", (dir / "trace").string(), "--script",
       write("attract.script", "start stage\nwait 60\ndump\n").string()},
      "attract", {{"XDG_DATA_HOME", (dir / "data").string()}, {"TMPDIR", (dir / "tmp").string()}}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> d = parsed(r);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0]["store"]["best"].asInt(), 4) << "the attract mode played the player's profile";
  EXPECT_NE(e2e::readFile(dir / "trace").find("\"action\":\"set\""), std::string::npos)
      << "the run wrote nothing at all";
  EXPECT_EQ(e2e::readFile(profile), bytes);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "the temporary profile was left behind";
}

}  // namespace
