// The game's two languages: which one a locale, the settings and the flag choose, and a table
// with a word in each language for every text.
#include "app/texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using texts::Language;

// Values are looked up in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty one counts as
// unset, so a row with LC_ALL "" is decided by LC_MESSAGES. "C" counts as set: in LC_ALL it gives
// Japanese even though LANG says en_US.
TEST(Texts, TheLocaleChoosesTheLanguage) {
  struct Case {
    // A colon-separated list whose entries in other languages are skipped, so "fr:de" leaves the
    // choice to the locale. The other three fields hold one locale each, and there a foreign one
    // such as de_DE gives English.
    const char* language;  // LANGUAGE
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, Language::Japanese},  // no locale at all
      {"", "", "", "", Language::Japanese},
      {nullptr, nullptr, nullptr, "C", Language::Japanese},
      {nullptr, nullptr, nullptr, "C.UTF-8", Language::Japanese},
      {nullptr, nullptr, nullptr, "POSIX", Language::Japanese},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", Language::English},
      {nullptr, nullptr, nullptr, "en_GB", Language::English},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", Language::English},         // English reads wider
      {nullptr, "ja_JP.UTF-8", nullptr, "en_US.UTF-8", Language::Japanese},  // LC_ALL first
      {nullptr, "", "en_US.UTF-8", "ja_JP.UTF-8", Language::English},        // then LC_MESSAGES
      {nullptr, "C", nullptr, "en_US.UTF-8", Language::Japanese},
      // LANGUAGE before them all: its first Japanese or English entry.
      {"en", nullptr, nullptr, "ja_JP.UTF-8", Language::English},
      {"en", "ja_JP.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
      {"ja", nullptr, nullptr, "en_US.UTF-8", Language::Japanese},
      {"fr_FR:de:ja_JP", nullptr, nullptr, "en_US.UTF-8", Language::Japanese},
      {"fr:en_GB:ja", nullptr, nullptr, "ja_JP.UTF-8", Language::English},
      {"fr:de", nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},   // neither: the locale's
      {"japanese:english", nullptr, nullptr, "C", Language::Japanese},  // no such codes
      {":", nullptr, "en_US", nullptr, Language::English},
  };
  // A failing row prints its four inputs, with "-" for null to tell it from an empty string, and
  // the remaining rows still run.
  for (const Case& c : cases)
    EXPECT_EQ(texts::fromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Texts, TheFlagBeatsTheSettingsWhichBeatTheLocale) {
  // Flag, settings code and locale's language, in that order; here the flag stands alone against
  // the other two.
  EXPECT_EQ(texts::choose(Language::English, "ja", Language::Japanese), Language::English);
  EXPECT_EQ(texts::choose(Language::Japanese, "en", Language::English), Language::Japanese);
  EXPECT_EQ(texts::choose(std::nullopt, "en", Language::Japanese), Language::English);
  EXPECT_EQ(texts::choose(std::nullopt, "ja", Language::English), Language::Japanese);
  // An empty or unknown settings code is passed over, and the locale's language decides.
  EXPECT_EQ(texts::choose(std::nullopt, "", Language::English), Language::English);
  EXPECT_EQ(texts::choose(std::nullopt, "fr", Language::Japanese), Language::Japanese);
  EXPECT_EQ(texts::parseCode("en"), Language::English);
  // Codes match by exact case, so "EN" is no language at all rather than English.
  EXPECT_EQ(texts::parseCode("EN"), std::nullopt);
  EXPECT_STREQ(texts::code(Language::English), "en");
}

// The English bytes are read as unsigned char because UTF-8 bytes from 0x80 up would be negative
// in a signed char and pass the limit.
TEST(Texts, EveryTextHasAWordInEachLanguageAndEnglishIsLatin) {
  // This relies on the enumerators running from 0 without gaps and Count staying last; a text
  // added before Count is then checked too.
  for (int i = 0; i < static_cast<int>(texts::Text::Count); ++i) {
    const auto text = static_cast<texts::Text>(i);
    const std::string ja = texts::get(text, Language::Japanese);
    const std::string en = texts::get(text, Language::English);
    EXPECT_FALSE(ja.empty()) << i;
    EXPECT_FALSE(en.empty()) << i;
    // Only the skills' captions and the picture name need no translation of their letters.
    for (unsigned char ch : en) EXPECT_LT(ch, 0x80u) << "text " << i << ": " << en;
  }
  // The loop would also pass with English in both columns, so one known Japanese word is pinned
  // here.
  EXPECT_STREQ(texts::get(texts::Text::DirectAttack, Language::Japanese), "直接攻撃");
}

TEST(Texts, TheGameSpeaksTheLanguageSet) {
  // The one-argument get follows this process-wide setting, which outlives the test; the later
  // switch leaves Japanese set.
  texts::setLanguage(Language::English);
  EXPECT_STREQ(texts::get(texts::Text::BoostName), "BOOST");
  texts::setLanguage(Language::Japanese);
  EXPECT_STREQ(texts::get(texts::Text::BoostName), "強");
}

}  // namespace
