// Spending the battle's level-up points on the four skills, and the end buttons: to the stage
// select, sharing, to the title screen, the review page, and the two the results panel adds, the
// same stage again and the next one.
#include <string>

#include "app/AdViewManager.h"
#include "app/navigation.h"
#include "app/profile.h"
#include "app/stagelv.h"
#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"

namespace {

namespace act = eng::act;
using profile::Skill;

// The game's title, a line break, the store page (a build setting).
// The share text: the game's name, then the store link on a line of its own.
std::string shareText() {
  return std::string(texts::get(texts::Text::ShareHeading)) + "\n" MIRAJION_STORE_LINK;
}
constexpr float kSceneFadeSeconds = 1.5f;

// A choice of the level-up screen, with the layer's copies of its profile keys.
struct Choice {
  eng::Sprite* icon;
  Skill skill;
  int* level;
  float* stat;
};

// The levels at which a skill's picture (or the body's icon size) moves up a tier.
bool reachesNextTier(int level) {
  return level % 10 == 0 && level >= 10 && level <= 60;
}

eng::Texture* tierTexture(const HelloWorld& b, Skill skill, int level) {
  switch (skill) {
    case Skill::Boost:
      return b.boostTierTexture(level);
    case Skill::Bolt:
      return b.boltTierTexture(level);
    case Skill::Bound:
      return b.boundTierTexture(level);
    case Skill::Body:
      break;
  }
  return nullptr;
}

// One point spent on the choice: the profile is written and flushed; the last point closes
// the screen and hands over to lvup3 0.15 s later.
void spendPoint(HelloWorld& b, const Choice& choice) {
  const float s = b.uiScale;
  const bool body = choice.skill == Skill::Body;

  b.statPoints -= 1;
  b.pointsLabel->setText(std::to_string(b.statPoints));
  b.pointsLabel->setOpacity(opacity::kShown);
  *choice.level = profile::read(profile::keysOf(choice.skill).level);
  for (eng::Node* node : {b.boostIcon, b.boltIcon, b.boundIcon, b.hpIcon, b.levelUpSprite})
    node->stopAllActions();
  if (body) {
    b.pl += 1;
    if (reachesNextTier(b.pl)) b.hpIconScale = HelloWorld::hpScaleForLevel(b.pl);
  }

  eng::audio::playEffect("zenkeshi.mp3");
  const float takenScale = body ? s * b.hpIconScale : s;
  if (b.statPoints == 0) {
    b.levelUpSprite->runAction(act::sequence({act::scaleTo(0.05f, 5 * s), act::scaleTo(0.5f, 0)}));
    for (eng::Sprite* skill : {b.boostIcon, b.boltIcon, b.boundIcon}) {
      const float swell = skill == choice.icon ? 5 * s : 1.5f * s;
      skill->runAction(act::sequence({act::scaleTo(0.05f, swell), act::scaleTo(0.1f, 0)}));
    }
    const float hpSwell = body ? 5 * takenScale : 0.6f * 1.5f * s;
    b.hpIcon->runAction(act::sequence(
        {act::scaleTo(0.05f, hpSwell), act::scaleTo(0.1f, 0), b.callStep(&HelloWorld::lvup3)}));
    b.pointsLabel->setOpacity(0);
  } else {
    choice.icon->runAction(
        act::sequence({act::scaleTo(0.05f, 5 * takenScale), act::scaleTo(0.05f, takenScale)}));
  }

  profile::buySkill(choice.skill, *choice.level, *choice.stat);
  if (!body && reachesNextTier(*choice.level))
    choice.icon->setTexture(tierTexture(b, choice.skill, *choice.level));

  b.lvupParticle->stop();
  b.lvupParticle->setPosition(choice.icon->position());
  b.lvupParticle->setDuration(1.0f);
  b.lvupParticle->restart();
}

enum class Leave { ToStageSelect, ToTitle, ToBattle };

// The stage and title buttons (and Retry and Next, to a battle of stagelv): input off, the
// host's views closed, the music stopped, and the battle scene replaced through a fade.
void leaveBattle(HelloWorld& b, Leave to) {
  eng::input::removeListener(b.touchListener);
  AdViewManager::closeAdView();
  if (to != Leave::ToTitle) AdViewManager::closeAdView2();
  eng::audio::stopMusic();
  eng::audio::playEffect("zenkeshi.mp3");
  eng::Ref<eng::Scene> next = to == Leave::ToStageSelect ? navigation::stageSelectScene()
                              : to == Leave::ToTitle     ? navigation::titleScene()
                                                         : navigation::battleScene();
  eng::engine::replaceScene(next, kSceneFadeSeconds);
}

}  // namespace

