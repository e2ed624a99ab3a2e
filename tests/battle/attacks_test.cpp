// The enemy attack chain: the timeline of one attack, the warning by kind, the technique choice
// of both chains, bombs, spread and all-out shots with their follow-ups, and attackers beaten
// or overlapping mid-attack.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "attack_fixture.h"
#include "kind_pictures.h"

namespace battle_test {
namespace {

// One attack is followed frame by frame from the warning at 0: red at 15, white again at 30,
// technique at 60, end at 120, banner gone by 165. The runs between the checks add up to these
// marks, so changing one run shifts each check after it.
TEST_F(AttackTest, OneAttackFromWarningToRest) {
  HelloWorld& b = attackBattle(1);
  eng::Sprite* enemy = attacker(b.picture(Kind::Enemy1), {0.3f * w, 1.5f * h});
  const eng::Vec2 start = enemy->position();
  // Set to a value other than kNone so that the reset made by the technique can be seen; it must
  // still stand at frame 59.
  b.attackState = dash::kWindowOpen;  // a dash under way when the technique starts

  b.enemyattack1();
  EXPECT_EQ(audio().calls.back().file, "just.mp3");
  EXPECT_FLOAT_EQ(enemy->scaleX(), b.scaleSmall);
  runFrames(15);
  EXPECT_EQ(enemy->color(), (eng::Color3{255, 0, 0}));
  runFrames(15);
  EXPECT_EQ(enemy->color(), (eng::Color3{255, 255, 255}));

  // The technique comes on the 60th frame: the attacker doubles its density and lunges.
  runFrames(29);
  // Frame 59, the last before the technique: a density still at 1 pins the start to frame 60
  // exactly.
  EXPECT_FLOAT_EQ(enemy->body()->density(), 1.0f);
  EXPECT_EQ(b.attackState, dash::kWindowOpen);
  runFrames(1);
  // attackerDensity holds the density from before the doubling, 1, while the body already has 2.
  EXPECT_FLOAT_EQ(b.attackerDensity, 1.0f);
  EXPECT_FLOAT_EQ(enemy->body()->density(), 2.0f);
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.techLabel->text(), "直接攻撃");
  const eng::Vec2 lunge = velocityOf(enemy);
  // The lunge is half the way to the player per axis: from 0.3w to 0.5w gives 0.1w, and from 1.5h
  // down to 1.2h gives -0.15h.
  EXPECT_FLOAT_EQ(lunge.x, (b.playerPrevX - start.x) * 0.5f);
  EXPECT_FLOAT_EQ(lunge.y, (b.playerPrevY - start.y) * 0.5f);

