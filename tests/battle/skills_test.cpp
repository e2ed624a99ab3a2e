// The launch window and the bolt burst: timing by bolt level, shot aim and speed, shared shot
// count of overlapping bursts, window restarts and the boost charges they use up.
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace battle_test {
namespace {

// Frames (since the program started) on which a bolt was fired.
std::vector<uint64_t> shotFrames(const RecordingAudio& audio) {
  // Frames are absolute and the log is not cut to one burst, so callers subtract their own start
  // frame or drop the shots counted beforehand.
  std::vector<uint64_t> out;
  for (const AudioCall& c : audio.only("effect"))
    if (c.file == "just.mp3") out.push_back(c.frame);
  return out;
}

// Each case plays a burst of known size, then checks its end to the frame. Shot k is due k times
// the interval after bolt1, and the first is fired inside bolt1 itself, at offset 0.
TEST_F(ControlsTest, BurstSizeAndPaceByBoltLevel) {
  struct Case {
    int bl;
    size_t shots;
    uint64_t framesApart;
  };
  // The values sit on both sides of the steps: from 29 to 30 the interval halves while the burst
  // stays at 10, and from 59 to 60 the burst grows from 16 to 20. 99 shows that nothing changes
  // beyond 60.
  for (const Case& c : {Case{1, 5, 6}, Case{10, 7, 6}, Case{29, 10, 6}, Case{30, 10, 3},
                        Case{45, 13, 3}, Case{59, 16, 3}, Case{60, 20, 3}, Case{99, 20, 3}}) {
    SCOPED_TRACE("bl " + std::to_string(c.bl));
    HelloWorld& b = startPlay();
    b.bl = c.bl;
    eng::Sprite* target = addUnit({600, 400});
    // 199 is a marker: it differs from the 200 written at the end of the burst, so the checks
    // below can tell when that write happens.
    target->body()->setVelocityLimit(199);
    eng::Sprite* leader = addUnit({700, 400}, 9);
    leader->body()->setVelocityLimit(199);
    const size_t before = shotFrames(audio()).size();
    const uint64_t start = eng::engine::frame();
    b.boltShotCount = 0;
    b.bolt1();
    EXPECT_EQ(b.boltActive, 1);
    // The last shot falls (shots - 1) intervals after the first. For bl 30 that is 9 x 3 = 27
    // frames, so the run below stops at frame 86, one short of the second that must pass after it.
    const uint64_t burstFrames = (c.shots - 1) * c.framesApart;
    runFrames(static_cast<int>(burstFrames) + 59);
    std::vector<uint64_t> frames = shotFrames(audio());
    frames.erase(frames.begin(), frames.begin() + static_cast<long>(before));
    ASSERT_EQ(frames.size(), c.shots);
    for (size_t k = 0; k < frames.size(); ++k)
      EXPECT_EQ(frames[k] - start, k * c.framesApart) << "shot " << k + 1;
    EXPECT_EQ(b.boltShotCount, static_cast<int>(c.shots));
    EXPECT_EQ(b.boltActive, 1) << "bolt2 comes 1 s after the last shot";
    EXPECT_EQ(target->body()->velocityLimit(), 199);
    runFrames(1);
    EXPECT_EQ(b.boltActive, 0);
    EXPECT_EQ(target->body()->velocityLimit(), 200) << "the lock is released";
    EXPECT_EQ(leader->body()->velocityLimit(), 200);
    runFrames(60);
    EXPECT_EQ(shotFrames(audio()).size() - before, c.shots) << "nothing fires after the burst";
  }
}

// The expected velocity is the offset to the mark times a gain times 0.5, then cut to a speed of
// 200. For bl 15 and (100, 50) that is 100 x 0.8 x 0.5 = 40 and 50 x 0.8 x 0.5 = 20.
TEST_F(ControlsTest, ShotsAimAtTheMarkFasterTheFartherItIs) {
  struct Case {
    int bl;
    eng::Vec2 mark;  // relative to the player
    eng::Vec2 velocity;
  };
  const Case cases[] = {
      {1, {200, 0}, {70, 0}},                                 // 200 x 0.7 x 0.5
      {1, {800, 0}, {200, 0}},                                // 280, held to the limit
      {1, {0, -100}, {0, -35}},   {15, {100, 50}, {40, 20}},  // gain 0.8
      {35, {-150, 0}, {-75, 0}},                              // gain 1
      {60, {100, 100}, {65, 65}},                             // gain 1.3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bl " + std::to_string(c.bl));
    HelloWorld& b = startPlay();
    b.bl = c.bl;
    b.bs = 1.25f;
    b.playerPrevX = 500;
    b.playerPrevY = 600;
    b.boltSprite->setPosition(eng::Vec2{500, 600} + c.mark);
    b.boltShotCount = 0;
    b.bolt1();
    // No frame has run since bolt1, so there is just the first shot, still at its starting point
    // and with its starting velocity.
    const std::vector<eng::Node*> shots = childrenTagged(8);
    ASSERT_EQ(shots.size(), 1u);
    eng::Node* shot = shots[0];
    eng::PhysicsBody* body = shot->body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(shot->position(), (eng::Vec2{500, 600}));
    EXPECT_NEAR(body->velocity().x, c.velocity.x, 1e-3);
    EXPECT_NEAR(body->velocity().y, c.velocity.y, 1e-3);
    EXPECT_EQ(static_cast<eng::Sprite*>(shot)->texture(), b.boltTex);
    EXPECT_FLOAT_EQ(shot->scale(), 0.375f);
    EXPECT_FLOAT_EQ(body->density(), 2.25f);
    EXPECT_EQ(body->velocityLimit(), 200);
    EXPECT_FALSE(body->gravityEnabled());
    EXPECT_FALSE(body->rotationEnabled());
    EXPECT_EQ(body->linearDamping(), 0);
    EXPECT_EQ(body->categoryMask(), 4);
    EXPECT_EQ(body->collisionMask(), 10);
    EXPECT_EQ(body->contactTestMask(), 10);
    EXPECT_EQ(b.unitArray->count(), 1) << "shots are in no array";
  }
}

TEST_F(ControlsTest, LaterShotsAimWhereTheMarkIsNow) {
  HelloWorld& b = startPlay();
  b.playerPrevX = 500;
  b.playerPrevY = 600;
  b.boltSprite->setPosition(700, 600);
  b.boltShotCount = 0;
  b.bolt1();
  // The mark moves from 200 to the right to 100 straight above. The second shot must then have no
  // sideways speed and 100 x 0.7 x 0.5 = 35 upward.
  b.boltSprite->setPosition(500, 700);
  runFrames(6);
  const std::vector<eng::Node*> shots = childrenTagged(8);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NEAR(shots[1]->body()->velocity().x, 0, 1e-3);
  EXPECT_NEAR(shots[1]->body()->velocity().y, 35, 1e-3);
}

TEST_F(ControlsTest, OverlappingReleasesShareTheShotCount) {
  HelloWorld& b = startPlay();  // bl 1: bursts of 5, 6 frames apart
  const uint64_t start = eng::engine::frame();
  b.boltShotCount = 0;
  b.bolt1();
  runFrames(9);  // the first chain has fired twice
  // The reset comes while the first chain still has a shot pending, so both chains now count up
  // from 0 together: 9 gives 1, 12 gives 2, 15 gives 3, 18 gives 4, 21 gives 5, and 24 gives 6.
  b.boltShotCount = 0;
  b.bolt1();
  runFrames(16);
  // First chain at 0, 6, 12, 18, 24; second at 9, 15, 21, where the shared count reaches 5.
  std::vector<uint64_t> frames;
  for (uint64_t f : shotFrames(audio())) frames.push_back(f - start);
  EXPECT_EQ(frames, (std::vector<uint64_t>{0, 6, 9, 12, 15, 18, 21, 24}));
  EXPECT_EQ(b.boltShotCount, 6);
  runFrames(80 - 25);  // bolt2 of the second chain is due at frame 81
  EXPECT_EQ(b.boltActive, 1);
  runFrames(1);
  EXPECT_EQ(b.boltActive, 0);
  // Long enough to pass frame 30, where a chain that missed its end because the count had gone
  // beyond 5 would fire again.
  runFrames(30);
  EXPECT_EQ(shotFrames(audio()).size(), 8u);
}

TEST_F(ControlsTest, LaunchWindowRestartsAndSpendsOneBoostChargePerEnd) {
  HelloWorld& b = startPlay();
  b.boostCharges = 2;
  b.boostGauge = 30;
  b.playerBody->setDensity(30);
  // Any value other than 1 will do here, so that the reset at the window end shows.
  b.attackPower = 4;
  b.attack1();
  EXPECT_EQ(b.attackState, dash::kWindowOpen);
  runFrames(18);  // 0.3 s later, a second launch
  b.attack1();
  runFrames(29);
  EXPECT_EQ(b.attackState, dash::kWindowOpen) << "open until 0.5 s after the second launch";
  // This is frame 48, 30 after the second launch at 18. The end due from the first launch, at
  // frame 30, must not have closed the window.
  runFrames(1);
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.attackPower, 1);
  EXPECT_EQ(b.boostCharges, 1) << "one charge per window end, not per launch";
  EXPECT_FLOAT_EQ(b.boostGauge, 30);
  EXPECT_FLOAT_EQ(b.playerBody->density(), 30);

  // The last charge ends the boost.
  b.boostParticle->restart();
  // The sprite is made visible first, since otherwise the checks for scale 0 and opacity 0 would
  // pass without the boost ending.
  b.boostSprite->setOpacity(255);
  b.boostSprite->setScale(u);
  b.attack1();
  runFrames(30);
  EXPECT_EQ(b.boostCharges, 0);
  EXPECT_FLOAT_EQ(b.boostGauge, 0);
  EXPECT_FLOAT_EQ(b.playerBody->density(), 5);
  EXPECT_FALSE(b.boostParticle->active());
  // Gauge, density and particle are checked at the window end itself, while the sprite gets 13
  // more frames to shrink and fade.
  runFrames(13);
  EXPECT_FLOAT_EQ(b.boostSprite->scale(), 0);
  EXPECT_EQ(b.boostSprite->opacity(), 0);

  // With no charges a window end leaves the boost alone.
  b.boostGauge = 10;
  b.attack1();
  runFrames(30);
  EXPECT_EQ(b.boostCharges, 0);
  EXPECT_FLOAT_EQ(b.boostGauge, 10);
}

}  // namespace
}  // namespace battle_test
