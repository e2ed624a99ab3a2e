// The heaviest battle frame: a stage-12 battle with twenty enemies and 300 shots in flight (and
// the same with 140 to 3000 shots, to see how the cost grows). BM_BattleFrame times whole frames
// (input, actions, per-frame step, physics); BM_BattlePhysics times the physics step alone and,
// beside it on every frame, the same bodies stepped by Chipmunk alone as a careful user of the
// library would step this game's world, so that the ratio of each pair is the engine's overhead.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/scenes.h"

namespace {

// A plain Chipmunk space that mirrors the bodies of a world and steps them as a careful user of
// the library would write this game's physics: the same shapes, materials, masks, masses,
// positions and velocities; a velocity step that adds gravity only to bodies that have it and
// caps the speed; for bodies that never turn, a position step without the angle (no sine or
// cosine per substep); damping and the speed cap after each substep from a flat list; the same
// substep lengths the engine took; and a begin handler that lets a pair collide by the same
// masks. Before each frame it takes the world's state over (bodies that came are added, those
// that went are removed), so both start every frame from the same state.
class ChipmunkMirror {
 public:
  explicit ChipmunkMirror(eng::Vec2 gravity) {
    std::fflush(stdout);
    space_ = cpSpaceNew();  // Debian's Chipmunk prints a banner line here
    std::fflush(stdout);
    cpSpaceSetGravity(space_, cpv(gravity.x, gravity.y));
    cpCollisionHandler* h = cpSpaceAddDefaultCollisionHandler(space_);
    h->beginFunc = &begin;
  }
  ~ChipmunkMirror() {
    for (auto& [body, mirrored] : mirrored_) drop(mirrored);
    cpSpaceFree(space_);
  }
  ChipmunkMirror(const ChipmunkMirror&) = delete;
  ChipmunkMirror& operator=(const ChipmunkMirror&) = delete;

  // Takes over the state of the bodies under `root` that are in a world and enabled.
  void takeOver(eng::Node* root) {
    std::unordered_set<const eng::PhysicsBody*> seen;
    moving_.clear();
    visit(root, seen);
    for (auto it = mirrored_.begin(); it != mirrored_.end();) {
      if (seen.count(it->first)) {
        ++it;
        continue;
      }
      drop(it->second);
      it = mirrored_.erase(it);
    }
  }

  // One frame cut into the given substep lengths.
  void stepFrame(const std::vector<float>& substeps) {
    for (float dt : substeps) {
      cpSpaceStep(space_, dt);
      for (const Moving& m : moving_) {
        cpVect v = cpvmult(m.body->v, std::clamp(1 - m.linearDamping * dt, 0.0f, 1.0f));
        const cpFloat squared = cpvlengthsq(v);
        if (squared > m.limit * m.limit) v = cpvmult(v, m.limit / std::sqrt(squared));
        m.body->v = v;
        if (m.angularDamping != 0) m.body->w *= std::clamp(1 - m.angularDamping * dt, 0.0f, 1.0f);
      }
    }
  }

  int bodyCount() const { return static_cast<int>(mirrored_.size()); }

 private:
  // What the steps need of a body, kept on the body itself.
  struct Traits {
    bool gravity = true;
    cpFloat limit = 1e30;
  };
  struct Mirrored {
    cpBody* body = nullptr;
    std::vector<cpShape*> shapes;
    Traits traits;
    int category = 0, collision = 0;
  };
  struct Moving {
    cpBody* body;
    float linearDamping, angularDamping;
    cpFloat limit;
  };

  static void updateVelocity(cpBody* b, cpVect gravity, cpFloat, cpFloat dt) {
    const Traits& t = *static_cast<const Traits*>(b->userData);
    cpVect v = t.gravity ? cpvadd(b->v, cpvmult(gravity, dt)) : b->v;
    const cpFloat squared = cpvlengthsq(v);
    if (squared > t.limit * t.limit) v = cpvmult(v, t.limit / std::sqrt(squared));
    b->v = v;
  }

