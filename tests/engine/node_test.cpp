// The scene graph: lifetime through references, draw order, removal with clean-up, transforms,
// scene changes through a fade, labels and the texture cache.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <type_traits>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/trace.h"
#include "tests/engine/fake_backend.h"

namespace eng {
namespace {

using testing::FakeRenderer;
using testing::runFrames;

int g_destroyed = 0;
class Tracked : public Node {
 public:
  ~Tracked() override { ++g_destroyed; }
};

class NamedLayer : public Layer {
 public:
  explicit NamedLayer(const char* name) : name_(name) {}
  const char* sceneName() const override { return name_; }

 private:
  const char* name_;
};

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset();
    backend.unreadable = {"missing.png"};
    engine::setBackend(&backend);
    g_destroyed = 0;
    scene = Scene::create();
    engine::runScene(scene);
  }
  void TearDown() override {
    engine::reset();
    engine::setBackend(nullptr);
  }
  NullBackend backend;
  Ref<Scene> scene;
};

TEST_F(NodeTest, ARemovedNodeHeldInAnArrayStaysValidAndInert) {
  Ref<ObjectArray> units = make<ObjectArray>();
  {
    Ref<Tracked> unit = make<Tracked>();
    scene->addChild(unit);
    units->add(unit);
  }
  auto* unit = units->atAs<Tracked>(0);
  bool fired = false;
  unit->runAction(act::sequence({act::delay(0.1f), act::call([&] { fired = true; })}));
  unit->removeFromParent();
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(unit->parent(), nullptr);
  EXPECT_FALSE(unit->running());
  // Acting on it has no visible effect and never crashes.
  unit->setPosition(5, 5);
  unit->runAction(act::call([&] { fired = true; }));
  unit->removeFromParent();
  runFrames(20);
  EXPECT_FALSE(fired);
  units->clear();
  EXPECT_EQ(g_destroyed, 1);
}

// A handle converts up the class tree by itself; down only through castRef, which checks.
static_assert(std::is_convertible_v<Ref<Sprite>, Ref<Node>>);
static_assert(!std::is_constructible_v<Ref<Sprite>, Ref<Node>>);
static_assert(!std::is_constructible_v<Ref<Sprite>, Ref<Label>>);

TEST_F(NodeTest, ACheckedCastGivesTheObjectOnlyAsWhatItIs) {
  Ref<Node> node = Sprite::createEmpty({1, 1});
  Ref<Sprite> sprite = castRef<Sprite>(node);
  EXPECT_EQ(sprite.get(), node.get());
  EXPECT_EQ(node->refCount(), 2);
  EXPECT_EQ(castRef<Label>(node), nullptr);
  EXPECT_EQ(castRef<Sprite>(Ref<Node>()), nullptr);
  EXPECT_EQ(node->refCount(), 2);
}

TEST_F(NodeTest, ChildrenOutliveTheirParentWithoutPointingBack) {
  Ref<Node> child = Node::create();
  {
    Ref<Node> parent = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    parent->removeFromParent();
  }
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(child->scene(), nullptr);
  child->removeFromParent();
}

TEST_F(NodeTest, ASceneFindsItsFirstChildOfAType) {
  struct Panel : Layer {};
  Ref<Scene> scene = Scene::create();
  EXPECT_EQ(scene->layer<Layer>(), nullptr);
  Ref<Sprite> sprite = Sprite::createEmpty({1, 1});
  Ref<Layer> screen = make<Layer>();
  Ref<Panel> first = make<Panel>(), second = make<Panel>();
  scene->addChild(sprite);
  scene->addChild(screen);
  scene->addChild(first);
  scene->addChild(second);
  EXPECT_EQ(scene->layer<Layer>(), screen.get());
  EXPECT_EQ(scene->layer<Panel>(), first.get());
  EXPECT_EQ(scene->layer<Sprite>(), sprite.get());
  EXPECT_EQ(scene->layer<Label>(), nullptr);
}

