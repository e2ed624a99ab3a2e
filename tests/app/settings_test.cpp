// The settings file: what is written reads back, a damaged file gives the defaults and is kept,
// values out of range are taken at the nearest end with a warning naming the key.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/backend.h"
#include "engine/engine.h"
#include "tests/common/file_faults.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mirajion-settings-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    file_ = dir_ / "mirajion" / "settings";
    settings::setPath(file_.string());
  }
  void TearDown() override {
    settings::setPath("");
    fs::remove_all(dir_);
  }
  void writeFile(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The values a fresh run reads, and what it said on standard error meanwhile.
  settings::Values reread(std::string* said = nullptr) {
    settings::setPath(file_.string());
    ::testing::internal::CaptureStderr();
    settings::Values v = settings::current();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (said) *said = err;
    return v;
  }
  fs::path dir_, file_;
};

TEST_F(SettingsTest, ChangedValuesAreWrittenAndReadBackByTheNextRun) {
  std::string said;
  EXPECT_EQ(reread(&said), settings::Values{});  // no file yet: the defaults, silently
  EXPECT_EQ(said, "");
  EXPECT_FALSE(fs::exists(file_));  // reading alone writes nothing

  settings::Values v;
  v.musicVolume = 35;
  v.effectsVolume = 0;
  v.mute = true;
  v.fullscreen = true;
  v.windowWidth = 960;
  v.windowHeight = 1440;
  v.windowPlaced = true;
  v.windowX = -20;
  v.windowY = 0;
  v.language = "en";
  v.reduceFlashing = false;
  v.textSize = 150;
  v.colourBlindColours = true;
  v.screenShake = false;
  ASSERT_TRUE(settings::change(v));  // makes the folder too
  EXPECT_EQ(settings::current(), v);
  EXPECT_EQ(reread(&said), v);
  EXPECT_EQ(said, "");

  // An unplaced, unsized window and the locale's language stay so through the file.
  settings::Values fresh;
  fresh.musicVolume = 1;
  ASSERT_TRUE(settings::change(fresh));
  EXPECT_EQ(readFile(file_),
            "# mirajion settings\nmusic-volume 1\neffects-volume 100\nmute 0\nfullscreen 0\n"
            "text-size 100\ncolour-blind-colours 0\nscreen-shake 1\nvibration 1\n"
            "language auto\n"
            "reduce-flashing auto\n");
  EXPECT_EQ(reread(), fresh);
  // Each comfort option on its own, either way, reads back as it was set.
  for (const std::optional<bool> flashing : {std::optional<bool>{}, std::optional{true}})
    for (const int size : settings::kTextSizes)
      for (const bool colours : {false, true}) {
        settings::Values comfort;
        comfort.reduceFlashing = flashing;
        comfort.textSize = size;
        comfort.colourBlindColours = colours;
        comfort.screenShake = !colours;
        ASSERT_TRUE(settings::change(comfort));
        EXPECT_EQ(reread(), comfort) << settings::format(comfort);
      }
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator{}),
            1);
}

TEST_F(SettingsTest, ADamagedFileGivesTheDefaultsWithOneWarningAndIsKeptAside) {
  const std::string cases[] = {
      "music-volume 50\nmute\n",                      // a key without a value
      "music-volume fifty\n",                         // not a number
      "music-volume 50 60\n",                         // one word too many
      "music-volume 50\nwindow-x 1.5\n",              // not a whole number
      std::string("mute 1\n\0\n", 10),                // a zero byte
      "music-volume 50\n" + std::string(70000, '#'),  // far larger than any settings file
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    fs::remove_all(dir_);
    writeFile(text);
    std::string said;
    EXPECT_EQ(reread(&said), settings::Values{});
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("using the default settings"), std::string::npos) << said;
    EXPECT_NE(said.find(file_.string()), std::string::npos) << said;
    // Nothing is lost: the damaged file is kept as it was, and the next save does not touch it.
    const fs::path aside = file_.string() + ".damaged-1";
    EXPECT_EQ(readFile(aside), text);
    ASSERT_TRUE(settings::change(settings::Values{}));
    EXPECT_EQ(readFile(aside), text);
  }
}

