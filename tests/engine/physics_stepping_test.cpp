// The world's stepping by reach (the default) against the fine stepping (every
// body within 8 units a substep): the battle's shots in the battle's arena take the same paths,
// and thin bodies that may meet never pass each other unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/node.h"
#include "engine/physics.h"

namespace eng {
namespace {

constexpr float kU = 0.75f;  // the battle's scale of body sizes
constexpr float kW = 480, kH = 720;
constexpr int kEnemySide = 2, kPlayerSide = 4, kWall = 8;

struct World {
  Ref<Scene> scene;
  PhysicsWorld* world;
  Ref<Node> layer;
  std::vector<PhysicsBody*> bodies;
  std::vector<int> strikes;  // contacts begun, per body in `bodies`

  explicit World(PhysicsWorld::Stepping stepping) {
    scene = Scene::createWithPhysics();
    world = scene->physicsWorld();
    world->setSpeed(20);
    world->setGravity({0, -3});
    world->setSteppingForTests(stepping);
    layer = Node::create();
    scene->addChild(layer);
    // The battle's walls: edges of the battle's materials.
    struct Wall {
      Size size;
      Vec2 at;
      Material material;
    };
    for (const Wall& w : {Wall{{5 * kW, 0}, {2.5f * kW, 0.15f * kH}, {1, 0.5f, 0.1f}},
                          Wall{{5 * kW, 0}, {2.5f * kW, 2 * kH}, {1, 0.1f, 0.1f}},
                          Wall{{0, 2 * kH}, {0, kH}, {1, 0.3f, 0.1f}},
                          Wall{{0, 2 * kH}, {3 * kW, kH}, {1, 0.3f, 0.1f}}}) {
      Ref<PhysicsBody> body = PhysicsBody::edgeBox(w.size, w.material, 1);
      body->setDynamic(false);
      add(body, w.at, kWall, kEnemySide | kPlayerSide, false);
    }
    world->setContactBegin([this](const Contact& c) {
      for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i] == c.bodyA || bodies[i] == c.bodyB) ++strikes[i];
      return true;
    });
  }

  PhysicsBody* add(Ref<PhysicsBody> body, Vec2 at, int category, int meets, bool watched = true) {
    Ref<Node> node = Node::create();
    node->setPosition(at);
    layer->addChild(node);
    node->setBody(body);
    body->setCategoryMask(category);
    body->setCollisionMask(meets);
    body->setContactTestMask(meets);
    if (watched) {
      bodies.push_back(body.get());
      strikes.push_back(0);
    }
    return body.get();
  }
};

Ref<PhysicsBody> shotBody(float radius, Material m) {
  Ref<PhysicsBody> b = PhysicsBody::circle(radius, m);
  b->setRotationEnabled(false);
  b->setLinearDamping(0);
  return b;
}

// The battle's shots: fired at the unit speed limit in every direction, and falling bombs with
// the damping the battle draws for them.
void launchShots(World& w) {
  for (int k = 0; k < 24; ++k) {
    const float a = static_cast<float>(k) * 2 * std::numbers::pi_v<float> / 24 + 0.05f;
    Ref<PhysicsBody> shot = shotBody(20 * kU, {0.4f, 0.9f, 5});
    shot->setGravityEnabled(false);
    shot->setVelocityLimit(200);
    w.add(shot, {kW * (0.5f + 0.08f * static_cast<float>(k)), kH * 0.9f}, kEnemySide,
          kPlayerSide | kWall)
        ->setVelocity({200 * std::cos(a), 200 * std::sin(a)});
  }
  for (int k = 0; k < 10; ++k) {
    Ref<PhysicsBody> bomb = shotBody(10 * kU, {2, 10.9f, 5});
    bomb->setLinearDamping(static_cast<float>(k + 1) / 10);
    const float x = kW * (0.4f + 0.2f * static_cast<float>(k));
    const float y = kH * (0.5f + 0.1f * static_cast<float>(k % 4));
    w.add(bomb, {x, y}, kEnemySide, kPlayerSide | kWall)
        ->setVelocity({static_cast<float>(k * 2 - 10), static_cast<float>(k * 3 - 15)});
  }
}

