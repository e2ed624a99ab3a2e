// Touch delivery: when events arrive, who is asked first, swallowing, and listeners removed
// while a touch is being delivered.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "tests/engine/fake_backend.h"

namespace eng {
namespace {

using testing::runFrames;

// Logs the order in which touch listeners are called and compares it with the expected order. Each
// test registers listeners at a fixed priority or on a node, queues touch events, then runs frames
// to have them delivered. The callbacks append to one shared log, so a single comparison checks
// both who was called and in what order. The engine is reset before and after each test, and a
// fresh scene runs so that listeners on nodes have a tree to be ordered by.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset();
    scene = Scene::create();
    engine::runScene(scene);
  }
  void TearDown() override { engine::reset(); }

  // A listener that logs "name:phase" and claims began when `claims`.
  Ref<TouchListener> listener(const std::string& name, bool claims = true, bool swallow = true) {
    Ref<TouchListener> l = TouchListener::create();
    l->swallow = swallow;
    l->began = [this, name, claims](const Touch&) {
      log.push_back(name + ":began");
      return claims;
    };
    l->moved = [this, name](const Touch&) { log.push_back(name + ":moved"); };
    l->ended = [this, name](const Touch& t) {
      log.push_back(name + ":ended");
      lastEnd = t;
    };
    return l;
  }
  void touch(Vec2 from, Vec2 to) {
    // Began gets a frame of its own, so claims are settled before the next two events, which share
    // one frame and arrive in queue order.
    input::queue(input::Phase::Began, from);
    runFrames(1);
    input::queue(input::Phase::Moved, to);
    input::queue(input::Phase::Ended, to);
    runFrames(1);
  }

  Ref<Scene> scene;
  std::vector<std::string> log;
  // A copy of the touch from the latest end, readable after delivery is over.
  Touch lastEnd;
};

TEST_F(InputTest, EventsWaitForTheStartOfTheNextFrame) {
  Ref<TouchListener> a = listener("a");
  input::addListener(a, 0);
  input::queue(input::Phase::Began, {10, 20});
  EXPECT_TRUE(log.empty());
  runFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began"}));
  input::queue(input::Phase::Ended, {30, 40});
  runFrames(1);
  EXPECT_EQ(lastEnd.location, (Vec2{30, 40}));
  // The end event carried only {30, 40}; the start point is remembered from began.
  EXPECT_EQ(lastEnd.startLocation, (Vec2{10, 20}));
}

TEST_F(InputTest, FixedPrioritiesFirstThenFrontMostNodesAndSwallowingStopsTheRest) {
  Ref<Node> back = Node::create(), front = Node::create(), away = Node::create();
  // The higher z is added first, so order of adding cannot pass for draw order.
  scene->addChild(front, 2);
  scene->addChild(back, 1);
  // Those that decline are asked once and hear no more; "back" claims, so it alone gets the move
  // and the end.
  Ref<TouchListener> high = listener("fixed5", false), low = listener("fixed-3", false),
                     onBack = listener("back"), onFront = listener("front", false),
                     onAway = listener("away");
  input::addListener(onBack, back);
  input::addListener(onFront, front);
  input::addListener(onAway, away);  // not in the running scene: never asked
  input::addListener(high, 5);
  input::addListener(low, -3);
  touch({1, 1}, {2, 2});
  EXPECT_EQ(log, (std::vector<std::string>{"fixed-3:began", "fixed5:began", "front:began",
                                           "back:began", "back:moved", "back:ended"}));

  // A claim without swallowing lets later listeners claim the same touch too.
  log.clear();
  input::removeAll();
  Ref<TouchListener> share = listener("share", true, false), last = listener("last");
  input::addListener(share, 1);
  input::addListener(last, 2);
  touch({1, 1}, {2, 2});
  EXPECT_EQ(log, (std::vector<std::string>{"share:began", "last:began", "share:moved", "last:moved",
                                           "share:ended", "last:ended"}));
}

TEST_F(InputTest, ListenersRemovedDuringDeliveryAreNotCalledAgain) {
  Ref<TouchListener> first = listener("first", false), second = listener("second");
  // Returning false leaves the touch open, so only the removal keeps "second" from being asked.
  first->began = [&](const Touch&) {
    log.push_back("first:began");
    input::removeListener(second);
    return false;
  };
  input::addListener(first, 1);
  input::addListener(second, 2);
  touch({1, 1}, {2, 2});
  EXPECT_EQ(log, (std::vector<std::string>{"first:began"}));

  // A claimer that removes itself on move gets no end; one whose node goes away is dropped.
  log.clear();
  Ref<TouchListener> self = listener("self");
  // Captured by reference: a Ref copied into the listener's own callback would keep it alive in a
  // cycle.
  self->moved = [&](const Touch&) {
    log.push_back("self:moved");
    input::removeListener(self);
  };
  // Priority 0 comes before "first", still registered at 1, and swallowing keeps that one out of
  // the log.
  input::addListener(self, 0);
  touch({1, 1}, {2, 2});
  EXPECT_EQ(log, (std::vector<std::string>{"self:began", "self:moved"}));

  log.clear();
  // Without this, "first" would log its began and the log would not stay empty.
  input::removeAll();
  {
    Ref<Node> n = Node::create();
    scene->addChild(n);
    input::addListener(listener("node"), n);
    n->removeFromParent();
  }
  touch({1, 1}, {2, 2});
  EXPECT_TRUE(log.empty());
}

// The run's recording and a battle's replay watch the queue at once: each watcher hears every
// touch, key and focus change as it is queued, in the order the watchers came; one removed hears
// no more while the other goes on.
TEST_F(InputTest, EveryQueueWatcherHearsEachEventAsItIsQueued) {
  std::vector<std::string> heard;
  auto watcherNamed = [&heard](const std::string& name) {
    return [&heard, name](const input::Queued& q) {
      heard.push_back(name + (q.kind == input::Queued::Kind::Touch ? ":touch"
                              : q.kind == input::Queued::Kind::Key ? ":key"
                                                                   : ":focus"));
    };
  };
  const int first = input::addQueueWatcher(watcherNamed("first"));
  const int second = input::addQueueWatcher(watcherNamed("second"));
  input::queue(input::Phase::Began, {1, 2});
  input::pressKey(input::Key::P);
  input::queueFocus(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"first:touch", "second:touch", "first:key",
                                             "second:key", "first:focus", "second:focus"}));
  input::removeQueueWatcher(first);
  heard.clear();
  input::queue(input::Phase::Ended, {1, 2});
  EXPECT_EQ(heard, (std::vector<std::string>{"second:touch"}));
  input::removeQueueWatcher(second);
  input::queue(input::Phase::Began, {1, 2});
  EXPECT_EQ(heard.size(), 1u);
  runFrames(1);
}

}  // namespace
}  // namespace eng