TEST_F(SettingsTest, ValuesOutOfRangeAreTakenAtTheNearestEndWithAWarningNamingTheKey) {
  struct Case {
    const char* line;
    const char* key;  // named in the warning
    settings::Values want;
  };
  auto with = [](auto set) {
    settings::Values v;
    set(v);
    return v;
  };
  const Case cases[] = {
      {"music-volume 150", "music-volume", with([](auto& v) { v.musicVolume = 100; })},
      {"effects-volume -5", "effects-volume", with([](auto& v) { v.effectsVolume = 0; })},
      {"mute 7", "mute", with([](auto& v) { v.mute = true; })},
      {"fullscreen -1", "fullscreen", with([](auto& v) { v.fullscreen = false; })},
      {"music-volume 99999999999999999999999", "music-volume",
       with([](auto& v) { v.musicVolume = 100; })},
      {"window-width 10\nwindow-height 720", "window-width", with([](auto& v) {
         v.windowWidth = settings::kWindowSideMin;
         v.windowHeight = 720;
       })},
      {"window-x -999999\nwindow-y 40", "window-x", with([](auto& v) {
         v.windowPlaced = true;
         v.windowX = -settings::kWindowPlaceMax;
         v.windowY = 40;
       })},
      {"language fr", "language", settings::Values{}},
      {"text-size 300", "text-size", with([](auto& v) { v.textSize = 150; })},
      {"text-size 113", "text-size", with([](auto& v) { v.textSize = 125; })},
      {"screen-shake 2", "screen-shake", with([](auto& v) { v.screenShake = true; })},
      {"reduce-flashing yes", "reduce-flashing", settings::Values{}},
      {"volume 3", "volume", settings::Values{}},  // an unknown key is left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile(std::string("# from elsewhere\n") + c.line + "\n");
    std::string said;
    EXPECT_EQ(reread(&said), c.want);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const size_t at = said.find("line 2: ");
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_NE(said.find(c.key, at), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(file_.string() + ".damaged-1"));
  }

  // Values handed to change are kept in range too.
  settings::Values wild;
  wild.musicVolume = 400;
  wild.windowWidth = 5;
  wild.windowHeight = 720;
  wild.language = "xx";
  wild.textSize = 130;
  ASSERT_TRUE(settings::change(wild));
  const settings::Values& kept = settings::current();
  EXPECT_EQ(kept.musicVolume, 100);
  EXPECT_EQ(kept.textSize, 125);
  EXPECT_EQ(kept.windowWidth, settings::kWindowSideMin);
  EXPECT_EQ(kept.language, "");
}

// A settings file that is there but cannot be read, or is damaged and cannot be set aside, is
// never saved over with the defaults: the changes of the run hold for the run, said once.
TEST_F(SettingsTest, AFileThatCannotBeReadOrSetAsideIsNeverSavedOver) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  struct Case {
    const char* what;
    std::string text;
    fs::perms file, folder;
  };
  const Case cases[] = {
      {"unreadable", "music-volume 20\nmute 1\n", fs::perms::none, fs::perms::all},
      {"damaged in a folder that takes no new names", "music-volume 20\nmute\n", fs::perms::all,
       readOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    writeFile(c.text);
    faults::AsAnotherUser::openFolder(dir_);
    fs::permissions(file_, c.file);
    fs::permissions(file_.parent_path(), c.folder);
    settings::setPath(file_.string());
    settings::Values v;
    v.musicVolume = 70;
    ::testing::internal::CaptureStderr();
    {
      faults::AsAnotherUser player;
      EXPECT_EQ(settings::current(), settings::Values{});
      EXPECT_FALSE(settings::change(v));
      v.mute = true;
      EXPECT_FALSE(settings::change(v));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    fs::permissions(file_.parent_path(), fs::perms::all);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(settings::current(), v);  // for this run
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("is left as it is"), std::string::npos) << said;
    EXPECT_NE(said.find("the settings are not saved over '" + file_.string() + "'"),
              std::string::npos)
        << said;
    EXPECT_EQ(readFile(file_), c.text);
    EXPECT_FALSE(fs::exists(file_.string() + ".damaged-1"));
  }
}

