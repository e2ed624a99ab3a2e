// Action timing on exact frames, interpolation, repeats, follow clamping, cancelling, and the
// scheduler's pause that holds only the paused node.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/action.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "tests/engine/fake_backend.h"

namespace eng {
namespace {

using testing::runFrames;

// Checks on which frame actions take effect, using a fresh engine with one running scene and one
// layer per test. run() stores the current frame in runOn before attaching an action, and each
// note() call adds its distance from runOn to `fired`, so expectations are frame counts that don't
// depend on when the test started. Time moves only through runFrames, at 60 frames a second. The
// later tests cover interpolation, following, cancelling and pausing on the same nodes.
class ActionTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine::reset();
    scene = Scene::create();
    engine::runScene(scene);
    layer = Node::create();
    scene->addChild(layer);
  }
  void TearDown() override { engine::reset(); }

  // A call that notes the frame it fires on, counted from the frame the action was run on.
  Ref<Action> note() {
    // The subtraction happens when the call fires, so a run() in between moves the base for notes
    // still pending. Actions attached with runAction directly keep the previous base.
    return act::call([this] { fired.push_back(static_cast<int>(engine::frame() - runOn)); });
  }
  void run(Node* n, Ref<Action> a) {
    runOn = engine::frame();
    n->runAction(a);
  }

  Ref<Scene> scene;
  Ref<Node> layer;
  std::vector<int> fired;
  uint64_t runOn = 0;
};

TEST_F(ActionTest, TimedCallsFireOnTheFirstFrameTheirTimeIsReached) {
  struct Case {
    const char* name;
    // A factory and not a finished action, because each round needs a fresh one and the notes have
    // to reach the current fixture.
    std::function<Ref<Action>(ActionTest&)> make;
    std::vector<int> frames;
  };
  // An action first advances on the frame after it was run, so an instant call reports 1 and not
  // 0. A delay of 0.1 is 6 frames and its follower fires on the 6th, not the 7th.
  const Case cases[] = {
      {"call alone", [](ActionTest& t) { return t.note(); }, {1}},
      {"instant steps first",
       [](ActionTest& t) {
         return act::sequence({act::delay(0), t.note()});
       },
       {1}},
      {"delay 1 then call",
       [](ActionTest& t) {
         return act::sequence({act::delay(1), t.note()});
       },
       {60}},
      {"delay 0.1 is due after 6 frames",
       [](ActionTest& t) {
         return act::sequence({act::delay(0.1f), t.note()});
       },
       {6}},
      {"ten delays of 0.1",
       [](ActionTest& t) {
         // 0.1 has no exact float value; ten in a row must still end on frame 60, so rounding
         // errors may not add up to a frame.
         std::vector<Ref<Action>> steps(10, nullptr);
         for (auto& s : steps) s = act::delay(0.1f);
         steps.push_back(t.note());
         return act::sequence(steps);
       },
       {60}},
      {"chain",
       [](ActionTest& t) {
         // Calls take no time of their own: the first note fires on frame 1, yet the half second
         // after it ends on frame 30, not 31.
         return act::sequence(
             {t.note(), act::delay(0.5f), t.note(), act::delay(0.5f), t.note(), t.note()});
       },
       {1, 30, 60, 60}},
      {"repeat 3",
       [](ActionTest& t) {
         // Each round starts where the last one ended, so the notes are exactly 6 frames apart
         // with no frame lost between rounds.
         return act::repeat(act::sequence({act::delay(0.1f), t.note()}), 3);
       },
       {6, 12, 18}},
      {"repeat of an instant", [](ActionTest& t) { return act::repeat(t.note(), 3); }, {1, 1, 1}},
      {"together",
       [](ActionTest& t) {
         // The shorter branch is listed second but notes first, which shows that both run side by
         // side.
         return act::together({act::sequence({act::delay(0.5f), t.note()}),
                               act::sequence({act::delay(0.25f), t.note()})});
       },
       {15, 30}},
      {"after an eased move",
       [](ActionTest& t) {
         // Easing bends the course of the move but not its length, so the follower is still due at
         // 30.
         return act::sequence({act::easeOut(act::moveBy(0.5f, {10, 0}), 2), t.note()});
       },
       {30}},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the same frames on every run
      fired.clear();
      // Shifts the starting frame, so that the two rounds don't begin at the same point of the
      // engine's clock.
      runFrames(7);
      run(layer, c.make(*this));
      runFrames(200);
      EXPECT_EQ(fired, c.frames) << c.name << ", round " << round;
      EXPECT_EQ(layer->runningActionCount(), 0) << c.name;
    }
  }
}

