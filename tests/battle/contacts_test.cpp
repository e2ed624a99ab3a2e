// The contact handler: which pairs count, impact power, damage numbers, the player's guard,
// aura and blows, shot bursts, and a real collision through the physics world.
#include <optional>
#include <string>

#include "combat_fixture.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "kind_pictures.h"

namespace battle_test {
namespace {

// Each role names how place() gets a node. Player and Wall are the one player and the one ceiling
// node, used again in each row; the other roles make a new sprite on every call.
enum class Unit { Player, Enemy, RestingEnemy, AttackingEnemy, Shot, Magnet, Bolt, Wall };

// Runs the handler over a table of pairs by direct calls, with no frame stepped in between, so
// positions play no part and nothing moves. Each row runs twice, once with the mover as body A and
// once as body B, because the outcome must not depend on the order in which a pair is reported.
TEST_F(CombatTest, PairsOfTheArena) {
  // `speed` is the mover's sideways velocity while the other body stands still. The rows use 20,
  // too slow to count as a blow, or 100, well above the limit of 25 that
  // ImpactPowerFromSpeedAndDensities pins down.
  struct Row {
    const char* name;
    Unit mover, other;
    float speed;
    int attackState, boltActive;
    bool enemyHurt, playerHurt, moverGone, otherGone;
  };
  const Row rows[] = {
      {"slow dash into an enemy", Unit::Player, Unit::Enemy, 20, 1, 0, false, false, false, false},
      {"slow enemy into the player", Unit::Enemy, Unit::Player, 20, 0, 0, false, false, false,
       false},
      {"resting enemy into the player", Unit::RestingEnemy, Unit::Player, 100, 0, 0, false, false,
       false, false},
      {"fresh enemy into the player", Unit::Enemy, Unit::Player, 100, 0, 0, false, true, false,
       false},
      {"attacking enemy into the player", Unit::AttackingEnemy, Unit::Player, 100, 0, 0, false,
       true, false, false},
      {"attacking enemy into a dash", Unit::AttackingEnemy, Unit::Player, 100, 1, 0, false, false,
       false, false},
      {"run into an enemy, no dash", Unit::Player, Unit::Enemy, 100, 0, 0, false, false, false,
       false},
      {"dash into an enemy", Unit::Player, Unit::Enemy, 100, 1, 0, true, false, false, false},
      {"re-touched dash into an enemy", Unit::Player, Unit::Enemy, 100, 2, 0, true, false, false,
       false},
      {"shot into the player", Unit::Shot, Unit::Player, 100, 0, 0, false, true, true, false},
      {"dash into a shot", Unit::Player, Unit::Shot, 100, 1, 0, false, true, false, true},
      {"dash into a magnet", Unit::Player, Unit::Magnet, 100, 1, 0, false, false, false, true},
      {"bolt into an enemy in a burst", Unit::Bolt, Unit::Enemy, 100, 0, 1, true, false, true,
       false},
      {"bolt into an enemy, no burst", Unit::Bolt, Unit::Enemy, 100, 0, 0, false, false, true,
       false},
      {"shot into a wall", Unit::Shot, Unit::Wall, 100, 0, 0, false, false, true, false},
      {"magnet into a wall", Unit::Magnet, Unit::Wall, 100, 0, 0, false, false, true, false},
      {"bolt into a wall", Unit::Bolt, Unit::Wall, 100, 0, 0, false, false, true, false},
      {"enemy into a wall", Unit::Enemy, Unit::Wall, 100, 0, 0, false, false, false, false},
      {"dash into a wall", Unit::Player, Unit::Wall, 100, 1, 0, false, false, false, false},
      {"shot into a bolt", Unit::Shot, Unit::Bolt, 100, 0, 1, false, false, false, false},
      {"bolt into a shot", Unit::Bolt, Unit::Shot, 100, 0, 1, false, false, false, false},
  };

  HelloWorld& b = quietBattle(1);
  b.magnetActive = 1;  // the magnet pull itself is not part of these pairs
  float x = 0.2f * w;
  auto place = [&](Unit unit) -> eng::Node* {
    x += 60;
    const eng::Vec2 at{x, 1.6f * h};
    switch (unit) {
      case Unit::Player:
        return b.playerSprite;
      case Unit::Enemy:
        return addEnemy(b.picture(Kind::Enemy1), at, 1000);
      case Unit::RestingEnemy:
        // The last argument is the attack mark kept in the angular damping. By the table, a fresh
        // enemy (0) and an attacking one (2) hurt a player who is not dashing, while a resting one
        // (1) does not.
        return addEnemy(b.picture(Kind::Enemy1), at, 1000, 1.0f);
      case Unit::AttackingEnemy:
        return addEnemy(b.picture(Kind::Enemy1), at, 1000, 2.0f);
      case Unit::Shot:
        return addShot(b.bomb2Tex, at);
      case Unit::Magnet:
        return addShot(b.bombhTex, at);
      case Unit::Bolt:
        return addShot(b.boltTex, at, true);
      case Unit::Wall:
        return wall();
    }
    return nullptr;
  };
  // Held by the test: a beaten or burst node is gone from the layer, not from memory.
  std::vector<eng::Ref<eng::Node>> made;
  // Goes through `made` so that a strong reference exists before the contact; the checks after it
  // still read parent() of nodes that have just left the layer.
  auto make = [&](Unit unit) -> eng::Node* {
    made.push_back(place(unit));
    return made.back();
  };

  for (const Row& row : rows) {
    for (bool moverFirst : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (moverFirst ? " (mover as A)" : " (mover as B)"));
      // Hit points and both states are set anew on every pass, since the contact of the pass
      // before may have changed them: a blow that lands on the player, for one, ends the dash.
      setPlayerHp(5000);
      b.attackState = row.attackState;
      b.boltActive = row.boltActive;
      eng::Node* mover = make(row.mover);
      eng::Node* other = make(row.other);
      // The enemy whose hit points are checked, on whichever side it stands. Only a plain Enemy
      // appears as `other` in the table, so a new row with a resting or attacking enemy there
      // would need this choice extended, or its hit points would go unchecked.
      eng::Node* enemy = row.mover == Unit::Enemy || row.mover == Unit::RestingEnemy ||
                                 row.mover == Unit::AttackingEnemy
                             ? mover
                         : row.other == Unit::Enemy ? other
                                                    : nullptr;
      // Numbers from earlier rows are still on screen because no frame runs, so only the increase
      // belongs to this contact.
      const size_t numbersBefore = shownNumbers().size();
      const eng::Vec2 v{row.speed, 0};

      const bool kept = moverFirst ? touch(mover, v, other) : touch(other, {}, mover, v);

      EXPECT_TRUE(kept);
      // The handler must have worked off its queued hits by the time it returns.
      EXPECT_EQ(b.pendingHits->count(), 0);
      if (enemy) {
        // hpOf gives -1 for an enemy no longer in the unit array, so a beaten enemy would count as
        // hurt here too.
        EXPECT_EQ(hpOf(enemy) < 1000, row.enemyHurt);
      }
      EXPECT_EQ(playerHp() < 5000, row.playerHurt);
      EXPECT_EQ(shownNumbers().size() - numbersBefore,
                static_cast<size_t>(row.enemyHurt) + static_cast<size_t>(row.playerHurt));
      // The player and the wall serve all rows and are left out of the removal checks; the
      // player's place in the layer is checked once after the loop.
      if (mover != b.playerSprite && mover != wall()) {
        EXPECT_EQ(mover->parent() == nullptr, row.moverGone);
      }
      if (other != b.playerSprite && other != wall()) {
        EXPECT_EQ(other->parent() == nullptr, row.otherGone);
      }
    }
  }
  EXPECT_EQ(b.playerSprite->parent(), &b);
}

// Damage is the impact times `ys`: 37 x 1.5 = 55.5. The label rounds it to 56, while the hit
// points are cut only after the subtraction: 100 - 55.5 = 44.5 becomes 44. Cutting the damage
// first would leave 45, and subtracting the shown number would happen to give 44 as well.
TEST_F(CombatTest, DamageDealtShowsRoundedAndLeavesTruncatedHitPoints) {
  HelloWorld& b = quietBattle(1);
  b.ys = 1.5f;
  b.attackState = dash::kWindowOpen;
  eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {1.5f * w, 1.5f * h});