// What the warnings quote from the file cannot reach the terminal as commands, thousands of them
// are summed up after a few, and an editor's byte order mark is not part of the first key.
TEST_F(SettingsTest, WarningsQuoteTheFileHarmlesslyAndFew) {
  std::string said;
  writeFile("music-volume 40\n\x1b]0;owned\x07 1\nlanguage \x1b[2J\xc2\x9b\xff\n");
  EXPECT_EQ(reread(&said).musicVolume, 40);
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
  EXPECT_NE(said.find("line 2: unknown key '\\x1b]0;owned\\x07' ignored"), std::string::npos)
      << said;
  EXPECT_NE(said.find("line 3: language '\\x1b[2J\\xc2\\x9b\\xff' is not"), std::string::npos)
      << said;

  std::string many = "mute 1\n";
  for (int i = 0; i < 3000; ++i) many += "unknown" + std::to_string(i) + " 1\n";
  writeFile(many);
  EXPECT_TRUE(reread(&said).mute);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 6) << said.substr(0, 2000);
  EXPECT_NE(said.find("unknown key 'unknown4' ignored"), std::string::npos);
  EXPECT_EQ(said.find("unknown5"), std::string::npos);
  EXPECT_NE(said.find("settings '" + file_.string() + "': 2995 more lines like these, not shown"),
            std::string::npos)
      << said.substr(0, 2000);

  writeFile("\xEF\xBB\xBFmusic-volume 40\n");
  EXPECT_EQ(reread(&said).musicVolume, 40);
  EXPECT_EQ(said, "");
}

TEST_F(SettingsTest, HalfAWindowStateIsNotUsed) {
  writeFile("window-width 800\nwindow-x 10\nlanguage ja\n");
  const settings::Values v = reread();
  EXPECT_EQ(v.windowWidth, 0);
  EXPECT_EQ(v.windowHeight, 0);
  EXPECT_FALSE(v.windowPlaced);
  EXPECT_EQ(v.language, "ja");
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsSaidAndTheValuesHoldForTheRun) {
  // Its folder's place is taken by a file.
  fs::create_directories(dir_);
  std::ofstream(file_.parent_path()) << "not a folder";
  settings::Values v;
  v.mute = true;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(settings::change(v));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot save the settings '" + file_.string() + "'"), std::string::npos)
      << said;
  EXPECT_TRUE(settings::current().mute);
}

TEST_F(SettingsTest, ALinkedFileIsReadAndWrittenThroughAndAFolderIsNotRead) {
  // Settings kept elsewhere and linked in, as a dotfile manager does.
  fs::create_directories(file_.parent_path());
  const fs::path real = dir_ / "dotfiles-settings";
  std::ofstream(real) << "music-volume 20\n";
  fs::create_symlink(real, file_);
  EXPECT_EQ(reread().musicVolume, 20);
  settings::Values v;
  v.musicVolume = 60;
  ASSERT_TRUE(settings::change(v));
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_NE(readFile(real).find("music-volume 60\n"), std::string::npos);

  fs::remove(file_);
  fs::create_directory(file_);
  std::string said;
  EXPECT_EQ(reread(&said), settings::Values{});
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("cannot read the settings"), std::string::npos) << said;
}

// A system that asks for less motion, or does not.
class MotionBackend : public eng::Backend {
 public:
  explicit MotionBackend(bool reduced) : reduced_(reduced) {}
  bool loadImage(const std::string&, eng::Image&) override { return false; }
  bool renderText(const std::string&, const std::string&, float, eng::Image&) override {
    return false;
  }
  eng::AudioDevice& audio() override { return *audio_; }
  void present(eng::Scene*) override {}
  bool screenshot(eng::Scene*, const std::string&) override { return false; }
  bool prefersReducedMotion() const override { return reduced_; }

 private:
  bool reduced_;
  eng::AudioDevice* audio_ = nullptr;
};

TEST_F(SettingsTest, FlashingIsReducedAsTheSystemAsksUntilThePlayerChooses) {
  for (const bool systemAsks : {false, true}) {
    SCOPED_TRACE(systemAsks ? "the system asks for less motion" : "the system does not ask");
    MotionBackend backend(systemAsks);
    eng::engine::setBackend(&backend);
    ASSERT_TRUE(settings::change(settings::Values{}));
    EXPECT_EQ(settings::reducesFlashing(), systemAsks);
    for (const bool chosen : {false, true}) {
      settings::Values v;
      v.reduceFlashing = chosen;
      ASSERT_TRUE(settings::change(v));
      EXPECT_EQ(reread().reduceFlashing, chosen);
      EXPECT_EQ(settings::reducesFlashing(), chosen);
    }
    eng::engine::setBackend(nullptr);
  }
}

TEST(SettingsPath, FollowsTheConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/config/here", 1);
  EXPECT_EQ(settings::defaultPath(), "/config/here/mirajion/settings");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the desktop rules say
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(settings::defaultPath(), std::string(home) + "/.config/mirajion/settings");
  }
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
