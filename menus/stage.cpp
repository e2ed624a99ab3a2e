// The stage select: set-up from the profile, the tiles sliding in, and the choice of a stage.
#include "menus/stage.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AdViewManager.h"
#include "app/navigation.h"
#include "app/node_dump.h"
#include "app/profile.h"
#include "app/screen_buttons.h"
#include "app/stagelv.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "menus/titlescene.h"

namespace {

// A tile answers on its face grown by a point above and below (56 points, 45 CSS pixels where a
// phone 390 wide shows the screen), which leaves a gap of 1.6 points between two tiles.
constexpr float kTileMargin = 1.0f;
constexpr float kFadeSeconds = 1.5f;

bool odd(int k) {
  return k % 2 == 1;
}

}  // namespace

eng::Ref<eng::Scene> stage::createScene() {
  return eng::sceneHolding(eng::Scene::create(), create());
}

eng::Ref<eng::Scene> navigation::stageSelectScene() {
  return stage::createScene();
}

eng::Ref<stage> stage::create() {
  return eng::setUp(new stage());
}

// The listener's callbacks capture this, so it must go before the object does. It is null if
// init() stopped early.
stage::~stage() {
  if (stageListener) eng::input::removeListener(stageListener);
}

// Runs once, when the screen is made (from the title's play button or a battle's stage button).
bool stage::init() {
  if (!eng::Layer::init()) return false;

  const profile::MenuValues shown = profile::readForMenu();
  stageBest = shown.best;
  stageRl = shown.rl;
  stageBl = shown.bl;
  stageYl = shown.yl;
  stagePl = shown.pl;

  eng::audio::setMusicVolume(0.25f);
  eng::audio::preloadMusic("stage.mp3");
  eng::audio::preloadEffect("appear.mp3");
  eng::audio::preloadEffect("lvupsound.mp3");
  eng::audio::preloadEffect("shoot.mp3");

  stageSize = eng::engine::visibleSize();
  stageScale = 0.75f;
  const float w = stageSize.width, h = stageSize.height;

  // The screen's pictures decode together, off the main thread where the backend can, before
  // the screen is first drawn; the tiles in the order they arrive.
  std::vector<std::string> pictures = {"stage.png"};
  for (int k = 1; k <= kTileCount; ++k)
    pictures.push_back(k <= 10 ? "st" + std::to_string(k) + ".png" : "stx.png");
  eng::textures::preload(pictures);

  eng::Ref<eng::Sprite> background = eng::Sprite::create("stage.png");
  background->setPosition(0.5f * w, 0.5f * h);
  background->setScale(stageScale);
  addChild(background);
  stageBackground = background;

  eng::Ref<eng::ParticleSystem> box = eng::ParticleSystem::create("box.plist");
  box->setPosition(0.5f * w, 0.5f * h);
  addChild(box);
  box->setScale(stageScale);
  stageBoxEffect = box;

  for (int k = 1; k <= kTileCount; ++k) {
    const std::string file = k <= 10 ? "st" + std::to_string(k) + ".png" : "stx.png";
    eng::Ref<eng::Sprite> tile = eng::Sprite::create(file);
    tile->setPosition((odd(k) ? -0.5f : 1.5f) * w, (0.95f - 0.08f * static_cast<float>(k - 1)) * h);
    tile->setScale(stageScale);
    addChild(tile);
    stageTiles[static_cast<size_t>(k - 1)] = tile;
  }
  for (eng::Sprite* tile : stageTiles) tile->setOpacity(0);

  AdViewManager::closeAdView();

  stageListener = eng::TouchListener::create();
  stageListener->swallow = true;
  stageListener->began = [this](const eng::Touch& t) { return onTouchBegan(t); };
  stageListener->moved = [this](const eng::Touch& t) { onTouchMoved(t); };
  stageListener->ended = [this](const eng::Touch& t) { onTouchEnded(t); };
  eng::input::addListener(stageListener, this);

  runAction(eng::act::sequence({eng::act::delay(1.0f), eng::act::call([this] { stageappear(); })}));
  return true;
}

