// One physics frame of a busy battle: 30 enemies and 200 shots bouncing in a 1440 x 1440 walled
// box at world speed 20, through the engine and, beside it, the same bodies in Chipmunk alone
// stepped with the same substeps.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/physics.h"

namespace {

constexpr int kEnemies = 30, kShots = 200;
constexpr float kBox = 1440, kSpeed = 20;
constexpr int kEnemySide = 2, kPlayerSide = 4, kWalls = 8;

struct Spawn {
  eng::Vec2 at, velocity;
  float radius;
  bool enemy;
};

// The same starting state for both runs: enemies on a grid, shots fanned out at speed 200.
std::vector<Spawn> spawns() {
  std::vector<Spawn> out;
  for (int i = 0; i < kEnemies; ++i)
    out.push_back(
        {{120.0f + 200.0f * static_cast<float>(i % 6), 200.0f + 220.0f * static_cast<float>(i / 6)},
         {20.0f * std::cos(static_cast<float>(i)), 20.0f * std::sin(static_cast<float>(i))},
         22.5f,
         true});
  for (int i = 0; i < kShots; ++i) {
    float a = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / kShots;
    out.push_back({{720.0f + 600.0f * std::cos(a * 7), 720.0f + 600.0f * std::sin(a * 5)},
                   {200.0f * std::cos(a), 200.0f * std::sin(a)},
                   7.5f,
                   false});
  }
  return out;
}

void BM_EngineFrame(benchmark::State& state) {
  eng::Ref<eng::Scene> scene = eng::Scene::createWithPhysics();
  eng::PhysicsWorld* world = scene->physicsWorld();
  world->setSpeed(kSpeed);
  world->setGravity({0, -3});
  eng::Ref<eng::Node> layer = eng::Node::create();
  scene->addChild(layer);
  auto attach = [&](eng::Ref<eng::PhysicsBody> body, eng::Vec2 at, int category, int others) {
    eng::Ref<eng::Node> n = eng::Node::create();
    n->setPosition(at);
    layer->addChild(n);
    body->setCategoryMask(category);
    body->setCollisionMask(others);
    body->setContactTestMask(others);
    n->setBody(body);
    return body;
  };
  auto walls = eng::PhysicsBody::edgeBox({kBox, kBox}, {1, 1, 0}, 1);
  walls->setDynamic(false);
  attach(walls, {kBox / 2, kBox / 2}, kWalls, kEnemySide | kPlayerSide);
  for (const Spawn& s : spawns()) {
    auto body = eng::PhysicsBody::circle(s.radius, {1, 0.9f, 5});
    body->setRotationEnabled(false);
    body->setVelocityLimit(200);
    body->setLinearDamping(s.enemy ? 0.05f : 0);
    body->setGravityEnabled(!s.enemy);
    attach(body, s.at, s.enemy ? kEnemySide : kPlayerSide,
           s.enemy ? kPlayerSide | kWalls : kEnemySide | kWalls);
    body->setVelocity(s.velocity);
  }
  long contacts = 0;
  world->setContactBegin([&](const eng::Contact&) { return ++contacts, true; });
  for (auto _ : state) world->stepFrame();
  state.counters["substeps"] = world->lastSubsteps();
  state.counters["contacts/frame"] =
      benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
  scene->removeAllChildren();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// What the bodies need from any velocity step to behave as in the engine run: enemies float,
// shots fall, nothing passes 200.
void floatAndCap(cpBody* b, cpVect gravity, cpFloat, cpFloat dt) {
  bool floats = cpBodyGetUserData(b) != nullptr;
  cpVect v = cpBodyGetVelocity(b);
  if (!floats) v = cpvadd(v, cpvmult(gravity, dt));
  cpBodySetVelocity(b, cpvclamp(v, 200));
}

// The same world made directly in Chipmunk: walls as the engine builds them, the same gravity
// switch and speed cap, filters by the same masks, and the substep count the engine chose.
void BM_ChipmunkAloneFrame(benchmark::State& state) {
  std::fflush(stdout);
  cpSpace* space = cpSpaceNew();
  std::fflush(stdout);
  cpSpaceSetGravity(space, cpv(0, -3));
  cpBody* wallBody = cpSpaceGetStaticBody(space);
  std::vector<cpShape*> shapes;
  auto slab = [&](cpFloat l, cpFloat b, cpFloat r, cpFloat t) {
    cpShape* s = cpSpaceAddShape(space, cpBoxShapeNew2(wallBody, cpBBNew(l, b, r, t), 0));
    cpShapeSetElasticity(s, 1);
    cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, kWalls, kEnemySide | kPlayerSide));
    shapes.push_back(s);
  };
  const cpFloat out = 1000, in = 1;
  slab(-out, -out, in, kBox + out);
  slab(kBox - in, -out, kBox + out, kBox + out);
  slab(-out, -out, kBox + out, in);
  slab(-out, kBox - in, kBox + out, kBox + out);
  std::vector<cpBody*> bodies;
  for (const Spawn& s : spawns()) {
    cpFloat mass = std::numbers::pi * s.radius * s.radius;
    cpBody* b = cpSpaceAddBody(space, cpBodyNew(mass, INFINITY));
    cpBodySetPosition(b, cpv(s.at.x, s.at.y));
    cpBodySetVelocity(b, cpv(s.velocity.x, s.velocity.y));
    cpBodySetUserData(b, s.enemy ? b : nullptr);
    cpBodySetVelocityUpdateFunc(b, floatAndCap);
    cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(b, s.radius, cpvzero));
    cpShapeSetElasticity(shape, 0.9);
    cpShapeSetFriction(shape, 5);
    cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, s.enemy ? kEnemySide : kPlayerSide,
                                             s.enemy ? kPlayerSide | kWalls : kEnemySide | kWalls));
    bodies.push_back(b);
    shapes.push_back(shape);
  }
  const int substeps = static_cast<int>(state.range(0));
  const cpFloat dt = kSpeed / 60.0 / substeps;
  for (auto _ : state)
    for (int i = 0; i < substeps; ++i) cpSpaceStep(space, dt);
  state.counters["substeps"] = substeps;
  for (cpShape* s : shapes) {
    cpSpaceRemoveShape(space, s);
    cpShapeFree(s);
  }
  for (cpBody* b : bodies) {
    cpSpaceRemoveBody(space, b);
    cpBodyFree(b);
  }
  cpSpaceFree(space);
}
// 9 is what the engine takes at world speed 20 with every body capped at 200 (at most 8 units a
// substep).
BENCHMARK(BM_ChipmunkAloneFrame)->Arg(9)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