  static void updatePositionFixedAngle(cpBody* b, cpFloat dt) {
    b->p = cpvadd(b->p, cpvmult(cpvadd(b->v, b->v_bias), dt));
    b->v_bias = cpvzero;
    b->w_bias = 0;
    cpTransform& t = b->transform;
    t.tx = b->p.x - (b->cog.x * t.a + b->cog.y * t.c);
    t.ty = b->p.y - (b->cog.x * t.b + b->cog.y * t.d);
  }

  static cpBool begin(cpArbiter* arb, cpSpace*, cpDataPointer) {
    CP_ARBITER_GET_SHAPES(arb, a, b);
    const auto* ma = static_cast<const Mirrored*>(cpShapeGetUserData(a));
    const auto* mb = static_cast<const Mirrored*>(cpShapeGetUserData(b));
    return (ma->category & mb->collision) && (mb->category & ma->collision);
  }

  void visit(eng::Node* node, std::unordered_set<const eng::PhysicsBody*>& seen) {
    if (eng::PhysicsBody* b = node->body(); b && b->world() && b->enabled()) {
      seen.insert(b);
      auto it = mirrored_.find(b);
      if (it == mirrored_.end()) {
        it = mirrored_.emplace(b, make(*b)).first;
        cpBodySetUserData(it->second.body, &it->second.traits);
        for (cpShape* s : it->second.shapes) cpShapeSetUserData(s, &it->second);
      }
      Mirrored& m = it->second;
      cpBody* body = m.body;
      const eng::Vec2 p = b->position(), v = b->velocity();
      cpBodySetPosition(body, cpv(p.x, p.y));
      if (b->dynamic()) {
        cpBodySetVelocity(body, cpv(v.x, v.y));
        cpBodySetAngle(body, -node->rotation() * std::numbers::pi / 180);
        m.traits = {b->gravityEnabled(), b->velocityLimit()};
        moving_.push_back({body, b->linearDamping(), b->angularDamping(), b->velocityLimit()});
      } else {
        cpSpaceReindexShapesForBody(space_, body);
      }
    }
    for (const eng::Ref<eng::Node>& c : node->children()) visit(c.get(), seen);
  }

  Mirrored make(const eng::PhysicsBody& b) {
    Mirrored m;
    m.category = b.categoryMask();
    m.collision = b.collisionMask();
    m.body = b.dynamic() ? cpBodyNew(0, 0) : cpBodyNewStatic();
    cpSpaceAddBody(space_, m.body);
    const cpShapeFilter filter = cpShapeFilterNew(
        CP_NO_GROUP, static_cast<cpBitmask>(static_cast<unsigned>(b.categoryMask())),
        static_cast<cpBitmask>(static_cast<unsigned>(b.collisionMask() | b.contactTestMask())));
    for (const eng::PhysicsBody::Shape& s : b.shapes()) {
      cpShape* shape = nullptr;
      switch (s.kind) {
        case eng::PhysicsBody::Shape::Kind::Circle:
          shape = cpCircleShapeNew(m.body, s.radius, cpv(s.points[0].x, s.points[0].y));
          break;
        case eng::PhysicsBody::Shape::Kind::Segment:
          shape = cpSegmentShapeNew(m.body, cpv(s.points[0].x, s.points[0].y),
                                    cpv(s.points[1].x, s.points[1].y), s.radius);
          break;
        case eng::PhysicsBody::Shape::Kind::Polygon: {
          std::vector<cpVect> verts;
          for (eng::Vec2 p : s.points) verts.push_back(cpv(p.x, p.y));
          shape = cpPolyShapeNew(m.body, static_cast<int>(verts.size()), verts.data(),
                                 cpTransformIdentity, s.radius);
          break;
        }
      }
      cpShapeSetElasticity(shape, s.material.restitution);
      cpShapeSetFriction(shape, s.material.friction);
      cpShapeSetFilter(shape, filter);
      if (b.dynamic()) cpShapeSetDensity(shape, std::max(s.material.density, 1e-6f));
      cpSpaceAddShape(space_, shape);
      m.shapes.push_back(shape);
    }
    if (b.dynamic()) {
      cpBodySetVelocityUpdateFunc(m.body, &updateVelocity);
      if (!b.rotationEnabled()) {
        cpBodySetMoment(m.body, INFINITY);
        cpBodySetPositionUpdateFunc(m.body, &updatePositionFixedAngle);
      }
    }
    return m;
  }

