// The named techniques: volley counts, intervals and projectiles per method and chain, the aim
// of shots, shells, blades and magnets, the magnet pull, gorlith's sides, and volleys that come
// after the attack ended or after the attacker was beaten.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "attack_fixture.h"
#include "kind_pictures.h"

namespace battle_test {
namespace {

using Step = void (HelloWorld::*)();
using H = HelloWorld;

// Every row starts a chain by calling its method once, which fires the first volley at once. The
// remaining volleys then have to come from the scheduler at the given interval. Tag 3 counts in
// techRepeat and tag 9 in bossTechRepeat, so the two chains can run without sharing a count.
TEST_F(AttackTest, VolleysAndIntervalsPerMethodAndChain) {
  struct Row {
    Step method;
    KindPicture kind;
    int tag;
    int volleys, intervalFrames;
    const char* sound;
    // Pointers to members, because the textures belong to a battle that is created after the row
    // type. Gorlith lists four since a volley may use any one of them, and the count adds up all
    // four.
    std::vector<eng::Texture * HelloWorld::*> projectiles;
    int perVolley;
    bool magnet;
  };
  const Row rows[] = {
      {&H::enemyattackblack, {Kind::Enemy3}, 3, 20, 3, "appear.mp3", {&H::bomb2Tex}, 1, false},
      {&H::benemyattackblack,
       {Kind::Enemy3, kRight},
       9,
       20,
       3,
       "appear.mp3",
       {&H::bomb2Tex},
       1,
       false},
      {&H::enemyattacktarquell, {Kind::Tarquell}, 3, 20, 3, "bombr.mp3", {&H::bombrTex}, 1, false},
      {&H::benemyattacktarquell,
       {Kind::Tarquell, kRight},
       9,
       20,
       3,
       "bombr.mp3",
       {&H::bombrTex},
       1,
       false},
      {&H::enemyattackvesk, {Kind::Vesk}, 3, 20, 3, "just.mp3", {&H::bombhTex}, 1, true},
      {&H::benemyattackvesk, {Kind::Vesk, kRight}, 9, 20, 3, "just.mp3", {&H::bombhTex}, 1, true},
      {&H::enemyattackh, {Kind::H}, 3, 10, 6, "just.mp3", {&H::bombhTex}, 1, true},
      {&H::benemyattackh, {Kind::BossH, kRight}, 9, 10, 6, "just.mp3", {&H::bombhTex}, 1, true},
      {&H::enemyattackh, {Kind::Ryu}, 3, 10, 6, "just.mp3", {&H::bombhTex}, 1, true},
      {&H::enemyattackr, {Kind::R, kRight}, 3, 10, 6, "bombr.mp3", {&H::bombrTex}, 1, false},
      {&H::benemyattackr, {Kind::BossR}, 9, 10, 6, "bombr.mp3", {&H::bombrTex}, 1, false},
      {&H::benemyattackr, {Kind::Ryu, kRight}, 9, 10, 6, "bombr.mp3", {&H::bombrTex}, 1, false},
      {&H::enemyattacke, {Kind::E}, 3, 5, 6, "bombe.mp3", {&H::bombeTex}, 1, false},
      {&H::benemyattacke, {Kind::BossE}, 9, 10, 6, "bombe.mp3", {&H::bombeTex}, 1, false},
      {&H::enemyattacke, {Kind::Ryu}, 3, 5, 6, "bombe.mp3", {&H::bombeTex}, 1, false},
      {&H::enemyattackgorlith,
       {Kind::Gorlith},
       3,
       10,
       6,
       "bombe.mp3",
       {&H::bombeTex, &H::bombe2Tex, &H::bombe3Tex, &H::bombe4Tex},
       3,
       false},
      {&H::benemyattackgorlith,
       {Kind::Gorlith, kRight},
       9,
       10,
       6,
       "bombe.mp3",
       {&H::bombeTex, &H::bombe2Tex, &H::bombe3Tex, &H::bombe4Tex},
       3,
       false},
  };
  HelloWorld& b = attackBattle(12, {2.5f * w, 0.3f * h});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string((row.kind.of(b))->fileName()) + (row.tag == 9 ? " leader" : ""));
    // A bystander of the other chain, marked too, fires nothing.
    eng::Sprite* bystander = attacker(row.kind.of(b), {0.3f * w, 1.5f * h}, row.tag == 3 ? 9 : 3);
    eng::Sprite* enemy = attacker(row.kind.of(b), {0.5f * w, 1.5f * h}, row.tag);
    auto projectiles = [&] {
      size_t n = 0;
      for (auto texture : row.projectiles) n += shotsShowing(b.*texture).size();
      return n;
    };
    // Rows share textures, so projectiles of an earlier row may still be in the scene. Just the
    // difference counts.
    const size_t before = projectiles();
    int& counter = row.tag == 3 ? b.techRepeat : b.bossTechRepeat;
    counter = 0;
    (b.*row.method)();
    EXPECT_EQ(projectiles() - before, static_cast<size_t>(row.perVolley));
    EXPECT_EQ(audio().calls.back().file, row.sound);
    EXPECT_EQ(b.magnetActive, row.magnet ? 1 : 0);

