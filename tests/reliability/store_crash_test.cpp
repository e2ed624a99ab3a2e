// The profile store under a killed process and a full disk: what was flushed survives a SIGKILL at
// any moment, whole and undamaged, and a write that runs out of room keeps the old file and the
// values, says so once and succeeds on a later flush.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store.h"
#include "engine/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything a child wrote to the pipe until it closed.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

class StoreCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.make("mirajion-crash")) << folder.why();
    dir = folder.path();
    path = dir / "profile";
  }
  void TearDown() override {
    eng::store::close();
    eng::store::setPath("");
  }
  eng::TemporaryFolder folder;  // goes with the fixture, after the store has closed
  fs::path dir, path;
};

// The keys the writer keeps raising together, ints and floats.
const char* const kIntKeys[] = {"lv", "experience", "best", "rl", "bl", "yl", "pl"};
const char* const kFloatKeys[] = {"rs", "bs", "ys", "ps"};

// The child: from the values on disk, raises every key by one and flushes, over and over,
// reporting each value once its flush has returned. Never returns.
[[noreturn]] void keepWriting(const fs::path& path, int reportFd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  eng::store::setPath(path);
  int value = eng::store::getInt("lv", 0);
  for (int round = 0; round < 1000000; ++round) {
    ++value;
    for (const char* key : kIntKeys) eng::store::setInt(key, value);
    for (const char* key : kFloatKeys) eng::store::setFloat(key, static_cast<float>(value) + 0.5f);
    if (!eng::store::flush()) _exit(3);
    if (::write(reportFd, &value, sizeof value) != sizeof value) _exit(4);
  }
  _exit(5);
}

TEST_F(StoreCrash, EveryKeyKeepsItsLastFlushedValueAcrossKillsAtRandomMoments) {
  constexpr int kKills = 300;
  eng::store::setPath(path);
  for (const char* key : kIntKeys) eng::store::setInt(key, 0);
  for (const char* key : kFloatKeys) eng::store::setFloat(key, 0.5f);
  ASSERT_TRUE(eng::store::flush());
  eng::store::close();

  std::mt19937 dice(20240611);
  std::uniform_int_distribution<int> lifeMicros(0, 4000);
  int lastFlushed = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      keepWriting(path, report[1]);
    }
    ::close(report[1]);
    // The kill lands anywhere in the writer's cycle of writes and flushes, once it has begun.
    int first;
    ASSERT_EQ(::read(report[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    ::usleep(static_cast<useconds_t>(lifeMicros(dice)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status;
    const std::string reports = drain(report[0]);
    ::close(report[0]);
    int reported = first;
    // Each report is one write of one int, whole in the pipe.
    if (!reports.empty())
      std::memcpy(&reported, reports.data() + reports.size() - sizeof reported, sizeof reported);
    ASSERT_GT(reported, lastFlushed);
    lastFlushed = reported;

    // Read the file as it is left, before the store could repair anything.
    const auto contents = eng::store::parseFile(readFile(path));
    ASSERT_EQ(contents.firstBadLine, 0) << "kill " << kill << " left:\n" << readFile(path);
    std::map<std::string, eng::store::Entry> onDisk;
    for (const auto& e : contents.entries) onDisk[e.key] = e;
    ASSERT_EQ(onDisk.size(), std::size(kIntKeys) + std::size(kFloatKeys)) << "kill " << kill;
    const int value = onDisk["lv"].i;
    ASSERT_GE(value, lastFlushed) << "kill " << kill << " lost a flushed value";
    for (const char* key : kIntKeys) ASSERT_EQ(onDisk[key].i, value) << key << ", kill " << kill;
    for (const char* key : kFloatKeys)
      ASSERT_EQ(onDisk[key].f, static_cast<float>(value) + 0.5f) << key << ", kill " << kill;
    // And the store opens on it with every key there, saying nothing.
    ::testing::internal::CaptureStderr();
    eng::store::setPath(path);
    for (const char* key : kIntKeys) EXPECT_EQ(eng::store::getInt(key, -1), value) << key;
    for (const char* key : kFloatKeys)
      EXPECT_EQ(eng::store::getFloat(key, -1), static_cast<float>(value) + 0.5f) << key;
    eng::store::close();
    ASSERT_EQ(::testing::internal::GetCapturedStderr(), "") << "kill " << kill;
    lastFlushed = value;
  }
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

// The child for the full-disk case: checks in order, exiting with the number of the first that
// fails (0 when all hold). Standard error goes to the parent.
int flushOntoAFullDisk(const fs::path& path, const std::string& before) {
  eng::store::setPath(path);
  if (eng::store::getInt("lv", 0) != 4) return 10;
  for (int i = 0; i < 300; ++i) eng::store::setInt("key" + std::to_string(i), i);
  eng::store::setInt("lv", 9);

  // Files may grow to 1 KiB: the new store (several KiB) stops partway, as on a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit original{};
  ::getrlimit(RLIMIT_FSIZE, &original);
  rlimit full = original;
  full.rlim_cur = 1024;
  if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return 11;

  if (eng::store::flush()) return 12;
  if (eng::store::flush()) return 13;
  if (readFile(path) != before) return 14;  // the old file is untouched
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) return 15;
  if (eng::store::getInt("lv", 0) != 9 || eng::store::getInt("key299", 0) != 299) return 16;

  if (::setrlimit(RLIMIT_FSIZE, &original) != 0) return 17;
  if (!eng::store::flush()) return 18;
  eng::store::close();
  eng::store::setPath(path);
  if (eng::store::getInt("lv", 0) != 9 || eng::store::getInt("key299", 0) != 299) return 19;
  return 0;
}

TEST_F(StoreCrash, AFlushOntoAFullDiskKeepsTheOldFileAndTheValuesAndRetries) {
  eng::store::setPath(path);
  eng::store::setInt("lv", 4);
  ASSERT_TRUE(eng::store::flush());
  eng::store::close();
  const std::string before = readFile(path);

  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(errPipe[0]);
    ::dup2(errPipe[1], STDERR_FILENO);
    _exit(flushOntoAFullDisk(path, before));
  }
  ::close(errPipe[1]);
  const std::string err = drain(errPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first broken check's number; stderr:\n" << err;
  EXPECT_EQ(err, "mirajion: cannot save profile '" + path.string() + "' (write: " +
                     std::strerror(EFBIG) + "); values kept, retrying on the next save\n");
}

}  // namespace
