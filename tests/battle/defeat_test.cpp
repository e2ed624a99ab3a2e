// The player's stagger and fall, the hand-over after a defeat, and the clearing of floating
// labels.
#include <string>
#include <vector>

#include "combat_fixture.h"
#include "kind_pictures.h"

namespace battle_test {
namespace {

int framesBetween(const AudioCall& later, uint64_t earlier) {
  return static_cast<int>(later.frame - earlier);
}

TEST_F(CombatTest, AFullBlowStaggersThePlayerFor0_4Seconds) {
  HelloWorld& b = quietBattle(1);
  eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.6f * h});
  touch(enemy, {40, 0}, b.playerSprite);
  ASSERT_EQ(b.battlePhase, phase::kStaggered);
  b.attackState = dash::kWindowOpen;  // a launch made during the stagger is cut short when it ends

  runFrames(6);
  EXPECT_NEAR(b.playerSprite->scaleX(), u / 2, 1e-4);
  EXPECT_NEAR(b.playerSprite->scaleY(), u, 1e-4);
  runFrames(6);
  EXPECT_NEAR(b.playerSprite->scaleX(), 1.5f * u, 1e-4);
  runFrames(8);
  EXPECT_EQ(b.battlePhase, phase::kStaggered);
  runFrames(6);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_NEAR(b.playerSprite->scaleX(), u, 1e-4);
}

TEST_F(CombatTest, AStaggerEndingAfterTheBattleIsDecidedKeepsItOver) {
  for (bool decidedFirst : {true, false}) {
    HelloWorld& b = quietBattle(1);
    eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.6f * h});
    if (decidedFirst) b.battlePhase = phase::kOver;  // a stray shot on the hero's way out
    touch(enemy, {40, 0}, b.playerSprite);
    if (!decidedFirst)
      b.battlePhase = phase::kOver;  // the battle ends while the hero is still reeling
    runFrames(30);
    EXPECT_EQ(b.battlePhase, phase::kOver) << decidedFirst;
    EXPECT_EQ(b.attackState, dash::kNone);
    TearDown();
    SetUp();
  }
}

TEST_F(CombatTest, TheFatalBlowThenDead1ThenDead2HandOver) {
  struct Row {
    int levelUpsPending, statPoints;
  };
  for (const Row row : {Row{2, 2}, Row{0, 0}}) {
    SCOPED_TRACE(testing::Message() << row.levelUpsPending << " level-ups pending");
    HelloWorld& b = quietBattle(1);
    for (eng::Node* hud :
         {static_cast<eng::Node*>(b.boltSprite), static_cast<eng::Node*>(b.chainSprite),
          static_cast<eng::Node*>(b.ringSprite), static_cast<eng::Node*>(b.pauseButton)})
      hud->setOpacity(255);
    b.levelUpsPending = row.levelUpsPending;
    b.dragLevel = 5;
    setPlayerHp(10);
    eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.6f * h});
    const size_t callsBefore = audio().calls.size();
    const uint64_t hit = eng::engine::frame();
    touch(enemy, {37, 0}, b.playerSprite);

    std::vector<AudioCall> calls(audio().calls.begin() + static_cast<long>(callsBefore),
                                 audio().calls.end());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].file, "receive.mp3");
    EXPECT_EQ(calls[1].what, "releaseMusic");
    EXPECT_EQ(calls[2].file, "receive.mp3");
    for (eng::Node* hud :
         {static_cast<eng::Node*>(b.boltSprite), static_cast<eng::Node*>(b.chainSprite),
          static_cast<eng::Node*>(b.ringSprite), static_cast<eng::Node*>(b.pauseButton)})
      EXPECT_EQ(hud->opacity(), 0);
    EXPECT_EQ(b.playerBody->categoryMask(), 0);
    EXPECT_FALSE(b.playerBody->enabled());

    // dead1, a second later.
    auto musicSinceHit = [&] {
      std::vector<AudioCall> music;
      for (size_t i = callsBefore; i < audio().calls.size(); ++i)
        if (audio().calls[i].what == "music") music.push_back(audio().calls[i]);
      return music;
    };
    while (musicSinceHit().empty() && eng::engine::frame() < hit + 120) runFrames(1);
    ASSERT_EQ(musicSinceHit().size(), 1u);
    const AudioCall defeatMusic = musicSinceHit().back();
    EXPECT_EQ(defeatMusic.file, "zenmetsu.mp3");
    EXPECT_EQ(framesBetween(defeatMusic, hit), 60);
    EXPECT_EQ(audio().calls[audio().calls.size() - 3].what, "rewind");
    EXPECT_FLOAT_EQ(audio().musicVolume, 0.5f);
    EXPECT_EQ(audio().calls.back().file, "gekiha.mp3");
    EXPECT_EQ(b.enemiesLeft, 0);
    EXPECT_TRUE(b.deathBurst->active());
    EXPECT_FLOAT_EQ(b.deathBurst->duration(), 2.0f);
    EXPECT_EQ(b.deathBurst->position(), b.playerSprite->position());

    // dead2, two seconds after dead1; the player has faded out by then.
    runFrames(119);
    EXPECT_EQ(b.dragLevel, 5);
    runFrames(1);
    EXPECT_EQ(b.playerSprite->opacity(), 0);
    EXPECT_EQ(b.dragLevel, 0);
    EXPECT_EQ(b.statPoints, row.statPoints);
    EXPECT_EQ(b.levelUpsPending, 0);
    // The next frame: the level-up screen offers the points, or the battle closes.
    runFrames(1);
    if (row.statPoints > 0) {
      EXPECT_EQ(b.pointsLabel->text(), std::to_string(row.statPoints));
      EXPECT_EQ(b.battlePhase, phase::kPlaying);
    } else {
      EXPECT_EQ(b.battlePhase, phase::kOver);
    }
  }
}

TEST_F(CombatTest, EveryNumberShowingGoesWhenTheFirstEnds) {
  HelloWorld& b = quietBattle(1);
  b.attackState = dash::kWindowOpen;
  eng::Sprite* first = addEnemy(b.picture(Kind::Enemy1), {1.2f * w, 1.6f * h}, 10000);
  eng::Sprite* second = addEnemy(b.picture(Kind::Enemy1), {2.2f * w, 1.6f * h}, 10000);

  touch(b.playerSprite, {50, 0}, first);
  runFrames(30);
  touch(b.playerSprite, {50, 0}, second);
  runFrames(50);
  EXPECT_EQ(shownNumbers().size(), 2u);
  runFrames(8);  // 1.4 s after the first number
  EXPECT_TRUE(shownNumbers().empty());

  // A later number is cleared the same way; the numbers cleared before are no longer held.
  touch(b.playerSprite, {50, 0}, first);
  runFrames(90);
  EXPECT_TRUE(shownNumbers().empty());
  EXPECT_EQ(b.damageLabels->count(), 1);
}

TEST_F(CombatTest, Remove2TakesThePauseLabelsOff) {
  HelloWorld& b = quietBattle(1);
  b.remove2();  // none yet: nothing happens
  std::vector<eng::Ref<eng::Label>> labels;
  for (int i = 0; i < 3; ++i) {
    labels.push_back(eng::Label::create("5000", "HiraKakuProN-W6", 20));
    b.addChild(labels.back());
    b.pauseHpLabels->add(labels.back());
  }
  labels[1]->removeFromParent(true);  // already off the screen

  b.remove2();
  for (const eng::Ref<eng::Label>& l : labels) EXPECT_EQ(l->parent(), nullptr);
  b.remove2();
  EXPECT_EQ(b.playerSprite->parent(), &b);
}

}  // namespace
}  // namespace battle_test