    // The first volley is at frame 0 and is already counted, so the list has one entry fewer than
    // there are volleys. For 20 volleys 3 frames apart it runs 3, 6, up to 57.
    std::vector<int> expected;
    for (int k = 1; k < row.volleys; ++k) expected.push_back(k * row.intervalFrames);
    // 150 frames go far beyond the longest chain, which ends at frame 57, so a volley too many
    // would show up as an extra entry.
    EXPECT_EQ(framesCounting(counter, 150), expected);
    EXPECT_EQ(counter, row.volleys);
    EXPECT_EQ(b.magnetActive, 0);
    // A damping of 1 is how an ended attack leaves a body. Without it both units would still count
    // as attacking and would fire along with the next row.
    for (eng::Sprite* e : {bystander, enemy}) e->body()->setAngularDamping(1.0f);
  }
}

TEST_F(AttackTest, ShotsAndShellsAimAtThePlayerAsItStandsNow) {
  HelloWorld& b = attackBattle(12, {0.5f * w + 60, 1.5f * h + 40});
  // The copied position lags behind: these shots ignore it, the lunges use it.
  b.playerPrevX = 0.5f * w - 80;
  b.playerPrevY = 1.5f * h - 20;
  const eng::Vec2 player = b.playerSprite->position();
  struct Row {
    Step method;
    KindPicture kind;
    eng::Texture* HelloWorld::*shot;
    float radius;
    bool scattered;
  };
  const Row rows[] = {
      {&H::enemyattackblack, {Kind::Enemy3}, &H::bomb2Tex, 20 * u, true},
      {&H::enemyattacktarquell, {Kind::Tarquell}, &H::bombrTex, 20 * u, true},
      {&H::enemyattackr, {Kind::R}, &H::bombrTex, 10 * u, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((row.kind.of(b))->fileName());
    // The counter holds the number of volleys already fired, so 9 gives the tenth volley and 10
    // the eleventh. Setting it before a direct call picks a place in the chain without running the
    // volleys before it.
    for (int counter : {9, 10}) {
      eng::Sprite* enemy = attacker(row.kind.of(b), {0.5f * w, 1.5f * h});
      const eng::Vec2 at = enemy->position();
      b.techRepeat = counter;
      (b.*row.method)();
      eng::Sprite* shot = shotsShowing(b.*row.shot).back();
      const float dx = shot->x() - at.x, dy = shot->y() - at.y;
      if (row.scattered) {
        EXPECT_LE(std::abs(dx), 99.0f);
        EXPECT_LE(std::abs(dy), 99.0f);
      } else {
        EXPECT_EQ(dx, 0.0f);
        EXPECT_EQ(dy, 0.0f);
      }
      EXPECT_FLOAT_EQ(shot->scale(), u / 2);
      EXPECT_FLOAT_EQ(shot->body()->velocityLimit(), 200.0f);
      // The scatter is added to the aim, not taken off it: a shot born 40 to the right of the
      // attacker gets 20 more sideways speed. Without scatter, a player 60 right and 40 above
      // gives (30, 20).
      EXPECT_FLOAT_EQ(shot->body()->velocity().x, (player.x - at.x + dx) * 0.5f);
      EXPECT_FLOAT_EQ(shot->body()->velocity().y, (player.y - at.y + dy) * 0.5f);
      // Only the scattering kinds lunge, on their eleventh volley.
      const bool lunges = row.scattered && counter == 10;
      // The lunge goes toward the copied position at half the distance per second. That position
      // is 80 left and 20 below the attacker, so the lunge is (-40, -10), opposite to the shots.
      EXPECT_FLOAT_EQ(velocityOf(enemy).x, lunges ? (b.playerPrevX - at.x) * 0.5f : 0.0f);
      EXPECT_FLOAT_EQ(velocityOf(enemy).y, lunges ? (b.playerPrevY - at.y) * 0.5f : 0.0f);
      enemy->body()->setAngularDamping(1.0f);
    }
  }
}

TEST_F(AttackTest, HMagnetsNeverDriftDownwardVeskMagnetsDriftAnyWay) {
  HelloWorld& b = attackBattle(12, {2.5f * w, 0.3f * h});
  // The vesk attacker's lunge stays put: a magnet it drops onto a wall would start the pull.
  b.playerPrevX = 1.5f * w;
  b.playerPrevY = 1.2f * h;
  for (bool hKind : {true, false}) {
    SCOPED_TRACE(hKind ? "h" : "vesk");
    // The array keeps the magnets of the previous kind, so it is emptied to make the count below
    // cover one kind.
    b.magnetShots->clear();
    eng::Sprite* enemy =
        attacker(hKind ? b.picture(Kind::H) : b.picture(Kind::Vesk), {1.5f * w, 1.2f * h});
    b.techRepeat = 0;
    hKind ? b.enemyattackh() : b.enemyattackvesk();
    // Both chains are over by then: the last volley comes at frame 54 for h and at frame 57 for
    // vesk.
    runFrames(60);
    ASSERT_EQ(b.magnetShots->count(), hKind ? 10 : 20);
    bool downward = false;
    for (eng::Object* o : *b.magnetShots) {
      auto* magnet = static_cast<eng::Sprite*>(o);
      const eng::Vec2 v = magnet->body()->velocity();
      EXPECT_FLOAT_EQ(magnet->scale(), u / 3);
      // Drift speeds are whole numbers from -19 to 19. Finding them still whole after up to 60
      // frames also shows that neither gravity, damping nor a pull has touched the magnets.
      EXPECT_EQ(v.x, std::trunc(v.x));
      EXPECT_EQ(v.y, std::trunc(v.y));
      EXPECT_LE(std::abs(v.x), 19.0f);
      EXPECT_LE(std::abs(v.y), 19.0f);
      if (hKind) {
        EXPECT_GE(v.y, 0.0f);
      }
      downward = downward || v.y < 0;
    }
    // For h no magnet may move down. For vesk at least one of the twenty has to, so this side
    // relies on the random draws.
    EXPECT_EQ(downward, !hKind);
    enemy->body()->setAngularDamping(1.0f);
  }
}

TEST_F(AttackTest, AMagnetBurstPullsOnlyAfterTheLastVolley) {
  HelloWorld& b = attackBattle(12, {2.5f * w, 0.3f * h});
  b.playerPrevX = 1.5f * w;
  b.playerPrevY = h;
  attacker(b.picture(Kind::H), {0.5f * w, 1.5f * h});
  b.techRepeat = 0;
  b.enemyattackh();
  // Volleys fall at frames 0, 6, 12 and 18, which makes four magnets with the chain still running.
  runFrames(18);
  ASSERT_EQ(b.magnetShots->count(), 4);
  ASSERT_EQ(b.magnetActive, 1);

  auto velocities = [&] {
    std::vector<eng::Vec2> out;
    for (eng::Object* o : *b.magnetShots)
      out.push_back(static_cast<eng::Sprite*>(o)->body()->velocity());
    return out;
  };
  auto burstFirstMagnet = [&] {
    // The window has to be open before the contact, so that the touch counts as the player's
    // attack and bursts the magnet.
    b.attackState = dash::kWindowOpen;
    touch(b.playerSprite, {100, 0}, b.magnetShots->atAs<eng::Sprite>(0));
  };
  burstFirstMagnet();
  ASSERT_EQ(b.magnetShots->count(), 3);
  EXPECT_EQ(b.magnetActive, 1);
  // The first burst comes while magnetActive is still 1, so the three magnets left must keep their
  // slow drift.
  const std::vector<eng::Vec2> drifting = velocities();
  for (const eng::Vec2& v : drifting) EXPECT_LE(std::abs(v.x), 19.0f);

  runFrames(60);
  ASSERT_EQ(b.techRepeat, 10);
  ASSERT_EQ(b.magnetActive, 0);
  // Ten were fired and one has burst. The chain ended at frame 54, and by now 78 frames have
  // passed.
  ASSERT_EQ(b.magnetShots->count(), 9);
  burstFirstMagnet();
  EXPECT_EQ(b.magnetActive, 0);
  int homing = 0;
  for (eng::Object* o : *b.magnetShots) {
    auto* magnet = static_cast<eng::Sprite*>(o);
    const eng::Vec2 v = magnet->body()->velocity();
    // A quarter of the way to the player per second, within the shots' speed cap.
    eng::Vec2 pull{(b.playerPrevX - magnet->x()) * 0.25f, (b.playerPrevY - magnet->y()) * 0.25f};
    const float length = std::hypot(pull.x, pull.y);
    // Shortening keeps the direction: a pull of (240, 100) has length 260 and becomes about
    // (184.6, 76.9).
    if (length > 200) pull = {pull.x * 200 / length, pull.y * 200 / length};
    if (std::abs(v.x - pull.x) < 1e-2f && std::abs(v.y - pull.y) < 1e-2f) {
      ++homing;
    } else {
      EXPECT_LE(std::abs(v.x), 19.0f);  // still drifting
      EXPECT_LE(std::abs(v.y), 19.0f);
    }
  }
  // Eight magnets are left after the second burst, and the pull takes some of them, not all. The
  // range allows for the random choice, so the test does not depend on which ones go.
  EXPECT_GE(homing, 2);
  EXPECT_LE(homing, 6);
}

TEST_F(AttackTest, GorlithSendsEachVolleyFromOneSide) {
  struct Row {
    int side;
    eng::Texture* HelloWorld::*texture;
    // NAN marks the axis that scatters. It has to be tested with isnan, since NAN is not equal
    // even to itself.
    float x, y;  // a fixed coordinate, or NAN where the blades scatter around the player
    eng::Vec2 velocity;
  };
  const Row rows[] = {
      {0, &H::bombeTex, NAN, 200 + u, {0, 150}},
      {1, &H::bombe2Tex, NAN, 2250 * u, {0, -150}},
      {2, &H::bombe3Tex, 15, NAN, {150, 0}},
      {3, &H::bombe4Tex, 1425, NAN, {-150, 0}},
  };
  HelloWorld& b = attackBattle(9, {2.5f * w, 0.3f * h});
  b.playerPrevX = 1.5f * w;
  b.playerPrevY = h;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.side);
    eng::Sprite* enemy = attacker(b.picture(Kind::Gorlith), {0.5f * w, 1.5f * h});
    const size_t before = shotsShowing(b.*row.texture).size();
    b.techRepeat = 4;  // no lunge yet
    // Fixes the coming random draw so that each side can be checked in turn. It belongs directly
    // before the attack, where no other draw can use it up, and randomPick then confirms that the
    // side was chosen by it.
    steerNextDraw(4, static_cast<uint32_t>(row.side));
    b.enemyattackgorlith();
    EXPECT_EQ(b.randomPick, row.side);
    std::vector<eng::Sprite*> blades = shotsShowing(b.*row.texture);
    ASSERT_EQ(blades.size() - before, 3u);
    blades.erase(blades.begin(), blades.begin() + static_cast<long>(before));
    for (eng::Sprite* blade : blades) {
      if (std::isnan(row.x)) {
        EXPECT_LE(std::abs(blade->x() - b.playerPrevX), 99.0f);
        EXPECT_FLOAT_EQ(blade->y(), row.y);
      } else {
        EXPECT_FLOAT_EQ(blade->x(), row.x);
        EXPECT_LE(std::abs(blade->y() - b.playerPrevY), 99.0f);
      }
      EXPECT_EQ(blade->scale(), 0.0f);
      EXPECT_EQ(velocityOf(blade).x, row.velocity.x);
      EXPECT_EQ(velocityOf(blade).y, row.velocity.y);
    }
    EXPECT_EQ(velocityOf(enemy).x, 0.0f);
    if (row.side == 2) {
      // Halfway through the stretch into a horizontal streak, still flying across.
      std::vector<eng::Ref<eng::Sprite>> held(blades.begin(), blades.end());
      runFrames(15);
      for (const eng::Ref<eng::Sprite>& blade : held) {
        ASSERT_TRUE(blade->running());
        // Halfway at 15 frames means that the stretch takes 30: from nothing to 20u wide and u / 2
        // high, so 10u and u / 4 here.
        EXPECT_NEAR(blade->scaleX(), 20 * u / 2, 1e-3);
        EXPECT_NEAR(blade->scaleY(), u / 4, 1e-3);
        EXPECT_GT(blade->x(), 15.0f);
      }
    }
    enemy->body()->setAngularDamping(1.0f);
  }

  // The sixth volley: the attacker lunges at the player.
  eng::Sprite* enemy =
      attacker(b.picture(Kind::Gorlith, kRight), {b.playerPrevX - 100, b.playerPrevY + 60});
  b.techRepeat = 5;
  b.enemyattackgorlith();
  // Half the distance per second again: 100 to the right gives 50, and 60 down gives -30.
  EXPECT_FLOAT_EQ(velocityOf(enemy).x, 50.0f);
  EXPECT_FLOAT_EQ(velocityOf(enemy).y, -30.0f);
}

