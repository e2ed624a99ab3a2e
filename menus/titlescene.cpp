// The title screen: set-up from the profile, the manual page, and the four buttons.
#include "menus/titlescene.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/AdViewManager.h"
#include "app/navigation.h"
#include "app/node_dump.h"
#include "app/profile.h"
#include "app/screen_buttons.h"
#include "app/texts.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "menus/stage.h"

namespace {

// Length of the fade into the stage select after the play button is pressed.
constexpr float kFadeSeconds = 1.5f;
// The buttons are shown whole-size, 56 points tall (45 CSS pixels where a phone 390 wide shows
// the screen), 0.08 h apart so that a thin gap stays between them.
constexpr float kButtonScale = 1.0f;
constexpr const char* kFont = "Arial";
constexpr float kFontSize = 25;

// `pattern` must hold exactly one %d, since a single int is passed. The buffer takes 95 bytes and
// the terminator; snprintf cuts off a longer line instead of overrunning it.
std::string format(const char* pattern, int value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A skill's line of the title ("強:%d"): its name, then its level.
std::string skillLine(texts::Text name) {
  // The result is still a pattern: with the name "強" it is "強:%d", and `format` with level 12
  // turns that into "強:12". A percent sign in a name would be read as a conversion.
  return std::string(texts::get(name)) + ":%d";
}

// A button answers on its whole face.
bool on(const eng::Touch& touch, const eng::Node* node) {
  return screen_buttons::onFace(*node, touch.location);
}

}  // namespace

eng::Ref<eng::Scene> titlescene::createScene() {
  return eng::sceneHolding(eng::Scene::create(), create());
}

eng::Ref<eng::Scene> navigation::titleScene() {
  return titlescene::createScene();
}

eng::Ref<titlescene> titlescene::create() {
  return eng::setUp(new titlescene());
}

titlescene::~titlescene() {
  // The callbacks capture `this`, so they must not outlive the layer. The pointer is null when
  // init gave up before making the listener.
  if (titleListener) eng::input::removeListener(titleListener);
}

// Runs once, when the screen is made (at launch and from a battle's title button).
bool titlescene::init() {
  if (!eng::Layer::init()) return false;
  AdViewManager::showAdView2();

  // Copied once: the labels below are built from these values and do not follow later profile
  // changes while this layer lives.
  const profile::MenuValues shown = profile::readForMenu();
  titleBest = shown.best;
  titleRl = shown.rl;
  titleBl = shown.bl;
  titleYl = shown.yl;
  titlePl = shown.pl;

  eng::audio::preloadEffect("zenkeshi.mp3");
  eng::audio::preloadEffect("appear.mp3");

  titleSize = eng::engine::visibleSize();
  titleScale = 0.75f;
  const float w = titleSize.width, h = titleSize.height;

  // Takes positions as fractions of the visible size: on a 480 by 720 view (0.5, 0.32) becomes
  // (240, 230.4). The layer holds the sprite as its child, which keeps the returned plain pointer
  // valid after the local reference goes.
  auto addSprite = [&](const char* file, float x, float y) {
    eng::Ref<eng::Sprite> sprite = eng::Sprite::create(file);
    sprite->setPosition(x * w, y * h);
    sprite->setScale(titleScale);
    addChild(sprite);
    return sprite.get();
  };
  auto addLabel = [&](const std::string& text, float y) {
    eng::Ref<eng::Label> label = eng::Label::create(text, kFont, kFontSize);
    label->setColor({255, 255, 255});
    label->setPosition(0.5f * w, y * h);
    addChild(label);
    return label.get();
  };
  // The screen's pictures and the arena background it keeps decode together.
  eng::textures::preload({"title.png", "playb.png", "rankb.png", "manualb.png", "otherb.png",
                          texts::get(texts::Text::ManualPicture), "back.jpg"});
  titleSprite = addSprite("title.png", 0.5f, 0.5f);
  playButton = addSprite("playb.png", 0.5f, 0.32f);
  rankingButton = addSprite("rankb.png", 0.5f, 0.24f);
  manualButton = addSprite("manualb.png", 0.5f, 0.16f);
  otherButton = addSprite("otherb.png", 0.5f, 0.08f);
  // Replaces the 0.75 that addSprite gave them. At 720 points high the centres are 57.6 points
  // apart, so buttons 56 points tall leave a gap of 1.6.
  for (eng::Sprite* button : {playButton, rankingButton, manualButton, otherButton})
    button->setScale(kButtonScale);
  nextLabel =
      addLabel(format(texts::get(texts::Text::NextInvasion), profile::nextStage(titleBest)), 0.51f);
  boostLabel = addLabel(format(skillLine(texts::Text::BoostName).c_str(), titleRl), 0.48f);
  boltLabel = addLabel(format(skillLine(texts::Text::BoltName).c_str(), titleBl), 0.45f);
  boundLabel = addLabel(format(skillLine(texts::Text::BoundName).c_str(), titleYl), 0.42f);
  bodyLabel = addLabel(format(skillLine(texts::Text::BodyName).c_str(), titlePl), 0.39f);
  manualSprite = addSprite(texts::get(texts::Text::ManualPicture), 0.5f, 0.5f);
  // Hidden by opacity alone; the sprite stays a child throughout, and manualShown reads this same
  // value as the page's state.
  manualSprite->setOpacity(0);

  AdViewManager::closeAdView();
  backTexture = eng::textures::get("back.jpg");

  // Bound last, once every sprite that onTouchBegan tests has been made.
  titleListener = eng::TouchListener::create();
  titleListener->swallow = true;
  titleListener->began = [this](const eng::Touch& t) { return onTouchBegan(t); };
  titleListener->moved = [this](const eng::Touch& t) { onTouchMoved(t); };
  titleListener->ended = [this](const eng::Touch& t) { onTouchEnded(t); };
  eng::input::addListener(titleListener, this);
  return true;
}

// A touch begins: with the manual shown it only closes it; otherwise the first button under it
// acts, tried in the order play, ranking, other, manual.
bool titlescene::onTouchBegan(const eng::Touch& touch) {
  // Asked before the buttons, and returns at once, so that the touch closing the page cannot also
  // press a button lying beneath it.
  if (manualShown()) {
    closeManual();
    return true;
  }
  if (on(touch, playButton)) {
    eng::audio::playEffect("zenkeshi.mp3");
    AdViewManager::closeAdView2();
    eng::engine::replaceScene(stage::createScene(), kFadeSeconds);
  } else if (on(touch, rankingButton)) {
    AdViewManager::openRanking();
  } else if (on(touch, otherButton)) {
    AdViewManager::setGameFeat();
  } else if (on(touch, manualButton)) {
    eng::audio::playEffect("zenkeshi.mp3");
    // Exactly 255 is needed: from here manualShown is true, the next touch closes the page, and
    // screenButtons lists the page alone.
    manualSprite->setOpacity(255);
    AdViewManager::closeAdView2();
  }
  // A touch that hit no button is claimed as well.
  return true;
}

bool titlescene::manualShown() const {
  // Any opacity below 255 counts as hidden, so a partly faded page would leave the buttons active.
  // The null test covers a layer whose init has not made the sprite. The built-in player tests the
  // same value itself.
  return manualSprite && manualSprite->opacity() == 255;
}

void titlescene::closeManual() {
  // Needs a finished init, as the sprite is not checked here; onTouchBegan calls this only after
  // manualShown has found it.
  manualSprite->setOpacity(0);
  AdViewManager::showasta();
}

std::vector<ScreenButton> titlescene::screenButtons() const {
  using screen_buttons::faceOf;
  if (manualShown()) return {{"manual-page", faceOf(*manualSprite)}};
  // Listed from top to bottom, which differs from the order onTouchBegan tries them in. The
  // sprites are dereferenced, so init must have run.
  return {{"play", faceOf(*playButton)},
          {"ranking", faceOf(*rankingButton)},
          {"manual", faceOf(*manualButton)},
          {"other", faceOf(*otherButton)}};
}

// Presses act when the touch begins, so nothing is left to do on a move or release.
void titlescene::onTouchMoved(const eng::Touch&) {}
void titlescene::onTouchEnded(const eng::Touch&) {}

// Writes two keys, "title" and "nodes", into an object the caller has already opened.
void titlescene::dumpState(eng::JsonWriter& out) const {
  out.key("title");
  out.beginObject();
  out.field("titleBest", titleBest);
  out.field("titleRl", titleRl);
  out.field("titleBl", titleBl);
  out.field("titleYl", titleYl);
  out.field("titlePl", titlePl);
  out.field("titleScale", titleScale);
  out.endObject();
  out.key("nodes");
  out.beginObject();
  // Sprites and labels are held as their common base so that one loop can dump both; each name
  // becomes a key in the output, in this order.
  const std::pair<const char*, const eng::Node*> nodes[] = {
      {"titleSprite", titleSprite},     {"playButton", playButton},
      {"rankingButton", rankingButton}, {"manualButton", manualButton},
      {"otherButton", otherButton},     {"manualSprite", manualSprite},
      {"nextLabel", nextLabel},         {"boostLabel", boostLabel},
      {"boltLabel", boltLabel},         {"boundLabel", boundLabel},
      {"bodyLabel", bodyLabel},
  };
  for (const auto& [name, node] : nodes) {
    out.key(name);
    dump::displayNode(out, node);
  }
  out.endObject();
}