  // The banner shows from 1 s to 2.75 s; the attack ends at 2 s.
  runFrames(6);
  EXPECT_EQ(b.techBanner->opacity(), 255);
  EXPECT_EQ(b.techLabel->opacity(), 255);
  runFrames(53);
  // Frame 119: damping 2 still marks the attack as running. One frame later damping and density
  // are both back at 1.
  EXPECT_FLOAT_EQ(enemy->body()->angularDamping(), 2.0f);
  runFrames(1);
  EXPECT_FLOAT_EQ(enemy->body()->angularDamping(), 1.0f);
  EXPECT_FLOAT_EQ(enemy->body()->density(), 1.0f);
  runFrames(29);
  // Frame 149: the attack has been over for 29 frames, yet the banner is still opaque, so its fade
  // does not hang on the attacker.
  EXPECT_EQ(b.techBanner->opacity(), 255);
  runFrames(16);
  EXPECT_EQ(b.techBanner->opacity(), 0);
  EXPECT_EQ(b.techLabel->opacity(), 0);
}

// The defeat falls on frame 30, between the warning and the technique due at frame 60, so the rest
// of the chain has to cope with an attacker that no longer exists.
TEST_F(AttackTest, AnAttackerBeatenDuringItsFlashNeverAttacks) {
  HelloWorld& b = attackBattle(1);
  {
    // The block ends the life of this raw pointer together with the sprite, so that no later line
    // can use it.
    eng::Sprite* enemy = attacker(b.picture(Kind::Enemy1), {0.3f * w, 1.5f * h});
    b.enemyattack1();
    runFrames(30);
    b.defeatEnemy(enemy, enemy->body());  // nothing of the test holds it: it is freed here
  }
  const std::string label = b.techLabel->text();
  // This runs on to frame 180, past the technique (60), the end (120) and the banner's fade (165).
  // A technique would have changed the label and stored a density of 1 in attackerDensity.
  runFrames(150);
  EXPECT_EQ(b.techBanner->opacity(), 0);
  EXPECT_EQ(b.techLabel->text(), label);
  EXPECT_FLOAT_EQ(b.attackerDensity, 0.0f);
}

TEST_F(AttackTest, WarningByKind) {
  struct Row {
    KindPicture texture;
    int tag;
    const char* sound;
    bool aura;
    // A pointer to member, because the scales belong to the battle: the row names the field and
    // b.*row.scale reads it once the battle exists.
    float HelloWorld::*scale;
  };
  const Row rows[] = {
      {{Kind::Enemy3}, 3, "dark.mp3", true, &HelloWorld::scaleSmall},
      {{Kind::Tarquell, kRight}, 3, "dark.mp3", true, &HelloWorld::scaleSmall},
      {{Kind::Vesk}, 9, "dark.mp3", true, &HelloWorld::scaleSmall},
      {{Kind::Gorlith}, 3, "dark.mp3", true, &HelloWorld::scaleSmall},
      {{Kind::Ryu, kRight}, 9, "just.mp3", false, &HelloWorld::scaleLarge},
      {{Kind::Enemy2, kRight}, 3, "just.mp3", false, &HelloWorld::scaleMedium},
      {{Kind::Boss2}, 9, "just.mp3", false, &HelloWorld::scaleFull},
      {{Kind::Boss1}, 9, "just.mp3", false, &HelloWorld::scaleMedium},
      {{Kind::BossR, kRight}, 9, "just.mp3", false, &HelloWorld::scaleMedium},
      {{Kind::BossH}, 9, "just.mp3", false, &HelloWorld::scaleMedium},
      {{Kind::BossE}, 9, "just.mp3", false, &HelloWorld::scaleMedium},
      {{Kind::Enemy1}, 3, "just.mp3", false, &HelloWorld::scaleSmall},
      {{Kind::E, kRight}, 3, "just.mp3", false, &HelloWorld::scaleSmall},
  };
  HelloWorld& b = attackBattle(12);
  float x = 0.2f * w;
  for (const Row& row : rows) {
    SCOPED_TRACE((row.texture.of(b))->fileName());
    // The attackers stand 50 apart, so the aura's x tells whether it went to this row's attacker
    // or stayed at an earlier one.
    eng::Sprite* enemy = attacker(row.texture.of(b), {x += 50, 1.6f * h}, row.tag);
    // A starting scale unlike the expected ones, and an aura stopped beforehand, make sure that
    // what is checked below was set by this row's warning.
    enemy->setScale(0.1f);
    b.chargeAura->stop();
    // Tag 3 goes through the ordinary chain and tag 9 through the leader chain; the warning is
    // expected to depend on the picture in both.
    row.tag == 3 ? b.enemyattack1() : b.benemyattack1();
    EXPECT_EQ(audio().calls.back().file, row.sound);
    EXPECT_FLOAT_EQ(enemy->scaleY(), b.*row.scale);
    EXPECT_EQ(b.chargeAura->active(), row.aura);
    if (row.aura) {
      EXPECT_EQ(b.chargeAura->position().x, enemy->x());
      EXPECT_FLOAT_EQ(b.chargeAura->duration(), 1.0f);
    }
    // Takes the attacker out of the running: its pending technique is dropped, and with damping 1
    // it no longer counts as attacking when the next row starts its chain.
    enemy->stopAllActions();
    enemy->body()->setAngularDamping(1.0f);
  }
}

// What a row can check right after the technique starts: a lunge, 20 bombs, or 20 listed shots
// that start at full size (Spread) or at nothing (AllOut). Named stands for techniques checked
// here by label and repeat counter alone.
enum class Outcome { Direct, Bombing, Spread, AllOut, Named };

TEST_F(AttackTest, TechniqueChoiceByKindInBothChains) {
  struct Row {
    KindPicture texture;
    int tag;
    // The next random number is steered to leave roll when divided by modulus. A modulus of 1 with
    // roll 0 accepts any number, for kinds whose choice does not depend on one.
    uint32_t modulus, roll;
    const char* name;
    Outcome outcome;
  };
  // Rows sit at the edges of the bands. Enemy3 in the ordinary chain lunges at 3, spreads at 4 and
  // 5, fires from afar at 6 and 7 and goes all-out at 8; in the leader chain these bands begin at
  // 1, 4 and 7 instead. Bombing belongs to one kind per chain: Enemy2 in the ordinary one, Boss2
  // in the leader one, and the other kind lunges on the same roll.
  const Row rows[] = {
      // ordinary chain
      {{Kind::Enemy1}, 3, 1, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy2}, 3, 10, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy2, kRight}, 3, 10, 1, "爆撃", Outcome::Bombing},
      {{Kind::Boss2}, 3, 10, 1, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy3}, 3, 10, 3, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy3}, 3, 10, 4, "拡散攻撃", Outcome::Spread},
      {{Kind::Enemy3, kRight}, 3, 10, 5, "拡散攻撃", Outcome::Spread},
      {{Kind::Enemy3}, 3, 10, 6, "遠距離攻撃", Outcome::Named},
      {{Kind::Enemy3}, 3, 10, 7, "遠距離攻撃", Outcome::Named},
      {{Kind::Enemy3}, 3, 10, 8, "全体攻撃", Outcome::AllOut},
      {{Kind::R}, 3, 2, 0, "直接攻撃", Outcome::Direct},
      {{Kind::R, kRight}, 3, 2, 1, "砲撃", Outcome::Named},
      {{Kind::BossR}, 3, 2, 1, "砲撃", Outcome::Named},
      {{Kind::Tarquell}, 3, 2, 1, "氷の槍", Outcome::Named},
      {{Kind::E}, 3, 2, 1, "斬撃", Outcome::Named},
      {{Kind::BossE, kRight}, 3, 2, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Gorlith, kRight}, 3, 2, 1, "砂の環", Outcome::Named},
      {{Kind::H}, 3, 2, 1, "磁力攻撃", Outcome::Named},
      {{Kind::Vesk}, 3, 2, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Vesk, kRight}, 3, 2, 1, "鋼の翼", Outcome::Named},
      {{Kind::Ryu}, 3, 4, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Ryu}, 3, 4, 1, "砲撃", Outcome::Named},
      {{Kind::Ryu, kRight}, 3, 4, 2, "磁力攻撃", Outcome::Named},
      {{Kind::Ryu}, 3, 4, 3, "斬撃", Outcome::Named},
      // leader chain
      {{Kind::Boss1}, 9, 1, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Boss2}, 9, 10, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Boss2, kRight}, 9, 10, 9, "爆撃", Outcome::Bombing},
      {{Kind::Enemy2}, 9, 10, 9, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy3}, 9, 10, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Enemy3}, 9, 10, 1, "拡散攻撃", Outcome::Spread},
      {{Kind::Enemy3}, 9, 10, 3, "拡散攻撃", Outcome::Spread},
      {{Kind::Enemy3}, 9, 10, 4, "遠距離攻撃", Outcome::Named},
      {{Kind::Enemy3}, 9, 10, 6, "遠距離攻撃", Outcome::Named},
      {{Kind::Enemy3, kRight}, 9, 10, 7, "全体攻撃", Outcome::AllOut},
      {{Kind::BossR}, 9, 5, 0, "直接攻撃", Outcome::Direct},
      {{Kind::R}, 9, 5, 4, "砲撃", Outcome::Named},
      {{Kind::Tarquell}, 9, 10, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Tarquell, kRight}, 9, 10, 1, "氷の槍", Outcome::Named},
      {{Kind::BossE}, 9, 5, 1, "斬撃", Outcome::Named},
      {{Kind::Gorlith}, 9, 10, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Gorlith}, 9, 10, 5, "砂の環", Outcome::Named},
      {{Kind::BossH, kRight}, 9, 5, 0, "直接攻撃", Outcome::Direct},
      {{Kind::BossH}, 9, 5, 2, "磁力攻撃", Outcome::Named},
      {{Kind::Vesk}, 9, 3, 0, "直接攻撃", Outcome::Direct},
      {{Kind::Vesk}, 9, 3, 1, "鋼の翼", Outcome::Named},
      {{Kind::Ryu, kRight}, 9, 4, 3, "斬撃", Outcome::Named},
  };
  HelloWorld& b = attackBattle(12);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string((row.texture.of(b))->fileName()) + (row.tag == 9 ? " leader" : "") +
                 " roll " + std::to_string(row.roll));
    // The loop walks a copy of the child list, since removing a child changes the list itself; the
    // copied references also keep the nodes alive until the loop ends.
    for (const eng::Ref<eng::Node>& c : std::vector<eng::Ref<eng::Node>>(b.children()))
      if (c->tag() == 7) c->removeFromParent(true);
    // The list outlives a technique, so shots of an earlier row would spoil the count of 20.
    b.spreadShots->clear();
    // No roll or counter can be -5, so a field that still holds it was not written by this
    // technique.
    b.techRepeat = b.bossTechRepeat = b.randomPick = -5;
    // The attacker stands 100 left of the player and 80 above, so a lunge at half the distance is
    // (50, -40), as the Direct case expects.
    const eng::Vec2 at{b.playerPrevX - 100, b.playerPrevY + 80};
    eng::Sprite* enemy = attacker(row.texture.of(b), at, row.tag);

    // Seeding comes after the attacker is made, directly before the chain, so that the technique's
    // choice takes the steered number.
    steerNextDraw(row.modulus, row.roll);
    row.tag == 3 ? b.enemyattack2() : b.benemyattack2();

    EXPECT_EQ((row.tag == 3 ? b.techLabel : b.bossTechLabel)->text(), row.name);
    const int counter = row.tag == 3 ? b.techRepeat : b.bossTechRepeat;
    // A named technique starts its repeat counter at 1, in the field of its own chain; the other
    // outcomes leave the field alone.
    EXPECT_EQ(counter, row.outcome == Outcome::Named ? 1 : -5);
    const bool picks = row.texture.kind == Kind::Enemy3 || row.texture.kind == Kind::Ryu;
    const bool sides = row.texture.kind == Kind::Gorlith;
    // Enemy3 and Ryu keep their roll in randomPick and the other kinds leave it alone, except
    // Gorlith, for which the value is not pinned down here.
    if (!sides) {
      EXPECT_EQ(b.randomPick, picks ? static_cast<int>(row.roll) : -5);
    }
    switch (row.outcome) {
      case Outcome::Direct:
        EXPECT_FLOAT_EQ(velocityOf(enemy).x, 50.0f);
        EXPECT_FLOAT_EQ(velocityOf(enemy).y, -40.0f);
        break;
      case Outcome::Bombing:
        EXPECT_EQ(shotsShowing(b.bombTex).size(), 20u);
        break;
      case Outcome::Spread:
      case Outcome::AllOut:
        ASSERT_EQ(b.spreadShots->count(), 20);
        EXPECT_EQ(shotsShowing(b.bomb2Tex).size(), 20u);
        // Spread shots appear at their final size u / 2, while all-out shots start at 0 and grow
        // until their follow-up.
        EXPECT_FLOAT_EQ(b.spreadShots->atAs<eng::Sprite>(0)->scale(),
                        row.outcome == Outcome::Spread ? u / 2 : 0.0f);
        break;
      case Outcome::Named:
        break;
    }
    // Ends this attacker's part, or the next row's call would process it again and take random
    // numbers meant for the new one.
    enemy->body()->setAngularDamping(1.0f);
  }
}