  void drop(Mirrored& m) {
    for (cpShape* s : m.shapes) {
      cpSpaceRemoveShape(space_, s);
      cpShapeFree(s);
    }
    cpSpaceRemoveBody(space_, m.body);
    cpBodyFree(m.body);
  }

  cpSpace* space_;
  // Node-based so that the traits and masks the bodies and shapes point at stay put.
  std::unordered_map<const eng::PhysicsBody*, Mirrored> mirrored_;
  std::vector<Moving> moving_;
};

void BM_BattleFrame(benchmark::State& state) {
  scenes::Session session;
  scenes::HeavyBattle heavy(12, static_cast<int>(state.range(0)));
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  scenes::FrameTimes times;
  double shots = 0, nodes = 0;
  for (auto _ : state) {
    heavy.topUpShots();
    shots += heavy.shotCount();
    const auto start = scenes::Clock::now();
    heavy.step();
    const double t = scenes::secondsSince(start);
    state.SetIterationTime(t);
    times.add(t);
    nodes += static_cast<double>(heavy.battle().children().size());
  }
  times.report(state);
  const double n = static_cast<double>(times.size());
  state.counters["shots"] = shots / n;
  state.counters["enemies"] = heavy.enemyCount();
  state.counters["nodes"] = nodes / n;
  state.counters["substeps"] = heavy.world()->lastSubsteps();
}
// The frame against the number of shots in flight (300 is the heaviest battle as played). The
// enemies' own attacks add shots over time, so every build runs the same number of frames.
void shotCounts(benchmark::internal::Benchmark* b) {
  b->ArgName("shots");
  for (int shots : {140, 300, 1000, 2000, 3000}) b->Arg(shots);
  b->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_BattleFrame)->Apply(shotCounts);

void BM_BattlePhysics(benchmark::State& state) {
  scenes::Session session;
  scenes::HeavyBattle heavy(12, static_cast<int>(state.range(0)));
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  eng::PhysicsWorld* world = heavy.world();
  ChipmunkMirror alone(world->gravity());
  std::vector<float> substeps;
  world->setSubstepWatch([&](float dt) { substeps.push_back(dt); });
  scenes::FrameTimes engineTimes, aloneTimes, ratios;
  double bodies = 0;
  for (auto _ : state) {
    heavy.topUpShots();
    alone.takeOver(heavy.scene());
    bodies += alone.bodyCount();
    substeps.clear();

    auto start = scenes::Clock::now();
    world->stepFrame();
    const double ours = scenes::secondsSince(start);

    start = scenes::Clock::now();
    alone.stepFrame(substeps);
    const double plain = scenes::secondsSince(start);

    state.SetIterationTime(ours);
    engineTimes.add(ours);
    aloneTimes.add(plain);
    ratios.add(ours / plain);
  }
  world->setSubstepWatch(nullptr);
  engineTimes.report(state);
  aloneTimes.report(state, "chipmunk_");
  state.counters["ratio_median"] = ratios.quantile(0.5);
  state.counters["bodies"] = bodies / static_cast<double>(engineTimes.size());
  state.counters["substeps"] = world->lastSubsteps();
}
BENCHMARK(BM_BattlePhysics)->Apply(shotCounts);

}  // namespace

BENCHMARK_MAIN();
