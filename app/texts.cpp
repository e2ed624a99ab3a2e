/*
 * Looks up the game's texts by name in a two-column table and decides which column is in use.
 * `fromLocale` and `choose` only compute a language; nothing changes until `setLanguage` stores it
 * in `current`, which the one-argument `get` reads on each call. Strings already fetched therefore
 * keep their old language after a switch.
 */
#include "app/texts.h"

#include <cstdlib>

#include "engine/engine.h"

namespace texts {
namespace {

struct Entry {
  const char* japanese;
  const char* english;
};

// One row per text, in the order of `Text`.
constexpr Entry kTable[] = {
    {"直接攻撃", "Direct Attack"},
    {"爆撃", "Bombing"},
    {"拡散攻撃", "Spread Attack"},
    {"遠距離攻撃", "Long Shot"},
    {"全体攻撃", "All-Out Attack"},
    {"砲撃", "Cannon"},
    {"氷の槍", "Ice Spear"},
    {"斬撃", "Slash"},
    {"砂の環", "Sand Ring"},
    {"磁力攻撃", "Magnet Pull"},
    {"鋼の翼", "Steel Wings"},
    {"ぶちかまし", "Ram"},
    {"『強』", "BOOST "},
    {"『射』", "BOLT "},
    {"『弾』", "BOUND "},
    {"強", "BOOST"},
    {"射", "BOLT"},
    {"弾", "BOUND"},
    {"体", "BODY"},
    {"NEXT:第%d次大規模侵攻", "NEXT: INVASION %d"},
    {"ミラジオン", "Mirajion"},
    {"エンジン デモ", "Engine demo"},
    {"ボールをつかんで 投げてみよう", "Grab a ball and throw it"},
    {"manual1.png", "manual1_en.png"},
    {"進行を保存できませんでした:\n%s", "Progress could not be saved:\n%s"},
    {"今回の進行は保存されません:\n%s", "Progress is not saved this time:\n%s"},
    {"ディスクに空きがありません", "disk full"},
    {"保存領域がいっぱいです", "storage full"},
    {"書き込みが許されていません", "no permission to write"},
    {"読み取り専用です", "read-only"},
    {"プロフィールがファイルではありません", "the profile is not a file"},
    {"プロフィールを読めません", "the profile cannot be read"},
    {"別のミラジオンが使用中です", "another mirajion has the profile open"},
    {"プロフィールをロックできません", "the profile cannot be locked"},
    {"壊れたプロフィールを退避できません", "the damaged profile cannot be set aside"},
};
// Checks only the number of rows: a row out of order still compiles and shows the wrong text, so a
// new enumerator needs its row at the same position.
static_assert(std::size(kTable) == static_cast<size_t>(Text::Count), "one row per text");

Language current = Language::Japanese;

// `substr` stops at the end of `s`, so a string shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

Language language() {
  return current;
}

// The engine keeps its own text language, so both are set here to stay in step.
void setLanguage(Language language) {
  current = language;
  eng::engine::setTextLanguage(language == Language::English ? "en" : "ja");
}

const char* get(Text text) {
  return get(text, current);
}

const char* get(Text text, Language language) {
  const auto i = static_cast<size_t>(text);
  // `Text::Count` and any value beyond it give an empty string instead of a read past the table.
  if (i >= std::size(kTable)) return "";
  return language == Language::English ? kTable[i].english : kTable[i].japanese;
}

std::optional<Language> parseCode(std::string_view code) {
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

const char* code(Language language) {
  return language == Language::English ? "en" : "ja";
}

Language fromLocale(const char* language, const char* lcAll, const char* lcMessages,
                    const char* lang) {
  // With "fr:en_GB:ja", "fr" matches nothing, "en_GB" is cut to "en" and English is returned
  // before "ja" is reached.
  for (std::string_view list = language ? language : ""; !list.empty();) {
    const size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // Without the `npos` case, `colon + 1` would wrap to 0 and the last entry would be read
    // forever.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    const std::string_view name = entry.substr(0, entry.find_first_of("_.@"));
    if (name == "ja") return Language::Japanese;
    if (name == "en") return Language::English;
  }
  std::string_view locale;
  // The first non-empty variable decides alone: LC_ALL "C" gives Japanese even when LANG is
  // "en_US".
  for (const char* v : {lcAll, lcMessages, lang})
    if (v && *v) {
      locale = v;
      break;
    }
  if (locale.empty() || locale == "C" || locale == "POSIX" || startsWith(locale, "C.") ||
      startsWith(locale, "C@") || startsWith(locale, "POSIX."))
    return Language::Japanese;
  if (startsWith(locale, "ja")) return Language::Japanese;
  return Language::English;
}

Language fromEnvironment() {
  return fromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                    std::getenv("LANG"));
}

Language choose(std::optional<Language> flag, std::string_view settingsCode, Language locale) {
  if (flag) return *flag;
  // An empty or unknown settings code parses to nothing and falls through to the locale.
  if (auto fromSettings = parseCode(settingsCode)) return *fromSettings;
  return locale;
}

}  // namespace texts