TEST_F(ActionTest, EndlessRepeatOfAnInstantFiresOncePerFrame) {
  // With no duration to wait for, an endless repeat would never leave the frame; it does one round
  // per frame, unlike the counted repeat above, which does all three on frame 1.
  run(layer, act::repeatForever(note()));
  runFrames(5);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ActionTest, IntervalsInterpolateAndEndExactly) {
  Ref<Node> n = Node::create();
  layer->addChild(n);
  n->runAction(act::easeOut(act::moveTo(1, {100, 0}), 2));
  // Half as long as the others, so it has already reached its exact end value at the first check.
  n->runAction(act::fadeTo(0.5f, 100));
  n->runAction(act::scaleTo(1, 3, 2));
  n->runAction(act::rotateBy(1, 90));
  n->runAction(act::tintTo(1, {0, 100, 255}));
  runFrames(30);
  EXPECT_NEAR(n->x(), 100 * std::sqrt(0.5), 1e-3);  // rate 2 at half time: p^(1/2)
  EXPECT_EQ(n->opacity(), 100);
  // Halfway from 1 to 3 is 2, and halfway from 1 to 2 on the other axis is 1.5.
  EXPECT_NEAR(n->scaleX(), 2, 1e-5);
  EXPECT_NEAR(n->scaleY(), 1.5, 1e-5);
  EXPECT_NEAR(n->rotation(), 45, 1e-4);
  // Completes the full second; the end values are compared exactly, because an action must land on
  // its target and not merely near it.
  runFrames(30);
  EXPECT_EQ(n->position(), (Vec2{100, 0}));
  EXPECT_EQ(n->scaleX(), 3);
  EXPECT_EQ(n->rotation(), 90);
  EXPECT_EQ(n->color(), (Color3{0, 100, 255}));
  EXPECT_EQ(n->runningActionCount(), 0);
}

TEST_F(ActionTest, FollowKeepsTheTargetCentredInsideTheBounds) {
  struct Case {
    Rect bounds;
    Vec2 target, expected;
  };
  // The camera moves to half the 480 by 720 screen minus the target, then is held inside the
  // bounds. Target x 10 would give 230 and is held at 0; 1430 would give -1190 and is held at 480
  // - 1440 = -960. Bounds 300 wide leave 180 over, hence 90 on each side.
  const Case cases[] = {
      {{0, 0, 1440, 1440}, {720, 720}, {240 - 720, 360 - 720}},
      {{0, 0, 1440, 1440}, {10, 10}, {0, 0}},
      {{0, 0, 1440, 1440}, {1430, 1430}, {480 - 1440, 720 - 1440}},
      {{100, -50, 1440, 1440}, {0, 0}, {-100, 50}},
      {{0, 0, 300, 1440}, {150, 720}, {90, -360}},  // narrower than the screen: centred
  };
  for (const Case& c : cases) {
    Ref<Node> camera = Node::create();
    scene->addChild(camera);
    Ref<Node> player = Node::create();
    camera->addChild(player);
    player->setPosition(c.target);
    camera->runAction(act::follow(player, c.bounds));
    runFrames(1);
    EXPECT_NEAR(camera->x(), c.expected.x, 1e-3) << c.target.x << "," << c.target.y;
    EXPECT_NEAR(camera->y(), c.expected.y, 1e-3) << c.target.x << "," << c.target.y;
    camera->removeFromParent();
  }
}

