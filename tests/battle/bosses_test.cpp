// Leader entrances: the flash, the music change at its peak, the boss background, the leader's
// tick, stage 10's two entrances, and the extra stage's independent draws.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kind_pictures.h"
#include "loop_fixture.h"

namespace battle_test {
namespace {

std::vector<std::string> files(const std::vector<AudioCall>& calls) {
  std::vector<std::string> out;
  for (const AudioCall& c : calls) out.push_back(c.file);
  return out;
}

// The audio calls about the background music, in order, as "what file".
std::vector<std::string> musicCalls(const RecordingAudio& audio) {
  std::vector<std::string> out;
  // Sound effects are left out. A call without a file gives just its kind, such as "releaseMusic";
  // one with a file gives "music boss2.mp3".
  for (const AudioCall& c : audio.calls)
    if (c.what == "music" || c.what == "releaseMusic" || c.what == "rewind")
      out.push_back(c.file.empty() ? c.what : c.what + " " + c.file);
  return out;
}

// The player outlasts this many blows: the end music would mix into the boss music.
void sturdyPlayer(HelloWorld& b) {
  // Entry 0 of unitHp is the player's.
  b.unitHp->set(0, eng::make<eng::Integer>(100000000));
}

// Counted from the leader's spawn, the flash rises for 120 frames, music and background change at
// its peak, and it is clear again by frame 240.
TEST_F(LoopTest, StageSixLeaderEntrance) {
  HelloWorld& b = startBattle(6);
  runUntilPlay();
  sturdyPlayer(b);
  b.spawnQueue = 0;  // the chain ends after its second spawn
  runFrames(90);
  killEnemies(2);
  audio().calls.clear();
  // Any value but 0 would do: it lets the reset by the leader's spawn be seen.
  b.bossTick = 200;

  const uint64_t spawnFrame = eng::engine::frame();
  eng::Ref<eng::Sprite> leader = spawnAt(15);
  EXPECT_EQ(leader->texture(), b.picture(Kind::Ryu));
  EXPECT_EQ(leader->tag(), 9);
  EXPECT_EQ(hpOf(leader), 20000);
  EXPECT_EQ(b.bossTick, 0);
  EXPECT_EQ(musicCalls(audio()), std::vector<std::string>{"releaseMusic"})
      << "the stage music stops at once";

  // About halfway up: an even rise to 255 over 120 frames would stand near 130 here, well inside
  // the limits below.
  runFrames(61);
  EXPECT_NEAR(leader->scaleX(), b.scaleLarge, 1e-4) << "grown while the flash rises";
  EXPECT_GT(b.flashOverlay->opacity(), 100);
  EXPECT_LT(b.flashOverlay->opacity(), 200);
  EXPECT_TRUE(audio().only("music").empty()) << "silence through the fade-in";
  EXPECT_EQ(b.backgroundSprite->texture()->fileName(), "backlv2.jpg") << "stage 6's own";

  // Frame 121, one past the peak, so that the change itself has been carried out.
  runFrames(60);
  const std::vector<AudioCall> music = audio().only("music");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].file, "boss2.mp3");
  EXPECT_NEAR(static_cast<double>(music[0].frame - spawnFrame), 120, 1) << "at the peak";
  // The order matters: the stage music is released at the spawn, and the rewind comes before the
  // new track starts.
  EXPECT_EQ(musicCalls(audio()),
            (std::vector<std::string>{"releaseMusic", "rewind", "music boss2.mp3"}));
  EXPECT_FLOAT_EQ(audio().musicVolume, 1.0f);
  EXPECT_EQ(b.backgroundSprite->texture()->fileName(), "back1boss.jpg");
  EXPECT_GE(b.flashOverlay->opacity(), 250) << "the flash at its peak";

  runFrames(121);
  EXPECT_EQ(b.flashOverlay->opacity(), 0) << "clear again 2 s after the peak";
}

TEST_F(LoopTest, BossMusicByStage) {
  struct Case {
    int stage;
    const char* music;
  };
  // With stage 6 playing boss2.mp3 in the test above, the change to boss1.mp3 lies between stages
  // 6 and 7.
  for (const Case& c :
       {Case{1, "boss2.mp3"}, Case{5, "boss2.mp3"}, Case{7, "boss1.mp3"}, Case{9, "boss1.mp3"}}) {
    SCOPED_TRACE(c.stage);
    HelloWorld& b = builtBattle(c.stage);
    audio().calls.clear();
    // Called directly, without spawn or flash, so the track is there to check at once. The
    // recorded calls are cleared first to drop the stage's own music.
    b.appearboss1();
    EXPECT_EQ(files(audio().only("music")), std::vector<std::string>{c.music});
    EXPECT_EQ(b.backgroundSprite->texture()->fileName(), "back1boss.jpg");
  }
}

