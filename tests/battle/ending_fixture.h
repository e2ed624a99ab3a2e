// A battle for the end-of-battle tests: play held open as in the control tests, with the trace
// written to a file so that bridge calls, store writes and sounds can be read back in order with
// their frames, and helpers that end the battle and open the level-up screen.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls_fixture.h"
#include "engine/json.h"
#include "engine/trace.h"

namespace battle_test {

struct TraceLine {
  uint64_t frame;
  std::string text;
};

class EndingTest : public ControlsTest {
 protected:
  static constexpr float w = 480, h = 720;

  void SetUp() override {
    ControlsTest::SetUp();
    tracePath_ = std::filesystem::temp_directory_path() /
                 ("mirajion-ending-test-" + std::to_string(::getpid()) + ".trace");
    ASSERT_TRUE(eng::trace::open(tracePath_.string()));
  }
  void TearDown() override {
    eng::trace::close();
    std::filesystem::remove(tracePath_);
    ControlsTest::TearDown();
  }

  // Every trace line so far containing `fragment`, in order.
  std::vector<TraceLine> traced(const std::string& fragment = "") const {
    std::vector<TraceLine> lines;
    std::ifstream in(tracePath_);
    for (std::string line; std::getline(in, line);) {
      if (line.find(fragment) == std::string::npos) continue;
      const size_t at = line.find("\"frame\":");
      lines.push_back({std::strtoull(line.c_str() + at + 8, nullptr, 10), line});
    }
    return lines;
  }
  static std::string bridge(const std::string& method) {
    return R"("event":"bridge","method":")" + method + "\"";
  }
  // The host methods called so far, in order.
  std::vector<std::string> bridgeMethods() const {
    std::vector<std::string> methods;
    for (const TraceLine& line : traced(R"("event":"bridge")")) {
      const size_t from = line.text.find(R"("method":")") + 10;
      methods.push_back(line.text.substr(from, line.text.find('"', from) - from));
    }
    return methods;
  }
  static std::string jsonText(const std::string& s) {
    eng::JsonWriter out;
    out.value(s);
    return out.str();
  }

  // The last enemy is beaten now; result1 follows 2 s later.
  void beatLastEnemy() {
    HelloWorld& b = battle();
    b.enemiesLeft = 1;
    eng::Sprite* enemy = addUnit({0.8f * w, 0.5f * h});
    b.defeatEnemy(enemy, enemy->body());
  }

  // The level-up screen with the points on offer, its pictures fully grown.
  void openLevelUpScreen(int points) {
    battle().statPoints = points;
    battle().lvup2();
    runFrames(15);
  }
  // A tap on a node of the level-up screen or an end button, at its place on the screen.
  void tapOn(const eng::Node* node, eng::Vec2 camera) { tap(node->position() - camera); }
  void tapChoice(const eng::Node* icon) { tapOn(icon, {battle().cameraX, battle().cameraY}); }

  uint64_t now() const { return eng::engine::frame(); }

 private:
  std::filesystem::path tracePath_;
};

}  // namespace battle_test
