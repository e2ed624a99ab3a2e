// The heaviest battle frame: a stage-12 battle with twenty enemies and 300 shots in flight.
// BM_BattleFrame times whole frames (input, actions, per-frame step, physics); BM_BattlePhysics
// times the physics step alone and, beside it on every frame, the same bodies stepped by Chipmunk
// alone with the same substeps, so that the ratio of each pair is the engine's overhead.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/scenes.h"

namespace {

// A plain Chipmunk space that mirrors the bodies of a world: same shapes, materials, masks,
// masses, positions and velocities, with Chipmunk's own velocity and position steps and no
// callbacks. Before each frame it takes the world's state over (bodies that came are added, those
// that went are removed), so both start every frame from the same state.
class ChipmunkMirror {
 public:
  explicit ChipmunkMirror(eng::Vec2 gravity) {
    std::fflush(stdout);
    space_ = cpSpaceNew();  // Debian's Chipmunk prints a banner line here
    std::fflush(stdout);
    cpSpaceSetGravity(space_, cpv(gravity.x, gravity.y));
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

  void stepFrame(float frameDt, int substeps) {
    const cpFloat dt = frameDt / static_cast<float>(substeps);
    for (int i = 0; i < substeps; ++i) cpSpaceStep(space_, dt);
  }

  int bodyCount() const { return static_cast<int>(mirrored_.size()); }

 private:
  struct Mirrored {
    cpBody* body = nullptr;
    std::vector<cpShape*> shapes;
  };

  void visit(eng::Node* node, std::unordered_set<const eng::PhysicsBody*>& seen) {
    if (eng::PhysicsBody* b = node->body(); b && b->world() && b->enabled()) {
      seen.insert(b);
      auto it = mirrored_.find(b);
      if (it == mirrored_.end()) it = mirrored_.emplace(b, make(*b)).first;
      cpBody* body = it->second.body;
      const eng::Vec2 p = b->position(), v = b->velocity();
      cpBodySetPosition(body, cpv(p.x, p.y));
      if (b->dynamic()) {
        cpBodySetVelocity(body, cpv(v.x, v.y));
        cpBodySetAngle(body, -node->rotation() * std::numbers::pi / 180);
      } else {
        cpSpaceReindexShapesForBody(space_, body);
      }
    }
    for (const eng::Ref<eng::Node>& c : node->children()) visit(c.get(), seen);
  }

  Mirrored make(const eng::PhysicsBody& b) {
    Mirrored m;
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
    if (b.dynamic() && !b.rotationEnabled()) cpBodySetMoment(m.body, INFINITY);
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
  std::unordered_map<const eng::PhysicsBody*, Mirrored> mirrored_;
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
BENCHMARK(BM_BattleFrame)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BattlePhysics(benchmark::State& state) {
  scenes::Session session;
  scenes::HeavyBattle heavy(12, static_cast<int>(state.range(0)));
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  eng::PhysicsWorld* world = heavy.world();
  ChipmunkMirror alone(world->gravity());
  scenes::FrameTimes engineTimes, aloneTimes, ratios;
  double bodies = 0;
  for (auto _ : state) {
    heavy.topUpShots();
    alone.takeOver(heavy.scene());
    bodies += alone.bodyCount();

    auto start = scenes::Clock::now();
    world->stepFrame();
    const double ours = scenes::secondsSince(start);

    start = scenes::Clock::now();
    alone.stepFrame(world->speed() / 60, world->lastSubsteps());
    const double plain = scenes::secondsSince(start);

    state.SetIterationTime(ours);
    engineTimes.add(ours);
    aloneTimes.add(plain);
    ratios.add(ours / plain);
  }
  engineTimes.report(state);
  aloneTimes.report(state, "chipmunk_");
  state.counters["ratio_median"] = ratios.quantile(0.5);
  state.counters["bodies"] = bodies / static_cast<double>(engineTimes.size());
  state.counters["substeps"] = world->lastSubsteps();
}
BENCHMARK(BM_BattlePhysics)->Arg(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
