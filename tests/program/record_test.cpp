// A recorded run played back as a script delivers the same touches, key presses and focus changes
// on the same frames, with the lifecycle changes in between.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "program/application.h"
#include "program/program.h"

namespace {

namespace fs = std::filesystem;

// One event as the game saw it. The defaulted equality compares coordinates and frame exactly, so
// playback must reproduce each float bit for bit, not just closely.
struct Seen {
  char phase;
  float x, y;
  uint64_t frame;
  bool operator==(const Seen&) const = default;
};

// What the game's own listener sees: it claims and swallows every touch.
std::vector<Seen> seen;
eng::Ref<eng::TouchListener> gameListener;

// Has the signature a StartTarget takes, so the live half calls it directly and the ScriptRunner
// calls it in playback. Both runs therefore watch through identical handlers, installed anew after
// each engine reset.
bool runWatchedScene(GameApplication&, int64_t, std::string*) {
  gameListener = eng::TouchListener::create();
  auto note = [](char phase) {
    return [phase](const eng::Touch& t) {
      seen.push_back({phase, t.location.x, t.location.y, eng::engine::frame()});
    };
  };
  gameListener->began = [note](const eng::Touch& t) {
    note('d')(t);
    return true;
  };
  gameListener->moved = note('m');
  gameListener->ended = note('u');
  eng::input::addListener(gameListener, 5);
  // Keys and focus changes share the touch record: x carries the key's code or 1/0 for focus, and
  // y stays 0.
  eng::input::setKeyHandler([](eng::input::Key key) {
    seen.push_back({'k', static_cast<float>(key), 0, eng::engine::frame()});
  });
  eng::input::setFocusHandler([](bool focused) {
    seen.push_back({'f', focused ? 1.0f : 0.0f, 0, eng::engine::frame()});
  });
  eng::engine::runScene(eng::Scene::create());
  return true;
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.make("mirajion-record")) << folder.why();
    dir = folder.path();
    fresh();
  }
  // The listener is a global that outlives the fixture, so its reference is dropped here rather
  // than carried into another test.
  void TearDown() override {
    eng::engine::reset();
    eng::store::close();
    gameListener = nullptr;
  }
  // The counter gives each call a new profile path: SetUp gets profile1, the playback profile2.
  // Values stored live can then reach the playback only through the script.
  void fresh() {
    eng::engine::reset();
    eng::store::close();
    eng::store::setPath((dir / ("profile" + std::to_string(++profiles))).string());
    seen.clear();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) eng::engine::stepFrame();
  }
  eng::TemporaryFolder folder;
  fs::path dir;
  int profiles = 0;
};

TEST_F(Recording, PlaysBackTheSameTouchesOnTheSameFrames) {
  GameApplication app;
  const fs::path file = dir / "run.txt";
  {
    program::Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(file.string(), &error)) << error;
    // Set before begin(), which writes the stored values out as the script's "store" lines.
    eng::store::setInt("lv", 3);
    eng::store::setFloat("rs", 1.03f);
    recorder.begin(77, "");
    runWatchedScene(app, 0, nullptr);

    using eng::input::Phase;
    frames(3);
    eng::input::queue(Phase::Began, {10, 20});
    frames(3);
    eng::input::queue(Phase::Moved, {11.25f, 22.1f});
    eng::input::pressKey(eng::input::Key::P);
    frames(1);
    // The recorder is told of each change before the application is, both here and on the return.
    recorder.lifecycle("background");
    app.enteredBackground();
    eng::input::queue(Phase::Ended, {12, 23});  // lifted while away: delivered on return
    // Frames stepped in the background are not recorded: the expected text has no "frames" line
    // between "background" and "foreground".
    frames(2);
    recorder.lifecycle("foreground");
    app.enteredForeground();
    eng::input::queueFocus(false);
    frames(2);
    eng::input::queueFocus(true);
    eng::input::pressKey(eng::input::Key::Escape);
    frames(2);
    recorder.finish();
  }
  // Copied because fresh() clears the shared list. The seven are down, move, P, up, focus out,
  // focus in and Escape.
  const std::vector<Seen> live = seen;
  ASSERT_EQ(live.size(), 7u);

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "# recorded by mirajion; play it back on a fresh profile: --profile NEW-PATH\n"
            "seed 77\n"
            "store lv 3\n"
            "store rs 1.02999997\n"
            "frames 3\n"
            "down 10 20\n"
            "frames 3\n"
            "move 11.25 22.1000004\n"
            "key p\n"
            "frames 1\n"
            "background\n"
            "up 12 23\n"
            "foreground\n"
            "focus out\n"
            "frames 2\n"
            "focus in\n"
            "key escape\n"
            "frames 2\n"
            "quit\n");

  program::Script script;
  ASSERT_FALSE(program::parseScript(text.str(), "run.txt", script));
  EXPECT_EQ(program::scriptSeed(script), 77u);

  fresh();
  const program::StartTarget watched{"watched", false, runWatchedScene};
  program::ScriptRunner runner(script, app, [] { eng::engine::stepFrame(); });
  std::string error;
  ASSERT_TRUE(runner.begin(&watched, &error)) << error;
  EXPECT_EQ(eng::store::getInt("lv", 1), 3);
  // Exact equality holds because the script's 1.02999997 has nine significant digits, enough to
  // read the same float back.
  EXPECT_EQ(eng::store::getFloat("rs", 1), 1.03f);
  while (runner.advance()) {
  }
  EXPECT_EQ(runner.status(), 0);
  EXPECT_EQ(seen, live);
  // 3 + 3 + 1 before the background and 2 + 2 after it; the two frames stepped while away do not
  // count.
  EXPECT_EQ(eng::engine::frame(), 11u);
}

}  // namespace