TEST_F(AttackTest, TheLabelShowsTheLastAttackerProcessed) {
  HelloWorld& b = attackBattle(4);
  eng::Sprite* shelling = attacker(b.picture(Kind::R), {0.3f * w, 1.6f * h});
  eng::Sprite* lunging = attacker(b.picture(Kind::Enemy1), {0.7f * w, 1.6f * h});
  // The Enemy1 attacker is processed before this one, so the steering works only as long as a
  // plain lunge takes no random number.
  steerNextDraw(2, 1);  // the r enemy's draw: shells
  b.enemyattack2();
  // The walk goes from the last unit to the first, so the r enemy, listed first, comes last.
  EXPECT_EQ(b.techLabel->text(), "砲撃");
  // One call serves both marked attackers: each has its density doubled, though the single label
  // can show just one technique.
  EXPECT_FLOAT_EQ(shelling->body()->density(), 2.0f);
  EXPECT_FLOAT_EQ(lunging->body()->density(), 2.0f);
  EXPECT_NE(velocityOf(lunging).x, 0.0f);
}

TEST_F(AttackTest, BombsRiseInStraightLinesTowardAPlayerAbove) {
  HelloWorld& b = attackBattle(3, {2.5f * w, 1.5f * h});
  eng::Sprite* enemy = attacker(b.picture(Kind::Enemy2), {0.5f * w, 0.5f * h});
  steerNextDraw(10, 1);
  b.enemyattack2();
  ASSERT_EQ(b.techLabel->text(), "爆撃");

  std::vector<eng::Ref<eng::Sprite>> bombs;
  // The references keep bombs that burst during the run from being freed while the test still
  // looks at them.
  for (eng::Sprite* s : shotsShowing(b.bombTex)) bombs.emplace_back(s);
  ASSERT_EQ(bombs.size(), 20u);
  std::vector<eng::Vec2> launched;
  for (const eng::Ref<eng::Sprite>& bomb : bombs) {
    eng::PhysicsBody* body = bomb->body();
    const eng::Vec2 v = body->velocity();
    EXPECT_FALSE(body->gravityEnabled());
    EXPECT_FLOAT_EQ(body->linearDamping(), 0.0f);
    EXPECT_FLOAT_EQ(body->density(), 2.0f);
    // In effect no speed limit, unlike the cap of 200 on the attacker.
    EXPECT_GT(body->velocityLimit(), 1e6f);
    EXPECT_FLOAT_EQ(bomb->scale(), u / 2);
    EXPECT_FLOAT_EQ(bomb->y(), enemy->y() + 50);
    EXPECT_LE(std::abs(bomb->x() - enemy->x()), 29.0f);
    // The range is the one of falling bombs, -28 to 29, raised by 100.
    EXPECT_GE(v.y, 72.0f);
    EXPECT_LE(v.y, 129.0f);
    EXPECT_GE(v.x, -18.0f);
    EXPECT_LE(v.x, 19.0f);
    launched.push_back(v);
  }
  // The attacker darts off sideways at ten times the last bomb's offset (its speed capped).
  const float lastOffset = bombs.back()->x() - enemy->x();
  // An offset of 15 gives a speed of 150; at 29 the product 290 is cut to 200. With no vertical
  // speed, the cap falls on x alone.
  EXPECT_FLOAT_EQ(velocityOf(enemy).x, std::clamp(10 * lastOffset, -200.0f, 200.0f));
  EXPECT_FLOAT_EQ(velocityOf(enemy).y, 0.0f);

  // Without gravity and damping nothing may change the velocity in flight, so after 20 frames it
  // must equal the one at launch.
  runFrames(20);
  for (size_t i = 0; i < bombs.size(); ++i) {
    ASSERT_TRUE(bombs[i]->running());
    EXPECT_NEAR(bombs[i]->body()->velocity().y, launched[i].y, 1e-3);
    EXPECT_NEAR(bombs[i]->body()->velocity().x, launched[i].x, 1e-3);
  }
}

