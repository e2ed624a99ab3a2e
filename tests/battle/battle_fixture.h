// A battle run headless for tests: a fresh engine, a store in a temporary file, a fixed seed,
// a null backend for pictures and text, and an audio device that records every call with the
// frame it came on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/texture.h"

namespace battle_test {

struct AudioCall {
  uint64_t frame;
  std::string what;  // "effect", "preload", "music", "stopMusic", "rewind", ...
  std::string file;  // file name without the asset folder
};

class RecordingAudio : public eng::AudioDevice {
 public:
  std::vector<AudioCall> calls;
  float effectsVolume = -1, musicVolume = -1;

  void preloadEffect(const std::string& path) override { record("preload", path); }
  unsigned playEffect(const std::string& path, bool, float, float, float) override {
    record("effect", path);
    return 1;
  }
  void stopEffect(unsigned) override {}
  void setEffectsVolume(float v) override { effectsVolume = v; }
  void preloadMusic(const std::string& path) override { record("preloadMusic", path); }
  void playMusic(const std::string& path, bool loop) override {
    record(loop ? "music" : "musicOnce", path);
  }
  void stopMusic(bool release) override { record(release ? "releaseMusic" : "stopMusic", ""); }
  void rewindMusic() override { record("rewind", ""); }
  void setMusicVolume(float v) override { musicVolume = v; }

  std::vector<AudioCall> only(const std::string& what) const {
    std::vector<AudioCall> out;
    for (const AudioCall& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }

 private:
  void record(const char* what, const std::string& path) {
    calls.push_back({eng::engine::frame(), what, std::filesystem::path(path).filename().string()});
  }
};

// The null backend: every picture is the engine's placeholder (its file name is all the
// battle compares), text is not rasterised, nothing is drawn, and sound goes to the recorder.
class TestBackend : public eng::Backend {
 public:
  RecordingAudio recorder;
  bool loadImage(const std::string&, eng::Image&) override { return false; }
  bool renderText(const std::string&, const std::string&, float, eng::Image&) override {
    return false;
  }
  eng::AudioDevice& audio() override { return recorder; }
  void present(eng::Scene*) override {}
  bool screenshot(eng::Scene*, const std::string&) override { return false; }
};

class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::engine::reset();
    eng::engine::setBackend(&backend_);
    eng::engine::setView(std::make_unique<eng::View>("test"));
    eng::engine::view()->setDesignResolution(480, 720, eng::ResolutionPolicy::ShowAll);
    storePath_ = std::filesystem::temp_directory_path() /
                 ("mirajion-battle-test-" + std::to_string(::getpid()) + ".profile");
    std::filesystem::remove(storePath_);
    eng::store::close();
    eng::store::setPath(storePath_.string());
    eng::random::seed(20240601);
  }

  void TearDown() override {
    battle_ = nullptr;
    eng::engine::reset();
    eng::engine::setBackend(nullptr);
    eng::store::close();
    std::filesystem::remove(storePath_);
    stagelv = 0;
  }

  // Makes a battle of the stage with the scene factory and runs it as the scene.
  HelloWorld& startBattle(int stage) {
    stagelv = stage;
    startFrame_ = eng::engine::frame();
    eng::Ref<eng::Scene> scene = HelloWorld::createScene();
    eng::engine::runScene(scene);
    for (const eng::Ref<eng::Node>& child : scene->children())
      if (auto* layer = dynamic_cast<HelloWorld*>(child.get())) battle_ = layer;
    if (!battle_) ADD_FAILURE() << "the battle scene has no battle layer";
    return *battle_;
  }

  void runFrames(int n) {
    for (int i = 0; i < n; ++i) eng::engine::stepFrame();
  }
  // Runs until `seconds` of game time have passed since the battle was made.
  void runUntil(double seconds) {
    const auto target = startFrame_ + static_cast<uint64_t>(seconds * 60.0 + 0.5);
    while (eng::engine::frame() < target) eng::engine::stepFrame();
  }
  // Seconds after set-up at which a recorded call came.
  double at(const AudioCall& call) const {
    return static_cast<double>(call.frame - startFrame_) / 60.0;
  }

  RecordingAudio& audio() { return backend_.recorder; }
  HelloWorld& battle() { return *battle_; }

 private:
  TestBackend backend_;
  std::filesystem::path storePath_;
  HelloWorld* battle_ = nullptr;  // kept alive by the running scene
  uint64_t startFrame_ = 0;
};

}  // namespace battle_test
