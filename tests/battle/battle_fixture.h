// A battle run headless for tests: a test session on the null backend (a fresh engine, a profile
// in a temporary folder, a fixed seed), whose sound device records every call with the frame it
// came on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "engine/null/null_backend.h"
#include "engine/picture_size.h"
#include "tests/common/session.h"

namespace battle_test {

using eng::AudioCall;
using eng::RecordingAudio;

// The null backend, whose pictures can instead take the sizes of the built files (their pixels
// never read), for tests of where things are drawn and touched.
class PictureSizesBackend : public eng::NullBackend {
 public:
  using eng::NullBackend::NullBackend;
  bool realPictureSizes = false;
  bool readImageSize(const std::string& path, int& width, int& height) override {
    if (!realPictureSizes) return false;
    const eng::PictureHeader header = eng::readPictureHeader(
        path.starts_with('/') ? path : std::string(MIRAJION_BUILD_ASSET_DIR) + "/" + path);
    if (header.size != eng::PictureHeader::Size::kRead) return false;
    width = static_cast<int>(header.width);
    height = static_cast<int>(header.height);
    return true;
  }
};

class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every picture is the engine's stand-in (its file name is all the battle compares), text is
    // not rasterised, nothing is drawn, and the sound is recorded.
    session_.emplace(std::make_unique<PictureSizesBackend>(eng::NullBackend::Output{0, 0, false}),
                     20240601, "mirajion-battle-test");
    ASSERT_TRUE(session_->ready()) << session_->why();
    // The settings of the test's own, never the machine's: the defaults until a test changes them.
    settings::setPath((session_->folder() / "settings").string());
  }

  void TearDown() override {
    battle_ = nullptr;
    session_.reset();
    settings::setPath("");
  }

  // Makes a battle of the stage with the scene factory and runs it as the scene.
  HelloWorld& startBattle(int stage) {
    stagelv = stage;
    startFrame_ = eng::engine::frame();
    eng::Ref<eng::Scene> scene = HelloWorld::createScene();
    eng::engine::runScene(scene);
    battle_ = scene->layer<HelloWorld>();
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

  RecordingAudio& audio() { return session_->backendAs<eng::NullBackend>().recorder; }
  // Pictures made from now on have the sizes of the built files.
  void useRealPictureSizes() { session_->backendAs<PictureSizesBackend>().realPictureSizes = true; }
  HelloWorld& battle() { return *battle_; }

 private:
  std::optional<test_support::TestSession> session_;
  HelloWorld* battle_ = nullptr;  // kept alive by the running scene
  uint64_t startFrame_ = 0;
};

}  // namespace battle_test