TEST_F(AttackTest, BombsFallWithDampingInTenthsOnAPlayerBelow) {
  HelloWorld& b = attackBattle(3, {2.5f * w, 0.3f * h});
  attacker(b.picture(Kind::Enemy2), {0.5f * w, 1.5f * h});
  steerNextDraw(10, 1);
  b.enemyattack2();
  std::vector<eng::Ref<eng::Sprite>> bombs;
  std::vector<float> startY;
  std::vector<float> dampings;
  for (eng::Sprite* s : shotsShowing(b.bombTex)) {
    bombs.emplace_back(s);
    startY.push_back(s->y());
    EXPECT_TRUE(s->body()->gravityEnabled());
    const float d = s->body()->linearDamping();
    // Ten times the damping must be a whole number: 0.3 gives 3, while 0.35 would give 3.5 and
    // fail.
    EXPECT_NEAR(d * 10, std::round(d * 10), 1e-4);
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, 0.9f + 1e-6f);
    dampings.push_back(d);
    EXPECT_GE(s->body()->velocity().y, -28.0f);
    EXPECT_LE(s->body()->velocity().y, 29.0f);
  }
  ASSERT_EQ(bombs.size(), 20u);
  // The damping is drawn bomb by bomb: a single draw shared by all 20 would make the largest and
  // smallest equal.
  EXPECT_GT(*std::max_element(dampings.begin(), dampings.end()),
            *std::min_element(dampings.begin(), dampings.end()));
  runFrames(90);
  // Bombs that burst within the 90 frames have left the arena and are skipped; those still flying
  // must be lower than they started.
  for (size_t i = 0; i < bombs.size(); ++i)
    if (bombs[i]->running()) {
      EXPECT_LT(bombs[i]->y(), startY[i]);
    }
}