TEST_F(AttackTest, BladesRiseFromTheFloorUnderThePlayer) {
  HelloWorld& b = attackBattle(12, {2.5f * w, 0.3f * h});
  b.playerPrevX = 1.5f * w;
  attacker(b.picture(Kind::E), {0.5f * w, 1.5f * h});
  // A fast body anywhere makes the physics step in fine substeps: a blade born touching the
  // floor would burst on it in the first one.
  eng::Sprite* fast = addShot(b.bomb2Tex, {0.5f * w, 1.9f * h});
  // The limit has to be raised first, because a body's speed is held to its limit and 1200 would
  // be cut.
  fast->body()->setVelocityLimit(1e6f);
  fast->body()->setVelocity({1200, 0});
  b.techRepeat = 0;
  b.enemyattacke();
  std::vector<eng::Sprite*> blades = shotsShowing(b.bombeTex);
  ASSERT_EQ(blades.size(), 1u);
  // The reference keeps the blade readable even if it leaves the scene during the run, so
  // running() can report that instead of reading a freed sprite.
  eng::Ref<eng::Sprite> blade = blades.front();
  EXPECT_FLOAT_EQ(blade->x(), b.playerPrevX);
  EXPECT_NEAR(blade->y(), 150 * u, 6.0f);
  // The height is held from both sides: within 6 of 150u, yet more than 1 above 0.15 h even after
  // 10u is taken off, which keeps a newborn blade clear of the floor.
  EXPECT_GT(blade->y() - 10 * u, 0.15f * h + 1);
  EXPECT_EQ(velocityOf(blade).y, 150.0f);
  EXPECT_FLOAT_EQ(blade->scaleY(), u / 2);
  runFrames(15);
  EXPECT_TRUE(blade->running());
  EXPECT_NEAR(blade->scaleX(), u / 2, 1e-3);
  EXPECT_NEAR(blade->scaleY(), (u / 2 + 20 * u) / 2, 1e-3);
  // At 150 a second, 15 frames bring a rise of 37.5. A climb of more than 500 therefore has to
  // come from more than the starting velocity.
  EXPECT_GT(blade->y(), 150 * u + 500);
}