TEST_F(NodeTest, DrawOrderIsLocalZThenOrderOfAdding) {
  Ref<Node> p = Node::create();
  const int zs[] = {1, 0, 1, -1, 0};
  std::vector<Node*> made;
  for (int i = 0; i < 5; ++i) {
    Ref<Node> n = Node::create();
    n->setTag(i);
    p->addChild(n, zs[i]);
    made.push_back(n);
  }
  auto tags = [&] {
    std::vector<int> t;
    for (auto& c : p->children()) t.push_back(c->tag());
    return t;
  };
  EXPECT_EQ(tags(), (std::vector<int>{3, 1, 4, 0, 2}));
  made[4]->setLocalZOrder(1);  // a tie with 0 and 2: keeps its place by order of adding
  EXPECT_EQ(tags(), (std::vector<int>{3, 1, 0, 2, 4}));
  made[0]->setLocalZOrder(-5);
  EXPECT_EQ(tags(), (std::vector<int>{0, 3, 1, 2, 4}));

  // The renderer's walk: negative z before the parent, hidden subtrees skipped.
  for (Node* n : made) n->addChild(Sprite::create("a.png"));
  Ref<Sprite> self = Sprite::create("a.png");
  self->addChild(p);
  made[1]->setVisible(false);
  FakeRenderer r;
  drawTree(self, r);
  EXPECT_EQ(r.quads.size(), 5u);
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndTakesBodiesOutOfTheWorld) {
  Ref<Scene> world = Scene::createWithPhysics();
  engine::runScene(world);
  runFrames(1);
  Ref<Node> layer = Node::create();
  world->addChild(layer);
  Ref<Node> unit = Node::create();
  Ref<Node> part = Node::create();
  unit->addChild(part);
  unit->setBody(PhysicsBody::circle(10, {}));
  part->setBody(PhysicsBody::circle(5, {}));
  EXPECT_EQ(world->physicsWorld()->bodyCount(), 0);  // not in the scene yet
  layer->addChild(unit);
  EXPECT_EQ(world->physicsWorld()->bodyCount(), 2);
  unit->setPosition(40, 50);
  EXPECT_EQ(unit->body()->position(), (Vec2{40, 50}));

  int calls = 0;
  unit->runAction(act::sequence({act::delay(0.1f), act::call([&] { ++calls; })}));
  unit->scheduleUpdate();
  unit->removeFromParent(true);
  EXPECT_EQ(world->physicsWorld()->bodyCount(), 0);
  EXPECT_EQ(unit->runningActionCount(), 0);
  layer->addChild(unit);  // back in: body returns, the stopped action does not
  EXPECT_EQ(world->physicsWorld()->bodyCount(), 2);
  runFrames(10);
  EXPECT_EQ(calls, 0);
}

TEST_F(NodeTest, WorldAndLocalCoordinatesRoundTrip) {
  Ref<Sprite> parent = Sprite::create("a.png");  // 4 x 2, anchor at the centre
  scene->addChild(parent);
  parent->setPosition(100, 200);
  parent->setRotation(90);
  parent->setScale(2);
  Ref<Node> child = Node::create();
  parent->addChild(child);
  // Local origin is the bottom-left of the content box; rotation is clockwise on screen.
  Vec2 w = parent->toWorld({2, 1});  // the centre of the content
  EXPECT_NEAR(w.x, 100, 1e-4);
  EXPECT_NEAR(w.y, 200, 1e-4);
  Vec2 right = parent->toWorld({3, 1});  // one unit right of the centre turns to point down
  EXPECT_NEAR(right.x, 100, 1e-4);
  EXPECT_NEAR(right.y, 198, 1e-4);
  Vec2 back = parent->toLocal({57, -3});
  Vec2 again = parent->toWorld(back);
  EXPECT_NEAR(again.x, 57, 1e-3);
  EXPECT_NEAR(again.y, -3, 1e-3);
}