TEST_F(AttackTest, ABombLeavesTheFloorFasterThanItCame) {
  HelloWorld& b = attackBattle(3, {2.5f * w, 0.3f * h});
  attacker(b.picture(Kind::Enemy2), {0.5f * w, 1.5f * h});
  steerNextDraw(10, 1);
  b.enemyattack2();
  eng::Ref<eng::Sprite> bomb = shotsShowing(b.bombTex).front();
  // Slower than a blow (25), so the floor does not burst it; no gravity or damping to blur it.
  bomb->body()->setGravityEnabled(false);
  bomb->body()->setLinearDamping(0);
  bomb->setPosition(0.5f * w, 0.15f * h + 20);
  bomb->body()->setVelocity({0, -20});
  // Stops at the first frame on which the bomb no longer falls, so the speed is read straight
  // after the bounce. The limit of 30 frames ends the loop if no bounce comes.
  for (int i = 0; i < 30 && bomb->body()->velocity().y < 0; ++i) runFrames(1);
  ASSERT_TRUE(bomb->running());
  // The floor sends the bomb back at 5.45 times its speed: 20 becomes 109, with 2 percent allowed
  // for the solver.
  EXPECT_NEAR(bomb->body()->velocity().y, 20 * 5.45f, 20 * 5.45f * 0.02f);
}