TEST_F(LoopTest, StageTenTwoEntrances) {
  HelloWorld& b = startBattle(10);
  runUntilPlay();
  sturdyPlayer(b);
  // Ten and a half seconds, time for ten spawns and half a second clear of the tenth.
  runFrames(60 * 10 + 30);
  ASSERT_EQ(b.spawnCount, 10);
  ASSERT_EQ(b.bossTick, 250) << "no leader yet: the tick waits at the top";

  killEnemies(5);  // the 11th spawn comes at once
  ASSERT_EQ(b.spawnCount, 11);
  // New units go to the end of unitArray, so the last entry is the one just spawned.
  eng::Sprite* ryu = b.unitArray->atAs<eng::Sprite>(b.unitArray->count() - 1);
  EXPECT_EQ(ryu->texture(), b.picture(Kind::Ryu));
  // Tag 3 makes this Ryu an ordinary enemy, though it brings the flash, boss music and boss
  // background of an entrance. That is why bossTick stays at 250 until the 16th spawn, whose tag
  // is 9.
  EXPECT_EQ(ryu->tag(), 3);
  EXPECT_EQ(b.bossTick, 250) << "the first flash is no leader's";
  runFrames(121);
  EXPECT_EQ(b.backgroundSprite->texture()->fileName(), "back1boss.jpg");
  runFrames(60 * 4);
  ASSERT_EQ(b.spawnCount, 15);

  killEnemies(5);  // the 16th: the last boss
  ASSERT_EQ(b.spawnCount, 16);
  eng::Sprite* lastBoss = b.unitArray->atAs<eng::Sprite>(b.unitArray->count() - 1);
  EXPECT_EQ(lastBoss->texture(), b.picture(Kind::Enemy3));
  EXPECT_EQ(lastBoss->tag(), 9);
  EXPECT_EQ(hpOf(lastBoss), 66666);
  EXPECT_EQ(b.bossTick, 0);
  runFrames(121);
  EXPECT_EQ(b.backgroundSprite->texture()->fileName(), "laststage.jpg");

  // The calls were not cleared in this test, so the list starts with the stage's own track.
  EXPECT_EQ(files(audio().only("music")),
            (std::vector<std::string>{"tsujo4.mp3", "boss1.mp3", "lastboss.mp3"}));
  std::vector<std::string> calls = musicCalls(audio());
  // Each boss track follows a release (silence) and a rewind.
  std::vector<std::string> tail(calls.end() - 6, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"releaseMusic", "rewind", "music boss1.mp3",
                                            "releaseMusic", "rewind", "music lastboss.mp3"}));
}

TEST_F(LoopTest, ExtraStageDrawsLeaderMusicAndBackgroundApart) {
  std::set<std::string> leaders, tracks, backgrounds;
  std::set<std::pair<std::string, std::string>> trackAndBackground;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    // A seed per round makes the draws differ between rounds but repeat from one run of the test
    // to the next.
    eng::random::seed(seed);
    HelloWorld& b = builtBattle(13);
    audio().calls.clear();
    eng::Sprite* leader = spawnAt(15);
    EXPECT_EQ(hpOf(leader), 65000);
    leaders.insert(leader->texture()->fileName());
    // One frame past the flash's peak, when track and background have both been set.
    runFrames(121);
    const std::vector<AudioCall> music = audio().only("music");
    ASSERT_EQ(music.size(), 1u);
    tracks.insert(music[0].file);
    backgrounds.insert(b.backgroundSprite->texture()->fileName());
    trackAndBackground.insert({music[0].file, b.backgroundSprite->texture()->fileName()});
  }
  EXPECT_EQ(tracks, (std::set<std::string>{"boss1.mp3", "boss2.mp3", "lastboss.mp3"}));
  EXPECT_EQ(backgrounds, (std::set<std::string>{"back1boss.jpg", "laststage.jpg"}));
  // If the track decided the background, three tracks could give three pairs at most; a fourth
  // pair means that some track came with both backgrounds.
  EXPECT_GT(trackAndBackground.size(), 3u) << "the track does not decide the background";
  EXPECT_GE(leaders.size(), 5u);
}

}  // namespace
}  // namespace battle_test
