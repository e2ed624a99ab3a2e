#include "battle/captions.h"

namespace captions {

std::string pauseWord() {
  return "PAUSE";
}

std::string choice(ChoiceSkill skill, int level) {
  const char* name = "";
  switch (skill) {
    case ChoiceSkill::Boost:
      name = "強";
      break;
    case ChoiceSkill::Bolt:
      name = "射";
      break;
    case ChoiceSkill::Bound:
      name = "弾";
      break;
    case ChoiceSkill::Body:
      name = "体";
      break;
  }
  return std::string(name) + " LV." + std::to_string(level);
}

std::string result(bool won, int stage, int playerLevel) {
  std::string first = !won                        ? std::string("DEFEATED")
                      : stage >= 1 && stage <= 10 ? "STAGE " + std::to_string(stage) + " CLEAR"
                                                  : std::string("EXTRA STAGE CLEAR");
  return first + "\nLV." + std::to_string(playerLevel);
}

}  // namespace captions