TEST_F(AttackTest, SpreadShotsHangThenFlyAtPointsAroundThePlayer) {
  // The sprite stands far off: the shots aim at the position the frame step copied.
  HelloWorld& b = attackBattle(10, {2.5f * w, 0.3f * h});
  // The aim point is close to the attacker so that the speed cap of 200 cannot bite. At worst a
  // target lies 40 + 29 + 199 = 268 away on both axes, which gives a speed of about 190.
  const eng::Vec2 aim{0.5f * w + 40, 1.5f * h - 40};
  b.playerPrevX = aim.x;
  b.playerPrevY = aim.y;
  eng::Sprite* enemy = attacker(b.picture(Kind::Enemy3), {0.5f * w, 1.5f * h});
  steerNextDraw(10, 4);
  b.enemyattack2();
  ASSERT_EQ(b.techLabel->text(), "拡散攻撃");
  EXPECT_EQ(audio().calls.back().file, "appear.mp3");
  ASSERT_EQ(b.spreadShots->count(), 20);
  std::vector<eng::Sprite*> shots;
  std::vector<eng::Vec2> hanging;
  for (int i = 0; i < 20; ++i) {
    shots.push_back(b.spreadShots->atAs<eng::Sprite>(i));
    hanging.push_back(shots.back()->position());
    EXPECT_LE(std::abs(hanging.back().x - enemy->x()), 29.0f);
    EXPECT_LE(std::abs(hanging.back().y - enemy->y()), 29.0f);
    // The base is the attacker's resting density of 1; a fifth of a doubled density would be 0.4.
    EXPECT_FLOAT_EQ(shots.back()->body()->density(), 1.0f / 5);  // a fifth of the attacker's
  }

  // The follow-up comes on the 30th frame, so after 29 the shots must hang exactly where they
  // appeared.
  runFrames(29);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(shots[i]->position().x, hanging[i].x);
    EXPECT_EQ(velocityOf(shots[i]).x, 0.0f);
    EXPECT_EQ(velocityOf(shots[i]).y, 0.0f);
  }
  runFrames(1);
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 20; ++i) {
    const eng::Vec2 v = velocityOf(shots[i]);
    // A shot's velocity is half the way to its target, so twice the velocity added to the start
    // gives the target back. This holds only for speeds below the cap.
    const eng::Vec2 target{hanging[i].x + 2 * v.x, hanging[i].y + 2 * v.y};
    EXPECT_LE(std::abs(target.x - aim.x), 199.01f);
    EXPECT_LE(std::abs(target.y - aim.y), 199.01f);
    lowest = std::min(lowest, target.x);
    highest = std::max(highest, target.x);
  }
  // The shots must have targets of their own; one shared target would make this difference nearly
  // zero.
  EXPECT_GT(highest - lowest, 100.0f);
  // The spread follow-up leaves the list filled, which is why a later all-out attack finds these
  // shots again.
  EXPECT_EQ(b.spreadShots->count(), 20);
}

