// Strikes on the arena's walls by every kind of body the battle makes, watched substep by
// substep: the speed a body leaves a wall with, the speed it keeps along the wall, and how deep
// it sinks into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/physics.h"

namespace eng {
namespace {

constexpr float kU = 0.75f;  // the battle's scale of body sizes
constexpr float kW = 480, kH = 720;
constexpr float kBorder = 1;  // a wall's inner surface lies this far inside its line

float dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}

// A wall of the arena: its line, the normal into the arena and its material.
struct Wall {
  const char* name;
  Size size;
  Vec2 at;
  Vec2 normal;
  Material material;
  // Distance from the arena's origin to the inner surface, along the normal.
  float surface() const { return dot(at, normal) + kBorder; }
};
const Wall kFloor{"floor", {5 * kW, 0}, {2.5f * kW, 0.15f * kH}, {0, 1}, {1, 0.5f, 0.1f}};
const Wall kCeiling{"ceiling", {5 * kW, 0}, {2.5f * kW, 2 * kH}, {0, -1}, {1, 0.1f, 0.1f}};
const Wall kLeft{"left", {0, 2 * kH}, {0, kH}, {1, 0}, {1, 0.3f, 0.1f}};
const Wall kRight{"right", {0, 2 * kH}, {3 * kW, kH}, {-1, 0}, {1, 0.3f, 0.1f}};
const Wall* const kWalls[] = {&kFloor, &kCeiling, &kLeft, &kRight};

// A body as the battle makes it, and the fastest it is ever sent.
struct Kind {
  const char* name;
  std::function<Ref<PhysicsBody>()> make;
  float topSpeed;
};

Ref<PhysicsBody> hero() {
  Ref<PhysicsBody> b = PhysicsBody::polygon(
      {{35 * kU, 35 * kU}, {90 * kU, -70 * kU}, {-90 * kU, -70 * kU}, {-35 * kU, 35 * kU}},
      {5, 0.4f, 0});
  b->setRotationEnabled(false);
  b->setLinearDamping(0.075f);
  b->setVelocityLimit(400);
  b->setCategoryMask(4);
  b->setCollisionMask(10);
  b->setContactTestMask(10);
  return b;
}

Ref<PhysicsBody> enemySide(float radius, Material m, float damping, float limit, bool gravity) {
  Ref<PhysicsBody> b = PhysicsBody::circle(radius, m);
  b->setRotationEnabled(false);
  b->setLinearDamping(damping);
  if (limit > 0) b->setVelocityLimit(limit);
  b->setGravityEnabled(gravity);
  b->setCategoryMask(2);
  b->setCollisionMask(12);
  b->setContactTestMask(12);
  return b;
}

const Kind kKinds[] = {
    {"hero", hero, 400},
    {"enemy",
     [] {
       return enemySide(97.5f * 0.375f, {1, 2, 5}, 0.05f, 200, true);
     },
     200},
    {"shot",
     [] {
       return enemySide(20 * kU, {0.4f, 0.9f, 5}, 0, 200, false);
     },
     200},
    // A falling bomb: no speed limit; the battle never throws one faster than this.
    {"bomb",
     [] {
       return enemySide(10 * kU, {2, 10.9f, 5}, 0, 0, true);
     },
     200},
};

// How far a body reaches past the surface into a wall (negative: still short of it).
float depthInto(const PhysicsBody& body, const Wall& wall) {
  float nearest = INFINITY;
  for (const PhysicsBody::Shape& s : body.shapes())
    for (Vec2 p : s.points)
      nearest = std::min(nearest, dot(body.position() + p, wall.normal) - s.radius);
  return wall.surface() - nearest;
}

// What one substep showed.
struct Sample {
  Vec2 velocity;
  float dt;
  std::vector<float> depth;  // per wall struck
};

class WallStrikes : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::createWithPhysics();
    world = scene->physicsWorld();
    world->setSpeed(20);
    world->setGravity({0, -3});
    layer = Node::create();
    scene->addChild(layer);
    for (const Wall* w : kWalls) {
      Ref<Node> node = Node::create();
      node->setPosition(w->at);
      layer->addChild(node);
      Ref<PhysicsBody> body = PhysicsBody::edgeBox(w->size, w->material, kBorder);
      body->setDynamic(false);
      node->setBody(body);
      body->setCategoryMask(8);
      body->setCollisionMask(6);
      body->setContactTestMask(6);
    }
  }

  // Sends a new body of the kind at the walls from a point `gap` short of each, at `velocity`;
  // records every substep until each wall has been left behind for a frame.
  std::vector<Sample> strike(const Kind& kind, std::vector<const Wall*> walls, Vec2 velocity,
                             float gap) {
    Ref<Node> node = Node::create();
    layer->addChild(node);
    Ref<PhysicsBody> body = kind.make();
    Vec2 at{1.5f * kW, kH};
    node->setPosition(at);
    node->setBody(body);
    for (const Wall* w : walls) {
      float move = depthInto(*body, *w) + gap;
      at = at + w->normal * move;
    }
    node->setPosition(at);
    body->setVelocity(velocity);
    std::vector<Sample> samples;
    world->setSubstepWatch([&](float dt) {
      Sample s{body->velocity(), dt, {}};
      for (const Wall* w : walls) s.depth.push_back(depthInto(*body, *w));
      samples.push_back(s);
    });
    for (int frame = 0; frame < 60; ++frame) {
      world->stepFrame();
      bool away = !samples.empty();
      for (const Wall* w : walls) away = away && dot(samples.back().velocity, w->normal) > -1e-3f;
      if (away) {
        world->stepFrame();
        break;
      }
    }
    world->setSubstepWatch(nullptr);
    node->removeFromParent();
    return samples;
  }

  Ref<Scene> scene;
  PhysicsWorld* world = nullptr;
  Ref<Node> layer;
};

