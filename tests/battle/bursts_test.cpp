// Shot bursts leave the arena once their particles are gone, so a long battle's bursts never pile
// up in the layer.
#include "combat_fixture.h"

namespace battle_test {
namespace {

TEST_F(CombatTest, BurstsLeaveOnceTheirParticlesAreGone) {
  HelloWorld& b = quietBattle(1);
  const int before = childrenTagged(10);
  for (eng::Texture* kind : {b.bombTex, b.bombrTex, b.bombTex}) {
    eng::Ref<eng::Sprite> shot = addShot(kind, {1.3f * w, 1.7f * h});
    touch(shot, {0, 80}, wall());
  }
  ASSERT_EQ(childrenTagged(10) - before, 3);
  std::vector<eng::Ref<eng::ParticleSystem>> bursts;
  for (const eng::Ref<eng::Node>& c : b.children())
    if (c->tag() == 10) bursts.emplace_back(dynamic_cast<eng::ParticleSystem*>(c.get()));

  // Still there while they show.
  runFrames(6);
  EXPECT_EQ(childrenTagged(10) - before, 3);
  for (const auto& burst : bursts) EXPECT_GT(burst->particleCount(), 0);

  runFrames(5 * 60);
  EXPECT_EQ(childrenTagged(10), before);
  for (const auto& burst : bursts) {
    EXPECT_EQ(burst->parent(), nullptr);
    EXPECT_EQ(burst->runningActionCount(), 0);
  }
}

}  // namespace
}  // namespace battle_test
