// The game's language as the program chooses it: by the locale, the settings and --lang, seen
// in the texts of the labels it dumps and the manual picture it shows; and the one line that
// says which fonts to install when none draws a label's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::Result;

// Runs the program headless on the title screen under a chosen locale, settings file and flags,
// then searches the dump's raw text for strings that differ between the languages. The table test
// drives runTitle once per row and puts the output through english and japanese; the battle and
// font tests build their own scripts and call run directly. Each test works under dir, which also
// holds the profile and the config folder.
class Language : public program_run::ProgramDir {
 protected:
  Result runTitle(std::vector<std::string> extra, program_run::Environment env) {
    const fs::path script = write("s.txt", "start title\nframes 2\ndump\n");
    std::vector<std::string> args = {"--headless", "--profile", (dir / "profile").string(),
                                     "--script", script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // Points the settings lookup at the test's folder, so the tester's own settings cannot decide
    // the language. emplace leaves a value already given by the caller in place.
    env.emplace("XDG_CONFIG_HOME", (dir / "config").string());
    return run(args, env);
  }
};

// Both a label and the manual picture must be English. A half-translated screen fails this and
// japanese alike, so neither is simply the negation of the other.
bool english(const Result& r) {
  return r.out.find("\"BOOST:1\"") != std::string::npos &&
         r.out.find("manual1_en.png") != std::string::npos;
}
bool japanese(const Result& r) {
  return r.out.find("\"強:1\"") != std::string::npos &&
         r.out.find("\"manual1.png\"") != std::string::npos;
}

TEST_F(Language, TheLocaleTheSettingsAndTheFlagChooseIt) {
  struct Case {
    const char* lang;                // LANG for the run (LC_ALL and LC_MESSAGES unset)
    const char* language;            // LANGUAGE for the run ("": unset)
    const char* settingsLanguage;    // the settings file's choice, or none
    std::vector<std::string> flags;  // extra arguments
    bool expectEnglish;
  };
  // The rows pin the precedence: --lang, then the settings file, then LANGUAGE, then LANG. In the
  // eighth, LANG and the settings both say English, yet "--lang ja" gives Japanese; the C locale
  // alone also gives Japanese.
  const Case cases[] = {
      {"C.UTF-8", "", nullptr, {}, false},
      {"ja_JP.UTF-8", "", nullptr, {}, false},
      {"en_US.UTF-8", "", nullptr, {}, true},
      {"en_US.UTF-8", "", nullptr, {"--lang", "ja"}, false},
      {"C.UTF-8", "", nullptr, {"--lang=en"}, true},
      {"C.UTF-8", "", "en", {}, true},
      {"en_US.UTF-8", "", "ja", {}, false},
      {"en_US.UTF-8", "", "en", {"--lang", "ja"}, false},
      {"ja_JP.UTF-8", "en", nullptr, {}, true},  // LANGUAGE before LANG
      {"ja_JP.UTF-8", "en", "ja", {}, false},
  };
  for (const Case& c : cases) {
    // The rows share one folder, so without this the "en" settings of the sixth row would still be
    // there for later rows that set none.
    fs::remove_all(dir / "config");
    if (c.settingsLanguage) {
      fs::create_directories(dir / "config" / "mirajion");
      write("config/mirajion/settings", std::string("language ") + c.settingsLanguage + "\n");
    }
    // LC_ALL and LC_MESSAGES outrank LANG by the POSIX rules, so values from the tester's shell
    // would hide the row's locale.
    const Result r = runTitle(
        c.flags, {{"LANG", c.lang}, {"LANGUAGE", c.language}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(english(r), c.expectEnglish) << c.lang << " " << r.out.substr(0, 2000);
    EXPECT_EQ(japanese(r), !c.expectEnglish) << c.lang;
  }
}

TEST_F(Language, ALanguageTheGameDoesNotSpeakIsRefused) {
  const Result r = runTitle({"--lang", "fr"}, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--lang: 'fr'"), std::string::npos) << r.err;
}

TEST_F(Language, ABattleInEnglishNamesItsSkillsInEnglish) {
  const fs::path script = write("b.txt", "start battle 1\nwait 8\ndump\n");
  const Result r = run({"--headless", "--lang", "en", "--profile", (dir / "profile").string(),
                        "--script", script.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"BOOST LV.7\""), std::string::npos);
  EXPECT_NE(r.out.find("\"BOUND LV.7\""), std::string::npos);
  EXPECT_NE(r.out.find("\"Ram\""), std::string::npos);
  // This Japanese bracket may appear nowhere in the output, which catches names left untranslated
  // beyond the three checked above.
  EXPECT_EQ(r.out.find("『"), std::string::npos);
}

TEST_F(Language, WithNoFontForJapaneseTheGameSaysWhatToInstall) {
  // A font configuration that knows only one Latin font.
  fs::create_directories(dir / "fonts");
  const fs::path latin = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
  if (!fs::exists(latin)) GTEST_SKIP() << "no " << latin;
  fs::copy_file(latin, dir / "fonts" / latin.filename());
  // The cache folder is the test's own too, so fontconfig need not touch the user's cache.
  const fs::path config =
      write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + (dir / "fonts").string() +
                              "</dir><cachedir>" + (dir / "cache").string() +
                              "</cachedir></fontconfig>\n");
  const fs::path script =
      write("f.txt", "start title\nframes 2\nscreenshot " + (dir / "t.png").string() + "\n");
  const Result r =
      run({"--headless", "--profile", (dir / "profile").string(), "--script", script.string()},
          {{"FONTCONFIG_FILE", config.string()}});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t at = r.err.find("fonts-noto-cjk");
  EXPECT_NE(at, std::string::npos) << r.err;
  // If the first search found nothing, at + 1 wraps to 0 and this search finds nothing either, so
  // only the check above fails.
  EXPECT_EQ(r.err.find("fonts-noto-cjk", at + 1), std::string::npos) << "said once: " << r.err;
}

}  // namespace