TEST_F(NodeTest, ReplaceSceneFadesOutStopsTheOldAtOnceAndHandsOverAtHalfTime) {
  char path[] = "/tmp/mirajion-trace-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(trace::open(path));

  Ref<Tracked> oldLayer = make<Tracked>();
  int oldCalls = 0;
  oldLayer->runAction(act::repeatForever(act::call([&] { ++oldCalls; })));
  scene->addChild(oldLayer);
  Ref<Node> kept = oldLayer;  // held by the game: stays valid after the scene goes
  oldLayer.reset();
  runFrames(2);
  EXPECT_EQ(oldCalls, 2);

  Ref<Scene> next = Scene::create();
  next->addChild(make<NamedLayer>("battle"));
  int newCalls = 0;
  next->runAction(act::repeatForever(act::call([&] { ++newCalls; })));
  uint64_t start = engine::frame();
  engine::replaceScene(next, 1.0f);
  Scene* old = scene.get();
  scene.reset();
  runFrames(15);
  EXPECT_EQ(oldCalls, 2);  // stopped at once
  EXPECT_EQ(engine::runningScene(), old);
  EXPECT_NEAR(engine::fadeAmount(), 0.5f, 1e-6);
  runFrames(14);
  EXPECT_EQ(engine::runningScene(), old);
  EXPECT_EQ(newCalls, 0);
  runFrames(1);  // frame start + 30: the new scene takes over and runs in this frame
  EXPECT_EQ(engine::runningScene(), next.get());
  EXPECT_EQ(engine::fadeAmount(), 1.0f);
  EXPECT_EQ(newCalls, 1);  // it runs from the frame it takes over
  EXPECT_EQ(kept->parent(), nullptr);
  runFrames(15);
  EXPECT_NEAR(engine::fadeAmount(), 0.5f, 1e-6);
  runFrames(15);
  EXPECT_EQ(engine::fadeAmount(), 0.0f);
  EXPECT_EQ(newCalls, 31);
  trace::close();

  std::ifstream in(path);
  std::string line, all;
  while (std::getline(in, line)) all += line + "\n";
  EXPECT_EQ(all, "{\"frame\":" + std::to_string(start + 30) +
                     ",\"event\":\"scene\",\"name\":\"battle\"}\n");
  std::remove(path);
  kept.reset();
  EXPECT_EQ(g_destroyed, 1);
}

// One particle, emitted 20 points to the right of its emitter (a radial emitter of fixed radius
// and angle 0), 8 points across and turned 30 degrees, in an emitter under a parent scaled 1.5.
TEST_F(NodeTest, ParticlesTurnAndScaleWithTheirEmitter) {
  struct Drawn {
    Vec2 centre;
    float size, rotation;
  };
  struct ParticleRecorder : FakeRenderer {
    std::vector<Drawn> drawn;
    void drawParticle(Texture*, Vec2 centre, float size, float rotation, Color4, bool) override {
      drawn.push_back({centre, size, rotation});
    }
  };
  const std::string keys[][2] = {
      {"maxParticles", "<integer>1</integer>"}, {"emitterType", "<integer>1</integer>"},
      {"particleLifespan", "<real>1</real>"},   {"particleLifespanVariance", "<real>0</real>"},
      {"angle", "<real>0</real>"},              {"angleVariance", "<real>0</real>"},
      {"maxRadius", "<real>20</real>"},         {"maxRadiusVariance", "<real>0</real>"},
      {"minRadius", "<real>20</real>"},         {"minRadiusVariance", "<real>0</real>"},
      {"rotatePerSecond", "<real>0</real>"},    {"rotatePerSecondVariance", "<real>0</real>"},
      {"startParticleSize", "<real>8</real>"},  {"startParticleSizeVariance", "<real>0</real>"},
      {"finishParticleSize", "<real>8</real>"}, {"finishParticleSizeVariance", "<real>0</real>"},
      {"rotationStart", "<real>30</real>"},     {"rotationStartVariance", "<real>0</real>"},
      {"rotationEnd", "<real>30</real>"},       {"rotationEndVariance", "<real>0</real>"},
      {"startColorAlpha", "<real>1</real>"},    {"finishColorAlpha", "<real>1</real>"},
  };
  std::string plist = "<plist version=\"1.0\"><dict>";
  for (const auto& [key, value] : keys) plist += "<key>" + key + "</key>" + value;
  plist += "</dict></plist>";
  const auto definition = ParticleSystem::readDefinition(plist, "one.plist");

  struct Case {
    float scaleX, scaleY, rotation;
    Vec2 centre;  // on screen
    float size, turned;
  };
  // The parent: at (100, 50), scale 1.5; the emitter at (10, 20) in it, on screen (115, 80).
  const Case cases[] = {
      {1, 1, 0, {145, 80}, 12, 30},      // as emitted: 20 to the right, times the parent's 1.5
      {2, 2, 90, {115, 20}, 24, 120},    // turned a quarter clockwise and doubled: 40 down
      {2, 0.5f, 0, {175, 80}, 6, 30},    // stretched along x: the offset stretches, the size not
      {-1, 1, 180, {145, 80}, 12, 210},  // mirrored and turned back round: 20 to the right again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scaleX) + " x " + std::to_string(c.scaleY) + " turned " +
                 std::to_string(c.rotation));
    Ref<Node> parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(1.5f);
    Ref<ParticleSystem> emitter = ParticleSystem::create(definition);
    emitter->setPosition(10, 20);
    emitter->setScaleX(c.scaleX);
    emitter->setScaleY(c.scaleY);
    emitter->setRotation(c.rotation);
    parent->addChild(emitter);
    emitter->stepContent(1.0f);  // one emission interval: the one particle
    ASSERT_EQ(emitter->particleCount(), 1);
    ParticleRecorder r;
    drawTree(parent, r);
    ASSERT_EQ(r.drawn.size(), 1u);
    EXPECT_NEAR(r.drawn[0].centre.x, c.centre.x, 1e-3f);
    EXPECT_NEAR(r.drawn[0].centre.y, c.centre.y, 1e-3f);
    EXPECT_FLOAT_EQ(r.drawn[0].size, c.size);
    EXPECT_FLOAT_EQ(r.drawn[0].rotation, c.turned);
  }
}