// The shot's velocity points from where it was at the follow-up toward the aim point, at half
// the distance per second or the cap of 200.
void expectAimedAt(eng::Sprite* shot, eng::Vec2 aim) {
  const eng::Vec2 v = shot->body()->velocity();
  // A frame moves a shot by a third of its velocity, so a velocity of 30 is 10 units of flight to
  // take back.
  const eng::Vec2 from{shot->x() - v.x / 3, shot->y() - v.y / 3};  // one frame of flight
  const float dx = aim.x - from.x, dy = aim.y - from.y;
  const float dist = std::hypot(dx, dy), speed = std::hypot(v.x, v.y);
  // A distance of 300 gives a speed of 150; from 400 on it stays at 200.
  EXPECT_NEAR(speed, std::min(dist / 2, 200.0f), 0.5f);
  // The cross product over both lengths is the sine of the angle between flight and aim, zero for
  // parallel lines. Since it is also zero for a shot flying directly away, the dot product below
  // must be positive.
  EXPECT_NEAR((v.x * dy - v.y * dx) / (speed * dist), 0.0f, 1e-3f);
  EXPECT_GT(v.x * dx + v.y * dy, 0.0f);
}

TEST_F(AttackTest, AnAllOutFollowUpAlsoAimsOldSpreadShotsAndClearsTheList) {
  HelloWorld& b = attackBattle(10, {2.5f * w, 0.3f * h});
  const eng::Vec2 aim{1.5f * w, h};
  b.playerPrevX = aim.x;
  b.playerPrevY = aim.y;
  eng::Sprite* spreader = attacker(b.picture(Kind::Enemy3), {0.5f * w, 1.5f * h});
  steerNextDraw(10, 4);
  b.enemyattack2();
  runFrames(30);
  std::vector<eng::Ref<eng::Sprite>> old;
  // These shots have had their own follow-up and are in flight; the references keep them valid
  // after the list is cleared.
  for (int i = 0; i < 20; ++i) old.emplace_back(b.spreadShots->atAs<eng::Sprite>(i));
  // One of them burst meanwhile: it stays listed, out of the arena, and is never moved again.
  eng::Ref<eng::Sprite> burst = old.front();
  const eng::Vec2 burstVelocity = velocityOf(burst);
  b.burstShot(burst);
  // Without this the second call would process the spreader too, and it could use up the steered
  // number before the striker.
  spreader->body()->setAngularDamping(1.0f);

  eng::Sprite* striker = attacker(b.picture(Kind::Enemy3, kRight), {2.0f * w, 1.5f * h});
  steerNextDraw(10, 8);
  b.enemyattack2();
  ASSERT_EQ(b.techLabel->text(), "全体攻撃");
  ASSERT_EQ(b.spreadShots->count(), 40);
  std::vector<eng::Ref<eng::Sprite>> fresh;
  // New shots are appended, so the striker's are entries 20 to 39.
  for (int i = 20; i < 40; ++i) fresh.emplace_back(b.spreadShots->atAs<eng::Sprite>(i));
  for (const eng::Ref<eng::Sprite>& s : fresh) {
    EXPECT_FLOAT_EQ(s->scale(), 0.0f);
    EXPECT_GE(s->x(), 100 * u);
    EXPECT_LT(s->x(), 1600 * u);
    EXPECT_GE(s->y(), 200 * u);
    EXPECT_LT(s->y(), 1700 * u);
  }
  EXPECT_NE(velocityOf(striker).x, 0.0f);

  runFrames(29);
  EXPECT_EQ(b.spreadShots->count(), 40);
  // The scale grows evenly over 30 frames, so after 29 it is 29/30 of u / 2.
  EXPECT_NEAR(fresh.back()->scale(), u / 2 * 29 / 30, 1e-3);
  EXPECT_EQ(velocityOf(fresh.back()).x, 0.0f);
  runFrames(1);
  EXPECT_EQ(b.spreadShots->count(), 0);
  // All-out shots fly at the aim point itself, without the scatter of spread shots.
  for (const eng::Ref<eng::Sprite>& s : fresh) expectAimedAt(s, aim);
  // Entry 0 is the burst shot, checked on its own below. Others may have burst in flight since,
  // and only running ones are re-aimed.
  for (size_t i = 1; i < old.size(); ++i)
    if (old[i]->running()) {
      expectAimedAt(old[i], aim);
    }
  EXPECT_EQ(velocityOf(burst).x, burstVelocity.x);
  EXPECT_EQ(velocityOf(burst).y, burstVelocity.y);
}

