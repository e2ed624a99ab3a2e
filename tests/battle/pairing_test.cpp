// The world's two ways of pairing shapes (by masks, the default; Chipmunk's own tree) played
// through whole battles frame by frame: every shot's path and every unit's hit points. The two
// find the same contacts and differ only in the order they report them, which moves results in
// their last digits, so paths agree within a small tolerance and the hits land on the same
// frames.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/profile.h"
#include "battle/rules.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "program/autoplay.h"
#include "tests/battle/battle_fixture.h"

namespace {

// What one frame of a battle shows of its physics: where each shot is (in the layer's order)
// and each unit's hit points.
struct Frame {
  std::vector<eng::Vec2> shots;
  std::vector<int> shotTags;
  std::vector<int> hp;
};

struct Case {
  const char* name;
  int stage;
  uint64_t seed;
  int bodyLevel;  // the profile's pl: high enough, the hero outlasts the run
  bool autoplay;  // the built-in player fights; else the hero stands still
  int frames;
};

class Pairing : public battle_test::BattleTest, public ::testing::WithParamInterface<Case> {
 protected:
  std::vector<Frame> play(eng::PhysicsWorld::Pairing pairing) {
    const Case& c = GetParam();
    TearDown();
    SetUp();
    eng::random::seed(c.seed);
    profile::write(profile::kPl, c.bodyLevel);
    std::unique_ptr<autoplay::Player> player;
    if (c.autoplay) player = std::make_unique<autoplay::Player>(c.seed);
    HelloWorld& b = startBattle(c.stage);
    b.scene()->physicsWorld()->setPairingForTests(pairing);
    std::vector<Frame> frames;
    for (int f = 0; f < c.frames && b.battlePhase != phase::kOver; ++f) {
      if (player) player->beforeFrame();
      eng::engine::stepFrame();
      Frame frame;
      for (const eng::Ref<eng::Node>& n : b.children())
        if (n->tag() == tags::kEnemyShot || n->tag() == tags::kBolt) {
          frame.shots.push_back(n->position());
          frame.shotTags.push_back(n->tag());
        }
      if (b.unitHp)  // made at the end of the opening
        for (eng::Object* o : *b.unitHp)
          if (auto* hp = dynamic_cast<eng::Integer*>(o)) frame.hp.push_back(hp->value);
      frames.push_back(std::move(frame));
    }
    return frames;
  }
};

// Arena units, after any number of frames.
constexpr float kPathTolerance = 0.01f;

TEST_P(Pairing, ShotPathsAndHitsMatchTheTreeFrameByFrame) {
  const std::vector<Frame> tree = play(eng::PhysicsWorld::Pairing::Tree);
  const std::vector<Frame> masks = play(eng::PhysicsWorld::Pairing::ByMasks);
  ASSERT_EQ(masks.size(), tree.size()) << "the battles ended on different frames";

  float farthest = 0;
  size_t mostShots = 0;
  for (size_t f = 0; f < tree.size(); ++f) {
    const Frame& a = tree[f];
    const Frame& b = masks[f];
    ASSERT_EQ(b.hp, a.hp) << "hit points differ on frame " << f;
    ASSERT_EQ(b.shotTags, a.shotTags) << "the shots differ on frame " << f;
    for (size_t i = 0; i < a.shots.size(); ++i)
      farthest = std::max(
          {farthest, std::abs(a.shots[i].x - b.shots[i].x), std::abs(a.shots[i].y - b.shots[i].y)});
    ASSERT_LE(farthest, kPathTolerance) << "on frame " << f;
    mostShots = std::max(mostShots, a.shots.size());
  }
  // The run is worth comparing only if shots piled up and hits were taken.
  EXPECT_GE(mostShots, GetParam().autoplay ? 5u : 40u);
  EXPECT_NE(tree.front().hp, tree.back().hp) << "no hits in the run";
  std::printf("%s: %zu frames, up to %zu shots, paths within %g\n", GetParam().name, tree.size(),
              mostShots, static_cast<double>(farthest));
}

INSTANTIATE_TEST_SUITE_P(Battles, Pairing,
                         ::testing::Values(
                             // Shots pile up around a hero who never moves.
                             Case{"stage9StandingStill", 9, 4, 400, false, 60 * 120},
                             // The built-in player launches into enemies and shots and wins.
                             Case{"stage10Fought", 10, 3, 1, true, 60 * 120}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
