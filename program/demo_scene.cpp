// The engine demo scene: a walled box with a ball that can be grabbed, dragged and thrown, a few
// animated sprites, Japanese labels and particle effects. Built on the engine API only.
#include "program/demo_scene.h"

#include <algorithm>
#include <deque>

#include "app/texts.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/physics.h"

namespace demo {

namespace {

constexpr float kBallRadius = 40;
constexpr float kGrabReach = 70;          // how far from the ball's centre a touch still grabs it
constexpr float kThrowSpeedLimit = 2500;  // points per second
constexpr float kBurstSpeed = 350;        // wall hits faster than this throw sparks
constexpr int kBallCategory = 1;
constexpr int kWallCategory = 2;
constexpr int kThrowHistoryFrames = 4;  // the throw velocity is the motion over these frames

class DemoLayer : public eng::Layer {
 public:
  static eng::Ref<DemoLayer> create() { return eng::setUp(new DemoLayer()); }

  bool init() override {
    if (!Layer::init()) return false;
    const eng::Size size = eng::engine::visibleSize();
    const eng::Vec2 centre{size.width / 2, size.height / 2};

    auto back = eng::Sprite::create("back.jpg");
    back->setPosition(centre);
    back->setScale(0.375f);
    addChild(back, -10);

    // Labels on a dark band, so that they read over the bright sky.
    auto band = eng::Sprite::create("back2.png");
    band->setPosition(centre.x, size.height * 0.905f);
    band->setScale(size.width / std::max(1.0f, band->contentSize().width),
                   size.height * 0.15f / std::max(1.0f, band->contentSize().height));
    addChild(band, 9);
    auto title = eng::Label::create(texts::get(texts::Text::DemoTitle), texts::kLabelFont, 34);
    title->setPosition(centre.x, size.height * 0.93f);
    addChild(title, 10);
    auto hint = eng::Label::create(texts::get(texts::Text::DemoHint), texts::kLabelFont, 20);
    hint->setPosition(centre.x, size.height * 0.875f);
    hint->setColor({255, 230, 150});
    hint->runAction(eng::act::repeatForever(
        eng::act::sequence({eng::act::fadeTo(0.8f, 120), eng::act::fadeTo(0.8f, 255)})));
    addChild(hint, 10);

    // Sprites that show the actions: a bobbing hero, a turning enemy, a pulsing one.
    auto hero = eng::Sprite::create("run1.png");
    hero->setPosition(size.width * 0.22f, size.height * 0.2f);
    hero->setScale(0.75f);
    hero->runAction(eng::act::repeatForever(
        eng::act::sequence({eng::act::easeOut(eng::act::moveBy(0.6f, {0, 24}), 2),
                            eng::act::moveBy(0.6f, {0, -24})})));
    addChild(hero);

    auto enemy = eng::Sprite::create("enemy1.png");
    enemy->setPosition(size.width * 0.8f, size.height * 0.7f);
    enemy->setScale(0.25f);
    enemy->runAction(eng::act::repeatForever(eng::act::rotateBy(4, 360)));
    addChild(enemy);

    auto pulsing = eng::Sprite::create("enemy2.png");
    pulsing->setPosition(size.width * 0.2f, size.height * 0.7f);
    pulsing->setScale(0.4f);
    pulsing->runAction(eng::act::repeatForever(
        eng::act::sequence({eng::act::together({eng::act::scaleTo(0.7f, 0.5f),
                                                eng::act::tintTo(0.7f, {255, 140, 140})}),
                            eng::act::together({eng::act::scaleTo(0.7f, 0.4f),
                                                eng::act::tintTo(0.7f, {255, 255, 255})})})));
    addChild(pulsing);

    // The box: four walls around the visible area.
    auto walls = eng::Node::create();
    walls->setPosition(centre);
    auto wallBody = eng::PhysicsBody::edgeBox(size, {1, 0.9f, 0.3f});
    wallBody->setDynamic(false);
    wallBody->setCategoryMask(kWallCategory);
    wallBody->setCollisionMask(kBallCategory);
    wallBody->setContactTestMask(kBallCategory);
    walls->setBody(wallBody);
    addChild(walls);

    auto ball = eng::Sprite::create("bomb2.png");
    ball_ = ball;  // held by the layer once added below
    ball_->setScale(2 * kBallRadius / std::max(1.0f, ball_->contentSize().width));
    ball_->setPosition(centre.x, size.height * 0.45f);
    auto ballBody = eng::PhysicsBody::circle(kBallRadius, {1, 0.85f, 0.3f});
    ballBody->setCategoryMask(kBallCategory);
    ballBody->setCollisionMask(kWallCategory);
    ballBody->setContactTestMask(kWallCategory);
    ballBody->setVelocityLimit(kThrowSpeedLimit);
    ball_->setBody(ballBody);
    addChild(ball, 5);

    auto ring = eng::Sprite::create("bolt1.png");
    ring_ = ring;
    ring_->setScale(0.6f);
    ring_->setOpacity(0);
    ring_->runAction(eng::act::repeatForever(eng::act::rotateBy(1, 180)));
    addChild(ring, 4);

    auto trail = eng::ParticleSystem::create("boost.plist");
    trail_ = trail;
    trail_->setDuration(-1);
    addChild(trail, 3);

    auto listener = eng::TouchListener::create();
    listener->began = [this](const eng::Touch& t) { return touchBegan(t); };
    listener->moved = [this](const eng::Touch& t) { touchMoved(t); };
    listener->ended = [this](const eng::Touch& t) { touchEnded(t); };
    listener->cancelled = [this](const eng::Touch& t) { touchEnded(t); };
    listener_ = listener;
    eng::input::addListener(listener_, this);

    scheduleUpdate();
    return true;
  }