  touch(b.playerSprite, {37, 0}, enemy);  // impact 37: d = 55.5

  EXPECT_EQ(b.impactPower, 37);
  EXPECT_EQ(hpOf(enemy), 44);
  ASSERT_EQ(shownNumbers().size(), 1u);
  eng::Label* number = shownNumbers().back();
  EXPECT_EQ(number->text(), "56");
  EXPECT_EQ(number->color(), (eng::Color3{0, 255, 0}));
  // Above the units, which addEnemy puts at order 3.
  EXPECT_EQ(number->localZOrder(), 6);
  EXPECT_EQ(number->position(), enemy->position());
  EXPECT_EQ(soundCount("receive.mp3"), 1);
  EXPECT_TRUE(b.hitSpark->active());
  EXPECT_EQ(b.hitSpark->position(), enemy->position());
  EXPECT_FLOAT_EQ(b.hitSpark->duration(), 0.25f);

  // The number hops up and aside by an odd 1..99 or an even -98..0, then comes back down.
  runFrames(12);
  // After the first 12 frames the number is at the top of its hop, 100 x 0.75 = 75 points up, and
  // `r` is its sideways drift so far. The enemy stands at x = 720, a whole number, so the
  // subtraction gives the drift exactly and the cast below can show that it is whole.
  const float r = number->x() - enemy->x();
  EXPECT_FLOAT_EQ(number->y(), enemy->y() + 100 * u);
  const int drift = static_cast<int>(r);
  EXPECT_EQ(static_cast<float>(drift), r);
  EXPECT_TRUE((drift > 0 && drift < 100 && drift % 2 == 1) ||
              (drift <= 0 && drift > -100 && drift % 2 == 0))
      << drift;
  // The second half of the hop drifts by the same `r` again, hence 2 x r in all, and ends at the
  // starting height.
  runFrames(12);
  EXPECT_FLOAT_EQ(number->x(), enemy->x() + 2 * r);
  EXPECT_FLOAT_EQ(number->y(), enemy->y());
}

