// The opening timeline: clicks, the blink, the slide-out, the stage music and the start of play.
#include <algorithm>
#include <string>
#include <vector>

#include "battle_fixture.h"

namespace battle_test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST_F(BattleTest, OpeningSoundsAndStartOfPlayOnTime) {
  HelloWorld& b = startBattle(1);
  runUntil(6.45 - 2 * kFrame);
  EXPECT_EQ(b.battlePhase, phase::kOpening);
  EXPECT_EQ(b.pauseButton->opacity(), 0) << "the pause button shows only when play starts";
  EXPECT_TRUE(audio().only("music").empty());
  runUntil(6.45 + 2 * kFrame);

  std::vector<AudioCall> passes, zenkeshi;
  for (const AudioCall& c : audio().only("effect")) {
    if (c.file == "pass.mp3") passes.push_back(c);
    if (c.file == "zenkeshi.mp3") zenkeshi.push_back(c);
  }
  ASSERT_EQ(passes.size(), 8u);
  // An instant step lands on the frame after it was started, so the first click may come one
  // frame late; the others are exactly 0.1 s apart.
  EXPECT_NEAR(at(passes[0]), 2.5, kFrame + 1e-9);
  for (size_t k = 1; k < passes.size(); ++k) {
    EXPECT_NEAR(at(passes[k]), 2.5 + 0.1 * static_cast<double>(k), 1e-9) << "click " << k + 1;
  }
  ASSERT_EQ(zenkeshi.size(), 1u);
  EXPECT_EQ(zenkeshi[0].frame - passes[7].frame, 15u) << "0.25 s after the last click";
  EXPECT_NEAR(at(zenkeshi[0]), 3.45, kFrame);

  const std::vector<AudioCall> music = audio().only("music");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].file, "tsujo.mp3");
  EXPECT_EQ(music[0].frame - zenkeshi[0].frame, 180u);
  // Stopped (kept loaded) and rewound before it plays.
  bool stopped = false, rewound = false;
  for (const AudioCall& c : audio().calls) {
    if (c.what == "stopMusic") stopped = true;
    if (c.what == "rewind") rewound = stopped;
    if (c.what == "music") break;
  }
  EXPECT_TRUE(stopped && rewound);

  EXPECT_EQ(b.battlePhase, phase::kPlaying);
  EXPECT_EQ(b.enemiesLeft, 20);
  // Ten spawns queued, of which the first appear has already placed one.
  EXPECT_EQ(b.spawnQueue + b.spawnCount, 10);
  EXPECT_EQ(b.spawnCount, 1);
  EXPECT_EQ(b.pauseButton->opacity(), 255);
}

TEST_F(BattleTest, StageMusicByStage) {
  struct Case {
    int stage;
    const char* music;
  };
  for (const Case& c : {Case{2, "tsujo.mp3"}, Case{3, "tsujo2.mp3"}, Case{6, "tsujo2.mp3"},
                        Case{7, "tsujo3.mp3"}, Case{9, "tsujo3.mp3"}, Case{10, "tsujo4.mp3"}}) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    audio().calls.clear();
    startBattle(c.stage);
    runUntil(6.5);
    const std::vector<AudioCall> music = audio().only("music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].file, c.music);
  }
}

TEST_F(BattleTest, ExtraStageMusicIsAnyOfTheFourTracks) {
  std::vector<std::string> tracks;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    audio().calls.clear();
    eng::random::seed(seed);
    startBattle(12);
    runUntil(6.5);
    const std::vector<AudioCall> music = audio().only("music");
    ASSERT_EQ(music.size(), 1u);
    tracks.push_back(music[0].file);
    EXPECT_TRUE(music[0].file == "tsujo.mp3" || music[0].file == "tsujo2.mp3" ||
                music[0].file == "tsujo3.mp3" || music[0].file == "tsujo4.mp3")
        << music[0].file;
  }
  std::sort(tracks.begin(), tracks.end());
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
  EXPECT_GE(tracks.size(), 3u);
}

TEST_F(BattleTest, CaptionsInPlaceThenGoneAndTheCameraFollows) {
  HelloWorld& b = startBattle(1);
  runUntil(3.5);
  // Every piece has arrived at the centre, fully shown; the blink has just started.
  for (eng::Sprite* piece :
       {b.readySprites[0], b.readySprites[3], b.readySprites[7], b.stageTitleSprite}) {
    EXPECT_NEAR(piece->x(), 240, 1e-3);
    EXPECT_EQ(piece->opacity(), 255);
  }
  EXPECT_NEAR(b.stageTitleSprite->y(), 0.7 * 720, 1e-3);
  EXPECT_NEAR(b.readySprites[7]->y(), 0.6 * 720, 1e-3);
  EXPECT_TRUE(b.boxParticle->active());

  // ready13 at 5.45 s: pieces 1 to 6 leave 0.1 s apart, then a gap: the seventh leaves 0.2 s
  // after the sixth, the eighth and the title 0.1 s after the seventh.
  runUntil(5.45 + 0.65);
  EXPECT_GT(b.readySprites[5]->x(), 240);
  EXPECT_NEAR(b.readySprites[6]->x(), 240, 1e-3);
  runUntil(5.45 + 0.75);
  EXPECT_GT(b.readySprites[6]->x(), 240);
  EXPECT_NEAR(b.readySprites[7]->x(), 240, 1e-3);
  EXPECT_NEAR(b.stageTitleSprite->x(), 240, 1e-3);
  runUntil(5.45 + 0.8 + 0.25 + kFrame);
  for (eng::Sprite* piece : {b.readySprites[0], b.readySprites[6], b.readySprites[7]})
    EXPECT_NEAR(piece->x(), 1.5 * 480, 1e-3);
  EXPECT_NEAR(b.stageTitleSprite->x(), 1.5 * 480, 1e-3);
  EXPECT_NEAR(b.stageTitleSprite->y(), 0.7 * 720, 1e-3);
  runUntil(7.0);
  for (eng::Sprite* piece : {b.readySprites[0], b.readySprites[7], b.stageTitleSprite,
                             b.readyBlinkSprite, b.flashOverlay})
    EXPECT_EQ(piece->opacity(), 0);
  // The camera keeps the player at the centre of the screen, and never leaves the arena.
  b.playerSprite->setPosition(1000, 900);
  runFrames(1);
  EXPECT_NEAR(b.x(), -(1000 - 240), 1e-3);
  EXPECT_NEAR(b.y(), -(900 - 360), 1e-3);
  b.playerSprite->setPosition(2000, 1400);
  runFrames(1);
  EXPECT_NEAR(b.x(), -2 * 480, 1e-3);
  EXPECT_NEAR(b.y(), -720, 1e-3);
}

TEST_F(BattleTest, PlayerStandsAtReadyEleven) {
  HelloWorld& b = startBattle(1);
  runUntil(1.5 - 2 * kFrame);
  EXPECT_EQ(b.playerSprite->texture(), b.runTex52);
  runUntil(1.5 + kFrame);
  EXPECT_EQ(b.playerSprite->texture(), b.runTex1);
}

}  // namespace
}  // namespace battle_test
