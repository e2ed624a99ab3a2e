// What the game says, in the two languages it speaks: Japanese, its own, and English. Every word
// the game shows at run time is looked up here by name, so a language is one column of one
// table. The language is chosen once at start-up (the flag, then the settings, then the locale)
// and read by the screens as they are made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace texts {

// The font of every label the game writes, in either language.
inline constexpr const char* kLabelFont = "HiraKakuProN-W6";

enum class Language { Japanese, English };

enum class Text {
  // The names of the enemies' techniques, shown over the arena as an attack starts.
  DirectAttack,
  Bombing,
  SpreadAttack,
  LongRangeAttack,
  AllOutAttack,
  Cannon,
  IceSpear,
  Slash,
  SandRing,
  MagnetAttack,
  SteelWings,
  Ram,  // the technique label's first text, before any attack names one
  // The skills, as the level captions, the title and the level-up choices name them.
  BoostCaption,  // "『強』": before "LV.n" on the boost, bolt and bound banners
  BoltCaption,
  BoundCaption,
  BoostName,  // "強": the title's lines and the level-up captions
  BoltName,
  BoundName,
  BodyName,
  // The title screen.
  NextInvasion,  // printf format with the next stage's number
  // The share text's first line (the store link follows it).
  ShareHeading,
  // The engine demo scene.
  DemoTitle,
  DemoHint,
  // The manual page's picture.
  ManualPicture,
  // The notice over every screen when progress is not kept: a save that failed (printf format
  // with the cause) and why the profile is not saved to this run (with the reason).
  SaveFailed,
  NotSaved,
  // The causes and reasons they name.
  CauseDiskFull,
  CauseStorageFull,
  CauseNoPermission,
  CauseReadOnly,
  ReasonNotAFile,
  ReasonUnreadable,
  ReasonInUse,
  ReasonUnlocked,
  ReasonDamaged,
  Count
};

// The language the game speaks now (Japanese until `setLanguage`).
Language language();
void setLanguage(Language language);

// The text in the language the game speaks now.
const char* get(Text text);
// The text in the given language.
const char* get(Text text, Language language);

// "ja" and "en"; nothing for anything else.
std::optional<Language> parseCode(std::string_view code);
const char* code(Language language);

// The language the locale asks for, in the usual order of the variables: LANGUAGE first, a
// list of languages by preference ("fr:en_GB:ja"), whose first Japanese or English entry wins;
// else the locale the C library reads (LC_ALL, then LC_MESSAGES, then LANG, the first that is
// set and not empty): Japanese for a Japanese locale and for none at all ("", C, POSIX and their
// variants), English for every other (a reader of any other language is more likely to read
// English than Japanese).
Language fromLocale(const char* language, const char* lcAll, const char* lcMessages,
                    const char* lang);
Language fromEnvironment();

// The language to start in: the command line's choice, else the settings' ("" for none), else
// the environment's locale.
Language choose(std::optional<Language> flag, std::string_view settingsCode, Language locale);

}  // namespace texts
