// The trace's line format for the events the engine writes, the JSON writer's output, the
// audio front end, particle definitions, and the random source.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "engine/trace.h"
#include "tests/engine/fake_backend.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using testing::FakeRenderer;
using testing::runFrames;

struct TempDir {
  // `path` below is bound to what this member returns, and members are initialised in the order
  // they are declared, so `folder` has to stay first.
  TemporaryFolder folder{"mirajion-engine"};
  const fs::path& path = folder.path();
};

// A file that cannot be opened gives an empty list, so the comparison in the test fails and shows
// what was expected. The newline that ends the last line adds no empty entry.
std::vector<std::string> lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Json, WritesCompactEscapedOneLineJson) {
  JsonWriter w;
  w.beginObject();
  w.field("s", "a\"b\\c\nd\x01");
  w.key("list").beginArray();
  w.value(1);
  w.value(2.5);
  // A float keeps its decimal point (1.0) where the int above is written as 1, and 0.1f must come
  // out as 0.1, not with the extra digits it gets when widened to double. JSON has no NaN, hence
  // null.
  w.value(1.0f);
  w.value(0.1f);
  w.value(std::nan(""));
  w.beginObject();
  w.endObject();
  w.endArray();
  w.field("ok", true);
  w.endObject();
  EXPECT_EQ(w.str(), R"({"s":"a\"b\\c\nd\u0001","list":[1,2.5,1.0,0.1,null,{}],"ok":true})");
}

// The player's volumes scale what reaches the device; the game's own volumes, as it reads them
// back and as the trace shows them, stay its own. Holding the sound is not a call of the game's.
TEST(Trace, ThePlayersVolumesScaleTheDeviceBelowTheTrace) {
  TempDir tmp;
  NullBackend backend;
  engine::reset();
  engine::setBackend(&backend);
  ASSERT_TRUE(trace::open((tmp.path / "trace").string()));
  audio::setMusicVolume(0.5f);
  // The device gets the product of both volumes: music 0.5 x 0.5 = 0.25, while the effects, which
  // this test has not set yet, count as 1 and give 1 x 0.25. Further down, 0.8 x 0.5 = 0.4 and 0.4
  // x 0.25 = 0.1.
  audio::setPlayerVolumes(0.5f, 0.25f);  // applied at once to what the game set
  EXPECT_FLOAT_EQ(backend.recorder.musicVolume, 0.25f);
  EXPECT_FLOAT_EQ(backend.recorder.effectsVolume, 0.25f);
  audio::setMusicVolume(0.8f);
  audio::setEffectsVolume(0.4f);
  EXPECT_FLOAT_EQ(backend.recorder.musicVolume, 0.4f);
  EXPECT_FLOAT_EQ(backend.recorder.effectsVolume, 0.1f);
  EXPECT_FLOAT_EQ(audio::musicVolume(), 0.8f);
  EXPECT_FLOAT_EQ(audio::effectsVolume(), 0.4f);
  audio::setPlayerVolumes(0, 0);  // muted
  EXPECT_FLOAT_EQ(backend.recorder.musicVolume, 0);
  audio::suspend(true);
  EXPECT_TRUE(backend.recorder.suspended);
  audio::suspend(false);
  EXPECT_FALSE(backend.recorder.suspended);
  // The volumes go back to 1 while the trace is still open, so the game's two calls make up the
  // last two expected lines; the player's call adds none, and neither did the mute or the suspend.
  audio::setPlayerVolumes(1, 1);
  audio::setMusicVolume(1);
  audio::setEffectsVolume(1);
  trace::close();
  engine::reset();
  engine::setBackend(nullptr);
  EXPECT_EQ(lines(tmp.path / "trace"),
            (std::vector<std::string>{
                R"({"frame":0,"event":"music","action":"volume","value":0.5})",
                R"({"frame":0,"event":"music","action":"volume","value":0.8})",
                R"({"frame":0,"event":"effectsVolume","value":0.4})",
                R"({"frame":0,"event":"music","action":"volume","value":1.0})",
                R"({"frame":0,"event":"effectsVolume","value":1.0})",
            }));
}

