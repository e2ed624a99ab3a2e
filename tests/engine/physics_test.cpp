// The physics rules the battle's numbers rest on: damping per step, speed caps, restitution as a
// product, walls nothing passes, gravity per body, masks, contacts and removal inside them, mass.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/node.h"
#include "engine/physics.h"
#include "engine/physics_pairs.h"

namespace eng {
namespace {

// One bit each, so sides combine with |. The battle's table follows from them: enemy and player
// make 6, player and wall 12, enemy and wall 10.
constexpr int kEnemy = 2, kPlayer = 4, kWall = 8;

// Gives each test an empty scene with zero gravity and one layer for its bodies. A test adds
// bodies, sets their masks and velocities, then moves time on only by calling stepFrame, reading
// results between frames. Gravity, masks and the contact callback are set by the tests that need
// them.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::createWithPhysics();
    world = scene->physicsWorld();
    world->setSpeed(20);
    world->setGravity({0, 0});
    layer = Node::create();
    scene->addChild(layer);
  }

  // The layer's reference keeps the node alive once the local one ends, so the returned pointer
  // holds only while the node stays in the layer. A test that removes a node and still wants to
  // look at it must take its own Ref first.
  Node* addBody(Ref<PhysicsBody> body, Vec2 at) {
    Ref<Node> node = Node::create();
    node->setPosition(at);
    layer->addChild(node);
    node->setBody(body);
    return node;
  }

  // The material lists density, restitution and friction in that order, so the default ball
  // neither bounces nor rubs.
  Node* addBall(Vec2 at, float radius, Material m = {1, 0, 0}) {
    return addBody(PhysicsBody::circle(radius, m), at);
  }

  // A static walled box with the bottom-left corner at the origin, masks as the arena's.
  Node* addArena(Size size, float restitution = 1) {
    // The box is built around its node, so the node sits at half the size to bring the corner to
    // the origin.
    Node* n = addBody(PhysicsBody::edgeBox(size, {1, restitution, 0}, 1),
                      {size.width / 2, size.height / 2});
    n->body()->setDynamic(false);
    setMasks(n->body(), kWall, kEnemy | kPlayer);
    return n;
  }

  // Collision and contact masks are the same, so a pair that collides is also reported to the
  // contact callback.
  static void setMasks(PhysicsBody* b, int category, int others) {
    b->setCategoryMask(category);
    b->setCollisionMask(others);
    b->setContactTestMask(others);
  }

  // Simulated time in one frame: at speed 20 it is 1/3, so a body at velocity 60 travels 20 units
  // a frame.
  float frameDt() const { return world->speed() / 60; }

  Ref<Scene> scene;
  PhysicsWorld* world = nullptr;
  Ref<Node> layer;
};

// The world's index and body steps read Chipmunk's private structs; a Chipmunk that lays them out
// otherwise must stop the build's tests here, before any step goes wrong quietly.
TEST(PhysicsInternals, ChipmunksStructsReadAsItsPublicApiSays) {
  EXPECT_EQ(physics_pairs::layoutMismatch(), "")
      << "engine/physics_pairs.cpp misreads this Chipmunk's structs: compare them with its "
         "chipmunk_structs.h";
}

TEST_F(PhysicsTest, DampingScalesVelocityByClampedFactorEverySubstep) {
  // The last value makes 1 - d * dt negative for an ordinary substep count; the clamp to 0 then
  // stops the body instead of turning it back.
  for (float d : {0.075f, 0.9f, 5000.0f}) {
    SCOPED_TRACE(d);
    PhysicsBody* b = addBall({500, 500}, 10)->body();
    b->setGravityEnabled(false);
    b->setLinearDamping(d);
    b->setVelocity({60, -80});
    world->stepFrame();
    int n = world->lastSubsteps();
    ASSERT_GE(n, 1);
    // Damping compounds per substep, so the count must be read after the step. With d = 0.9 and 4
    // substeps the factor is (1 - 0.075)^4 = 0.732, and 60 becomes 43.9.
    float factor = std::pow(std::clamp(1 - d * frameDt() / n, 0.0f, 1.0f), float(n));
    EXPECT_NEAR(b->velocity().x, 60 * factor, 1e-3);
    EXPECT_NEAR(b->velocity().y, -80 * factor, 1e-3);
    // The next ball starts at the same point and would collide with this one. Removal drops the
    // last reference, so b must not be used after it.
    b->node()->removeFromParent();
  }
}