// The speed along a wall after a strike: friction takes at most its coefficient times the
// normal impulse, (1 + e) times the approach speed, and never turns the body back.
float keptAlong(float along, float approach, float e, float mu) {
  float kept = std::max(0.0f, std::abs(along) - mu * (1 + e) * approach);
  return std::copysign(kept, along);
}

// Tolerances: the body's own damping over the substep of the strike (at most 0.3 %) and one
// substep of gravity (0.12 units/s) separate the measured speeds from the rule's.
float tolerance(float speed, float seconds) {
  return 0.005f * speed + 3 * seconds + 0.02f;
}
// A body may sink as far as it travels toward the wall in one substep, plus Chipmunk's contact
// slop (0.1).
constexpr float kSlop = 0.1f;

constexpr float kPi = std::numbers::pi_v<float>;

// Each kind of body into each wall at 25, 100 and its top speed, head on and at 30 and 60
// degrees from the wall's normal: it leaves with the restitution product times its approach
// speed (then capped by its speed limit), keeps its speed along the wall less what friction
// takes, and sinks no deeper than one substep's travel toward the wall.
TEST_F(WallStrikes, EveryBodyLeavesEachWallAsTheContactRulesSay) {
  for (const Kind& kind : kKinds) {
    const Material body = kind.make()->shapes()[0].material;
    const float limit = kind.make()->velocityLimit();
    for (const Wall* wall : kWalls) {
      const float e = body.restitution * wall->material.restitution;
      const float mu = body.friction * wall->material.friction;
      const Vec2 n = wall->normal, t{-n.y, n.x};
      for (float speed : {25.0f, 100.0f, kind.topSpeed}) {
        for (float degrees : {0.0f, 30.0f, 60.0f}) {
          const float a = degrees * kPi / 180;
          SCOPED_TRACE(std::string(kind.name) + " into the " + wall->name + " at " +
                       std::to_string(speed) + ", " + std::to_string(degrees) + " degrees");
          std::vector<Sample> s =
              strike(kind, {wall}, n * (-speed * std::cos(a)) + t * (speed * std::sin(a)), 20);
          // The strike: the first substep that leaves the wall.
          auto hit = std::find_if(s.begin() + 1, s.end(),
                                  [&](const Sample& x) { return dot(x.velocity, n) > 0; });
          ASSERT_NE(hit, s.end()) << "never left the wall";
          const Vec2 before = (hit - 1)->velocity, after = hit->velocity;
          const float approach = -dot(before, n);
          Vec2 expected = n * (e * approach) + t * keptAlong(dot(before, t), approach, e, mu);
          if (expected.length() > limit) expected = expected * (limit / expected.length());
          const float tol = tolerance(before.length(), hit->dt);
          EXPECT_NEAR(dot(after, n), dot(expected, n), tol) << "speed off the wall";
          EXPECT_NEAR(dot(after, t), dot(expected, t), tol) << "speed along the wall";
          float deepest = 0;
          for (const Sample& x : s) deepest = std::max(deepest, x.depth[0]);
          EXPECT_LE(deepest, approach * hit->dt + kSlop) << "sank into the wall";
        }
      }
    }
  }
}