// Ten seconds of the shots in both steppings. Until a shot first strikes a wall the two
// integrate the same straight flight to the last digits, and the shot strikes on the same frame;
// after strikes the paths part by where in a substep each strike began, a few units, for nearly
// every shot. A falling bomb's damping acts once a substep, so with longer substeps it damps a
// little harder (1.3 % at the battle's strongest, 0.9): until it lands it keeps within 3 % of its
// fall and lands up to 3 % later.
TEST(Stepping, TheBattlesShotsTakeTheFineSteppingsPaths) {
  World fine(PhysicsWorld::Stepping::Fine), reach(PhysicsWorld::Stepping::ByReach);
  launchShots(fine);
  launchShots(reach);
  const size_t n = fine.bodies.size();
  std::vector<float> beforeStrike(n, 0), travelled(n, 0), overall(n, 0);
  std::vector<int> firstStrikeFine(n, -1), firstStrikeReach(n, -1);
  int fineSubsteps = 0, reachSubsteps = 0;
  for (int frame = 0; frame < 600; ++frame) {
    std::vector<Vec2> was;
    for (PhysicsBody* b : fine.bodies) was.push_back(b->position());
    fine.world->stepFrame();
    reach.world->stepFrame();
    fineSubsteps += fine.world->lastSubsteps();
    reachSubsteps += reach.world->lastSubsteps();
    for (size_t i = 0; i < n; ++i) {
      const Vec2 a = fine.bodies[i]->position(), b = reach.bodies[i]->position();
      const float d = std::hypot(a.x - b.x, a.y - b.y);
      overall[i] = std::max(overall[i], d);
      if (fine.strikes[i] == 0 && reach.strikes[i] == 0) {
        beforeStrike[i] = std::max(beforeStrike[i], d);
        travelled[i] += std::hypot(a.x - was[i].x, a.y - was[i].y);
      }
      if (fine.strikes[i] > 0 && firstStrikeFine[i] < 0) firstStrikeFine[i] = frame;
      if (reach.strikes[i] > 0 && firstStrikeReach[i] < 0) firstStrikeReach[i] = frame;
    }
  }
  size_t shots = 0, close = 0;
  float farthest = 0;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_GE(firstStrikeFine[i], 0) << "shot " << i << " never struck a wall";
    if (fine.bodies[i]->gravityEnabled()) {
      EXPECT_LE(beforeStrike[i], 0.03f * travelled[i]) << "bomb " << i << " before it landed";
      EXPECT_GE(firstStrikeReach[i], firstStrikeFine[i]) << "bomb " << i;
      EXPECT_LE(firstStrikeReach[i], firstStrikeFine[i] * 1.03 + 1) << "bomb " << i;
      continue;
    }
    ++shots;
    EXPECT_LE(beforeStrike[i], 0.01f) << "shot " << i << " before its first strike";
    EXPECT_NEAR(firstStrikeReach[i], firstStrikeFine[i], 1) << "shot " << i;
    if (overall[i] <= 16) ++close, farthest = std::max(farthest, overall[i]);
  }
  EXPECT_GE(close, shots * 9 / 10) << "paths parted by more than two substeps' travel";
  // The point of the stepping: fewer substeps for the same paths.
  EXPECT_LT(reachSubsteps, fineSubsteps * 2 / 3);
  std::printf("%zu of %zu shots within %.2f units; %d substeps against %d\n", close, shots,
              static_cast<double>(farthest), reachSubsteps, fineSubsteps);
}

// A bolt and an enemy shot, each at the unit speed limit, meet head on or glancing, from many
// starting gaps: their contact always begins. Sixteen units a substep each would let the two
// pass a glancing contact between two substeps.
TEST(Stepping, ThinBodiesThatMayMeetNeverPassUnseen) {
  for (float offset : {0.0f, 6.0f, 10.0f, 12.0f, 13.0f}) {
    for (int k = 0; k < 12; ++k) {
      World w(PhysicsWorld::Stepping::ByReach);
      w.world->setGravity({0, 0});
      const float gap = 300 + 2.3f * static_cast<float>(k);
      Ref<PhysicsBody> bolt = shotBody(10 * kU, {2, 0.9f, 5});
      bolt->setGravityEnabled(false);
      bolt->setVelocityLimit(200);
      w.add(bolt, {kW, kH}, kPlayerSide, kEnemySide | kWall)->setVelocity({200, 0});
      Ref<PhysicsBody> shot = shotBody(10 * kU, {0.4f, 0.9f, 5});
      shot->setGravityEnabled(false);
      shot->setVelocityLimit(200);
      w.add(shot, {kW + gap, kH + offset}, kEnemySide, kPlayerSide | kWall)->setVelocity({-200, 0});
      for (int frame = 0; frame < 10 && w.strikes[0] == 0; ++frame) w.world->stepFrame();
      EXPECT_EQ(w.strikes[0], 1) << "offset " << offset << ", gap " << gap;
    }
  }
}

}  // namespace
}  // namespace eng