  const char* sceneName() const override { return "demo"; }

  ~DemoLayer() override {
    if (listener_) eng::input::removeListener(listener_);
  }

  // Once the layer is in its scene the world exists: wall hits throw sparks.
  void hookContacts(eng::PhysicsWorld* world) {
    world->setGravity({0, -900});
    world->setContactBegin([this](const eng::Contact&) {
      onWallHit();
      return true;
    });
  }

  // Every frame: the trail and the grab ring follow the ball; a held ball stays in the hand.
  void update(float) override {
    const eng::Vec2 at = ball_->position();
    trail_->setPosition(at);
    ring_->setPosition(at);
    if (held_) {
      ball_->body()->setVelocity({0, 0});
      history_.push_back(at);
      while (history_.size() > kThrowHistoryFrames + 1) history_.pop_front();
    }
  }

  void dumpState(eng::JsonWriter& out) const override {
    out.key("demo");
    out.beginObject();
    const eng::PhysicsBody* body = ball_->body();
    out.field("ballX", ball_->x());
    out.field("ballY", ball_->y());
    out.field("ballVX", body->velocity().x);
    out.field("ballVY", body->velocity().y);
    out.field("held", held_);
    out.field("throws", throws_);
    out.field("wallHits", wallHits_);
    out.field("trailActive", trail_->active());
    out.endObject();
  }

 private:
  bool touchBegan(const eng::Touch& t) {
    if (t.location.distance(ball_->position()) > kGrabReach) {
      sparksAt(t.location);
      return false;
    }
    held_ = true;
    history_.clear();
    ball_->body()->setGravityEnabled(false);
    ball_->body()->setVelocity({0, 0});
    ring_->setOpacity(255);
    moveBallTo(t.location);
    return true;
  }

  void touchMoved(const eng::Touch& t) {
    if (held_) moveBallTo(t.location);
  }

  void touchEnded(const eng::Touch& t) {
    if (!held_) return;
    moveBallTo(t.location);
    // A finger usually lifts where it last moved; that sample would only slow the throw down.
    if (history_.empty() || !(history_.back() == ball_->position()))
      history_.push_back(ball_->position());
    held_ = false;
    ring_->setOpacity(0);
    eng::Vec2 velocity;
    if (history_.size() >= 2) {
      const float frames = static_cast<float>(history_.size() - 1);
      velocity = (history_.back() - history_.front()) * (60.0f / frames);
    }
    if (velocity.length() > kThrowSpeedLimit)
      velocity = velocity * (kThrowSpeedLimit / velocity.length());
    ball_->body()->setGravityEnabled(true);
    ball_->body()->setVelocity(velocity);
    ++throws_;
  }

  // Keeps the ball's whole disc inside the box while it is dragged.
  void moveBallTo(eng::Vec2 p) {
    const eng::Size size = eng::engine::visibleSize();
    p.x = std::clamp(p.x, kBallRadius + 2, size.width - kBallRadius - 2);
    p.y = std::clamp(p.y, kBallRadius + 2, size.height - kBallRadius - 2);
    ball_->setPosition(p);
  }

  void onWallHit() {
    ++wallHits_;
    if (ball_->body()->velocity().length() < kBurstSpeed) return;
    sparksAt(ball_->position());
  }

  void sparksAt(eng::Vec2 at) {
    auto burst = eng::ParticleSystem::create("collision.plist");
    burst->setPosition(at);
    addChild(burst, 6);
    eng::Ref<eng::ParticleSystem> keep = burst;
    runAction(eng::act::sequence(
        {eng::act::delay(2.0f), eng::act::call([keep] { keep->removeFromParent(); })}));
  }

  eng::Sprite* ball_ = nullptr;
  eng::Sprite* ring_ = nullptr;
  eng::ParticleSystem* trail_ = nullptr;
  eng::Ref<eng::TouchListener> listener_;
  bool held_ = false;
  std::deque<eng::Vec2> history_;  // ball positions over the last frames while held
  int throws_ = 0;
  int wallHits_ = 0;
};

}  // namespace

eng::Ref<eng::Scene> createScene() {
  auto scene = eng::Scene::createWithPhysics();
  auto layer = DemoLayer::create();
  if (!layer) return nullptr;
  layer->hookContacts(scene->physicsWorld());
  scene->addChild(layer);
  return scene;
}

}  // namespace demo