// A bolt of the heaviest bolt stat, with the strongest bound stat, deals far more than any int
// holds: the enemy falls.
TEST_F(CombatTest, ABlowBeyondEveryHitPointBeatsTheEnemy) {
  HelloWorld& b = quietBattle(1);
  b.bs = 10001;
  b.ys = 10001;
  eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {1.5f * w, 1.5f * h});
  // The bolt comes from bolt1 and not from addShot, so the blow uses the density and the burst
  // state that bolt1 itself sets up. `boltActive` is not set by the test, though a bolt does no
  // harm without it.
  b.bolt1();
  eng::Node* bolt = nullptr;
  for (const eng::Ref<eng::Node>& child : b.children())
    if (child->tag() == 8) bolt = child.get();
  ASSERT_NE(bolt, nullptr);
  const int left = b.enemiesLeft;
  touch(bolt, {200, 0}, enemy);
  EXPECT_EQ(b.impactPower, 400000);       // (10002 - 1) / 5 = 2000 times the speed
  // The exact product is 4000400000, but floats of this size lie 256 apart, so the nearest one is
  // shown. It is also beyond the largest int, 2147483647, so turning the damage into an int before
  // subtracting it could not work.
  EXPECT_EQ(lastNumber(), "4000399872");  // 400000 x 10001 as a float
  EXPECT_EQ(hpOf(enemy), -1) << "beaten and gone";
  EXPECT_EQ(b.enemiesLeft, left - 1);
}

