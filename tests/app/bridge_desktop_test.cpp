// The host bridge on the desktop, where no Java VM runs: each call is a trace event (and a log
// line when the log is verbose), and the share text goes on the clipboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AdViewManager.h"
#include "engine/engine.h"
#include "engine/jni.h"
#include "engine/log.h"
#include "engine/null/null_backend.h"
#include "engine/trace.h"

namespace {

// Gives each test a fresh null backend and an open trace file, then drives the static
// AdViewManager calls and checks their side effects. One test goes through a table of calls twice,
// quiet and verbose, comparing captured standard error and the line added to the trace. The other
// looks only at what the backend collected. Backend, trace and verbosity are process-wide, so
// whatever a test sets has to be undone before the next one.
class DesktopBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from writing to one another's
    // trace.
    tracePath_ = std::filesystem::temp_directory_path() /
                 ("mirajion-bridge-test-" + std::to_string(::getpid()) + ".trace");
    eng::engine::setBackend(&backend);
    ASSERT_TRUE(eng::trace::open(tracePath_.string()));
  }
  void TearDown() override {
    eng::trace::close();
    // The backend is a member of the fixture, so the engine must let go of its pointer before the
    // fixture is destroyed.
    eng::engine::setBackend(nullptr);
    std::filesystem::remove(tracePath_);
  }
  // Rereads the whole file while the trace is still open, so an event counts only if it has
  // reached the file by the time its call returns.
  std::vector<std::string> traceLines() {
    std::vector<std::string> lines;
    std::ifstream in(tracePath_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  eng::NullBackend backend;  // keeps what reaches the clipboard

 private:
  std::filesystem::path tracePath_;
};

TEST_F(DesktopBridge, EachCallIsOneTraceEventAndOneLogLineWhenVerbose) {
  ASSERT_EQ(eng::jni::javaVM(), nullptr) << "the desktop program has no Java VM";
  struct Case {
    std::function<void()> call;
    const char* log;
    // Matched as the line's ending, closing brace included, so an extra member after these would
    // fail. In the raw strings \n is a backslash and an n: the tweet's line break must stay
    // escaped for its event to fill one line.
    const char* traced;  // the event's members after the frame
  };
  const Case cases[] = {
      {AdViewManager::closeAdView, "host: closeAdView\n",
       R"("event":"bridge","method":"closeAdView"})"},
      {AdViewManager::closeAdView2, "host: closeAdView2\n",
       R"("event":"bridge","method":"closeAdView2"})"},
      {AdViewManager::showAdView2, "host: showAdView2\n",
       R"("event":"bridge","method":"showAdView2"})"},
      {AdViewManager::showAdView3, "host: showAdView3\n",
       R"("event":"bridge","method":"showAdView3"})"},
      {AdViewManager::showasta, "host: showasta\n", R"("event":"bridge","method":"showasta"})"},
      {AdViewManager::review2, "host: review2\n", R"("event":"bridge","method":"review2"})"},
      {[] { AdViewManager::openTweetDialog("ミラジオン\nlink"); }, "host: tweet\n",
       R"("event":"bridge","method":"tweet","arg":"ミラジオン\nlink"})"},
      {AdViewManager::openRanking, "host: openRanking\n",
       R"("event":"bridge","method":"openRanking"})"},
      {[] { AdViewManager::postHighScore("6"); }, "host: postHighScore\n",
       R"("event":"bridge","method":"postHighScore","arg":"6"})"},
      {AdViewManager::setGameFeat, "host: setGameFeat\n",
       R"("event":"bridge","method":"setGameFeat"})"},
  };
  for (bool verbose : {false, true}) {
    eng::log::setVerbose(verbose);
    for (const Case& c : cases) {
      const size_t before = traceLines().size();
      ::testing::internal::CaptureStderr();
      c.call();
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), verbose ? c.log : "");
      const std::vector<std::string> lines = traceLines();
      // Stops here if no line was added, since back() on an empty vector is undefined.
      ASSERT_EQ(lines.size(), before + 1) << c.log;
      EXPECT_THAT(lines.back(), ::testing::EndsWith(c.traced));
    }
  }
  eng::log::setVerbose(false);
}

TEST_F(DesktopBridge, OnlyTheShareTextGoesOnTheClipboard) {
  ::testing::internal::CaptureStderr();
  AdViewManager::postHighScore("7");
  AdViewManager::review2();
  AdViewManager::openTweetDialog("ミラジオン\nhttps://example.org/🎮");
  // The same text again must give a second entry: two calls, two elements, with nothing from the
  // score or review calls before them.
  AdViewManager::openTweetDialog("ミラジオン\nhttps://example.org/🎮");
  ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(backend.clipboard, ::testing::ElementsAre("ミラジオン\nhttps://example.org/🎮",
                                                        "ミラジオン\nhttps://example.org/🎮"));
}

}  // namespace
