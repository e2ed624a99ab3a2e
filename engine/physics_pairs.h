// The physics world's index of moving shapes, which finds the pairs that may touch in each
// substep. It keeps shapes apart by their category and collision masks and only ever pairs
// shapes whose masks let them meet: a battle's hundreds of enemy shots, which meet the player's
// side and the walls but never each other, cost one sweep against the few bodies of the
// player's side instead of a tree search among themselves. The pairs found are handed to
// Chipmunk in a fixed order (by the order the shapes joined the space), so what the step does
// never depends on how the search went.
//
// The index and the world's per-substep body steps reach into Chipmunk's own structs (its
// spaces, bodies, shapes and spatial indexes), which its public header keeps private. All of that
// is in physics_pairs.cpp, written against one Chipmunk version (checked as it compiles) and
// checked at run time by layoutMismatch(); this header speaks Chipmunk's public API only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace eng::physics_pairs {

// A new space, made without the banner Debian's Chipmunk prints on standard output for each.
cpSpace* newSpace();
// Puts the index in place of the space's own (which it keeps, to search with on request).
void install(cpSpace* space);
// Whether Chipmunk's own tree over every moving shape finds the candidates instead of the
// groups (for comparisons: both find the same pairs and hand them on in the same order).
// Not inside a step.
void searchWithTree(cpSpace* space, bool on);
bool searchesWithTree(const cpSpace* space);

// What the world's own steps read of a body in every substep (the velocity step, damping and the
// cap, the plan of the substeps), kept beside Chipmunk's body in memory. Every body in a world's
// space is made by newBody.
struct BodyState {
  cpFloat velocityLimit = 1e30f;  // as PhysicsBody's default
  cpFloat plannedSpeed = 0;       // the speed the frame's substeps were planned for
  float linearDamping = 0, angularDamping = 0;
  bool gravity = true;
};
enum class ShapeKind { Circle, Segment, Polygon };
ShapeKind kindOf(const cpShape* shape);
cpBody* newBody();
void freeBody(cpBody* body);
BodyState& stateOf(cpBody* body);

// Chipmunk's velocity step with the gravity switch and the speed cap (damping follows the step),
// for cpBodySetVelocityUpdateFunc.
void velocityStep(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);
// Chipmunk's position step for a body that never turns: the angle and with it the rotation part
// of the transform stay as they are, so no sine or cosine per substep. For
// cpBodySetPositionUpdateFunc.
void positionStepFixedAngle(cpBody* body, cpFloat dt);
// Caps the body's speed at `limit`, without waking it as setting its velocity would.
void capSpeed(cpBody* body, cpFloat limit);
// Damping and the speed cap on the moving bodies after a substep of length dt; the highest speed
// squared they keep. With `plan`, a body left faster than its planned speed gets a new plan and
// is added to `overPlan`.
cpFloat dampAndCap(const std::vector<cpBody*>& bodies, float dt, bool plan,
                   std::vector<cpBody*>& overPlan);

// The speed a body is assumed to keep for the rest of a frame when its substeps are planned:
// somewhat more than its speed now, so that the small changes of every substep (gravity, a
// resting body's jitter) keep to the plan, and never more than its limit. A body faster than
// this calls for a new plan.
inline cpFloat plannedSpeed(cpVect v, cpFloat limit) {
  return std::min(1.25 * cpvlength(v) + 10, limit);
}

// The substeps that `time` seconds need so that no moving shape passes through a shape it may
// meet between two substeps. Only shapes that could come within reach of each other in that
// time count (each moving at its planned speed): two moving shapes travel together, per
// substep, no further than the sum of their thicknesses (a circle's radius, a polygon's
// distance from its centre to its nearest side), half of what would carry one through the
// other; a moving shape near a static one travels no further than their thicknesses together
// (near the arena's edges, one unit thick, a shot keeps to what the fine stepping let it
// travel). At least `fewest`. Sets every moving body's planned speed.
int substepsForReach(cpSpace* space, cpFloat time, int fewest);
// The same for the shapes of a few bodies only, where the last substep left everything: what
// the rest of a frame needs once these went faster than planned (the others' plan holds).
int substepsForReachOf(cpSpace* space, const std::vector<cpBody*>& bodies, cpFloat time);

// What reading Chipmunk's structs assumes, tried on a small space of each kind of shape: empty
// when every read agrees with Chipmunk's public API, else the first that does not.
std::string layoutMismatch();

}  // namespace eng::physics_pairs