// The squash runs in four steps of 15 frames. The width goes to s/2, 1.5s, s/2 and back to s,
// while the height stays at s except in the first step of Boss2, where both are multiplied by u =
// 0.75: width 0.375s, height 0.75s. Here s is the battle scale that belongs to the kind.
TEST_F(CombatTest, AStruckEnemySquashesByItsKind) {
  struct Row {
    std::optional<KindPicture> kind;  // none: the picture of a shot, of no kind
    const char* file;
    float HelloWorld::*scale;  // null: a texture of no kind, left unsquashed
  };
  const Row rows[] = {
      {KindPicture{Kind::Enemy1}, "enemy1.png", &HelloWorld::scaleSmall},
      {KindPicture{Kind::Enemy2, kRight}, "enemy22.png", &HelloWorld::scaleMedium},
      {KindPicture{Kind::E, kRight}, "enemye12.png", &HelloWorld::scaleSmall},
      {KindPicture{Kind::Boss1, kRight}, "enemy12boss.png", &HelloWorld::scaleMedium},
      {KindPicture{Kind::Boss2}, "enemy2boss.png", &HelloWorld::scaleFull},
      {KindPicture{Kind::BossH}, "enemyh1boss.png", &HelloWorld::scaleMedium},
      {KindPicture{Kind::Ryu, kRight}, "ryu12.png", &HelloWorld::scaleLarge},
      {KindPicture{Kind::Gorlith}, "gorlith1.png", &HelloWorld::scaleSmall},
      {std::nullopt, "bomb.png", nullptr},
  };
  HelloWorld& b = quietBattle(1);
  b.attackState = dash::kWindowOpen;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    eng::Texture* picture = row.kind ? row.kind->loadInto(b) : b.bombTex;
    // With 1000 hit points the enemy outlives the blow, so there is still a sprite to animate.
    // Enemies of earlier rows stay at the same spot, but enemies have category 2 and collide with
    // mask 12, so they do not push each other.
    eng::Sprite* enemy = addEnemy(picture, {1.5f * w, 1.5f * h}, 1000);
    // The scales expected below do not depend on this start value, which shows that the squash
    // sets absolute sizes and does not multiply the current one.
    enemy->setScale(0.3f);
    touch(b.playerSprite, {37, 0}, enemy);
    // 60 frames cover all four steps, so a squash started by mistake would show at some point or
    // leave the sprite at another size.
    if (!row.scale) {
      runFrames(60);
      EXPECT_FLOAT_EQ(enemy->scaleX(), 0.3f);
      EXPECT_FLOAT_EQ(enemy->scaleY(), 0.3f);
      continue;
    }
    const float s = b.*row.scale;
    // The leader-two kind's first step is u times the others'.
    const float first = row.kind->kind == Kind::Boss2 ? u : 1.0f;
    runFrames(15);
    EXPECT_NEAR(enemy->scaleX(), first * s / 2, 1e-4);
    EXPECT_NEAR(enemy->scaleY(), first * s, 1e-4);
    runFrames(15);
    EXPECT_NEAR(enemy->scaleX(), 1.5f * s, 1e-4);
    EXPECT_NEAR(enemy->scaleY(), s, 1e-4);
    runFrames(15);
    EXPECT_NEAR(enemy->scaleX(), s / 2, 1e-4);
    runFrames(15);
    EXPECT_NEAR(enemy->scaleX(), s, 1e-4);
    EXPECT_NEAR(enemy->scaleY(), s, 1e-4);
  }
}

