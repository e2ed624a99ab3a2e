// The battle scene and layer factories and the set-up step: profile copies, sounds, the arena
// background and walls, touch and contact input, and the call to ready1 one second later.
#include <string>
#include <vector>

#include "app/battle_start.h"
#include "app/profile.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/random.h"

namespace {

// A static wall: an empty node of the given content size with an edge box around it.
eng::Sprite* addWall(HelloWorld& layer, eng::Size size, eng::Vec2 at, eng::Material material) {
  eng::Ref<eng::Sprite> wall = eng::Sprite::createEmpty(size);
  wall->setPosition(at);
  layer.addChild(wall);
  eng::Ref<eng::PhysicsBody> body = eng::PhysicsBody::edgeBox(size, material, 1.0f);
  body->setDynamic(false);
  wall->setBody(body);
  body->setCategoryMask(category::kWall);
  body->setCollisionMask(category::kWallMeets);
  body->setContactTestMask(category::kWallMeets);
  return wall;
}

struct StageBackgrounds {
  const char* background;
  const char* bossBackground;
  const char* lastBossBackground;  // null: none
};

StageBackgrounds backgroundsFor(int stage, int& randomPick) {
  if (stage < 3) return {"back.jpg", "back1boss.jpg", nullptr};
  if (stage <= 6) return {"backlv2.jpg", "back1boss.jpg", nullptr};
  if (stage <= 9) return {"backlv3.jpg", "back1boss.jpg", nullptr};
  if (stage == 10) return {"backlv3.jpg", "back1boss.jpg", "laststage.jpg"};
  static const char* const kExtraBackgrounds[] = {"back.jpg", "backlv2.jpg", "backlv3.jpg"};
  static const char* const kExtraBossBackgrounds[] = {"back1boss.jpg", "laststage.jpg"};
  randomPick = static_cast<int>(eng::random::next() % 3);
  const char* background = kExtraBackgrounds[randomPick];
  randomPick = static_cast<int>(eng::random::next() & 1);
  return {background, kExtraBossBackgrounds[randomPick], nullptr};
}

}  // namespace

eng::Ref<eng::Scene> HelloWorld::createScene() {
  battle_start::aboutToSetUp();
  eng::Ref<eng::Scene> scene = eng::Scene::createWithPhysics();
  scene->physicsWorld()->setGravity({0.0f, -3.0f});
  scene->physicsWorld()->setSpeed(20.0f);
  return eng::sceneHolding(scene, create());
}

eng::Ref<HelloWorld> HelloWorld::create() {
  return eng::setUp(new HelloWorld());
}

HelloWorld::HelloWorld() = default;

HelloWorld::~HelloWorld() {
  // The listener's handlers point at this layer: it must not outlive it in the dispatcher,
  // whatever way the battle was left.
  if (touchListener) eng::input::removeListener(touchListener);
}

// Runs once, when the stage select (or a script) asks for a battle scene.
bool HelloWorld::init() {
  if (!eng::Layer::init()) return false;
  visibleSize = eng::engine::visibleSize();
  const float w = visibleSize.width, h = visibleSize.height;

  bestStage = profile::read(profile::kBest);
  rl = profile::read(profile::kRl);
  pl = profile::read(profile::kPl);
  bl = profile::read(profile::kBl);
  yl = profile::read(profile::kYl);
  rs = profile::read(profile::kRs);
  ps = profile::read(profile::kPs);
  bs = profile::read(profile::kBs);
  ys = profile::read(profile::kYs);
  playerLevel = profile::read(profile::kLv);

  eng::audio::setMusicVolume(0.75f);
  eng::audio::setEffectsVolume(1.0f);
  for (const char* sound : {"gekiha.mp3", "zenkeshi.mp3", "appear.mp3", "dark.mp3", "bomb.mp3",
                            "guard.mp3", "receive.mp3", "target.mp3", "bombe.mp3", "shoot.mp3",
                            "pass.mp3", "bombr.mp3", "just.mp3", "lvupsound.mp3"})
    eng::audio::preloadEffect(sound);

  // The arena's picture decodes now; the bosses' ones (only their sizes read here) from their
  // entrances on, so that they are not held decoded through the battle.
  const StageBackgrounds backgrounds = backgroundsFor(stagelv, randomPick);
  eng::textures::preload({backgrounds.background});
  backgroundTexture = eng::textures::get(backgrounds.background);
  bossBackgroundTexture = eng::textures::get(backgrounds.bossBackground);
  lastBossBackgroundTexture =
      backgrounds.lastBossBackground ? eng::textures::get(backgrounds.lastBossBackground) : nullptr;

  eng::Ref<eng::Sprite> background = eng::Sprite::createWithTexture(backgroundTexture);
  background->setPosition(1.5f * w, h);
  background->setScale(uiScale);
  addChild(background);
  backgroundSprite = background;

  // The floor and ceiling reach 5w, past the right wall at 3w.
  eng::Sprite* floor = addWall(*this, {5 * w, 0}, {2.5f * w, 0.15f * h}, {1.0f, 0.5f, 0.1f});
  eng::Sprite* ceiling = addWall(*this, {5 * w, 0}, {2.5f * w, 2 * h}, {1.0f, 0.1f, 0.1f});
  eng::Sprite* left = addWall(*this, {0, 2 * h}, {0, h}, {1.0f, 0.3f, 0.1f});
  eng::Sprite* right = addWall(*this, {0, 2 * h}, {3 * w, h}, {1.0f, 0.3f, 0.1f});
  ceilingBody = ceiling->body();
  for (eng::Sprite* wall : {floor, ceiling, left, right}) wall->setTag(tags::kWall);

  runAfter(1.0f, &HelloWorld::ready1);

  touchListener = eng::TouchListener::create();
  touchListener->swallow = true;
  touchListener->began = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touchListener->moved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touchListener->ended = [this](const eng::Touch& t) { onTouchEnded(t); };
  touchListener->cancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  eng::input::addListener(touchListener, 100);

  battlePhase = phase::kOpening;
  return true;
}

// The contact handler is bound when the layer joins a scene with a physics world (the world
// belongs to the scene, which does not exist yet while init runs) and unbound when it leaves,
// so the world never calls into a layer that is gone.
void HelloWorld::onEnterScene() {
  eng::Scene* s = scene();
  if (!s || !s->physicsWorld()) return;
  contactWorld_ = s->physicsWorld();
  contactWorld_->setContactBegin(
      [this](const eng::Contact& contact) { return onContactBegin(contact); });
}

void HelloWorld::onExitScene() {
  if (contactWorld_) contactWorld_->setContactBegin(nullptr);
  contactWorld_ = nullptr;
}

void HelloWorld::runAfter(float seconds, void (HelloWorld::*step)()) {
  runAction(eng::act::sequence({eng::act::delay(seconds), callStep(step)}));
}

eng::Ref<eng::Action> HelloWorld::callStep(void (HelloWorld::*step)()) {
  return eng::act::call([this, step] { (this->*step)(); });
}
