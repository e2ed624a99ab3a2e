/*
 * Builds the battle's on-screen strings, with English text when the game's language is English and
 * Japanese for anything else. The public functions hold no state: they read the language anew on
 * every call, so a string already handed out keeps its old language until the caller asks again.
 * Fixed wording goes through a pair of literals, while sentences whose word order differs are
 * assembled separately per language. The skill effect lines share one prefix and one convention
 * for the level argument.
 */
#include "battle/captions.h"

#include <cstdio>
#include <string_view>

#include "app/records.h"
#include "app/texts.h"

namespace captions {

namespace {

struct Words {
  const char* english;
  const char* japanese;
};

bool english() {
  return texts::language() == texts::Language::English;
}

std::string say(const Words& words) {
  return english() ? words.english : words.japanese;
}

std::string number(int n) {
  return std::to_string(n);
}

std::string skillName(ChoiceSkill skill) {
  switch (skill) {
    case ChoiceSkill::Boost:
      return texts::get(texts::Text::BoostName);
    case ChoiceSkill::Bolt:
      return texts::get(texts::Text::BoltName);
    case ChoiceSkill::Bound:
      return texts::get(texts::Text::BoundName);
    case ChoiceSkill::Body:
      return texts::get(texts::Text::BodyName);
  }
  // Reached only by a value outside the four enumerators. With no default case, a compiler that
  // checks enum switches can point out a newly added skill.
  return "";
}

// "NAME: " in either language.
std::string lead(ChoiceSkill skill) {
  return skillName(skill) + (english() ? ": " : "：");
}

}  // namespace

std::string pauseWord() {
  return say({"PAUSE", "ポーズ"});
}

std::string choice(ChoiceSkill skill, int level) {
  return skillName(skill) + " LV." + number(level);
}

std::string boostEffect(int nextTier, int atLevel) {
  const std::string tier = number(nextTier);
  // The negative case must come first: there is no further step then, so nextTier is left out of
  // the text.
  if (atLevel < 0)
    return lead(ChoiceSkill::Boost) + say({"markers at the top tier", "マーカー最高段階"});
  if (atLevel == 0)
    return lead(ChoiceSkill::Boost) +
           (english() ? "marker tier " + tier + " now" : "マーカー段階" + tier + "に");
  return lead(ChoiceSkill::Boost) + (english() ? "marker tier " + tier + " at LV." + number(atLevel)
                                               : "LV." + number(atLevel) + "でマーカー段階" + tier);
}

// Which counts appear depends on atLevel: below 0 only shots, at 0 only nextShots, above 0 both,
// so (5, 7, 10) gives "5 shots, 7 at LV.10".
std::string boltEffect(int shots, int nextShots, int atLevel) {
  if (atLevel < 0)
    return lead(ChoiceSkill::Bolt) +
           (english() ? number(shots) + " shots, the most" : number(shots) + "発（最高）");
  if (atLevel == 0)
    return lead(ChoiceSkill::Bolt) +
           (english() ? number(nextShots) + " shots now" : number(nextShots) + "発に");
  return lead(ChoiceSkill::Bolt) +
         (english()
              ? number(shots) + " shots, " + number(nextShots) + " at LV." + number(atLevel)
              : number(shots) + "発、LV." + number(atLevel) + "で" + number(nextShots) + "発");
}

std::string boundEffect(double damage, int nextCharge, int atLevel) {
  char factor[32];
  // Two decimals, so 1.014 shows as 1.01; snprintf cuts a longer result to the buffer instead of
  // overrunning it.
  std::snprintf(factor, sizeof factor, "%.2f", damage);
  std::string line = lead(ChoiceSkill::Bound) + say({"damage x", "ダメージ×"}) + factor;
  // Without a further step the line ends after the damage factor and nextCharge is unused.
  if (atLevel < 0) return line;
  const std::string charge = number(nextCharge);
  if (atLevel == 0)
    return line + (english() ? ", charge " + charge + " now" : "、チャージ" + charge + "に");
  return line + (english() ? ", charge " + charge + " at LV." + number(atLevel)
                           : "、LV." + number(atLevel) + "でチャージ" + charge);
}

std::string bodyEffect(int hitPoints) {
  return lead(ChoiceSkill::Body) +
         (english() ? "+" + number(hitPoints) + " HP" : "最大HP+" + number(hitPoints));
}

std::string result(bool won, int stage, int playerLevel) {
  std::string first;
  // A defeat ignores the stage. A win names stages 1 to 10 by number; any other value, such as 11
  // or 0, gets the extra-stage caption.
  if (!won)
    first = say({"DEFEATED", "敗北"});
  else if (stage >= 1 && stage <= 10)
    first =
        english() ? "STAGE " + number(stage) + " CLEAR" : "ステージ" + number(stage) + " クリア";
  else
    first = say({"EXTRA STAGE CLEAR", "エクストラステージ クリア"});
  return first + "\nLV." + number(playerLevel);
}

std::string enemiesLeft(int left, int total) {
  return say({"Enemies", "敵"}) + "\n" + number(left) + "/" + number(total);
}

std::string leader(const std::string& attacks) {
  return say({"LEADER", "リーダー"}) + "  " + attacks;
}

std::string clearTime(int frames) {
  return say({"Time ", "タイム "}) + records::clock(frames);
}

std::string bestTime(int frames) {
  return say({"Best ", "ベスト "}) + records::clock(frames);
}

std::string newRecord() {
  return say({"NEW RECORD!", "新記録！"});
}

std::string howFar(int stage, int beaten, int total) {
  const std::string where =
      stage >= 1 && stage <= 10 ? number(stage) : say({"Extra", "エクストラ"});
  // The two languages put the counts in opposite order: 13 beaten of 20 reads "13 of 20" in
  // English, but the total comes first in Japanese. That is why the whole sentence is built twice.
  return english() ? "Stage " + where + ": " + number(beaten) + " of " + number(total) + " beaten"
                   : "ステージ" + where + "：" + number(total) + "体中" + number(beaten) + "体撃破";
}

std::string kills(int beaten, int total) {
  return say({"Kills ", "撃破 "}) + number(beaten) + "/" + number(total);
}

std::string bestCombo(int chain) {
  return say({"Best combo ", "最大コンボ "}) + number(chain);
}

std::string experienceGained(int experience) {
  return "EXP +" + number(experience);
}

std::string retry() {
  return say({"RETRY", "リトライ"});
}

std::string next() {
  return say({"NEXT", "つぎへ"});
}

}  // namespace captions
