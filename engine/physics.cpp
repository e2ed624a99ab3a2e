// Rigid bodies and the physics world over Chipmunk: body shapes and materials, our own gravity
// switch, damping and speed cap, contact filtering by masks, and removals deferred past a step.
#include "engine/physics.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/node.h"
#include "engine/physics_pairs.h"

namespace eng {

namespace {

// The substep length keeps every body's travel per substep under this many units; bodies that
// may meet and are near each other take finer substeps where they are thin enough to pass
// through each other, or near a static shape thin enough (an edge) to be passed
// (physics_pairs::substepsForReach). The fine stepping the tests compare with keeps every body
// under 8 units everywhere.
constexpr float kMaxTravelPerSubstep = 16;
constexpr float kFineTravelPerSubstep = 8;
// The speed cap of the game's enemies and shots: the substep count never drops below what a body
// this fast needs, so slow scenes keep the same fine steps.
constexpr float kSlowestCheckedSpeed = 200;
constexpr int kMaxSubsteps = 64;
// How far an edge box's walls reach outward past their inner surface.
constexpr float kWallThickness = 1000;
// Chipmunk needs a positive mass for a dynamic body; a zero density reads back as zero but
// simulates as this.
constexpr float kMinDensity = 1e-6f;

cpVect cv(Vec2 v) {
  return cpv(v.x, v.y);
}
Vec2 ev(cpVect v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

}  // namespace

// --- body internals

using physics_pairs::freeBody;
using physics_pairs::newBody;

struct PhysicsBody::Impl {
  cpBody* body = nullptr;  // made by physics_pairs::newBody
  std::vector<cpShape*> shapes;
  std::vector<float> densities;       // as set, per shape (a zero density simulates as kMinDensity)
  PhysicsWorld* inSpaceOf = nullptr;  // the world whose space holds the body now
  PhysicsWorld* queuedIn = nullptr;   // the world that reconciles it after the current substep
  bool reindex = false;               // a static body moved while the space was locked

  physics_pairs::BodyState& state() const { return physics_pairs::stateOf(body); }

  void addShape(cpShape* s, float density, Material m, PhysicsBody* owner) {
    cpShapeSetUserData(s, owner);
    cpShapeSetElasticity(s, m.restitution);
    cpShapeSetFriction(s, m.friction);
    cpShapeSetDensity(s, std::max(density, kMinDensity));
    shapes.push_back(s);
    densities.push_back(density);
  }

  void freeAll() {
    for (cpShape* s : shapes) cpShapeFree(s);
    shapes.clear();
    if (body) freeBody(body);
    body = nullptr;
  }
};

// --- world internals

struct PhysicsWorld::Impl {
  PhysicsWorld* self = nullptr;
  cpSpace* space = nullptr;
  std::vector<PhysicsBody*> bodies;  // in the order they joined; owned by their nodes
  std::vector<PhysicsBody*> queue;   // bodies to reconcile once the space unlocks
  struct Buried {
    cpBody* body;
    std::vector<cpShape*> shapes;
  };
  std::vector<Buried> graveyard;  // Chipmunk objects of bodies destroyed mid-step
  // The bodies the space moves (in it and dynamic), in the order they joined, rebuilt when a
  // body comes, goes or changes type.
  struct Moving {
    PhysicsBody* owner;
    cpBody* body;
  };
  std::vector<Moving> moving;
  std::vector<cpBody*> movingBodies;  // the same bodies, for the steps over all of them
  bool movingStale = true;
  int movingGeneration = 0;  // counts the rebuilds of `moving`

  void refreshMoving() {
    if (!movingStale) return;
    ++movingGeneration;
    moving.clear();
    movingBodies.clear();
    for (PhysicsBody* b : bodies)
      if (simulated(b)) {
        moving.push_back({b, b->impl_->body});
        movingBodies.push_back(b->impl_->body);
      }
    movingStale = false;
  }

  void reconcile(PhysicsBody* b) {
    PhysicsBody::Impl& bi = *b->impl_;
    if (cpSpaceIsLocked(space)) {
      if (!bi.queuedIn) {
        bi.queuedIn = self;
        queue.push_back(b);
      }
      return;
    }
    apply(b);
  }