// A contact counts when the mover's velocity is longer than 25. Its impact is then the density
// difference divided by 5, cut to a whole number and never below 1, times the sum of the two speed
// parts, each made positive and cut to a whole number. For density 20 into 5 at (-30, 40): 3 x (30
// + 40) = 210.
TEST_F(CombatTest, ImpactPowerFromSpeedAndDensities) {
  struct Row {
    float moverDensity, otherDensity;
    eng::Vec2 v;
    int hard, impact;
  };
  const Row rows[] = {
      {5, 1, {37, 0}, 1, 37},          // the player into an enemy: density difference below 5
      {1, 5, {30, 0}, 1, 30},          // lighter than what it strikes: never below 1
      {20, 5, {-30, 40}, 1, 210},      // (20 - 5) / 5 = 3, times |-30| + |40|
      {11, 1, {26.9f, -0.5f}, 1, 52},  // 2 x (26 + 0)
      {1, 1, {0.5f, 25}, 1, 25},       // just over 25 in length
      {1, 1, {25, 0}, 0, -1},          // exactly 25 does not count
  };
  HelloWorld& b = quietBattle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.moverDensity << " into " << row.otherDensity << " at ("
                                    << row.v.x << ", " << row.v.y << ")");
    // Two enemies serve as the pair because the impact is worked out even where neither side gets
    // hurt, and both densities can be set freely.
    eng::Sprite* mover = addEnemy(b.picture(Kind::Enemy1), {1.0f * w, 1.6f * h});
    eng::Sprite* other = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.6f * h});
    mover->body()->setDensity(row.moverDensity);
    other->body()->setDensity(row.otherDensity);
    // A value no contact produces, so the last row can show that a contact which does not count
    // leaves the impact untouched.
    b.impactPower = -1;
    touch(mover, row.v, other);
    EXPECT_EQ(b.hardContact, row.hard);
    EXPECT_EQ(b.impactPower, row.impact);
  }
}

// Each stage after the first adds a twentieth of the impact: stage 11 at 40 gives 40 x (1 + 10/20)
// = 60, and stage 5 at 100 gives 120. The last row gives 40000 + 99999 x 2000 = 200038000, which
// fits an int only if the product 99999 x 40000 is not formed as one on the way.
TEST_F(CombatTest, BlowsOnThePlayerGrowWithTheStage) {
  struct Row {
    int stage;
    float speed;
    const char* shown;
    int hpLost;
    // The last row needs 300000000 so that the player survives the blow and the exact loss can be
    // read.
    int hp = 5000;
  };
  const Row rows[] = {{1, 37, "37", 37},
                      {11, 40, "60", 60},
                      {5, 100, "120", 120},
                      // the last stage: 99999 x 40000 is no int, the blow itself is
                      {100000, 40000, "200038000", 200038000, 300000000}};
  HelloWorld& b = quietBattle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "stage " << row.stage);
    // The battle was built for stage 1 and is not rebuilt, so the blow has to read `stagelv` at
    // the moment of contact.
    stagelv = row.stage;
    setPlayerHp(row.hp);
    b.attackState = dash::kNone;
    eng::Sprite* enemy = addEnemy(b.picture(Kind::Enemy1), {2.0f * w, 1.6f * h});
    // addEnemy sets a limit of 200, far below the 40000 of the last row.
    enemy->body()->setVelocityLimit(1e6f);  // as fast as a bomb after a few bounces
    touch(enemy, {row.speed, 0}, b.playerSprite);
    EXPECT_EQ(lastNumber(), row.shown);
    EXPECT_EQ(shownNumbers().back()->color(), (eng::Color3{255, 0, 0}));
    EXPECT_EQ(playerHp(), row.hp - row.hpLost);
    EXPECT_EQ(b.battlePhase, phase::kStaggered);
  }
}