TEST_F(PhysicsTest, SpeedNeverExceedsLimitEvenRightAfterABounce) {
  addArena({400, 400});
  Node* ball = addBall({200, 100}, 10, {1, 3, 0});  // bounces off at 3x its approach speed
  PhysicsBody* b = ball->body();
  setMasks(b, kEnemy, kWall);
  b->setVelocityLimit(150);
  b->setVelocity({0, -500});
  // The limit already holds when a velocity is set, before any step.
  EXPECT_FLOAT_EQ(b->velocity().length(), 150);
  // Below the limit, so that only the bounce can exceed it: 140 * 3 = 420 must come out as 150.
  b->setVelocity({0, -140});
  float fastest = 0, highest = 0;
  for (int i = 0; i < 30; ++i) {
    world->stepFrame();
    fastest = std::max(fastest, b->velocity().length());
    highest = std::max(highest, b->velocity().y);
  }
  EXPECT_LE(fastest, 150 * 1.0001f);
  EXPECT_GT(highest, 140);  // it did bounce, up to the limit
}

TEST_F(PhysicsTest, RestitutionOfAContactIsTheProductOfBothShapes) {
  Node* floor = addBody(PhysicsBody::edgeBox({2000, 0}, {1, 0.5f, 0}, 1), {0, 0});
  floor->body()->setDynamic(false);
  PhysicsBody* bomb = addBall({0, 40}, 7.5f, {2, 10.9f, 5})->body();
  bomb->setGravityEnabled(false);
  bomb->setVelocity({0, -20});
  // Stops at the first frame that ends with the bomb no longer falling, so the speed read is the
  // one it left the floor with: 20 * 0.5 * 10.9 = 109.
  for (int i = 0; i < 30 && bomb->velocity().y < 0; ++i) world->stepFrame();
  EXPECT_NEAR(bomb->velocity().y, 20 * 5.45f, 20 * 5.45f * 0.02f);
}

