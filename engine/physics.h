// Rigid-body physics. A world belongs to a scene; bodies belong to nodes. The rules the game's
// numbers assume:
// - mass = density x area;
// - after each step of length dt a body's velocity is multiplied by clamp(1 - d dt, 0, 1) for its
//   linear damping d (angular damping likewise on the spin);
// - a body's speed never exceeds its velocity limit;
// - a contact's restitution and friction are the products of the two shapes' values;
// - gravity can be switched off per body; static bodies never move.
// Each frame advances speed/60 simulated seconds in enough substeps that no body passes a wall.
// A body that strikes a wall leaves it with the contact's restitution times its approach speed
// along the wall's normal (then capped), keeps its speed along the wall less what friction
// takes, and sinks into it no deeper than it travels in one substep.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"

namespace eng {

class Node;
class PhysicsWorld;

struct Material {
  float density = 1, restitution = 0, friction = 0;
};

class PhysicsBody : public Object {
 public:
  ~PhysicsBody() override;
  static Ref<PhysicsBody> circle(float radius, Material m, Vec2 offset = {});
  // Points in order (either winding), relative to the node's position.
  static Ref<PhysicsBody> polygon(const std::vector<Vec2>& points, Material m, Vec2 offset = {});
  // Four edges of a box of the given size centred on the node (a zero side gives a segment).
  static Ref<PhysicsBody> edgeBox(Size size, Material m, float border = 1, Vec2 offset = {});

  Node* node() const { return node_; }
  PhysicsWorld* world() const { return world_; }

  void setDynamic(bool dynamic);
  bool dynamic() const { return dynamic_; }
  void setGravityEnabled(bool on);
  bool gravityEnabled() const { return gravity_; }
  void setRotationEnabled(bool on);
  bool rotationEnabled() const { return rotation_; }

  // In the node's parent space; the node and its body always agree (setting the node's
  // position moves the body, a physics step moves the node).
  Vec2 position() const;
  void setPosition(Vec2 p);
  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  float velocityLimit() const { return velocityLimit_; }
  void setVelocityLimit(float limit);
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float d);
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float d);
  float mass() const;

  // The density of the body's first shape.
  float density() const;
  void setDensity(float d);

  // Two bodies collide when the category of each is in the other's collision mask; the
  // contact-begin callback hears of them when the category of each is in the other's
  // contact-test mask.
  int categoryMask() const { return category_; }
  void setCategoryMask(int m);
  int collisionMask() const { return collision_; }
  void setCollisionMask(int m);
  int contactTestMask() const { return contactTest_; }
  void setContactTestMask(int m);

  // A disabled body stays attached to its node but takes no part in the simulation.
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // Takes the body out of its world for good (the node keeps its position).
  void removeFromWorld();

  // The body's shapes as built, relative to the body's position, for tools that rebuild the same
  // world elsewhere (the benchmarks). A circle has one point (its centre); a segment two, with the
  // radius as its half thickness; a polygon its corners.
  struct Shape {
    enum class Kind { Circle, Segment, Polygon } kind = Kind::Circle;
    std::vector<Vec2> points;
    float radius = 0;
    Material material;
  };
  std::vector<Shape> shapes() const;

 private:
  friend class PhysicsWorld;
  friend class Node;
  struct Impl;
  PhysicsBody();
  void applyMass();
  void capSpeed();
  void reconcile();
  void applyFilter();
  std::unique_ptr<Impl> impl_;
  Node* node_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  bool dynamic_ = true, gravity_ = true, rotation_ = true, enabled_ = true;
  float velocityLimit_ = 1e30f, linearDamping_ = 0, angularDamping_ = 0;
  int category_ = -1, collision_ = -1, contactTest_ = 0;
};

// What a contact-begin callback sees. The nodes may already be out of the scene when an
// earlier callback of the same step removed them.
struct Contact {
  PhysicsBody* bodyA;
  PhysicsBody* bodyB;
  Node* nodeA;
  Node* nodeB;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();

  Vec2 gravity() const;
  void setGravity(Vec2 g);
  // Simulated seconds per real second.
  float speed() const { return speed_; }
  void setSpeed(float s) { speed_ = s; }

  // Called when two bodies begin to touch, if the category of each is in the other's
  // contact-test mask; once per touch, in the substep where it begins. Returning false drops
  // the contact until the two part. Bodies removed and nodes removed inside it are
  // taken out of the world safely after the step (they leave the scene at once).
  void setContactBegin(std::function<bool(const Contact&)> fn) { contactBegin_ = std::move(fn); }

  // Advances one frame (speed/60 simulated seconds) and copies positions to the nodes.
  void stepFrame();
  // Bodies in this world, enabled or not.
  int bodyCount() const;
  // How many substeps the last frame took: enough that the fastest body moves at most a few
  // units per substep (never fewer than a body at speed 200 needs) and, stepping by reach, that
  // thin bodies near each other cannot pass unseen; more when a bounce made a body faster during
  // the frame.
  int lastSubsteps() const { return lastSubsteps_; }
  // Called after every substep, once damping and the speed cap are applied, for tools that watch
  // the motion between frames (tests of contacts, benchmarks).
  void setSubstepWatch(std::function<void(float dt)> fn) { onSubstep_ = std::move(fn); }

  // --- for the tests that compare the world's ways of stepping (the game keeps the defaults)
  // How the world finds the pairs of shapes that may touch: by masks (shapes whose masks never
  // let them meet are never paired; the default), or through Chipmunk's own tree over every
  // moving shape. Either way the pairs are handled in the order the shapes joined the world, so
  // both step alike. Not inside a step.
  enum class Pairing { ByMasks, Tree };
  void setPairingForTests(Pairing p);
  Pairing pairingForTests() const;
  // How finely a frame is cut: by reach (the default) keeps every body within 16 units a
  // substep and two bodies that may meet, once near each other, within the sum of their
  // thicknesses together; fine keeps every body within 8 units a substep everywhere.
  enum class Stepping { ByReach, Fine };
  void setSteppingForTests(Stepping s);
  Stepping steppingForTests() const;

 private:
  friend class PhysicsBody;
  friend class Node;
  struct Impl;
  void add(PhysicsBody* body);
  void remove(PhysicsBody* body);
  std::unique_ptr<Impl> impl_;
  float speed_ = 1;
  int lastSubsteps_ = 0;
  std::function<bool(const Contact&)> contactBegin_;
  std::function<void(float)> onSubstep_;
};

}  // namespace eng