TEST_F(AttackTest, FollowUpsOfABeatenAttackerStillSendItsShots) {
  HelloWorld& b = attackBattle(10, {2.5f * w, 0.3f * h});
  {
    eng::Sprite* enemy = attacker(b.picture(Kind::Enemy3), {0.5f * w, 1.5f * h});
    steerNextDraw(10, 4);
    b.enemyattack2();
    runFrames(10);
    // Beaten on frame 10, before the shots are sent off on frame 30: the follow-up works from the
    // list and must not need the attacker.
    b.defeatEnemy(enemy, enemy->body());
  }
  runFrames(20);
  ASSERT_EQ(b.spreadShots->count(), 20);
  for (eng::Object* o : *b.spreadShots)
    EXPECT_NE(static_cast<eng::Sprite*>(o)->body()->velocity().x, 0.0f);
  runFrames(40);  // the end of the attack finds no attacker
}

// The enemy's chain starts at frame 0 and the leader's at 30, so the techniques fall on 60 and 90
// and the ends on 120 and 150. The enemy's attack therefore ends while the leader's is still
// running.
TEST_F(AttackTest, OverlappingChainsEachRestoreTheirOwnAttacker) {
  HelloWorld& b = attackBattle(12);
  eng::Sprite* enemy = attacker(b.picture(Kind::Enemy1), {0.3f * w, 1.6f * h});
  eng::Sprite* leader = attacker(b.picture(Kind::Boss1), {0.7f * w, 1.6f * h}, 9);
  // A density unlike the enemy's 1 shows up any mix-up of the two when they are restored.
  leader->body()->setDensity(3.0f);
  b.enemyattack1();
  runFrames(30);
  b.benemyattack1();
  runFrames(30);
  EXPECT_FLOAT_EQ(enemy->body()->density(), 2.0f);
  runFrames(30);
  EXPECT_FLOAT_EQ(leader->body()->density(), 6.0f);
  EXPECT_FLOAT_EQ(b.attackerDensity, 3.0f);  // the latest attack start
  runFrames(30);
  EXPECT_FLOAT_EQ(enemy->body()->angularDamping(), 1.0f);
  // attackerDensity holds the leader's 3 by now, yet the enemy returns to 1, so the value to
  // restore cannot be taken from that shared field.
  EXPECT_FLOAT_EQ(enemy->body()->density(), 1.0f);
  runFrames(30);
  EXPECT_FLOAT_EQ(leader->body()->angularDamping(), 1.0f);
  EXPECT_FLOAT_EQ(leader->body()->density(), 3.0f);
}

}  // namespace
}  // namespace battle_test