TEST_F(ActionTest, StoppingCancelsPendingCallsEvenMidSequence) {
  run(layer, act::sequence({act::delay(0.5f), note()}));
  runFrames(10);
  layer->stopAllActions();
  runFrames(60);
  EXPECT_TRUE(fired.empty());

  // A call that stops its own node's actions: the rest of its sequence never runs.
  run(layer, act::sequence({act::call([this] { layer->stopAllActions(); }), note()}));
  // Due on frame 6, but the call above fires on frame 1 and takes it along, as it runs on the same
  // node.
  Ref<Action> other = act::sequence({act::delay(0.1f), note()});
  layer->runAction(other);
  runFrames(20);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(layer->runningActionCount(), 0);

  // Stopping one action leaves the others.
  Ref<Action> stopped = act::sequence({act::delay(0.1f), note()});
  run(layer, stopped);
  layer->runAction(act::sequence({act::delay(0.2f), note()}));
  layer->stopAction(stopped);
  runFrames(20);
  // The stopped sequence would have noted a 6; only the 12 of the other one may appear.
  EXPECT_EQ(fired, (std::vector<int>{12}));
}

TEST_F(ActionTest, ActionsWaitForTheNodeToBeInTheRunningScene) {
  Ref<Node> loose = Node::create();
  run(loose, act::sequence({act::delay(0.1f), note()}));
  runFrames(20);
  EXPECT_TRUE(fired.empty());
  layer->addChild(loose);
  runFrames(6);
  // The 20 frames outside the scene don't count toward the delay: it begins on joining, so the
  // call comes at 20 + 6.
  EXPECT_EQ(fired, (std::vector<int>{26}));
}

TEST_F(ActionTest, ActionsRunDuringAFrameStartOnTheNext) {
  Ref<Node> other = Node::create();
  layer->addChild(other);
  uint64_t innerFrame = 0;
  run(layer,
      act::call([&] { other->runAction(act::call([&] { innerFrame = engine::frame(); })); }));
  runFrames(3);
  // The outer call fires on the first frame after runOn; the action it attaches must wait for the
  // second, even though its node is already in the scene.
  EXPECT_EQ(innerFrame, runOn + 2);
}

class Counter : public Node {
 public:
  int updates = 0;
  void update(float) override { ++updates; }
};

TEST_F(ActionTest, PausingANodeHoldsOnlyItsOwnUpdatesAndActions) {
  Ref<Counter> parent = make<Counter>();
  Ref<Counter> child = make<Counter>();
  layer->addChild(parent);
  parent->addChild(child);
  parent->scheduleUpdate();
  child->scheduleUpdate();
  int parentCalls = 0, childCalls = 0;
  parent->runAction(act::sequence({act::delay(0.1f), act::call([&] { ++parentCalls; })}));
  child->runAction(act::sequence({act::delay(0.1f), act::call([&] { ++childCalls; })}));
  // Pausing doesn't reach down the tree: the child keeps updating and finishes its delay under a
  // paused parent.
  parent->pause();
  runFrames(10);
  EXPECT_EQ(parent->updates, 0);
  EXPECT_EQ(parentCalls, 0);
  EXPECT_EQ(child->updates, 10);
  EXPECT_EQ(childCalls, 1);
  parent->resume();
  runFrames(5);
  EXPECT_EQ(parentCalls, 0);  // its clock stood still while paused: 5 of 6 frames done
  runFrames(1);
  EXPECT_EQ(parentCalls, 1);
  // One update for each of the 5 + 1 frames since resuming; the ten paused frames are not made up
  // for.
  EXPECT_EQ(parent->updates, 6);
}

}  // namespace
}  // namespace eng