TEST_F(PhysicsTest, FastCirclesNeverPassThroughTheArenaWalls) {
  const Size arena{1440, 1440};
  addArena(arena);
  for (float speed : {200.0f, 400.0f}) {
    for (int k = 0; k < 12; ++k) {
      // Twelve directions 30 degrees apart, turned by 0.1 radian so that none runs exactly along
      // an axis.
      float angle = float(k) * 2 * std::numbers::pi_v<float> / 12 + 0.1f;
      Node* ball = addBall({720 + 40.0f * k, 700}, 7.5f, {1, 1, 0});
      PhysicsBody* b = ball->body();
      // Balls do not list their own category, so they cross each other freely and meet only walls.
      // Those of the first speed stay in the arena during the second, where the allowance is
      // wider.
      setMasks(b, kEnemy, kWall);
      b->setGravityEnabled(false);
      b->setVelocity({speed * std::cos(angle), speed * std::sin(angle)});
    }
    for (int frame = 0; frame < 300; ++frame) {
      world->stepFrame();
      // A ball sinks into a wall no deeper than it travels in a substep: its centre stays
      // within the wall's inner surface (one unit inside the box) plus that travel less its
      // radius, however fast it strikes.
      const float sink = speed * frameDt() / static_cast<float>(world->lastSubsteps()) - 7.5f - 1;
      for (const Ref<Node>& n : layer->children()) {
        if (!n->body()->dynamic()) continue;
        Vec2 p = n->position();
        // With speed 400 and 10 substeps, sink is 13.3 - 8.5 = 4.8 outside the box. With 16 or
        // more it turns negative, and the centre must then stay inside.
        ASSERT_TRUE(p.x > -sink && p.x < arena.width + sink && p.y > -sink &&
                    p.y < arena.height + sink)
            << "speed " << speed << " frame " << frame << " at " << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(PhysicsTest, GravityIsSwitchedPerBodyAndStaticBodiesStayPut) {
  world->setGravity({0, -3});
  PhysicsBody* falling = addBall({100, 500}, 10)->body();
  PhysicsBody* floating = addBall({200, 500}, 10)->body();
  floating->setGravityEnabled(false);
  PhysicsBody* wall = addBall({300, 500}, 10)->body();
  wall->setDynamic(false);
  wall->setVelocity({50, 50});
  for (int i = 0; i < 6; ++i) world->stepFrame();
  // Six frames of 1/3 at gravity -3 give -6.
  EXPECT_NEAR(falling->velocity().y, -3 * 6 * frameDt(), 1e-3);
  EXPECT_LT(falling->position().y, 499);
  EXPECT_EQ(floating->position().y, 500);
  EXPECT_EQ(floating->velocity().y, 0);
  EXPECT_EQ(wall->position(), (Vec2{300, 500}));
  // A velocity given to a static body reads back as zero.
  EXPECT_EQ(wall->velocity(), (Vec2{}));
}

// The battle's table: enemy side 2 meets 12, player side 4 meets 10, walls 8 meet 6.
TEST_F(PhysicsTest, MasksDecideWhoCollidesAndWhoIsReported) {
  struct Case {
    const char* what;
    int catA, masksA, catB, masksB;
    bool meet;
  } cases[] = {
      {"enemy and enemy", kEnemy, kPlayer | kWall, kEnemy, kPlayer | kWall, false},
      {"enemy and player", kEnemy, kPlayer | kWall, kPlayer, kEnemy | kWall, true},
      {"player and bolt", kPlayer, kEnemy | kWall, kPlayer, kEnemy | kWall, false},
      {"fallen player", 0, kEnemy | kWall, kEnemy, kPlayer | kWall, false},
  };
  // One willing side is not enough: the fallen player's mask holds the enemy, but its category 0
  // matches nothing in the enemy's mask, so they pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int reports = 0;
    world->setContactBegin([&](const Contact&) {
      ++reports;
      return true;
    });
    PhysicsBody* a = addBall({100, 100}, 10)->body();
    PhysicsBody* b = addBall({140, 100}, 10)->body();
    setMasks(a, c.catA, c.masksA);
    setMasks(b, c.catB, c.masksB);
    a->setVelocity({10, 0});
    b->setVelocity({-10, 0});
    // The gap of 20 closes by 6.7 a frame, so a touch comes at about the third. Bodies that pass
    // end at 133.3 and 106.7, having swapped sides.
    for (int i = 0; i < 10; ++i) world->stepFrame();
    EXPECT_EQ(reports, c.meet ? 1 : 0);
    // Bodies that met bounced apart; the others passed through each other.
    EXPECT_EQ(a->position().x < b->position().x, c.meet);
    layer->removeAllChildren();
  }
}

TEST_F(PhysicsTest, ContactBeginIsCalledOncePerTouchAndCanDropTheContact) {
  world->setGravity({0, -3});
  // Restitution 0 lets the ball settle without bouncing, as each new landing would count as
  // another contact.
  addArena({400, 400}, 0);
  PhysicsBody* resting = addBall({100, 30}, 10)->body();
  PhysicsBody* ghost = addBall({300, 30}, 10)->body();
  setMasks(resting, kEnemy, kWall);
  setMasks(ghost, kPlayer, kWall);
  int restingContacts = 0;
  world->setContactBegin([&](const Contact& c) {
    // Either body may come first in a contact, so both places are checked.
    bool ghostly = c.bodyA == ghost || c.bodyB == ghost;
    if (!ghostly) ++restingContacts;
    EXPECT_EQ(c.nodeA, c.bodyA->node());
    EXPECT_EQ(c.nodeB, c.bodyB->node());
    return !ghostly;
  });
  for (int i = 0; i < 120; ++i) world->stepFrame();
  EXPECT_EQ(restingContacts, 1);
  EXPECT_NEAR(resting->position().y, 1 + 10, 0.5);  // on the floor's inner surface
  EXPECT_LT(ghost->position().y, 0);                // fell through the floor it was let pass
}

TEST_F(PhysicsTest, NodesRemovedInsideTheCallbackLeaveAtOnceAndTheirBodiesAfterTheStep) {
  Node* arena = addArena({400, 400});
  Node* player = addBall({200, 40}, 30);
  setMasks(player->body(), kPlayer, kWall | kEnemy);
  auto shoot = [&](Vec2 from, Vec2 velocity) {
    Node* shot = addBall(from, 7.5f);
    setMasks(shot->body(), kEnemy, kWall | kPlayer);
    shot->body()->setGravityEnabled(false);
    shot->body()->setVelocity(velocity);
  };
  // The middle shot, at x 180, meets the player, whose reach is 30 + 7.5; the others pass it and
  // strike the floor.
  for (int i = 0; i < 5; ++i) shoot({60.0f + 60 * i, 200}, {0, -200});
  // Two shots strike a mine in the same substep; the first contact takes the mine away.
  Node* mine = addBall({200, 300}, 10);
  setMasks(mine->body(), kPlayer, kEnemy);
  shoot({100, 300}, {100, 0});
  shoot({300, 300}, {-100, 0});

  int removed = 0;
  world->setContactBegin([&](const Contact& c) {
    // Dropping the last reference destroys the node and its body inside the step.
    for (Node* n : {c.nodeA, c.nodeB}) {
      // running() skips a node that an earlier contact already took out, so the mine is counted
      // once.
      if (n != player && n != arena && n->running()) ++removed, n->removeFromParent();
    }
    return false;
  });
  int before = world->bodyCount();
  for (int i = 0; i < 20; ++i) world->stepFrame();
  // Five falling shots, the mine and its two shots.
  EXPECT_EQ(removed, 8);
  EXPECT_EQ(world->bodyCount(), before - 8);
  EXPECT_EQ(layer->children().size(), 2u);  // the arena and the player
}

// A body taken away inside a contact leaves with the substep however the game lets it go: its
// node destroyed, its node kept by a reference, or its body disabled. What stays moves the same,
// and nothing new meets the body on its way out.
TEST_F(PhysicsTest, ABodyTakenAwayMidStepLeavesAlikeWhoeverStillHoldsIt) {
  enum class Away { Destroyed, RemovedButHeld, Disabled };
  struct Outcome {
    Vec2 player, playerVelocity, other, otherVelocity;
    int latecomers;
  };
  auto play = [](Away away) {
    Ref<Scene> scene = Scene::createWithPhysics();
    PhysicsWorld* world = scene->physicsWorld();
    // Gravity along the line of the three, so that the doomed body's own (off) counts.
    world->setGravity({-400, 0});
    Ref<Node> layer = Node::create();
    scene->addChild(layer);
    auto ball = [&](Vec2 at, float radius, int category, int others) {
      Ref<Node> n = Node::create();
      n->setPosition(at);
      layer->addChild(n);
      n->setBody(PhysicsBody::circle(radius, {1, 0.5f, 0}));
      n->body()->setCategoryMask(category);
      n->body()->setCollisionMask(others);
      n->body()->setContactTestMask(others);
      return n.get();
    };
    // Both touch the doomed body from the first substep on; the player's pair comes first.
    Node* player = ball({100, 100}, 20, kPlayer, kEnemy);
    Node* doomed = ball({130, 100}, 15, kEnemy, kPlayer | kWall);
    Node* other = ball({160, 100}, 20, kWall, kEnemy);
    player->body()->setVelocity({60, 0});
    doomed->body()->setGravityEnabled(false);
    doomed->body()->setVelocityLimit(5);
    Ref<Node> held;
    bool gone = false;
    int latecomers = 0;
    world->setContactBegin([&](const Contact& c) {
      if (c.nodeA != doomed && c.nodeB != doomed) return true;
      if (gone) return ++latecomers, true;
      gone = true;
      if (away == Away::Disabled) {
        doomed->body()->setEnabled(false);
      } else {
        if (away == Away::RemovedButHeld) held = doomed;
        doomed->removeFromParent();
      }
      return true;
    });
    for (int i = 0; i < 10; ++i) world->stepFrame();
    EXPECT_TRUE(gone);
    return Outcome{player->position(), player->body()->velocity(), other->position(),
                   other->body()->velocity(), latecomers};
  };
  const Outcome destroyed = play(Away::Destroyed);
  EXPECT_EQ(destroyed.latecomers, 0);
  for (Away away : {Away::RemovedButHeld, Away::Disabled}) {
    SCOPED_TRACE(static_cast<int>(away));
    const Outcome o = play(away);
    EXPECT_EQ(o.latecomers, 0);
    EXPECT_EQ(o.player, destroyed.player);
    EXPECT_EQ(o.playerVelocity, destroyed.playerVelocity);
    EXPECT_EQ(o.other, destroyed.other);
    EXPECT_EQ(o.otherVelocity, destroyed.otherVelocity);
  }
}

TEST_F(PhysicsTest, RemovedOrDisabledBodiesKeepTheirObjectsAndLeaveTheSimulation) {
  // This reference keeps the node and its body alive after the callback removes them, so they can
  // still be examined.
  Ref<Node> kept = addBall({100, 100}, 10);
  PhysicsBody* b = kept->body();
  setMasks(b, kEnemy, kWall);
  b->setVelocity({30, 0});
  world->setContactBegin([&](const Contact&) {
    kept->removeFromParent();
    return true;
  });
  Node* wall = addBall({140, 100}, 10);
  wall->body()->setDynamic(false);
  setMasks(wall->body(), kWall, kEnemy);
  for (int i = 0; i < 5; ++i) world->stepFrame();
  EXPECT_FALSE(kept->running());
  EXPECT_EQ(b->world(), nullptr);
  Vec2 where = kept->position();
  world->stepFrame();
  EXPECT_EQ(kept->position(), where);

  PhysicsBody* paused = addBall({300, 300}, 10)->body();
  paused->setVelocity({30, 0});
  paused->setEnabled(false);
  world->stepFrame();
  EXPECT_EQ(paused->position(), (Vec2{300, 300}));
  // The velocity survives being disabled: the body moves on without being given a new one.
  paused->setEnabled(true);
  world->stepFrame();
  EXPECT_GT(paused->position().x, 300);
}

TEST_F(PhysicsTest, MassIsDensityTimesAreaAndFollowsTheFirstShapesDensity) {
  Ref<PhysicsBody> ball = PhysicsBody::circle(10, {2, 0, 0});
  EXPECT_NEAR(ball->mass(), 2 * std::numbers::pi * 100, 1e-2);
  ball->setDensity(5);
  EXPECT_FLOAT_EQ(ball->density(), 5);
  EXPECT_NEAR(ball->mass(), 5 * std::numbers::pi * 100, 1e-2);
  Ref<PhysicsBody> box = PhysicsBody::polygon({{-10, -5}, {10, -5}, {10, 5}, {-10, 5}}, {3, 0, 0});
  EXPECT_NEAR(box->mass(), 3 * 200, 1e-3);

  // A denser body shoves a lighter one harder: the density change reaches the simulation.
  auto pushAfterHit = [&](float density) {
    PhysicsBody* hitter = addBall({100, 100}, 10, {1, 0, 0})->body();
    PhysicsBody* target = addBall({130, 100}, 10, {1, 0, 0})->body();
    // Set after the body has joined the world, so the new mass must reach a body already being
    // simulated.
    hitter->setDensity(density);
    hitter->setVelocity({30, 0});
    for (int i = 0; i < 3; ++i) world->stepFrame();
    // Read before the layer is cleared, which destroys the target.
    float v = target->velocity().x;
    layer->removeAllChildren();
    return v;
  };
  // With equal sizes and no bounce both move on together at 30 * m1 / (m1 + m2): 27.3 for density
  // 10 against 15 for density 1, well over the 22.5 asked for.
  EXPECT_GT(pushAfterHit(10), pushAfterHit(1) * 1.5f);
}

}  // namespace
}  // namespace eng