TEST_F(AttackTest, VolleysAfterTheAttackEndedFireNothing) {
  HelloWorld& b = attackBattle(10, {2.5f * w, 0.3f * h});
  eng::Sprite* enemy = attacker(b.picture(Kind::Enemy3), {0.5f * w, 1.5f * h});
  b.techRepeat = 0;
  b.enemyattackblack();
  runFrames(12);
  // Volleys at frames 0, 3, 6, 9 and 12 make five.
  ASSERT_EQ(b.techRepeat, 5);
  const size_t fired = shotsShowing(b.bomb2Tex).size();
  enemy->body()->setAngularDamping(1.0f);  // as the end of the attack leaves it
  runFrames(60);
  // The chain keeps counting to its end although the attacker no longer fires, so a count of 20
  // does not mean 20 shots.
  EXPECT_EQ(b.techRepeat, 20);
  // Shots may have left the scene in the meantime, so the number can fall but must not rise.
  EXPECT_LE(shotsShowing(b.bomb2Tex).size(), fired);
}

TEST_F(AttackTest, ABeatenAttackersPendingVolleysFireNothing) {
  struct Row {
    Step method;
    KindPicture kind;
    int tag, volleys;
  };
  const Row rows[] = {
      {&H::enemyattackblack, {Kind::Enemy3}, 3, 20},
      {&H::benemyattackvesk, {Kind::Vesk}, 9, 20},
      {&H::enemyattackgorlith, {Kind::Gorlith}, 3, 10},
      {&H::benemyattacke, {Kind::BossE}, 9, 10},
  };
  HelloWorld& b = attackBattle(12, {2.5f * w, 0.3f * h});
  for (const Row& row : rows) {
    SCOPED_TRACE((row.kind.of(b))->fileName());
    int& counter = row.tag == 3 ? b.techRepeat : b.bossTechRepeat;
    counter = 0;
    {
      eng::Sprite* enemy = attacker(row.kind.of(b), {0.5f * w, 1.5f * h}, row.tag);
      (b.*row.method)();
      // Seven frames let two or three volleys out, depending on the interval, and leave the others
      // pending when the attacker is beaten.
      runFrames(7);
      b.defeatEnemy(enemy, enemy->body());  // freed here: the test holds nothing of it
    }
    // Holding references to all present children keeps their addresses taken. Otherwise a new shot
    // could be given the address of a freed node and pass for a known one.
    std::vector<eng::Ref<eng::Node>> earlier(b.children().begin(), b.children().end());
    const std::set<eng::Node*> known(earlier.begin(), earlier.end());
    runFrames(70);
    // The scheduled steps still run and count after the attacker is gone, so they have to find
    // their attackers anew and cannot keep a pointer to one.
    EXPECT_EQ(counter, row.volleys);
    for (const eng::Ref<eng::Node>& c : b.children())
      if (c->tag() == 7) {
        EXPECT_TRUE(known.count(c.get())) << "a volley fired after the beat";
      }
  }
}

}  // namespace
}  // namespace battle_test
