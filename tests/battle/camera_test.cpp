// The presentation step: camera offset, anchoring before and after the new offset, the player's
// pose by motion, the boost badge behind the pose, and the chain to the bolt mark.
#include <string>

#include "loop_fixture.h"

namespace battle_test {
namespace {

// The design resolution that the fixture sets. Positions are written as fractions of this view;
// the arena is three views wide and two high, so the camera offset runs from 0 to 2w across and
// from 0 to h upwards.
constexpr float w = 480, h = 720;

// The checks do not stop the test, so one run reports every misplaced node, each under its label.
void expectAt(const eng::Node* node, float x, float y, const char* what) {
  EXPECT_NEAR(node->x(), x, 1e-3) << what;
  EXPECT_NEAR(node->y(), y, 1e-3) << what;
}

TEST_F(LoopTest, CameraOffsetAndScreenAnchors) {
  HelloWorld& b = builtBattle(1);
  struct Case {
    eng::Vec2 player, camera;
  };
  // The offset centres the player, then is held inside the arena. In the first case 2.6w - 0.5w =
  // 2.1w is cut to 2w, and 0.3h - 0.5h is negative and becomes 0. The player at (w, h) needs no
  // cut and gives (240, 360). The last two cases land exactly on the limits.
  const Case cases[] = {
      {{2.6f * w, 0.3f * h}, {2 * w, 0}},  // the view's right and bottom edges on the arena's
      {{w, h}, {0.5f * w, 0.5f * h}},     {{0.4f * w, 1.8f * h}, {0, h}},
      {{0.5f * w, 0.5f * h}, {0, 0}},     {{2.5f * w, 1.5f * h}, {2 * w, h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.player.x) + ", " + std::to_string(c.player.y));
    b.playerSprite->setPosition(c.player);
    // Read before the frame overwrites it. All cases share one battle, so this is the offset the
    // previous case left, which tells late nodes from prompt ones.
    const float oldX = b.cameraX, oldY = b.cameraY;
    b.presentFrame();
    EXPECT_NEAR(b.cameraX, c.camera.x, 1e-3);
    EXPECT_NEAR(b.cameraY, c.camera.y, 1e-3);
    EXPECT_EQ(b.playerPrevX, c.player.x);
    EXPECT_EQ(b.playerPrevY, c.player.y);
    // Placed with the new offset in the same frame.
    expectAt(b.pauseButton, 0.9f * w + c.camera.x, 0.94f * h + c.camera.y, "pause button");
    expectAt(b.comboSlots[9], 0.4f * w + c.camera.x, 0.4f * h + c.camera.y, "combo slot 10");
    expectAt(b.boundLevelLabel, 0.84f * w + c.camera.x, 0.7f * h + c.camera.y, "bound label");
    expectAt(b.bossTechLabel, 0.5f * w + c.camera.x, 0.85f * h + c.camera.y, "boss tech label");
    // Placed with the previous frame's offset; caught up on the next frame.
    expectAt(b.flashOverlay, 0.5f * w + oldX, 0.5f * h + oldY, "overlay");
    expectAt(b.lvupLbi, 0.8f * w + oldX, 0.6f * h + oldY, "level-up caption");
    // The player has not moved, so the old and new offsets are now equal and the late nodes must
    // have caught up.
    b.presentFrame();
    expectAt(b.flashOverlay, 0.5f * w + c.camera.x, 0.5f * h + c.camera.y, "overlay, next frame");
  }
}

TEST_F(LoopTest, ClearCaptionAndChoicesAnchorOnlyOnceTheBattleIsDecided) {
  HelloWorld& b = builtBattle(1);
  b.playerSprite->setPosition(w, h);
  b.enemiesLeft = 3;
  b.presentFrame();
  // The second frame makes the previous offset equal the new one, so a caption still at its old
  // place is really unanchored and not just a frame late.
  b.presentFrame();
  // Must not be 0, or anchored and unanchored places would coincide. Here the S stays at x = 96;
  // anchored, it would stand at 336.
  ASSERT_NEAR(b.cameraX, 0.5f * w, 1e-3);
  EXPECT_NEAR(b.clearLetters[0]->x(), 0.2f * w, 1e-3) << "where ready1 put it";
  EXPECT_NEAR(b.clearLetters[0]->y(), 0.7f * h, 1e-3);
  EXPECT_NEAR(b.hpIcon->x(), 0.5f * w, 1e-3);

  b.enemiesLeft = 0;
  // One frame is enough, since the offset has already settled.
  b.presentFrame();
  const float cx = b.cameraX, cy = b.cameraY;
  expectAt(b.clearLetters[0], 0.2f * w + cx, 0.7f * h + cy, "S");
  expectAt(b.clearLetters[9], 0.8f * w + cx, 0.6f * h + cy, "R");
  expectAt(b.levelUpSprite, 0.5f * w + cx, 0.65f * h + cy, "level-up emblem");
  expectAt(b.boostIcon, 0.235f * w + cx, 0.65f * h + cy, "boost choice");
  expectAt(b.boltIcon, 0.5f * w + cx, 0.8f * h + cy, "bolt choice");
  expectAt(b.boundIcon, 0.77f * w + cx, 0.65f * h + cy, "bound choice");
  expectAt(b.hpIcon, 0.5f * w + cx, 0.5f * h + cy, "hit-point choice");
  expectAt(b.boxParticle, 0.5f * w + cx, 0.5f * h + cy, "box burst");
  expectAt(b.pointsLabel, 0.5f * w + cx, 0.65f * h + cy, "points");
}

// One frame's input and the pose expected from it. The starting pose is part of the input because
// some motions keep it. In the cases below, phase 96 is the stagger, and a nonzero attack state in
// phase 98 is a launch.
struct PoseCase {
  const char* name;
  int phase, attackState;
  const char* before;  // pose file before the frame
  float dx, dy;        // motion since the last frame
  const char* after;
};

TEST_F(LoopTest, PoseFollowsMotion) {
  // The stagger wins over a launch, as in "staggered, right". In a launch the larger of the two
  // differences picks steep or level, and equal ones keep the pose. Once a launch pose shows, only
  // its mirror image can replace it: run4 moving by (-3, 10) becomes run42, but by (10, 3) it
  // stays. Differences lose their fractions first, so 1.6 and 1.9 both count as 1 and tie.
  const PoseCase cases[] = {
      {"still at rest", 98, 0, "run12.png", 0, 0, "run12.png"},
      {"still, staggered", 96, 0, "run1.png", 0, 0, "run1.png"},
      {"still in a launch", 98, 1, "run5.png", 0, 0, "run5.png"},
      {"rest, right", 98, 0, "run12.png", 5, 0, "run1.png"},
      {"rest, left", 98, 0, "run1.png", -5, 30, "run12.png"},
      {"rest, straight up", 98, 0, "run12.png", 0, 30, "run12.png"},
      {"staggered, right", 96, 1, "run1.png", 5, 0, "run22.png"},
      {"staggered, left", 96, 0, "run22.png", -5, 0, "run2.png"},
      {"launch, rising right", 98, 1, "run1.png", 3, 10, "run4.png"},
      {"launch, rising left", 98, 2, "run12.png", -3, 10, "run42.png"},
      {"launch, falling right", 98, 1, "run22.png", 3, -10, "run5.png"},
      {"launch, falling left", 98, 1, "run1.png", -3, -10, "run52.png"},
      {"launch, level right", 98, 1, "run12.png", 10, 3, "run3.png"},
      {"launch, level left", 98, 1, "run3.png", -10, -3, "run32.png"},
      {"rising flips within its class", 98, 1, "run4.png", -3, 10, "run42.png"},
      {"falling flips within its class", 98, 1, "run52.png", 3, -10, "run5.png"},
      {"rising turning level keeps it", 98, 1, "run4.png", 10, 3, "run4.png"},
      {"level turning steep keeps it", 98, 1, "run3.png", 3, -10, "run3.png"},
      {"falling turning to rise keeps it", 98, 1, "run5.png", 3, 10, "run5.png"},
      {"exact diagonal", 98, 1, "run1.png", 8, 8, "run1.png"},
      {"differences truncated first", 98, 1, "run1.png", 1.6f, 1.9f, "run1.png"},
  };
  HelloWorld& b = builtBattle(1);
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    b.battlePhase = c.phase;
    b.attackState = c.attackState;
    b.playerSprite->setTexture(tex(c.before));
    // Each presented frame overwrites the previous position, so it is set again for every case to
    // make the motion exactly dx, dy.
    b.playerPrevX = 600;
    b.playerPrevY = 500;
    b.playerSprite->setPosition(600 + c.dx, 500 + c.dy);
    b.presentFrame();
    EXPECT_EQ(b.playerSprite->texture()->fileName(), c.after);
  }
}

TEST_F(LoopTest, BoostBadgeSitsBehindThePose) {
  HelloWorld& b = builtBattle(1);
  struct Case {
    const char* pose;
    float dx, dy;
  };
  // The badge sits 75 units away on the side opposite to the motion: left of the right-facing
  // poses, right of their mirror images, below the rising ones and above the falling ones.
  const Case cases[] = {{"run1.png", -75, 0}, {"run2.png", -75, 0},  {"run3.png", -75, 0},
                        {"run12.png", 75, 0}, {"run22.png", 75, 0},  {"run32.png", 75, 0},
                        {"run4.png", 0, -75}, {"run42.png", 0, -75}, {"run5.png", 0, 75},
                        {"run52.png", 0, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pose);
    b.playerSprite->setTexture(tex(c.pose));
    // The badge goes by the previous position, before it is overwritten.
    b.playerPrevX = 500;
    b.playerPrevY = 400;
    // Equal to the previous position, so there is no motion to replace the pose set above.
    b.playerSprite->setPosition(500, 400);
    b.presentFrame();
    expectAt(b.boostSprite, 500 + c.dx, 400 + c.dy, c.pose);
  }
  // A spot that no pose would give, so finding the badge there afterwards shows it was left alone.
  b.boostSprite->setPosition(1, 2);
  b.playerSprite->setTexture(tex("bomb.png"));
  b.presentFrame();
  expectAt(b.boostSprite, 1, 2, "no pose: the badge stays");
}

TEST_F(LoopTest, ChainStretchesFromThePlayerToTheBoltMark) {
  HelloWorld& b = builtBattle(1);
  struct Case {
    eng::Vec2 boltOffset;  // bolt mark relative to the player
    float length, degrees;
  };
  // Degrees run clockwise from a bolt mark straight to the left: up is 90, right 180, down 270.
  // For (-30, -40) the length is 50, and the mark lies 53.13 degrees below the left direction,
  // which is wrapped to 306.87 rather than left negative. A mark on the player gives length 0 and
  // angle 0.
  const Case cases[] = {
      {{0, 0}, 0, 0},
      {{-100, 0}, 100, 0},
      {{0, 100}, 100, 90},
      {{100, 0}, 100, 180},
      {{0, -100}, 100, 270},
      {{-30, -40}, 50, 360 - 53.1301f},
      {{-30, 40}, 50, 53.1301f},
  };
  const eng::Vec2 player{700, 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.boltOffset.x) + ", " + std::to_string(c.boltOffset.y));
    b.playerSprite->setPosition(player);
    b.boltSprite->setPosition(player + c.boltOffset);
    b.presentFrame();
    EXPECT_NEAR(b.chainLength, c.length, 1e-3);
    // The length goes into the sprite's content width, and the angle into its rotation.
    EXPECT_NEAR(b.chainSprite->contentSize().width, c.length, 1e-3);
    EXPECT_NEAR(b.chainAngleDeg, c.degrees, 1e-3);
    EXPECT_GE(b.chainAngleDeg, 0);
    EXPECT_LT(b.chainAngleDeg, 360);
    EXPECT_NEAR(b.chainSprite->rotation(), c.degrees, 1e-3);
    // The sprite is placed by its middle, so it reaches both ends: for (-30, -40) that is (685,
    // 480).
    expectAt(b.chainSprite, player.x + c.boltOffset.x / 2, player.y + c.boltOffset.y / 2,
             "midpoint");
  }
}

TEST_F(LoopTest, FollowersRideWithThePlayer) {
  HelloWorld& b = builtBattle(1);
  // Set 10 units short of the new position on both axes, so each follower's place shows which of
  // the two positions it was given.
  b.playerPrevX = 640;
  b.playerPrevY = 300;
  b.playerSprite->setPosition(650, 310);
  // The turn is added to the current rotation, one degree a frame, so the starting angles must be
  // read before the frame runs.
  const float boltTurn = b.boltSprite->rotation(), ringTurn = b.ringSprite->rotation();
  b.presentFrame();
  const eng::Node* const onThePlayer[] = {b.shieldSprite, b.shieldParticle, b.guardAura,
                                          b.onParticle, b.ringSprite};
  for (const eng::Node* follower : onThePlayer) expectAt(follower, 650, 310, "on the player");
  expectAt(b.boundSprite, 640, 300, "the charge indicator trails a frame");
  EXPECT_FLOAT_EQ(b.boltSprite->rotation(), boltTurn + 1);
  EXPECT_FLOAT_EQ(b.ringSprite->rotation(), ringTurn + 1);
}

}  // namespace
}  // namespace battle_test