// Into a corner at 30, 45 and 60 degrees, both walls answer: each component of the speed leaves
// its wall at that wall's restitution product times its approach, less at most what the other
// wall's friction takes, and the body sinks into neither wall deeper than a substep's travel.
TEST_F(WallStrikes, IntoACornerEachWallReturnsItsShare) {
  struct Corner {
    const Wall* first;
    const Wall* second;
  };
  for (Corner corner : {Corner{&kFloor, &kLeft}, Corner{&kCeiling, &kRight}}) {
    for (const Kind& kind : kKinds) {
      const Material body = kind.make()->shapes()[0].material;
      for (float speed : {25.0f, 100.0f, kind.topSpeed}) {
        for (float degrees : {30.0f, 45.0f, 60.0f}) {
          SCOPED_TRACE(std::string(kind.name) + " into the " + corner.first->name + " and " +
                       corner.second->name + " at " + std::to_string(speed) + ", " +
                       std::to_string(degrees) + " degrees");
          const float a = degrees * kPi / 180;
          const Wall& w1 = *corner.first;
          const Wall& w2 = *corner.second;
          const Vec2 v = w1.normal * (-speed * std::cos(a)) + w2.normal * (-speed * std::sin(a));
          std::vector<Sample> s = strike(kind, {&w1, &w2}, v, 20);
          // Before the first contact, and once neither wall is approached any more.
          size_t first = 0;
          while (first < s.size() && s[first].depth[0] < -kSlop && s[first].depth[1] < -kSlop)
            ++first;
          ASSERT_LT(first, s.size()) << "touched neither wall";
          // Friction on one wall may stop the body short of the other: it then leaves that one
          // at zero speed without touching it.
          size_t done = first;
          while (done < s.size() && (dot(s[done].velocity, w1.normal) < -1e-3f ||
                                     dot(s[done].velocity, w2.normal) < -1e-3f))
            ++done;
          ASSERT_LT(done, s.size()) << "never left the corner";
          const Vec2 before = first > 0 ? s[first - 1].velocity : v;
          float seconds = 0;
          for (size_t i = first; i <= done; ++i) seconds += s[i].dt;
          const float tol = tolerance(before.length(), seconds);
          const float v1 = -dot(before, w1.normal), v2 = -dot(before, w2.normal);
          const float e1 = body.restitution * w1.material.restitution;
          const float e2 = body.restitution * w2.material.restitution;
          const float mu1 = body.friction * w1.material.friction;
          const float mu2 = body.friction * w2.material.friction;
          // The leaving speed off wall 1 is its restitution's share at most (both walls struck
          // at once: each contact holds the other's friction back), and at least what is left
          // when wall 2's friction acts first or last; likewise off wall 2.
          const float least1 = std::min(e1 * keptAlong(v1, v2, e2, mu2),
                                        keptAlong(e1 * v1, keptAlong(v2, v1, e1, mu1), e2, mu2));
          const float least2 = std::min(e2 * keptAlong(v2, v1, e1, mu1),
                                        keptAlong(e2 * v2, keptAlong(v1, v2, e2, mu2), e1, mu1));
          const Vec2 after = s[done].velocity;
          EXPECT_GE(dot(after, w1.normal), least1 - tol);
          EXPECT_LE(dot(after, w1.normal), e1 * v1 + tol);
          EXPECT_GE(dot(after, w2.normal), least2 - tol);
          EXPECT_LE(dot(after, w2.normal), e2 * v2 + tol);
          float deepest1 = 0, deepest2 = 0;
          for (const Sample& x : s) {
            deepest1 = std::max(deepest1, x.depth[0]);
            deepest2 = std::max(deepest2, x.depth[1]);
          }
          EXPECT_LE(deepest1, v1 * s[first].dt + kSlop) << "sank into the " << w1.name;
          EXPECT_LE(deepest2, v2 * s[first].dt + kSlop) << "sank into the " << w2.name;
        }
      }
    }
  }
}

// A bomb that leaves the floor at 5.45 times its approach speed is stepped finely from then on:
// a post (restitution 0) just above the floor stops it instead of being passed within the same
// frame.
TEST_F(WallStrikes, AFastBounceIsSteppedFinelyForTheRestOfTheFrame) {
  Ref<Node> post = Node::create();
  post->setPosition({1.5f * kW, kFloor.surface() + 60});
  layer->addChild(post);
  Ref<PhysicsBody> postBody = PhysicsBody::circle(1, {1, 0, 0});
  postBody->setDynamic(false);
  post->setBody(postBody);
  postBody->setCategoryMask(8);
  postBody->setCollisionMask(6);
  postBody->setContactTestMask(6);

  Ref<Node> bomb = Node::create();
  bomb->setPosition({1.5f * kW, kFloor.surface() + 10 * kU + 5});
  layer->addChild(bomb);
  Ref<PhysicsBody> body = kKinds[3].make();
  body->setGravityEnabled(false);
  bomb->setBody(body);
  body->setVelocity({0, -200});
  float highest = 0;
  for (int frame = 0; frame < 2; ++frame) {
    world->stepFrame();
    highest = std::max(highest, bomb->position().y);
  }
  EXPECT_LT(highest, post->position().y) << "passed the post";
  EXPECT_LE(body->velocity().y, 0) << "not stopped by the post";
}

}  // namespace
}  // namespace eng