// 1 s after set-up.
void stage::stageappear() {
  eng::audio::stopMusic();
  eng::audio::setMusicVolume(0.75f);
  eng::audio::playMusic("stage.mp3", true);

  const float w = stageSize.width;
  for (int k = 1; k <= kTileCount; ++k) {
    // A locked tile stays transparent and off screen, which is what keeps it out of reach of a
    // touch: onTouchBegan() has no lock test of its own.
    if (!unlocked(k)) continue;
    // The start is staggered by 0.1 s a tile: tile 3 waits 0.2 s, slides for 0.2 s and arrives at
    // 0.4 s with its sound.
    stageTiles[static_cast<size_t>(k - 1)]->runAction(eng::act::sequence({
        eng::act::fadeIn(0.0f),
        eng::act::delay(0.1f * static_cast<float>(k - 1)),
        eng::act::moveBy(0.2f, {odd(k) ? w : -w, 0.0f}),
        eng::act::call([this] { stageeffect(); }),
    }));
  }
  bossTexture = eng::textures::get("back1boss.jpg");
  // Set while the tiles are still sliding; a touch is measured against where a tile is at that
  // moment.
  stageReady = 99;
}

// When a tile has arrived.
void stage::stageeffect() {
  eng::audio::playEffect("lvupsound.mp3");
}

// A touch begins: the first tile under it (locked tiles are off screen) starts its battle.
bool stage::onTouchBegan(const eng::Touch& touch) {
  if (stageReady != 99) return true;
  for (int k = 1; k <= kTileCount; ++k) {
    const eng::Sprite* tile = stageTiles[static_cast<size_t>(k - 1)];
    if (!screen_buttons::onFace(*tile, touch.location, {}, kTileMargin)) continue;
    stagelv = k <= 10 ? k : profile::nextStage(stageBest);
    eng::audio::stopMusic();
    eng::audio::playEffect("shoot.mp3");
    AdViewManager::closeAdView();
    eng::engine::replaceScene(navigation::battleScene(), kFadeSeconds);
    break;
  }
  return true;
}

// The listener goes first, so that a touch during the fade cannot start a battle.
void stage::leaveForTitle() {
  eng::input::removeListener(stageListener);
  eng::audio::stopMusic();
  eng::audio::playEffect("zenkeshi.mp3");
  eng::engine::replaceScene(titlescene::createScene(), kFadeSeconds);
}

std::vector<ScreenButton> stage::screenButtons() const {
  std::vector<ScreenButton> out;
  if (stageReady != 99) return out;
  for (int k = 1; k <= kTileCount; ++k)
    if (unlocked(k))
      out.push_back({k <= 10 ? "stage" + std::to_string(k) : "extra",
                     screen_buttons::faceOf(*stageTiles[static_cast<size_t>(k - 1)])});
  return out;
}

// Both are empty because the choice is made when the touch goes down.
void stage::onTouchMoved(const eng::Touch&) {}
void stage::onTouchEnded(const eng::Touch&) {}

void stage::dumpState(eng::JsonWriter& out) const {
  out.key("stage");
  out.beginObject();
  out.field("stageBest", stageBest);
  out.field("stageRl", stageRl);
  out.field("stageBl", stageBl);
  out.field("stageYl", stageYl);
  out.field("stagePl", stagePl);
  out.field("stageReady", stageReady);
  out.field("stageScale", stageScale);
  out.endObject();
  out.key("nodes");
  out.beginObject();
  out.key("stageBackground");
  dump::displayNode(out, stageBackground);
  out.key("stageBoxEffect");
  dump::displayNode(out, stageBoxEffect);
  for (int k = 1; k <= kTileCount; ++k) {
    // Keys count from 1 like the tiles, one more than the array index.
    out.key("stageTiles" + std::to_string(k));
    dump::displayNode(out, stageTiles[static_cast<size_t>(k - 1)]);
  }
  out.endObject();
}