// Follows one guard through its life: the raised shield swallows a blow and starts a three-second
// aura, blows during the aura cost a tenth and leave at least 1 hit point, and blows after it land
// in full. The steps share one battle and one clock, so the frames run in between matter.
TEST_F(CombatTest, GuardThenTheAuraTakesATenthAndNeverFells) {
  HelloWorld& b = quietBattle(1);
  // Blows of a chosen impact power on the player (a real contact is never below 25).
  auto blow = [&](int impact) {
    b.impactPower = impact;
    b.strikePlayer();
  };

  // The handler takes the shield as raised from its opacity, so setting that is enough to guard.
  b.shieldSprite->setOpacity(255);
  blow(300);
  EXPECT_EQ(playerHp(), 5000);
  EXPECT_TRUE(shownNumbers().empty());
  EXPECT_EQ(soundCount("guard.mp3"), 1);
  EXPECT_FLOAT_EQ(audio().effectsVolume, 1.0f);
  EXPECT_TRUE(b.guardAura->active());
  EXPECT_FLOAT_EQ(b.guardAura->duration(), 3.0f);
  // The aura swells to 3 x 0.75 = 2.25 in 12 frames and shrinks back to 0.75 in the next 12. These
  // 24 frames count towards its three seconds.
  runFrames(12);
  EXPECT_NEAR(b.guardAura->scale(), 3 * u, 1e-4);
  runFrames(12);
  EXPECT_NEAR(b.guardAura->scale(), u, 1e-4);

  // Lowering the shield while the aura still runs leaves the aura as the only protection.
  b.shieldSprite->setOpacity(0);
  b.attackState = dash::kWindowOpen;  // the aura's tenth applies even to a dash
  blow(9);
  // A tenth of 9 is 0.9, shown as 0 and not 1: the tenth is cut before the number is made. A blow
  // of nothing still ends the dash, as the attack state below shows.
  EXPECT_EQ(lastNumber(), "0");
  EXPECT_EQ(playerHp(), 5000);
  EXPECT_EQ(b.attackState, dash::kNone);
  EXPECT_EQ(b.battlePhase, phase::kPlaying);  // no stagger

  // A tenth of 50 is 5, which would take 3 hit points to -2; the aura holds the player at 1. The
  // next blow, worth 40, finds 1 and leaves 1.
  setPlayerHp(3);
  blow(50);
  EXPECT_EQ(lastNumber(), "5");
  EXPECT_EQ(playerHp(), 1);
  blow(400);
  EXPECT_EQ(playerHp(), 1);
  EXPECT_EQ(b.playerBody->categoryMask(), 4);

  // Three seconds after the guard the aura is over: blows land in full again.
  runFrames(3 * 60 + 6 - 24);
  ASSERT_FALSE(b.guardAura->active());
  setPlayerHp(5000);
  blow(9);
  EXPECT_EQ(lastNumber(), "9");
  EXPECT_EQ(playerHp(), 4991);
}

TEST_F(CombatTest, ShotsBurstByKind) {
  HelloWorld& b = quietBattle(1);
  struct Row {
    eng::Texture* kind;
    const char* sound;  // "" for none
    int bursts;
  };
  const Row rows[] = {{b.bombTex, "bomb.mp3", 1},
                      {b.bombrTex, "", 1},
                      {b.bombeTex, "", 0},
                      {b.bomb2Tex, "appear.mp3", 0},
                      {b.bombe3Tex, "appear.mp3", 0},
                      {b.bombe4Tex, "appear.mp3", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind->fileName());
    const size_t effectsBefore = audio().only("effect").size();
    const int burstsBefore = childrenTagged(10);
    // The test keeps its own references to the shot and its body, since both are asked about their
    // state after the contact has taken them out of the battle.
    eng::Ref<eng::Sprite> shot = addShot(row.kind, {1.3f * w, 1.7f * h});
    eng::Ref<eng::PhysicsBody> body = shot->body();
    touch(shot, {0, 80}, wall());

    EXPECT_EQ(shot->parent(), nullptr);
    EXPECT_EQ(body->world(), nullptr);
    const std::vector<AudioCall> effects = audio().only("effect");
    ASSERT_EQ(effects.size() - effectsBefore, row.sound[0] ? 1u : 0u);
    if (row.sound[0]) {
      EXPECT_EQ(effects.back().file, row.sound);
    }
    ASSERT_EQ(childrenTagged(10) - burstsBefore, row.bursts);
    if (row.bursts) {
      // No frame runs between rows, so an earlier burst can still be in the layer. The loop goes
      // on to the end and keeps the last match.
      eng::ParticleSystem* burst = nullptr;
      for (const eng::Ref<eng::Node>& c : b.children())
        if (c->tag() == 10) burst = dynamic_cast<eng::ParticleSystem*>(c.get());
      ASSERT_NE(burst, nullptr);
      EXPECT_EQ(burst->tag(), 10);
      EXPECT_EQ(burst->position(), shot->position());
      EXPECT_FLOAT_EQ(burst->scale(), u);
      EXPECT_FLOAT_EQ(burst->duration(), 0.25f);
    }
  }
}

