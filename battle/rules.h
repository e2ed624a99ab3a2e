// The battle's rules by name: the phases of battlePhase, the dash of attackState, the node tags,
// the physics categories and masks, the marks the game reads back from speed limits and
// opacities, the touch reaches, and the launch charge's steps (which the built-in player plans its
// drags by). The values are the ones the state dump shows.
#pragma once

// battlePhase: where the battle stands; touches, the tick counters and the camera read it.
namespace phase {
constexpr int kOpening = 101;   // from set-up to the end of the opening captions
constexpr int kPlaying = 98;    // the player's turn: touches launch, lock, boost and pause
constexpr int kPaused = 97;     // the pause button was pressed; the layer is paused
constexpr int kStaggered = 96;  // the player was struck down and recovers (damage1)
constexpr int kOver = 99;       // won or lost: results, level-up screen and end buttons
}  // namespace phase

// attackState: the player's dash, which hurts the enemies it runs into and shrugs off their blows.
namespace dash {
constexpr int kNone = 0;
constexpr int kWindowOpen = 1;  // a launch opened the dash's half-second window
// Re-touched while the window was open, or ran into a resting enemy: still a dash, which the
// next touch going down ends.
constexpr int kFinishing = 2;
constexpr bool dashing(int state) {
  return state == kWindowOpen || state == kFinishing;
}
}  // namespace dash
// A battle brings this many enemies, the leader among them; beating them all wins it.
inline constexpr int kEnemiesPerBattle = 20;

// Node tags; every other node keeps the default -1.
namespace tags {
constexpr int kPlayer = 0;
constexpr int kWall = 1;
constexpr int kEnemy = 3;
constexpr int kBoostMarker = 4;
constexpr int kEnemyShot = 7;
constexpr int kBolt = 8;  // the player's bolt
constexpr int kLeader = 9;
constexpr int kShotBurst = 10;  // the effect left where a shot burst
}  // namespace tags

// Physics categories. A body collides with, and reports contacts with, the same categories: the
// two sides meet each other and the walls, the walls meet both sides.
namespace category {
constexpr int kNone = 0;        // a fallen player's body, which meets nothing any more
constexpr int kEnemySide = 2;   // enemies, leaders, enemy shots
constexpr int kPlayerSide = 4;  // the player, the bolt
constexpr int kWall = 8;
constexpr int kEnemySideMeets = kPlayerSide | kWall;
constexpr int kPlayerSideMeets = kEnemySide | kWall;
constexpr int kWallMeets = kEnemySide | kPlayerSide;
}  // namespace category

// Speed limits, in arena units per second. A locked bolt target is told apart from the other
// units by its limit: one less than every enemy's, leader's and shot's.
namespace speedLimit {
constexpr float kPlayer = 400.0f;
constexpr float kUnit = 200.0f;
constexpr float kLockedTarget = 199.0f;
}  // namespace speedLimit

// An enemy's or leader's body carries its attack mark in its angular damping: 0 as made, raised
// to kAttacking when it starts an attack (the attack chain finds its attacker by it), back to
// kResting when the chain ends.
namespace attackMark {
constexpr float kResting = 1.0f;
constexpr float kAttacking = 2.0f;
}  // namespace attackMark

// Launch charge: a drag reaches charge 1 on its fifth move, then rises one step at a time, up to
// charge 7, as its path (the sum of its moves' whole x and y distances, in touch points) grows
// and as far as the bound skill level (yl) allows.
namespace charge {
constexpr int kTop = 7;
constexpr int kFirstMoves = 5;
struct Step {
  float minPath;  // times the battle's uiScale when `scaled`
  bool scaled;
  int from;   // the charge this step rises from, to from + 1
  int minYl;  // the bound level it needs
};
inline constexpr Step kSteps[] = {
    {400, true, 1, 10},  {800, true, 2, 20},   {1200, true, 3, 30},
    {1600, true, 4, 40}, {2000, false, 5, 50}, {2400, false, 6, 60},
};
// A path this long within the first four moves reaches the top charge at once.
constexpr float kFastTopPath = 2400;

// The bound level a charge needs (1 for charge 1).
constexpr int boundLevelFor(int level) {
  return level <= 1 ? 1 : kSteps[level - 2].minYl;
}
// A released drag's launch: the drag (release point minus start point) divided by its charge's
// divisor is the launch's velocity (launchVelX, launchVelY); the player is given kLaunchGain
// times that. Higher charges keep more of the drag as speed.
inline constexpr float kLaunchDivisors[] = {6.0f, 5.5f, 5.0f, 4.5f, 4.0f, 3.0f, 2.0f};
inline constexpr float kLaunchGain = 1.5f;
constexpr float launchDivisor(int level) {
  return kLaunchDivisors[level - 1];
}
// One axis of the launch velocity, from the drag's start and end on that axis.
constexpr float launchVelocity(float start, float end, int level) {
  return (end - start) / launchDivisor(level);
}

// The path a charge needs at the battle's uiScale (none for charge 1).
constexpr float pathFor(int level, float uiScale) {
  if (level <= 1) return 0;
  const Step& step = kSteps[level - 2];
  return step.scaled ? step.minPath * uiScale : step.minPath;
}
}  // namespace charge

// A display object counts as shown only at full opacity: the touch handlers, the guard and the
// closing read back what shows (the player, the aim ring, the shield, the pause button) this way.
namespace opacity {
constexpr int kShown = 255;
}  // namespace opacity

// Degrees in a radian, as the chain and the display's arrows are turned by.
inline constexpr float kDegreesPerRadian = 57.2958f;

// How far a touch reaches, in arena points times uiScale: the truncated x and y distances from
// the node, summed (HelloWorld::withinReach).
namespace reach {
constexpr float kTouch = 100;  // the player, a unit, a marker, the pause button, a choice
// The player collects a boost marker whose centre is this close to its own (a straight line).
constexpr float kPickup = 100;
}  // namespace reach

// The bolt target mark's opacity says where the mark is.
namespace boltMark {
constexpr int kNone = 0;        // no target
constexpr int kOnUnit = 255;    // on a locked enemy or leader
constexpr int kOnGround = 254;  // on a point of the ground, the bolt aimed there
}  // namespace boltMark