  void apply(PhysicsBody* b) {
    PhysicsBody::Impl& bi = *b->impl_;
    movingStale = true;
    bool wanted = b->world_ == self && b->enabled_;
    if (bi.inSpaceOf == self && !wanted) takeOut(bi.body, bi.shapes), bi.inSpaceOf = nullptr;
    cpBodyType type = b->dynamic_ ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC;
    if (cpBodyGetType(bi.body) != type) {
      cpBodySetType(bi.body, type);
      b->applyMass();
    }
    if (wanted && bi.inSpaceOf != self) {
      cpSpaceAddBody(space, bi.body);
      for (cpShape* s : bi.shapes) cpSpaceAddShape(space, s);
      // Chipmunk sums a body's mass and moment from its shapes only once they are in the space,
      // and then overwrites the infinite moment of a body that never turns.
      b->applyMass();
      bi.inSpaceOf = self;
      bi.reindex = false;
    }
    if (bi.reindex && bi.inSpaceOf == self) cpSpaceReindexShapesForBody(space, bi.body);
    bi.reindex = false;
  }

  void takeOut(cpBody* body, const std::vector<cpShape*>& shapes) {
    for (cpShape* s : shapes)
      if (cpSpaceContainsShape(space, s)) cpSpaceRemoveShape(space, s);
    if (cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
  }

  void dequeue(PhysicsBody* b) {
    queue.erase(std::remove(queue.begin(), queue.end(), b), queue.end());
    b->impl_->queuedIn = nullptr;
  }

  // Frees a destroyed body's Chipmunk objects now, or after the substep when the space is locked.
  void bury(cpBody* body, std::vector<cpShape*> shapes) {
    movingStale = true;
    if (cpSpaceIsLocked(space)) {
      graveyard.push_back({body, std::move(shapes)});
      return;
    }
    takeOut(body, shapes);
    for (cpShape* s : shapes) cpShapeFree(s);
    freeBody(body);
  }

  // Runs after each substep: the removals, additions and changes made inside its callbacks.
  void flush() {
    while (!queue.empty()) {
      std::vector<PhysicsBody*> pending;
      pending.swap(queue);
      for (PhysicsBody* b : pending) b->impl_->queuedIn = nullptr;
      for (PhysicsBody* b : pending) apply(b);
    }
    for (Buried& g : graveyard) {
      takeOut(g.body, g.shapes);
      for (cpShape* s : g.shapes) cpShapeFree(s);
      freeBody(g.body);
    }
    graveyard.clear();
  }

  bool simulated(const PhysicsBody* b) const {
    return b->impl_->inSpaceOf == self && cpBodyGetType(b->impl_->body) == CP_BODY_TYPE_DYNAMIC;
  }

  // Damping and the speed cap after a substep of length dt; returns the fastest speed left.
  float afterSubstep(float dt) {
    refreshMoving();
    overPlan.clear();
    const cpFloat fastestSquared =
        physics_pairs::dampAndCap(movingBodies, dt, stepping == Stepping::ByReach, overPlan);
    return static_cast<float>(std::sqrt(fastestSquared));
  }
  std::vector<cpBody*> overPlan;  // bodies faster than their planned speed after the last substep

  float fastestSpeed() {
    refreshMoving();
    cpFloat fastestSquared = 0;
    for (const Moving& m : moving)
      fastestSquared = std::max(fastestSquared, cpvlengthsq(cpBodyGetVelocity(m.body)));
    return static_cast<float>(std::sqrt(fastestSquared));
  }

  Stepping stepping = Stepping::ByReach;

  // Substeps that keep a body at this speed within the travel per substep over the given time,
  // and, stepping by reach, that keep bodies that may meet from passing through each other.
  int substepsFor(float fastest, float time) {
    fastest = std::max(fastest, kSlowestCheckedSpeed);
    const float travel = stepping == Stepping::Fine ? kFineTravelPerSubstep : kMaxTravelPerSubstep;
    float n = std::ceil(fastest * time / travel);
    int substeps = std::clamp(static_cast<int>(std::min(n, float(kMaxSubsteps))), 1, kMaxSubsteps);
    if (stepping == Stepping::ByReach)
      substeps = std::min(physics_pairs::substepsForReach(space, time, substeps), kMaxSubsteps);
    return substeps;
  }

  // Chipmunk calls this when two shapes first touch. The masks decide whether they collide and
  // whether the game hears of it; the game's answer can drop the contact.
  static cpBool begin(cpArbiter* arb, cpSpace* space, cpDataPointer) {
    CP_ARBITER_GET_SHAPES(arb, sa, sb);
    auto* a = static_cast<PhysicsBody*>(cpShapeGetUserData(sa));
    auto* b = static_cast<PhysicsBody*>(cpShapeGetUserData(sb));
    if (!a || !b) return cpFalse;  // destroyed earlier in this substep
    // Taken out of the world or disabled earlier in this substep: the body leaves with the
    // substep, as a destroyed one does, and meets nothing new on its way out.
    auto* self = static_cast<PhysicsWorld*>(cpSpaceGetUserData(space));
    if (!a->enabled_ || !b->enabled_ || a->world_ != self || b->world_ != self) return cpFalse;
    bool collide = (a->category_ & b->collision_) && (b->category_ & a->collision_);
    bool test = (a->category_ & b->contactTest_) && (b->category_ & a->contactTest_);
    if (test && self->contactBegin_) {
      Contact c{a, b, a->node_, b->node_};
      bool keep = self->contactBegin_(c);
      // The callback may have destroyed either body; an ignored contact is then harmless.
      if (!keep) return cpFalse;
    }
    return collide ? cpTrue : cpFalse;
  }
};

// --- bodies

PhysicsBody::PhysicsBody() : impl_(std::make_unique<Impl>()) {
  impl_->body = newBody();
  cpBodySetUserData(impl_->body, this);
  // A body destroyed during a step moves by its own gravity and cap until it is buried, as one
  // taken out of the world does until the step ends: what stays sees no difference.
  cpBodySetVelocityUpdateFunc(impl_->body, &physics_pairs::velocityStep);
}

PhysicsBody::~PhysicsBody() {
  if (world_) world_->remove(this);
  if (impl_->queuedIn) impl_->queuedIn->impl_->dequeue(this);
  for (cpShape* s : impl_->shapes) cpShapeSetUserData(s, nullptr);
  cpBodySetUserData(impl_->body, nullptr);
  if (PhysicsWorld* w = impl_->inSpaceOf) {
    w->impl_->bury(impl_->body, std::move(impl_->shapes));
    impl_->body = nullptr;
  }
  impl_->freeAll();
}

Ref<PhysicsBody> PhysicsBody::circle(float radius, Material m, Vec2 offset) {
  Ref<PhysicsBody> b(new PhysicsBody);
  b->impl_->addShape(cpCircleShapeNew(b->impl_->body, radius, cv(offset)), m.density, m, b.get());
  b->applyMass();
  b->applyFilter();
  return b;
}

Ref<PhysicsBody> PhysicsBody::polygon(const std::vector<Vec2>& points, Material m, Vec2 offset) {
  Ref<PhysicsBody> b(new PhysicsBody);
  std::vector<cpVect> verts;
  verts.reserve(points.size());
  for (Vec2 p : points) verts.push_back(cv(p));
  cpShape* s = cpPolyShapeNew(b->impl_->body, static_cast<int>(verts.size()), verts.data(),
                              cpTransformTranslate(cv(offset)), 0);
  b->impl_->addShape(s, m.density, m, b.get());
  b->applyMass();
  b->applyFilter();
  return b;
}

Ref<PhysicsBody> PhysicsBody::edgeBox(Size size, Material m, float border, Vec2 offset) {
  Ref<PhysicsBody> b(new PhysicsBody);
  cpBody* body = b->impl_->body;
  float hw = size.width / 2, hh = size.height / 2;
  if (size.width <= 0 || size.height <= 0) {
    // A box with no inside is a single edge.
    Vec2 from = size.width <= 0 ? Vec2{0, -hh} : Vec2{-hw, 0};
    b->impl_->addShape(cpSegmentShapeNew(body, cv(offset + from), cv(offset - from), border),
                       m.density, m, b.get());
  } else {
    // Each wall's inner surface lies `border` inside the box edge, as an edge of that radius
    // would; the wall then reaches far outward so no speed carries a body through it.
    float in = border, out = kWallThickness;
    auto slab = [&](float l, float bottom, float r, float top) {
      cpBB bb = cpBBNew(offset.x + l, offset.y + bottom, offset.x + r, offset.y + top);
      cpVect verts[4] = {cpv(bb.l, bb.b), cpv(bb.r, bb.b), cpv(bb.r, bb.t), cpv(bb.l, bb.t)};
      b->impl_->addShape(cpPolyShapeNew(body, 4, verts, cpTransformIdentity, 0), m.density, m,
                         b.get());
    };
    slab(-hw - out, -hh - out, -hw + in, hh + out);  // left
    slab(hw - in, -hh - out, hw + out, hh + out);    // right
    slab(-hw - out, -hh - out, hw + out, -hh + in);  // bottom
    slab(-hw - out, hh - in, hw + out, hh + out);    // top
  }
  b->applyMass();
  b->applyFilter();
  return b;
}

void PhysicsBody::applyMass() {
  if (!dynamic_) return;
  // Chipmunk recomputes mass and moment from the shapes when a density changes.
  if (!impl_->shapes.empty())
    cpShapeSetDensity(impl_->shapes[0], std::max(impl_->densities[0], kMinDensity));
  if (!rotation_) {
    cpBodySetMoment(impl_->body, INFINITY);
    cpBodySetAngularVelocity(impl_->body, 0);
  }
}

void PhysicsBody::capSpeed() {
  physics_pairs::capSpeed(impl_->body, velocityLimit_);
}

void PhysicsBody::setDynamic(bool dynamic) {
  if (dynamic_ == dynamic) return;
  dynamic_ = dynamic;
  if (!dynamic) cpBodySetVelocity(impl_->body, cpvzero);
  reconcile();
}

void PhysicsBody::setGravityEnabled(bool on) {
  gravity_ = on;
  impl_->state().gravity = on;
}

void PhysicsBody::setLinearDamping(float d) {
  linearDamping_ = d;
  impl_->state().linearDamping = d;
}

void PhysicsBody::setAngularDamping(float d) {
  angularDamping_ = d;
  impl_->state().angularDamping = d;
}

void PhysicsBody::setRotationEnabled(bool on) {
  if (rotation_ == on) return;
  rotation_ = on;
  cpBodySetPositionUpdateFunc(impl_->body,
                              on ? cpBodyUpdatePosition : &physics_pairs::positionStepFixedAngle);
  // Re-reading the first shape's density also restores the moment the shapes give.
  if (dynamic_ && cpBodyGetType(impl_->body) == CP_BODY_TYPE_DYNAMIC) applyMass();
}

Vec2 PhysicsBody::position() const {
  return ev(cpBodyGetPosition(impl_->body));
}

void PhysicsBody::setPosition(Vec2 p) {
  cpBodySetPosition(impl_->body, cv(p));
  if (node_ && node_->position() != p) node_->setPositionFromBody(p);
  if (!dynamic_ && impl_->inSpaceOf) {
    impl_->reindex = true;
    reconcile();
  }
}

Vec2 PhysicsBody::velocity() const {
  if (!dynamic_) return {};
  return ev(cpBodyGetVelocity(impl_->body));
}

void PhysicsBody::setVelocity(Vec2 v) {
  if (!dynamic_) return;  // static bodies never move
  cpBodySetVelocity(impl_->body, cv(v));
  capSpeed();
}

void PhysicsBody::setVelocityLimit(float limit) {
  velocityLimit_ = limit;
  impl_->state().velocityLimit = limit;
  capSpeed();
}

float PhysicsBody::mass() const {
  float m = 0;
  for (size_t i = 0; i < impl_->shapes.size(); ++i)
    m += impl_->densities[i] * static_cast<float>(cpShapeGetArea(impl_->shapes[i]));
  return m;
}

float PhysicsBody::density() const {
  return impl_->densities.empty() ? 0 : impl_->densities[0];
}

void PhysicsBody::setDensity(float d) {
  if (impl_->densities.empty()) return;
  impl_->densities[0] = d;
  if (dynamic_ && cpBodyGetType(impl_->body) == CP_BODY_TYPE_DYNAMIC) applyMass();
}

void PhysicsBody::setCategoryMask(int m) {
  category_ = m;
  applyFilter();
}

void PhysicsBody::setCollisionMask(int m) {
  collision_ = m;
  applyFilter();
}

void PhysicsBody::setContactTestMask(int m) {
  contactTest_ = m;
  applyFilter();
}

// Chipmunk's filter only skips pairs that can neither collide nor be reported; the contact
// handler decides between the two.
void PhysicsBody::applyFilter() {
  auto bits = [](int m) { return static_cast<cpBitmask>(static_cast<unsigned>(m)); };
  cpShapeFilter f = cpShapeFilterNew(CP_NO_GROUP, bits(category_), bits(collision_ | contactTest_));
  for (cpShape* s : impl_->shapes) cpShapeSetFilter(s, f);
}

std::vector<PhysicsBody::Shape> PhysicsBody::shapes() const {
  std::vector<Shape> out;
  for (size_t i = 0; i < impl_->shapes.size(); ++i) {
    const cpShape* s = impl_->shapes[i];
    Shape shape;
    shape.material = {impl_->densities[i], static_cast<float>(cpShapeGetElasticity(s)),
                      static_cast<float>(cpShapeGetFriction(s))};
    switch (physics_pairs::kindOf(s)) {
      case physics_pairs::ShapeKind::Polygon:
        shape.kind = Shape::Kind::Polygon;
        for (int k = 0; k < cpPolyShapeGetCount(s); ++k)
          shape.points.push_back(ev(cpPolyShapeGetVert(s, k)));
        shape.radius = static_cast<float>(cpPolyShapeGetRadius(s));
        break;
      case physics_pairs::ShapeKind::Segment:
        shape.kind = Shape::Kind::Segment;
        shape.points = {ev(cpSegmentShapeGetA(s)), ev(cpSegmentShapeGetB(s))};
        shape.radius = static_cast<float>(cpSegmentShapeGetRadius(s));
        break;
      case physics_pairs::ShapeKind::Circle:
        shape.points = {ev(cpCircleShapeGetOffset(s))};
        shape.radius = static_cast<float>(cpCircleShapeGetRadius(s));
        break;
    }
    out.push_back(std::move(shape));
  }
  return out;
}

void PhysicsBody::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  reconcile();
}

void PhysicsBody::removeFromWorld() {
  if (world_) world_->remove(this);
}

// Brings the Chipmunk side (in or out of the space, body type) in line with the body's
// settings: at once, or after the current substep when the space is locked.
void PhysicsBody::reconcile() {
  PhysicsWorld* w = impl_->inSpaceOf ? impl_->inSpaceOf : world_;
  if (!w) {
    cpBodySetType(impl_->body, dynamic_ ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    applyMass();
    return;
  }
  w->impl_->reconcile(this);
}

// --- the world

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->space = physics_pairs::newSpace();
  cpSpaceSetUserData(impl_->space, this);
  cpCollisionHandler* h = cpSpaceAddDefaultCollisionHandler(impl_->space);
  h->beginFunc = &Impl::begin;
  physics_pairs::install(impl_->space);
}

void PhysicsWorld::setPairingForTests(Pairing p) {
  physics_pairs::searchWithTree(impl_->space, p == Pairing::Tree);
}

void PhysicsWorld::setSteppingForTests(Stepping s) {
  impl_->stepping = s;
}

PhysicsWorld::Stepping PhysicsWorld::steppingForTests() const {
  return impl_->stepping;
}

PhysicsWorld::Pairing PhysicsWorld::pairingForTests() const {
  return physics_pairs::searchesWithTree(impl_->space) ? Pairing::Tree : Pairing::ByMasks;
}

PhysicsWorld::~PhysicsWorld() {
  std::vector<PhysicsBody*> queued = std::move(impl_->queue);
  for (PhysicsBody* b : queued) b->impl_->queuedIn = nullptr;
  auto detach = [&](PhysicsBody* b) {
    PhysicsBody::Impl& bi = *b->impl_;
    if (bi.inSpaceOf == this) impl_->takeOut(bi.body, bi.shapes), bi.inSpaceOf = nullptr;
  };
  for (PhysicsBody* b : queued) detach(b);
  for (PhysicsBody* b : impl_->bodies) {
    detach(b);
    b->world_ = nullptr;
  }
  impl_->bodies.clear();
  impl_->flush();
  cpSpaceFree(impl_->space);
}

Vec2 PhysicsWorld::gravity() const {
  return ev(cpSpaceGetGravity(impl_->space));
}
void PhysicsWorld::setGravity(Vec2 g) {
  cpSpaceSetGravity(impl_->space, cv(g));
}
int PhysicsWorld::bodyCount() const {
  return static_cast<int>(impl_->bodies.size());
}

void PhysicsWorld::add(PhysicsBody* body) {
  if (body->world_ == this) return;
  if (body->world_) body->world_->remove(body);
  body->world_ = this;
  impl_->bodies.push_back(body);
  if (Node* n = body->node_) {
    cpBodySetPosition(body->impl_->body, cv(n->position()));
    cpBodySetAngle(body->impl_->body, -n->rotation() * std::numbers::pi / 180);
  }
  impl_->reconcile(body);
}

void PhysicsWorld::remove(PhysicsBody* body) {
  if (body->world_ != this) return;
  auto& list = impl_->bodies;
  list.erase(std::remove(list.begin(), list.end(), body), list.end());
  body->world_ = nullptr;
  impl_->reconcile(body);
}

// Frame step 4 and 5: the substeps of this frame, then the nodes follow their bodies.
//
// The frame is cut into equal substeps short enough for its fastest body and for the thin
// bodies near each other that may meet. A bounce can leave a body faster than that (restitution
// above 1), and a callback can add bodies: the rest of the frame is then cut again, finer, so
// that no body travels more than kMaxTravelPerSubstep in any substep (up to kMaxSubsteps a
// frame). Each substep is one Chipmunk step, the changes made inside its callbacks, then the
// damping and the speed cap.
void PhysicsWorld::stepFrame() {
  const float frameDt = speed_ / 60;
  int taken = 0;
  if (frameDt > 0) {
    float left = frameDt;
    float planned = impl_->fastestSpeed();
    int remaining = impl_->substepsFor(planned, left);
    int plannedFor = impl_->movingGeneration;
    while (remaining > 0) {
      const float dt = remaining == 1 ? left : left / static_cast<float>(remaining);
      cpSpaceStep(impl_->space, dt);
      impl_->flush();
      const float fastest = impl_->afterSubstep(dt);
      if (onSubstep_) onSubstep_(dt);
      ++taken;
      --remaining;
      left -= dt;
      // Stepping by reach, the plan holds while the bodies are those it was made for and none
      // is faster than the speed it assumed; the fine stepping cuts again after every substep.
      if (remaining <= 0) continue;
      if (impl_->stepping == Stepping::Fine || fastest > planned ||
          impl_->movingGeneration != plannedFor) {
        planned = std::max(planned, fastest);
        remaining =
            std::max(remaining, std::min(impl_->substepsFor(fastest, left), kMaxSubsteps - taken));
        plannedFor = impl_->movingGeneration;
      } else if (!impl_->overPlan.empty()) {
        // Only the bodies that outran their plan need looking at again.
        const int need = physics_pairs::substepsForReachOf(impl_->space, impl_->overPlan, left);
        remaining = std::max(remaining, std::min(need, kMaxSubsteps - taken));
      }
    }
  }
  lastSubsteps_ = taken;
  impl_->refreshMoving();
  for (const Impl::Moving& m : impl_->moving) {
    PhysicsBody* b = m.owner;
    if (!b->node_) continue;
    b->node_->setPositionFromBody(b->position());
    if (b->rotation_)
      b->node_->setRotation(
          static_cast<float>(-cpBodyGetAngle(b->impl_->body) * 180 / std::numbers::pi));
  }
}

}  // namespace eng
