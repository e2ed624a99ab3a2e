// ready1: textures by stage, every display object as made, skill tiers, the player and its drop.
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "engine/physics.h"
#include "engine/store.h"

namespace battle_test {
namespace {

// Expected positions below are fractions of w and h, and sizes are multiples of u. A node at 0.9 w
// and 0.5 h is thus expected at (432, 360).
constexpr float w = 480, h = 720, u = 0.75f;

// The enemy and leader pictures the battle holds, in kind order, each checked against its file.
std::vector<std::string> loadedEnemyTextures(const HelloWorld& b) {
  // The result follows the order of the kinds table, left picture before right, and the cases
  // compare whole vectors, so a change in table order breaks them even when the same files are
  // loaded. The side constants also serve as indexes into the kind's pictures.
  std::vector<std::string> out;
  for (const kinds::Facts& kind : kinds::kTable)
    for (int side : {kinds::kLeftOfPlayer, kinds::kRightOfPlayer}) {
      const eng::Texture* tex = b.picture(kind.kind, side);
      // A null picture means the stage did not load that kind, which is a valid answer and not a
      // failure. Skipping it is what makes the list show the loaded set.
      if (!tex) continue;
      EXPECT_EQ(tex->fileName(), kind.pictures[side]);
      out.push_back(tex->fileName());
    }
  return out;
}

TEST_F(BattleTest, EachStageLoadsOnlyItsEnemyPictures) {
  // The ten files that stages 6 to 9 have in common. Those stages differ just in the leader pair
  // that is appended to them.
  const std::vector<std::string> ordinary6 = {
      "enemy1.png",   "enemy12.png", "enemy2.png",   "enemy22.png", "enemyr1.png",
      "enemyr12.png", "enemye1.png", "enemye12.png", "enemyh1.png", "enemyh12.png"};
  // The first vector is taken by value, so appending to it leaves ordinary6 unchanged for the next
  // row.
  auto with = [](std::vector<std::string> v, std::vector<std::string> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  struct Case {
    int stage;
    std::vector<std::string> files;  // in kind order
  };
  const Case cases[] = {
      {1, {"enemy1.png", "enemy12.png", "enemy1boss.png", "enemy12boss.png"}},
      {2, {"enemy1.png", "enemy12.png", "enemy2boss.png", "enemy22boss.png"}},
      {3,
       {"enemy1.png", "enemy12.png", "enemy2.png", "enemy22.png", "enemyr1boss.png",
        "enemyr12boss.png"}},
      {4,
       {"enemy1.png", "enemy12.png", "enemy2.png", "enemy22.png", "enemyr1.png", "enemyr12.png",
        "enemyh1boss.png", "enemyh12boss.png"}},
      // The ordinary "enemyh" pictures and the "enemye" leader, not the ordinary "enemye".
      {5,
       {"enemy1.png", "enemy12.png", "enemy2.png", "enemy22.png", "enemyr1.png", "enemyr12.png",
        "enemyh1.png", "enemyh12.png", "enemye1boss.png", "enemye12boss.png"}},
      {6, with(ordinary6, {"ryu1.png", "ryu12.png"})},
      {7, with(ordinary6, {"tarquell1.png", "tarquell2.png"})},
      {8, with(ordinary6, {"vesk1.png", "vesk2.png"})},
      {9, with(ordinary6, {"gorlith1.png", "gorlith2.png"})},
      {10, {"enemy1.png",    "enemy12.png",  "enemy2.png",   "enemy22.png",  "enemy3.png",
            "enemy32.png",   "enemyr1.png",  "enemyr12.png", "enemye1.png",  "enemye12.png",
            "enemyh1.png",   "enemyh12.png", "ryu1.png",     "ryu12.png",    "tarquell1.png",
            "tarquell2.png", "vesk1.png",    "vesk2.png",    "gorlith1.png", "gorlith2.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    // The stage is a global that decides what gets loaded, so it has to be set before the layer is
    // created and ready1 is called. Calling ready1 directly gives the pictures without running any
    // frames.
    stagelv = c.stage;
    eng::Ref<HelloWorld> layer = HelloWorld::create();
    layer->ready1();
    EXPECT_EQ(loadedEnemyTextures(*layer), c.files);
  }
  stagelv = 11;
  eng::Ref<HelloWorld> extra = HelloWorld::create();
  extra->ready1();
  // Thirty is the number of distinct names in the cases above: the twenty of stage 10 and the five
  // "boss" pairs of stages 1 to 5. Just the count is compared here, but the helper still checks
  // each name against the kinds table.
  EXPECT_EQ(loadedEnemyTextures(*extra).size(), 30u);
}

TEST_F(BattleTest, SkillTiersAndHitPointScaleByLevel) {
  struct Case {
    int level, tier;
    float hpScale;
  };
  // Pairs such as 9 and 10 or 59 and 60 pin the borders between tiers. 0, -3 and 100000 show that
  // levels out of range are clamped instead of giving a tier that has no picture.
  const Case cases[] = {{1, 1, 0.6f},  {9, 1, 0.6f},  {10, 2, 0.7f}, {19, 2, 0.7f},
                        {20, 3, 0.8f}, {45, 5, 1.0f}, {59, 6, 1.1f}, {60, 7, 1.2f},
                        {75, 7, 1.2f}, {0, 1, 0.6f},  {-3, 1, 0.6f}, {100000, 7, 1.2f}};
  for (const Case& c : cases) {
    EXPECT_EQ(HelloWorld::skillTier(c.level), c.tier) << "level " << c.level;
    EXPECT_FLOAT_EQ(HelloWorld::hpScaleForLevel(c.level), c.hpScale) << "level " << c.level;
  }
}

TEST_F(BattleTest, ChoicePicturesFollowTheProfileLevels) {
  // The levels must be in the store before the battle starts, because the pictures are chosen
  // while it is being set up. 10 and 9 lie on either side of the first border: one gives
  // "boost2.png", the other keeps the unnumbered "bound.png".
  eng::store::setInt("rl", 10);
  eng::store::setInt("bl", 60);
  eng::store::setInt("yl", 9);
  eng::store::setInt("pl", 45);
  HelloWorld& b = startBattle(3);
  runUntil(1.0 + 1.0 / 60.0);
  EXPECT_EQ(b.boostIcon->texture()->fileName(), "boost2.png");
  EXPECT_EQ(b.boltIcon->texture()->fileName(), "bolt7.png");
  EXPECT_EQ(b.boltSprite->texture()->fileName(), "bolt7.png");
  EXPECT_EQ(b.boundIcon->texture()->fileName(), "bound.png");
  EXPECT_FLOAT_EQ(b.hpIconScale, 1.0f);
  // The level scale multiplies u and does not replace it. At level 45 the factor is 1.0, so the
  // icon is drawn at 0.75.
  EXPECT_FLOAT_EQ(b.hpIcon->scaleX(), u * 1.0f);
  // The aim ring is always the first bolt tier.
  EXPECT_EQ(b.ringSprite->texture()->fileName(), "bolt1.png");
}

// One expected row per display object. The node pointer is a plain copy that keeps nothing alive,
// and the name serves to label failures.
struct Made {
  const char* name;
  const eng::Node* node;
  const char* look;  // picture file, label text, or "" for a particle effect
  float x, y, scale;
  int order;
};

TEST_F(BattleTest, ReadyOneMakesEveryDisplayObjectInvisibleInPlace) {
  HelloWorld& b = startBattle(4);
  runUntil(1.0 + 1.0 / 60.0);
  // The table below copies the node pointers at the moment it is built, so the objects have to
  // exist by now. A missing player ends the test here, before a long list of null rows.
  ASSERT_NE(b.playerSprite, nullptr);
  // Read from the battle itself, so this row holds at any stored level. How the scale follows from
  // the level is checked in the tests above.
  const float hp = u * b.hpIconScale;
  const std::vector<Made> made = {
      {"flashOverlay", b.flashOverlay, "back2.png", 0.5f * w, 0.5f * h, u, 0},
      {"boundSprite", b.boundSprite, "bound.png", 0.3f * w, 0.15f * h, u, 2},
      {"ringSprite", b.ringSprite, "bolt1.png", 0.45f * w, 0.15f * h, u, 4},
      {"boostSprite", b.boostSprite, "boost.png", 0.6f * w, 0.15f * h, 0, 0},
      {"pauseButton", b.pauseButton, "pausebutton.png", 0.9f * w, 0.94f * h, u, 0},
      {"boltSprite", b.boltSprite, "bolt1.png", 0.85f * w, 0.15f * h, u, 4},
      {"shieldSprite", b.shieldSprite, "shield.png", 0.85f * w, 0.15f * h, u, 3},
      {"boxParticle", b.boxParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"lvupParticle", b.lvupParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"chargeAura", b.chargeAura, "", 0.5f * w, 0.5f * h, u, 0},
      {"stageTitleSprite", b.stageTitleSprite, "st4.png", 0.5f * w, 0.7f * h, u, 0},
      {"readyBlinkSprite", b.readyBlinkSprite, "ready9.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite1", b.readySprites[0], "ready1.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite2", b.readySprites[1], "ready2.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite3", b.readySprites[2], "ready3.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite4", b.readySprites[3], "ready4.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite5", b.readySprites[4], "ready5.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite6", b.readySprites[5], "ready6.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite7", b.readySprites[6], "ready7.png", 0.5f * w, 0.6f * h, u, 0},
      {"readySprite8", b.readySprites[7], "ready8.png", 0.5f * w, 0.6f * h, u, 0},
      {"levelUpSprite", b.levelUpSprite, "levelup.png", 0.5f * w, 0.65f * h, 1, 10},
      {"boostIcon", b.boostIcon, "boost.png", 0.235f * w, 0.65f * h, u, 10},
      {"boltIcon", b.boltIcon, "bolt1.png", 0.5f * w, 0.8f * h, u, 10},
      {"boundIcon", b.boundIcon, "bound.png", 0.77f * w, 0.65f * h, u, 10},
      {"hpIcon", b.hpIcon, "hpl.png", 0.5f * w, 0.5f * h, hp, 10},
      {"techBanner", b.techBanner, "waza.png", 0.5f * w, 0.95f * h, u, 0},
      {"bossTechBanner", b.bossTechBanner, "waza2.png", 0.5f * w, 0.85f * h, u, 0},
      {"comboSlot1", b.comboSlots[0], "expbar.png", 0.5f * w, 0.8f * h, u, 0},
      {"comboSlot10", b.comboSlots[9], "expbar.png", 0.5f * w, 0.8f * h, u, 0},
      {"comboBanner", b.comboBanner, "expbar2.png", 0.5f * w, 0.8f * h, u, 0},
      {"boostLevelBanner", b.boostLevelBanner, "expbar2.png", 0.5f * w, 0.75f * h, u, 0},
      {"boltLevelBanner", b.boltLevelBanner, "expbar2.png", 0.5f * w, 0.7f * h, u, 0},
      {"boundLevelBanner", b.boundLevelBanner, "expbar2.png", 0.5f * w, 0.65f * h, u, 0},
      {"clearLetter1", b.clearLetters[0], "s.png", 0.2f * w, 0.7f * h, u, 0},
      {"clearLetter2", b.clearLetters[1], "t.png", 0.35f * w, 0.7f * h, u, 0},
      {"clearLetter3", b.clearLetters[2], "a.png", 0.5f * w, 0.7f * h, u, 0},
      {"clearLetter4", b.clearLetters[3], "g.png", 0.65f * w, 0.7f * h, u, 0},
      {"clearLetter5", b.clearLetters[4], "e.png", 0.8f * w, 0.7f * h, u, 0},
      {"clearLetter6", b.clearLetters[5], "c.png", 0.2f * w, 0.6f * h, u, 0},
      {"clearLetter7", b.clearLetters[6], "ll.png", 0.35f * w, 0.6f * h, u, 0},
      {"clearLetter8", b.clearLetters[7], "e.png", 0.5f * w, 0.6f * h, u, 0},
      {"clearLetter9", b.clearLetters[8], "a.png", 0.65f * w, 0.6f * h, u, 0},
      {"clearLetter10", b.clearLetters[9], "r.png", 0.8f * w, 0.6f * h, u, 0},
      {"hitSpark", b.hitSpark, "", 0.5f * w, 0.5f * h, u, 4},
      {"boundParticle", b.boundParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"boostParticle", b.boostParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"shieldParticle", b.shieldParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"defeatBurst", b.defeatBurst, "", 0.5f * w, 0.5f * h, u, 0},
      {"gateParticle", b.gateParticle, "", 0.5f * w, 0.5f * h, u, 0},
      {"guardAura", b.guardAura, "", 0.5f * w, 0.5f * h, u, 0},
      {"deathBurst", b.deathBurst, "", 0.5f * w, 0.5f * h, u, 0},
      {"chainSprite", b.chainSprite, "chain2.png", 0, 0, 1, 0},
      {"stageButton", b.stageButton, "stageb.png", 0.5f * w, 0.415f * h, 1, 12},
      {"reviewButton", b.reviewButton, "reviewb.png", 0.5f * w, 0.355f * h, 1, 12},
      {"shareButton", b.shareButton, "tweetb.png", 0.5f * w, 0.295f * h, 1, 12},
      {"titleButton", b.titleButton, "titleb.png", 0.5f * w, 0.235f * h, 1, 12},
      {"pointsLabel", b.pointsLabel, "10", 0.5f * w, 0.65f * h, 1, 11},  // over the emblem
      {"techLabel", b.techLabel, "ぶちかまし", 0.5f * w, 0.95f * h, 1, 0},
      {"bossTechLabel", b.bossTechLabel, "ぶちかまし", 0.5f * w, 0.95f * h, 1, 0},
      {"comboSlotLabel1", b.comboSlotLabels[0], "EXP.100", 0.25f * w, 0.8f * h, 1, 0},
      {"comboSlotLabel10", b.comboSlotLabels[9], "EXP.100", 0.25f * w, 0.8f * h, 1, 0},
      {"comboLabel", b.comboLabel, "EXP.100", 0.25f * w, 0.8f * h, 1, 0},
      {"boostLevelLabel", b.boostLevelLabel, "『強』LV.７", 0.25f * w, 0.8f * h, 1, 0},
      {"boltLevelLabel", b.boltLevelLabel, "『射』LV.７", 0.25f * w, 0.8f * h, 1, 0},
      {"boundLevelLabel", b.boundLevelLabel, "『弾』LV.７", 0.25f * w, 0.8f * h, 1, 0},
      {"lvupLl", b.lvupLl, "ll.png", 0.12f * w, 0.6f * h, 1, 0},
      {"lvupLv", b.lvupLv, "lv.png", 0.31f * w, 0.6f * h, 1, 0},
      {"lvupLu", b.lvupLu, "lu.png", 0.5f * w, 0.6f * h, 1, 0},
      {"lvupLp", b.lvupLp, "lp.png", 0.69f * w, 0.6f * h, 1, 0},
      {"lvupLbi", b.lvupLbi, "lbi.png", 0.88f * w, 0.6f * h, 1, 0},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    // The checks after this one dereference the node, so a null has to end the test here. The
    // trace above names the row.
    ASSERT_NE(m.node, nullptr);
    EXPECT_EQ(m.node->parent(), &b);
    EXPECT_NEAR(m.node->x(), m.x, 1e-3);
    EXPECT_NEAR(m.node->y(), m.y, 1e-3);
    EXPECT_FLOAT_EQ(m.node->scaleX(), m.scale);
    EXPECT_FLOAT_EQ(m.node->scaleY(), m.scale);
    EXPECT_EQ(m.node->localZOrder(), m.order);
    // A particle effect is hidden by not running, not by opacity, so this branch ends before the
    // opacity check. The empty look confirms that the row was meant to be a particle effect.
    if (const auto* p = dynamic_cast<const eng::ParticleSystem*>(m.node)) {
      EXPECT_STREQ(m.look, "");
      EXPECT_FALSE(p->active());
      continue;
    }
    // Labels and sprites start fully transparent but already in place, at their size and in their
    // drawing order, so showing one later needs no placing.
    EXPECT_EQ(m.node->opacity(), 0);
    if (const auto* l = dynamic_cast<const eng::Label*>(m.node)) {
      EXPECT_EQ(l->text(), m.look);
      EXPECT_EQ(l->fontName(), "HiraKakuProN-W6");
      EXPECT_EQ(l->color(), (eng::Color3{255, 255, 255}));
    } else {
      // Whatever is neither particle nor label has to be a sprite. The cast gives null for other
      // node types, which the assert catches before the texture is read.
      const auto* s = dynamic_cast<const eng::Sprite*>(m.node);
      ASSERT_NE(s, nullptr);
      ASSERT_NE(s->texture(), nullptr);
      EXPECT_EQ(s->texture()->fileName(), m.look);
    }
  }
  EXPECT_FLOAT_EQ(b.pointsLabel->fontSize(), u * 60);
  EXPECT_FLOAT_EQ(b.techLabel->fontSize(), u * 50);
  EXPECT_FLOAT_EQ(b.comboLabel->fontSize(), u * 30);
  // The loop accepts this node as an ordinary sprite, so its nine-slice type needs a check of its
  // own.
  EXPECT_NE(dynamic_cast<eng::NineSliceSprite*>(b.chainSprite), nullptr);
}

TEST_F(BattleTest, StageTitleByStage) {
  // The first entry names std::pair so that the element type of the list can be deduced, and the
  // bare braces after it rely on that. Stage 11 stands for those beyond the numbered titles.
  for (auto [stage, file] : {std::pair{1, "st1.png"}, {10, "st10.png"}, {11, "stx.png"}}) {
    stagelv = stage;
    eng::Ref<HelloWorld> layer = HelloWorld::create();
    layer->ready1();
    EXPECT_EQ(layer->stageTitleSprite->texture()->fileName(), file);
  }
}

TEST_F(BattleTest, PlayerBodyArraysAndTheDrop) {
  HelloWorld& b = startBattle(1);
  runUntil(1.0 + 1.0 / 60.0);
  ASSERT_NE(b.playerSprite, nullptr);
  EXPECT_EQ(b.playerSprite->tag(), 0);
  EXPECT_FLOAT_EQ(b.playerSprite->scaleX(), u);
  EXPECT_FLOAT_EQ(b.playerSprite->x(), 0.5f * w);
  EXPECT_EQ(b.playerSprite->texture()->fileName(), "run52.png");

  eng::PhysicsBody* body = b.playerBody;
  // playerBody is a second pointer to the body the sprite holds, not a body of its own. Code that
  // changes one must see the change through the other.
  ASSERT_EQ(b.playerSprite->body(), body);
  EXPECT_TRUE(body->dynamic());
  EXPECT_FALSE(body->rotationEnabled());
  // The mass checked further down depends on this density and on the scaled shape: 5 x 0.5625 x
  // 13125 is about 36914.
  EXPECT_FLOAT_EQ(body->density(), 5.0f);
  EXPECT_FLOAT_EQ(body->linearDamping(), 0.075f);
  EXPECT_FLOAT_EQ(body->velocityLimit(), 400);
  EXPECT_EQ(body->categoryMask(), 4);
  // 10 is made of the bits 8 and 2, so it leaves out 4, the player's own category. The bolt shots
  // use the same three masks.
  EXPECT_EQ(body->collisionMask(), 10);
  EXPECT_EQ(body->contactTestMask(), 10);
  // Trapezoid (35, 35), (90, -70), (-90, -70), (-35, 35) at scale 0.75: sides 70 and 180,
  // height 105, so area 0.75^2 x 13125.
  EXPECT_NEAR(body->mass(), 5.0 * u * u * 13125, 1.0);

  // Units and hit points are matched by index: entry 0 of both arrays belongs to the player. Code
  // that adds or removes a unit has to change both arrays alike.
  ASSERT_EQ(b.unitArray->count(), 1);
  EXPECT_EQ(b.unitArray->at(0), b.playerSprite);
  ASSERT_EQ(b.unitHp->count(), 1);
  EXPECT_EQ(b.unitHp->atAs<eng::Integer>(0)->value, 5000);
  // The arrays must exist from the start, though nothing is in them yet. Null is tested first
  // because the emptiness check dereferences the pointer.
  for (const eng::ObjectArray* empty :
       {b.pendingHits.get(), b.spreadShots.get(), b.magnetShots.get(), b.pauseHpLabels.get(),
        b.damageLabels.get()}) {
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
  }

  // The column stands at half the screen height at the player's x and runs for 1.5 s.
  EXPECT_EQ(b.onParticle->position(), (eng::Vec2{0.5f * w, 0.5f * h}));
  EXPECT_FLOAT_EQ(b.onParticle->scaleX(), u);
  // Ten times as tall as it is wide: 7.5 against 0.75, which turns the effect into a column.
  EXPECT_FLOAT_EQ(b.onParticle->scaleY(), u * 10);
  EXPECT_FLOAT_EQ(b.onParticle->duration(), 1.5f);
  EXPECT_TRUE(b.onParticle->active());
  const std::vector<AudioCall> effects = audio().only("effect");
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].file, "shoot.mp3");
  // 200u is a push of 150, so a bound of -100 proves the push without fixing how far the first
  // steps have altered it.
  EXPECT_LT(body->velocity().y, -100);  // pushed down at 200u, then gravity and damping
}

}  // namespace
}  // namespace battle_test
