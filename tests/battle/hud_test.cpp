// The heads-up display read against the battle it shows: the aim guide against the launch that
// follows, the health bar against the hero's hit points, the damage numbers and their merging,
// the results panel's time and record, the defeat line's contrast.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/plate.h"
#include "app/profile.h"
#include "app/records.h"
#include "app/screen_buttons.h"
#include "app/settings.h"
#include "app/texts.h"
#include "battle/captions.h"
#include "ending_fixture.h"

namespace battle_test {
namespace {

using HudTest = EndingTest;

constexpr float kPointsPerSpeed = 0.5f;  // the aim guide's scale (hud.cpp)

// The arrow's length from the hero to the tip of its head, in points.
float aimLength(const HelloWorld& b) {
  const Hud& hud = b.hud;
  return hud.aimHead->x() + hud.aimHead->contentSize().width * hud.aimHead->scaleX();
}

// The guide drawn while the drag is held, and the launch that its release makes: the same
// direction, the same speed (held to the hero's speed limit), the same charge.
TEST_F(HudTest, TheAimGuideShowsTheLaunchThatFollows) {
  const struct Case {
    const char* name;
    int yl;
    eng::Vec2 step;
    int moves;
    int charge;
  } cases[] = {
      {"short, level, charge 1", 1, {20, 0}, 6, 1},
      {"down and left, charge 2", 10, {-40, -30}, 8, 2},
      {"straight up, charge 3", 30, {0, 60}, 12, 3},
      {"a very fast drag at charge 7, beyond the speed limit", 60, {300, -300}, 4, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelloWorld& b = startPlay();
    b.yl = c.yl;
    const eng::Vec2 from{100, 200};
    down(from);
    eng::Vec2 at = from;
    for (int i = 0; i < c.moves; ++i) move(at = at + c.step);
    EXPECT_EQ(b.hud.aim->opacity(), 0) << "drawn by the frame";
    runFrames(1);
    ASSERT_EQ(b.dragLevel, c.charge);
    ASSERT_EQ(b.hud.aim->opacity(), 255);
    EXPECT_EQ(b.hud.aimCharge->text(), std::to_string(c.charge));
    EXPECT_EQ(b.hud.aim->position(), b.playerSprite->position());
    const float guideAngle = b.hud.aim->rotation();
    const float guideLength = aimLength(b);

    up(at);
    const eng::Vec2 launched{1.5f * b.launchVelX, 1.5f * b.launchVelY};
    const float speed = std::min(std::hypot(launched.x, launched.y), b.playerBody->velocityLimit());
    EXPECT_NEAR(guideAngle, -std::atan2(launched.y, launched.x) * 57.2957795f, 0.02f);
    EXPECT_NEAR(guideLength, speed * kPointsPerSpeed, 0.01f);
    EXPECT_EQ(b.attackPower, c.charge);
    runFrames(1);
    EXPECT_EQ(b.hud.aim->opacity(), 0) << "gone on release";
    // The hero flies as the guide said, at the speed its body allows.
    const eng::Vec2 v = b.playerBody->velocity();
    EXPECT_NEAR(std::hypot(v.x, v.y), speed, speed * 0.05f + 1);
    EXPECT_NEAR(-std::atan2(v.y, v.x) * 57.2957795f, guideAngle, 1.0f);
  }
}

TEST_F(HudTest, TheHealthBarFollowsTheHerosHitPoints) {
  HelloWorld& b = startPlay();
  b.enemiesLeft = 20;
  auto hp = [&]() -> int& { return b.unitHp->atAs<eng::Integer>(0)->value; };
  const int top = b.playerStartHp;
  ASSERT_GT(top, 0);
  const float fullScale = b.hud.healthBar->scaleX();
  runFrames(1);
  EXPECT_EQ(b.hud.healthBar->opacity(), 255);
  EXPECT_EQ(b.hud.healthText->text(), std::to_string(top));
  const float full = b.hud.healthBar->scaleX();
  EXPECT_NE(full, fullScale) << "filled by the frame";
  const eng::Rect frame = screen_buttons::faceOf(*b.hud.healthFrame);
  EXPECT_TRUE(frame.x >= 0 && frame.x + frame.width <= b.visibleSize.width) << "inside the screen";
  const eng::Color3 healthy = b.hud.healthBar->color();

  for (const float share : {0.5f, 0.3f}) {
    hp() = static_cast<int>(top * share);
    runFrames(1);
    EXPECT_NEAR(b.hud.healthBar->scaleX() / full, share, 0.001f);
    EXPECT_EQ(b.hud.healthText->text(), std::to_string(hp()));
    EXPECT_EQ(b.hud.healthBar->color(), healthy);
  }
  // Below a quarter the bar is red and pulses.
  hp() = top / 5;
  runFrames(1);
  const eng::Color3 first = b.hud.healthBar->color();
  runFrames(15);
  const eng::Color3 later = b.hud.healthBar->color();
  EXPECT_GT(first.r, 140);
  EXPECT_LT(first.g, 60);
  EXPECT_NE(first, later) << "it pulses";

  // A real blow takes hit points, and the bar and its number follow; the blow's number says
  // what was lost.
  hp() = top;
  b.impactPower = 600;
  b.strikePlayer();
  runFrames(1);
  EXPECT_EQ(b.hud.healthText->text(), std::to_string(hp()));
  EXPECT_LT(hp(), top);
  ASSERT_FALSE(b.hud.numbers.empty());
  EXPECT_EQ(b.hud.numbers.back().label->text(), "-" + std::to_string(top - hp()));

  // The fatal blow empties the bar; once the battle is decided the display goes.
  b.impactPower = 100000;
  b.strikePlayer();
  runFrames(1);
  EXPECT_EQ(b.hud.healthText->text(), "0");
  EXPECT_FLOAT_EQ(b.hud.healthBar->scaleX(), 0);
  EXPECT_EQ(b.hud.enemiesText->text(), "敵\n20/20");
  b.enemiesLeft = 0;  // as dead1 (or the last kill) sets it
  runFrames(1);
  EXPECT_EQ(b.hud.healthBar->opacity(), 0);
  EXPECT_EQ(b.hud.enemiesText->opacity(), 0);
}

// Blows on one target less than 0.3 s apart add up in one number, which grows with the sum;
// a blow later than that starts a new number. A blow taken reads with a minus sign, larger and
// in another colour than one dealt; the colour-blind colours are another pair.
TEST_F(HudTest, BlowsCloseTogetherMergeIntoOneGrowingNumber) {
  HelloWorld& b = startPlay();
  eng::Sprite* enemy = addUnit({300, 300}, tags::kEnemy, 100000);  // lives through every blow here
  auto settled = [&](const Hud::Number& n) {
    runFrames(12);  // past its pop
    return n.label->scaleX();
  };
  b.hudBlow(enemy, 100, false);
  ASSERT_EQ(b.hud.numbers.size(), 1u);
  const float one = settled(b.hud.numbers[0]);
  runFrames(4);  // 16 frames after the first blow
  b.hudBlow(enemy, 900, false);
  ASSERT_EQ(b.hud.numbers.size(), 1u) << "merged";
  EXPECT_EQ(b.hud.numbers[0].label->text(), "1000");
  EXPECT_GT(settled(b.hud.numbers[0]), one) << "the sum shows larger";
  runFrames(7);  // 19 frames after the last blow
  b.hudBlow(enemy, 100, false);
  ASSERT_EQ(b.hud.numbers.size(), 2u) << "too late to merge";
  EXPECT_EQ(b.hud.numbers[1].label->text(), "100");

  // Another target never merges; a taken blow shows its minus, larger, in red.
  b.hudBlow(b.playerSprite, 100, true);
  ASSERT_EQ(b.hud.numbers.size(), 3u);
  const Hud::Number taken = b.hud.numbers[2];  // copies: the list grows below
  const Hud::Number dealt = b.hud.numbers[1];
  EXPECT_EQ(taken.label->text(), "-100");
  EXPECT_GT(settled(taken), dealt.label->scaleX());
  EXPECT_NE(taken.label->color(), dealt.label->color());

  settings::Values safe;
  safe.colourBlindColours = true;
  ASSERT_TRUE(settings::change(safe));
  runFrames(20);  // nothing left to merge into
  b.hudBlow(enemy, 5, false);
  b.hudBlow(b.playerSprite, 5, true);
  const Hud::Number safeDealt = b.hud.numbers[b.hud.numbers.size() - 2];
  const Hud::Number safeTaken = b.hud.numbers.back();
  EXPECT_NE(safeDealt.label->color(), dealt.label->color());
  EXPECT_NE(safeTaken.label->color(), taken.label->color());
  EXPECT_NE(safeTaken.label->color(), safeDealt.label->color());

  // A beaten enemy's number is done merging: its memory may serve the next unit.
  b.hudKill(enemy, 1, 10);
  b.hudBlow(enemy, 1, false);
  EXPECT_EQ(b.hud.numbers.back().label->text(), "1");

  // Numbers go once their show is over, and the game's own floating labels are not drawn.
  runFrames(90);
  EXPECT_TRUE(b.hud.numbers.empty());
  b.attackState = dash::kWindowOpen;
  b.attackPower = 1;
  b.impactPower = 40;
  b.strikeEnemy(enemy);
  ASSERT_GT(b.damageLabels->count(), 0);
  EXPECT_FALSE(b.damageLabels->atAs<eng::Node>(b.damageLabels->count() - 1)->visible());
  ASSERT_EQ(b.hud.numbers.size(), 1u);
}

// The clear time is the battle's frames of play until it was won, as the records count them,
// set against the stage's best kept before the battle.
TEST_F(HudTest, TheResultsPanelSetsTheClearTimeAgainstTheStagesBest) {
  const struct Case {
    const char* name;
    int keptBest;  // frames; 0: none
    bool record;
  } cases[] = {{"first clear", 0, true}, {"faster", 100000, true}, {"slower", 60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile::write(records::timeKey(2), c.keptBest);
    HelloWorld& b = startPlay(2);
    runFrames(300);
    beatLastEnemy();
    runFrames(5);
    b.levelUpsPending = 0;  // the kill's level-up would open the level-up screen
    runFrames(60 * 12);     // result1, result2, lvup3, lvup4, gameover and the panel
    ASSERT_EQ(b.battlePhase, phase::kOver);
    const int frames = b.hud.playFrames;
    EXPECT_GE(frames, 300 + 115) << "play and the 2 s before result1";
    EXPECT_LT(frames, 300 + 130);
    const std::string lines = b.hud.resultsLines->text();
    EXPECT_NE(lines.find(records::clock(frames)), std::string::npos) << lines;
    EXPECT_NE(lines.find(records::clock(c.keptBest)), std::string::npos) << lines;
    EXPECT_NE(lines.find("1/20"), std::string::npos) << "one enemy beaten here: " << lines;
    EXPECT_EQ(b.hud.newRecord->opacity(), c.record ? 255 : 0);
    EXPECT_EQ(b.hud.resultsPlate->opacity(), 255);
    EXPECT_GT(b.hud.resultsPlate->y() - 150, b.stageButton->y() + 21) << "over the buttons";
  }
}

// While a leader is on the field its bar shows at the foot of the screen with how it attacks,
// filled to its share of the hit points it came with; it goes with the leader.
TEST_F(HudTest, TheLeadersBarNamesItsAttacksAndFollowsItsHitPoints) {
  HelloWorld& b = startPlay();
  b.enemiesLeft = 20;
  runFrames(1);
  EXPECT_EQ(b.hud.leaderBar->opacity(), 0) << "no leader yet";
  eng::Sprite* leader = addUnit({240, 300}, tags::kLeader, 1000);
  runFrames(1);
  ASSERT_EQ(b.hud.leaderBar->opacity(), 255);
  EXPECT_EQ(b.hud.leaderText->text(), captions::leader(texts::get(texts::Text::DirectAttack)));
  const float full = b.hud.leaderBar->scaleX();
  const int index = b.unitArray->indexOf(leader);
  b.unitHp->atAs<eng::Integer>(index)->value = 250;
  runFrames(1);
  EXPECT_NEAR(b.hud.leaderBar->scaleX() / full, 0.25f, 0.001f);
  b.unitArray->removeAt(index);
  b.unitHp->removeAt(index);
  leader->removeFromParent();
  runFrames(1);
  EXPECT_EQ(b.hud.leaderBar->opacity(), 0) << "gone with the leader";
}

// An enemy out of sight has an arrow at the screen's edge pointing at it; one in sight has none.
TEST_F(HudTest, EdgeArrowsPointAtEnemiesOutOfSight) {
  HelloWorld& b = startPlay();
  b.enemiesLeft = 20;
  addUnit({240, 300}, tags::kEnemy, 1000);         // in sight
  addUnit({240 + 900, 300}, tags::kEnemy, 1000);   // far right
  addUnit({240, 300 + 800}, tags::kLeader, 1000);  // above
  runFrames(1);
  std::vector<const eng::Sprite*> shown;
  for (const eng::Sprite* arrow : b.hud.edgeArrows)
    if (arrow->opacity() > 0) shown.push_back(arrow);
  ASSERT_EQ(shown.size(), 2u);
  // Where the line from the screen's centre (240, 360) to the enemy meets the edge, 22 points in,
  // turned along that line.
  const eng::Vec2 right{900, 300 - 360};
  EXPECT_NEAR(shown[0]->x(), 480 - 22, 0.01f) << "at the right edge";
  EXPECT_NEAR(shown[0]->y(), 360 + right.y * (218 / right.x), 0.01f);
  EXPECT_NEAR(shown[0]->rotation(), -std::atan2(right.y, right.x) * 57.2957795f, 0.01f);
  EXPECT_NEAR(shown[1]->x(), 240, 0.01f);
  EXPECT_NEAR(shown[1]->y(), 720 - 22, 0.01f) << "at the top edge";
  EXPECT_NEAR(shown[1]->rotation(), -90, 0.01f) << "pointing up";
  EXPECT_GT(shown[1]->scale(), shown[0]->scale()) << "a leader's is larger";
}

// A heavy blow shakes the picture for a moment by moving the scene, never the camera or the
// battle; with the shake off in the options nothing moves. The text size scales the display's
// words and numbers.
TEST_F(HudTest, TheShakeMovesOnlyThePictureAndTheOptionsTurnItOffAndSizeTheText) {
  for (const bool shakeOn : {true, false}) {
    SCOPED_TRACE(shakeOn ? "shake on" : "shake off");
    settings::Values v;
    v.screenShake = shakeOn;
    v.textSize = shakeOn ? 100 : 150;
    ASSERT_TRUE(settings::change(v));
    HelloWorld& b = startPlay();
    b.enemiesLeft = 20;
    eng::Sprite* enemy =
        addUnit({300, 300}, tags::kEnemy, 100000);  // lives through every blow here
    const eng::Vec2 layerAt = b.position();
    b.attackState = dash::kWindowOpen;
    b.attackPower = 4;  // a charge-4 blow
    b.impactPower = 30;
    b.strikeEnemy(enemy);
    bool moved = false;
    for (int f = 0; f < 10; ++f) {
      runFrames(1);
      moved |= b.scene()->position() != eng::Vec2{0, 0};
      EXPECT_EQ(b.position(), layerAt);
      EXPECT_EQ(b.cameraX, 0);
      EXPECT_EQ(b.cameraY, 0);
    }
    EXPECT_EQ(moved, shakeOn);
    runFrames(20);
    EXPECT_EQ(b.scene()->position(), (eng::Vec2{0, 0})) << "settled";
    EXPECT_FLOAT_EQ(b.scene()->scale(), 1);
    EXPECT_FLOAT_EQ(b.hud.enemiesText->scale(), v.textSize / 100.0f);
    EXPECT_FLOAT_EQ(b.hud.healthText->scale(), v.textSize / 100.0f);
    b.hudBlow(enemy, 10, false);
    EXPECT_FLOAT_EQ(b.hud.numbers.back().label->fontSize(), 34 * v.textSize / 100.0f);
  }
}

// WCAG's contrast ratio of two sRGB colours.
double luminance(double r, double g, double b) {
  auto lin = [](double c) {
    c /= 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double contrast(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The defeat line is read on the panel's plate: at least 4.5:1 whatever shows through the plate.
TEST_F(HudTest, TheDefeatLineIsReadableOnItsPlate) {
  HelloWorld& b = startPlay();
  b.playerSprite->setOpacity(0);
  b.lvup3();
  runFrames(60 * 4);
  ASSERT_EQ(b.resultLine->opacity(), 255);
  const eng::Color3 line = b.resultLine->color();
  const plate::Body body = plate::bodyOf(plate::Style::Panel);
  const double a = body.alpha / 255.0;
  for (const double behind : {0.0, 255.0}) {
    auto over = [&](int c) { return a * c + (1 - a) * behind; };
    const double plateL = luminance(over(body.r), over(body.g), over(body.b));
    EXPECT_GE(contrast(luminance(line.r, line.g, line.b), plateL), 4.5) << "behind: " << behind;
  }
  EXPECT_LT(b.resultLine->localZOrder() - b.hud.resultsPlate->localZOrder(), 3);
  EXPECT_GT(b.resultLine->localZOrder(), b.hud.resultsPlate->localZOrder());
}

}  // namespace
}  // namespace battle_test
