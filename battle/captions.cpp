/*
 * Builds each caption as a new string from its arguments and keeps no state; skill names come from
 * texts, the other words are literals here.
 */
#include "battle/captions.h"

#include "app/texts.h"

namespace captions {

std::string pauseWord() {
  return "PAUSE";
}

std::string choice(ChoiceSkill skill, int level) {
  // Stays empty for a value outside the four skills, so the caption would be just " LV.3".
  const char* name = "";
  switch (skill) {
    case ChoiceSkill::Boost:
      name = texts::get(texts::Text::BoostName);
      break;
    case ChoiceSkill::Bolt:
      name = texts::get(texts::Text::BoltName);
      break;
    case ChoiceSkill::Bound:
      name = texts::get(texts::Text::BoundName);
      break;
    case ChoiceSkill::Body:
      name = texts::get(texts::Text::BodyName);
      break;
  }
  return std::string(name) + " LV." + std::to_string(level);
}

std::string result(bool won, int stage, int playerLevel) {
  // A defeat ignores the stage; a win at stage 10 gives "STAGE 10 CLEAR", at 11 or 0 "EXTRA STAGE
  // CLEAR".
  std::string first = !won                        ? std::string("DEFEATED")
                      : stage >= 1 && stage <= 10 ? "STAGE " + std::to_string(stage) + " CLEAR"
                                                  : std::string("EXTRA STAGE CLEAR");
  return first + "\nLV." + std::to_string(playerLevel);
}

}  // namespace captions
