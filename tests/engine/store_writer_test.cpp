// Saves made during play: flushLater hands the write to the store's writer thread and returns at
// once even while the disk is stuck; the file only moves forward to later values; what is still
// waiting is written by close; a failed write is said once for each cause and tried again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/store.h"
#include "store_fixture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

class StoreWriterTest : public StoreFixture {
 protected:
  // The value of `key` in the file on disk now, or -1.
  int onDisk(const std::string& key) const {
    int value = -1;
    for (const store::Entry& e : store::parseFile(readFile(path)).entries)
      if (e.key == key) value = e.i;
    return value;
  }
};

TEST_F(StoreWriterTest, TheFileMovesForwardOnlyAndCloseWritesTheLastSave) {
  std::atomic<bool> done{false};
  std::atomic<int> wentBack{0}, reads{0};
  std::thread watcher([&] {
    int last = -1;
    while (!done) {
      const int now = onDisk("kills");
      if (now < last) ++wentBack;
      last = std::max(last, now);
      ++reads;
    }
  });
  for (int i = 1; i <= 400; ++i) {
    store::setInt("kills", i);
    store::setFloat("gauge", static_cast<float>(i) / 2);
    store::flushLater();
  }
  store::close();
  // On a loaded machine the watcher may not have run yet: let it read the file at least once.
  while (reads == 0) std::this_thread::yield();
  done = true;
  watcher.join();
  EXPECT_EQ(wentBack, 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(onDisk("kills"), 400);
  store::setPath(path);
  EXPECT_EQ(store::getInt("kills", 0), 400);
  EXPECT_EQ(store::getFloat("gauge", 0), 200.0f);
}

std::atomic<bool> g_diskStuck{false};

TEST_F(StoreWriterTest, ASaveReturnsAtOnceWhileTheDiskIsStuck) {
  // Every write waits on the disk until the test lets it go.
  g_diskStuck = true;
  store::setWriteHookForTests([] {
    while (g_diskStuck) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Should a save wait for the disk after all, the disk comes back after 20 s and the bound
  // below fails the test instead of hanging it. The bound is loose: a loaded machine running the
  // sanitizers takes its time, and a save that waited would take the whole 20 s.
  std::thread watchdog([] {
    for (int i = 0; i < 2000 && g_diskStuck; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_diskStuck = false;
  });
  store::setInt("lv", 2);
  const auto start = std::chrono::steady_clock::now();
  store::flushLater();
  store::setInt("lv", 3);
  store::flushLater();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(store::getInt("lv", 0), 3);
  EXPECT_FALSE(fs::exists(path));

  // Unstuck: the latest values land.
  g_diskStuck = false;
  watchdog.join();
  EXPECT_TRUE(store::waitForWrites());
  store::setWriteHookForTests(nullptr);
  EXPECT_EQ(onDisk("lv"), 3);
}

TEST_F(StoreWriterTest, AFailedSaveIsSaidOnceForEachCauseAndTriedAgainUpToClose) {
  for (int i = 0; i < 300; ++i) store::setInt("key" + std::to_string(i), i);
  ::testing::internal::CaptureStderr();
  {
    FullDisk full(1024);
    for (int lv = 1; lv <= 3; ++lv) {
      store::setInt("lv", lv);
      store::flushLater();
    }
    EXPECT_FALSE(store::waitForWrites());
    store::setInt("lv", 4);
    store::flushLater();
    EXPECT_FALSE(store::waitForWrites());
  }
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "mirajion: cannot save profile '" + path.string() + "' (write: " +
                      std::strerror(EFBIG) + "); values kept, retrying on the next save\n");
  EXPECT_EQ(store::takeSaveFailure(), EFBIG);
  EXPECT_EQ(store::getInt("lv", 0), 4);

  // Another cause (a folder put where the profile was) is said too, and taken once.
  fs::create_directory(path);
  ::testing::internal::CaptureStderr();
  store::flushLater();
  EXPECT_FALSE(store::waitForWrites());
  store::flushLater();
  EXPECT_FALSE(store::waitForWrites());
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "mirajion: cannot save profile '" + path.string() + "' (check: " +
                      std::strerror(EINVAL) + "); values kept, retrying on the next save\n");
  EXPECT_EQ(store::takeSaveFailure(), EINVAL);
  EXPECT_EQ(store::takeSaveFailure(), 0);
  fs::remove(path);

  // The disk comes back before the end: closing writes the values the failed save held.
  store::setInt("lv", 5);
  restart();
  EXPECT_EQ(store::getInt("lv", 0), 5);
}

}  // namespace
}  // namespace eng