TEST_F(NodeTest, LabelsReadBackTheirTextAndRenderLazilyOnce) {
  Ref<Label> label = Label::create("『強』LV.７", "HiraKakuProN-W6", 20);
  EXPECT_EQ(label->text(), "『強』LV.７");
  EXPECT_EQ(backend.textsRendered.size(), 0u);
  scene->addChild(label);
  label->setPosition(100, 100);
  FakeRenderer r;
  drawTree(scene, r);
  drawTree(scene, r);
  EXPECT_EQ(backend.textsRendered.size(), 1u);
  ASSERT_EQ(r.quads.size(), 2u);
  const std::string text = "『強』LV.７";
  float width = 10.0f * static_cast<float>(text.size());
  EXPECT_EQ(label->contentSize(), (Size{width, 20}));
  // Centred on its position from the very first draw.
  EXPECT_NEAR(r.quads[0].transform.tx, 100 - width / 2, 1e-3);
  EXPECT_NEAR(r.quads[0].transform.ty, 90, 1e-3);
  label->setText("NEXT:第1次大規模侵攻");
  EXPECT_EQ(label->text(), "NEXT:第1次大規模侵攻");
  drawTree(scene, r);
  EXPECT_EQ(backend.textsRendered.size(), 2u);
  EXPECT_EQ(backend.textsRendered.back(), "NEXT:第1次大規模侵攻");
}

TEST_F(NodeTest, TexturesAreOnePerNameAndAMissingPictureIsAPlaceholderNamedOnce) {
  Texture* a = textures::get("unit.png");
  EXPECT_EQ(textures::get("unit.png"), a);
  EXPECT_NE(textures::get("other.png"), a);
  EXPECT_EQ(a->fileName(), "unit.png");
  EXPECT_EQ(Sprite::create("unit.png")->texture(), a);
  EXPECT_EQ(backend.picturesLoaded, (std::vector<std::string>{"unit.png", "other.png"}));

  ::testing::internal::CaptureStderr();
  Texture* m = textures::get("missing.png");
  textures::get("missing.png");
  Ref<Sprite> s = Sprite::create("missing.png");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "mirajion: cannot load picture 'missing.png': not found or not readable\n");
  EXPECT_TRUE(m->placeholder());
  EXPECT_EQ(m->fileName(), "missing.png");
  ASSERT_EQ(m->width(), 64);
  const auto& px = m->pixels();
  EXPECT_EQ(px[0], 255);  // magenta and black squares
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[8 * 4], 0);
  EXPECT_EQ(s->contentSize(), (Size{64, 64}));

  // A sprite keeps its texture valid even when the cache is dropped.
  Ref<Sprite> unit = Sprite::create("unit.png");
  textures::clear();
  EXPECT_EQ(unit->texture()->fileName(), "unit.png");
}

}  // namespace
}  // namespace eng