void HelloWorld::leaveForTitle() {
  leaveBattle(*this, Leave::ToTitle);
}

// Tried first when a touch ends, before every other case: a touch on a choice of the level-up
// screen spends one point on it. The choices' visibility is not tested, so they take touches
// as soon as the points are there.
bool HelloWorld::chooseLevelUp(const eng::Touch& touch) {
  if (battlePhase != phase::kPlaying || statPoints < 1 || dragLevel != 0) return false;
  const Choice choices[] = {
      {boostIcon, Skill::Boost, &rl, &rs},
      {boltIcon, Skill::Bolt, &bl, &bs},
      {boundIcon, Skill::Bound, &yl, &ys},
      {hpIcon, Skill::Body, &pl, &ps},
  };
  for (const Choice& choice : choices) {
    if (!withinReach(touch.location, {cameraX, cameraY}, choice.icon, reach::kTouch * uiScale))
      continue;
    spendPoint(*this, choice);
    refreshChoiceCaptions();
    return true;
  }
  return false;
}

std::vector<ScreenButton> HelloWorld::screenButtons() const {
  std::vector<ScreenButton> out;
  if (battlePhase != phase::kOver) return out;
  const std::pair<const char*, const eng::Sprite*> buttons[] = {{"stage", stageButton},
                                                                {"review", reviewButton},
                                                                {"share", shareButton},
                                                                {"title", titleButton}};
  for (const auto& [name, button] : buttons)
    if (button && button->opacity() > 0 && button->visible())
      out.push_back({name, screen_buttons::faceOf(*button, {buttonCameraX, buttonCameraY})});
  // The results panel's, once shown.
  for (const auto& [name, button] :
       {std::pair<const char*, const eng::Sprite*>{"retry", hud.retryButton},
        {"next", hud.nextButton}})
    if (button && button->opacity() == opacity::kShown && button->visible())
      out.push_back({name, screen_buttons::faceOf(*button, {buttonCameraX, buttonCameraY})});
  return out;
}

// When a touch goes down once the battle is over: the end button under the touch acts, tried in
// the order stage, share, title, review, then the results panel's Retry and Next. Each answers
// on its whole face and nowhere else, so neighbours never share a touch and a touch between two
// presses neither; the touch is placed with the camera as it stood when the buttons were.
void HelloWorld::pressEndButton(const eng::Touch& touch) {
  if (battlePhase != phase::kOver) return;
  const eng::Vec2 camera{buttonCameraX, buttonCameraY};
  auto hit = [&](const eng::Node* button) {
    return screen_buttons::onFace(*button, touch.location, camera);
  };
  // The panel's buttons answer once they are shown.
  auto shownAndHit = [&](const eng::Node* button) {
    return button && button->opacity() == opacity::kShown && hit(button);
  };
  if (hit(stageButton)) {
    leaveBattle(*this, Leave::ToStageSelect);
  } else if (hit(shareButton)) {
    eng::audio::playEffect("zenkeshi.mp3");
    AdViewManager::openTweetDialog(shareText().c_str());
  } else if (hit(titleButton)) {
    leaveBattle(*this, Leave::ToTitle);
  } else if (hit(reviewButton)) {
    AdViewManager::review2();
  } else if (shownAndHit(hud.retryButton)) {
    leaveBattle(*this, Leave::ToBattle);
  } else if (const int next = nextStageAfterThis(); next > 0 && shownAndHit(hud.nextButton)) {
    stagelv = next;
    leaveBattle(*this, Leave::ToBattle);
  }
}