TEST(Trace, EveryEngineEventIsOneLineWithFrameAndEvent) {
  TempDir tmp;
  NullBackend backend;
  engine::reset();
  engine::setBackend(&backend);
  engine::setAssetDir("/assets");
  store::setPath((tmp.path / "profile").string());
  ASSERT_TRUE(trace::open((tmp.path / "trace").string()));
  Ref<Scene> s = Scene::create();
  engine::runScene(s);
  // The scene is started at frame 0 and these three frames run before the other calls, so all the
  // later events carry frame 3.
  runFrames(3);
  audio::playEffect("pass.mp3");
  audio::playMusic("tsujo.mp3", true);
  audio::stopMusic(false);
  audio::setMusicVolume(0.5f);
  audio::setEffectsVolume(1.0f);
  store::setInt("lv", 4);
  store::setFloat("vol", 0.25f);
  // One flush accounts for two expected lines, "flush" and then "written".
  store::flush();
  // Closed ahead of the clean-up, so that nothing the resets or the store's closing do can add a
  // line.
  trace::close();
  engine::reset();
  engine::setBackend(nullptr);
  engine::setAssetDir("");
  store::close();
  store::setPath("");

  EXPECT_EQ(lines(tmp.path / "trace"),
            (std::vector<std::string>{
                R"({"frame":0,"event":"scene","name":"scene"})",
                R"({"frame":3,"event":"sound","name":"pass.mp3"})",
                R"({"frame":3,"event":"music","action":"play","name":"tsujo.mp3","loop":true})",
                R"({"frame":3,"event":"music","action":"stop","release":false})",
                R"({"frame":3,"event":"music","action":"volume","value":0.5})",
                R"({"frame":3,"event":"effectsVolume","value":1.0})",
                R"({"frame":3,"event":"store","action":"set","key":"lv","value":4})",
                R"({"frame":3,"event":"store","action":"set","key":"vol","value":0.25})",
                R"({"frame":3,"event":"store","action":"flush"})",
                R"({"frame":3,"event":"store","action":"written"})",
            }));
  // The device gets the files in the asset folder, and the volumes.
  std::vector<std::string> calls;
  // Calls without a file have an empty path, which is why "stopMusic " is expected with a space at
  // its end.
  for (const AudioCall& c : backend.recorder.calls) calls.push_back(c.what + " " + c.path);
  EXPECT_EQ(calls, (std::vector<std::string>{"effect /assets/pass.mp3", "music /assets/tsujo.mp3",
                                             "stopMusic "}));
  EXPECT_FLOAT_EQ(backend.recorder.musicVolume, 0.5f);
  EXPECT_FLOAT_EQ(backend.recorder.effectsVolume, 1.0f);
}

TEST(Random, ASeedReplaysTheSameSequence) {
  random::seed(42);
  std::vector<uint32_t> a, b;
  for (int i = 0; i < 8; ++i) a.push_back(random::next());
  random::seed(42);
  for (int i = 0; i < 8; ++i) b.push_back(random::next());
  EXPECT_EQ(a, b);
  EXPECT_EQ(random::currentSeed(), 42u);
  random::seed(43);
  // Both numbers are the first after seeding, so this compares seed 43 with seed 42 at the same
  // place in the sequence.
  EXPECT_NE(random::next(), a[0]);
}

// Runs an empty scene on a backend that lives in the fixture, with a temporary folder as the asset
// folder, so that a definition saved with write() is found by its bare name. TearDown takes the
// backend away from the engine before the member is destroyed.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset();
    engine::setBackend(&backend);
    engine::setAssetDir(tmp.path.string());
    scene = Scene::create();
    engine::runScene(scene);
  }
  void TearDown() override {
    engine::reset();
    engine::setBackend(nullptr);
    engine::setAssetDir("");
  }
  void write(const std::string& name, const std::string& body) {
    std::ofstream(tmp.path / name) << body;
  }
  static std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
  }
  TempDir tmp;
  NullBackend backend;
  Ref<Scene> scene;
};