TEST_F(CombatTest, AMagnetStartsThePullOnlyWhenNoneRuns) {
  HelloWorld& b = quietBattle(1);
  // Magnets still in flight: the pull sends some of them at the player.
  std::vector<eng::Ref<eng::Sprite>> others;
  for (int i = 0; i < 8; ++i)
    others.push_back(addShot(b.bombhTex, {(1.0f + 0.2f * i) * w, 1.8f * h}));
  // Shots made by addShot start at rest without gravity and no frame runs, so any speed among them
  // comes from the pull. One moving magnet is enough, as the pull does not send them all.
  auto anyPulled = [&] {
    bool pulled = false;
    for (const eng::Ref<eng::Sprite>& m : others) pulled |= m->body()->velocity().length() > 0;
    return pulled;
  };

  b.magnetActive = 1;  // a pull already runs
  eng::Ref<eng::Sprite> magnet = addShot(b.bombhTex, {1.3f * w, 1.7f * h});
  touch(b.playerSprite, {100, 0}, magnet);
  EXPECT_EQ(magnet->parent(), nullptr);
  // The magnet must leave this list as well as the layer, or a later pull would still find it.
  EXPECT_FALSE(b.magnetShots->contains(magnet));
  EXPECT_EQ(b.magnetActive, 1);
  EXPECT_FALSE(anyPulled());

  b.magnetActive = 0;
  touch(b.playerSprite, {100, 0}, addShot(b.bombhTex, {1.3f * w, 1.7f * h}));
  EXPECT_TRUE(anyPulled());
  EXPECT_EQ(playerHp(), 5000);
}

// One physics step can report several contacts for the same enemy. The first beats it (5 hit
// points against an impact of 100), and the second must neither show a number nor lower
// `enemiesLeft` again, to 18. The test's own reference keeps the enemy and its body alive for that
// second contact.
TEST_F(CombatTest, AnEnemyBeatenEarlierInTheStepIsNotStruckAgain) {
  HelloWorld& b = quietBattle(1);
  eng::Ref<eng::Sprite> enemy = addEnemy(b.picture(Kind::Enemy1), {1.5f * w, 1.5f * h}, 5);
  b.boltActive = 1;
  touch(addShot(b.boltTex, {1.4f * w, 1.5f * h}, true), {100, 0}, enemy);
  ASSERT_EQ(b.enemiesLeft, 19);
  const size_t numbers = shownNumbers().size();

  b.attackState = dash::kWindowOpen;
  touch(b.playerSprite, {100, 0}, enemy);
  EXPECT_EQ(b.enemiesLeft, 19);
  EXPECT_EQ(shownNumbers().size(), numbers);
  // The unit and hit point lists are matched by index, so both must lose the enemy's entry; what
  // remains is the player at index 0.
  EXPECT_EQ(b.unitArray->count(), 1);
  EXPECT_EQ(b.unitHp->count(), 1);
}

// The only test here in which the physics world finds the contact itself, which also checks that
// the masks and the handler are connected.
TEST_F(CombatTest, ALaunchIntoAnEnemyHurtsItThroughThePhysicsWorld) {
  HelloWorld& b = quietBattle(1);
  eng::Sprite* enemy =
      addEnemy(b.picture(Kind::Enemy1), {b.playerSprite->x() + 200, b.playerSprite->y()});
  b.attackState = dash::kWindowOpen;
  b.playerBody->setVelocity({150, 0});
  // Stops at the first lost hit point, or after 60 frames if the bodies never meet. In that time
  // the player covers up to 150 of the 200 points between the centres; the bodies touch earlier
  // than the centres would, the enemy's radius alone being 40 x 0.75 = 30.
  for (int i = 0; i < 60 && hpOf(enemy) == 100; ++i) runFrames(1);
  EXPECT_LT(hpOf(enemy), 100);
  EXPECT_EQ(shownNumbers().size(), 1u);
}

}  // namespace
}  // namespace battle_test