TEST_F(ParticleTest, TheDefinitionDrivesEmissionAndDurationAndLeavesTheGameRandomAlone) {
  write("burst.plist", plist("<key>maxParticles</key><integer>30</integer>\n"
                             "<key>duration</key><real>0.5</real>\n"
                             "<key>particleLifespan</key><real>1</real>\n"
                             "<key>particleLifespanVariance</key><real>0</real>\n"
                             "<key>textureFileName</key><string>spark.png</string>\n"
                             "<key>blendFuncDestination</key><integer>1</integer>\n"));
  // The first number after seed 7 is noted and the seed set again. If emitting particles drew from
  // the game's generator, the next number after the run would no longer be that one.
  random::seed(7);
  uint32_t expected = random::next();
  random::seed(7);
  Ref<ParticleSystem> ps = ParticleSystem::create("burst.plist");
  scene->addChild(ps);
  EXPECT_EQ(ps->duration(), 0.5f);
  EXPECT_TRUE(ps->active());
  runFrames(60);  // 30 a second for half a second, all still alive
  EXPECT_FALSE(ps->active());
  // The rate is maxParticles over lifespan, 30 / 1 s, so half a second gives 15; one more or less
  // is allowed for where the frame steps fall.
  EXPECT_NEAR(ps->particleCount(), 15, 1);
  EXPECT_EQ(random::next(), expected);
  FakeRenderer r;
  drawTree(scene, r);
  EXPECT_EQ(r.particles, ps->particleCount());
  // The last particle is born at about 0.5 s and lives exactly 1 s, as the variance is 0, so by
  // now all have died.
  runFrames(61);
  EXPECT_EQ(ps->particleCount(), 0);

  ps->restart();
  ps->pause();
  runFrames(10);
  EXPECT_EQ(ps->particleCount(), 0);  // paused with its node
  ps->resume();
  // A duration of -1 means emission without end. With 30 born each second and each living 1 s, the
  // count settles at 30, which is also the maximum.
  ps->setDuration(-1);
  runFrames(600);
  EXPECT_TRUE(ps->active());
  EXPECT_EQ(ps->particleCount(), 30);
  ps->stop();
  EXPECT_FALSE(ps->active());
}

TEST_F(ParticleTest, AMissingOrBrokenDefinitionIsNamedOnceAndDefaultsAreUsed) {
  write("broken.plist",
        plist("<key>maxParticles</key><integer>5</integer>\n<key>speed</key><real>3\n"));
  write("bad-number.plist", plist("<key>maxParticles</key><integer>5</integer>\n"
                                  "<key>speed</key><real>fast</real>\n"));
  write("entity.plist",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM "
        "\"file:///etc/passwd\">]>\n<plist><dict><key>textureFileName</key>"
        "<string>&x;</string></dict></plist>\n");
  ::testing::internal::CaptureStderr();
  Ref<ParticleSystem> missing = ParticleSystem::create("none.plist");
  // The same missing name a second time. Another warning for it would land in said[1], where the
  // one about broken.plist is expected.
  ParticleSystem::create("none.plist");
  Ref<ParticleSystem> broken = ParticleSystem::create("broken.plist");
  Ref<ParticleSystem> badNumber = ParticleSystem::create("bad-number.plist");
  Ref<ParticleSystem> entity = ParticleSystem::create("entity.plist");
  std::string err = ::testing::internal::GetCapturedStderr();
  std::istringstream in(err);
  std::vector<std::string> said;
  for (std::string l; std::getline(in, l);) said.push_back(l);
  // An assertion rather than an expectation, because the lines below index the first three
  // entries. More lines than three are accepted.
  ASSERT_GE(said.size(), 3u) << err;
  EXPECT_EQ(said[0],
            "mirajion: cannot load particle definition 'none.plist': not found; using defaults");
  EXPECT_NE(said[1].find("'broken.plist' line 6"), std::string::npos) << said[1];
  EXPECT_NE(said[2].find("'bad-number.plist' line 5: 'speed' is not a number"), std::string::npos)
      << said[2];
  EXPECT_EQ(err.find("passwd"), std::string::npos);
  // Entities are never expanded: the texture name is the literal text.
  EXPECT_EQ(backend.picturesLoaded, (std::vector<std::string>{tmp.path.string() + "/&x;"}));

  // The Refs above keep the systems alive; the loop only borrows the pointers. None of the
  // definitions gives a duration, so all four must report the default of -1 and go on emitting.
  for (auto* ps : {missing.get(), broken.get(), badNumber.get(), entity.get()}) {
    scene->addChild(ps);
    EXPECT_EQ(ps->duration(), -1);
  }
  runFrames(120);
  // More than 5 shows that the default maximum is above the one in bad-number.plist, so the upper
  // bound of 5 below can only come from that file.
  EXPECT_GT(missing->particleCount(), 5);    // the defaults
  EXPECT_GE(badNumber->particleCount(), 3);  // what could be read
  EXPECT_LE(badNumber->particleCount(), 5);
}

}  // namespace
}  // namespace eng
