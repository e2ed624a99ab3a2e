// The profile store: defaults, writes visible before a flush, values back after a restart,
// damaged files kept aside with their readable entries, and failed flushes retried.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "engine/store.h"
#include "store_fixture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

using StoreTest = StoreFixture;

// Collects the bare names of one folder, not of its subfolders, in a set, so comparing two
// listings does not depend on the order the file system gives and shows a stray file as well as a
// missing one.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

ino_t inode(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_ino;
}

TEST_F(StoreTest, ValuesSurviveARestartExactly) {
  EXPECT_EQ(store::getInt("lv", 1), 1);
  EXPECT_EQ(store::getFloat("vol", 0.5f), 0.5f);
  // Reading a missing key with a default must not store that default.
  EXPECT_FALSE(store::contains("lv"));

  store::setInt("lv", 4);
  // The least int is written as a difference because 2147483648 does not fit an int before the
  // minus is applied.
  store::setInt("min", -2147483647 - 1);
  // 0.1f has no exact binary form and 1e-30f would become zero with a few fixed decimals, so the
  // equalities after the restart hold only if the file's text gives back the same float.
  store::setFloat("vol", 0.1f);
  store::setFloat("tiny", 1e-30f);
  // This key contains a space, a '#' and a newline, which the file uses between fields, in its
  // first line and between entries; it must still come back as one key.
  store::setInt("odd key%#\n", 7);
  EXPECT_EQ(store::getInt("lv", 1), 4);  // visible before the flush
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(store::flush());

  restart();
  EXPECT_EQ(store::getInt("lv", 1), 4);
  EXPECT_EQ(store::getInt("min", 0), -2147483647 - 1);
  EXPECT_EQ(store::getFloat("vol", 0), 0.1f);
  EXPECT_EQ(store::getFloat("tiny", 0), 1e-30f);
  EXPECT_EQ(store::getInt("odd key%#\n", 0), 7);
  EXPECT_EQ(store::keys().size(), 5u);
  // The lock file stays beside the profile after a flush, but no temporary file may.
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"profile", "profile.lock"}));
}

TEST_F(StoreTest, ADamagedFileKeepsItsReadableEntriesAndIsKeptAside) {
  const std::string damaged =
      "# mirajion profile\nlv int 6\nhp int twelve\nvol float 0.25\n\x01\x02garbage\nexp int 9";
  { std::ofstream(path, std::ios::binary) << damaged; }
  const ino_t damagedInode = inode(path);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 6);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(store::getInt("hp", 30), 30);
  EXPECT_EQ(store::getFloat("vol", 1), 0.25f);
  EXPECT_EQ(store::getInt("exp", 0), 9);

  fs::path aside = path.string() + ".damaged-1";
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(inode(aside), damagedInode) << "set aside under a new name, not copied";
  EXPECT_EQ(err, "mirajion: profile '" + path.string() +
                     "' is damaged at line 3; readable entries kept, damaged file kept as '" +
                     aside.string() + "'\n");
  // The store itself was rewritten from what could be read, so the next start is clean.
  restart();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("exp", 0), 9);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A second damage does not overwrite the first copy.
  restart();
  { std::ofstream(path, std::ios::binary) << "lv int\n"; }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(readFile(path.string() + ".damaged-2"), "lv int\n");
}

// On a nearly full disk a damaged profile is set aside all the same: under a new name, with no
// byte written for it (a copy would stop partway and eat the room the next save needs).
TEST_F(StoreTest, ADamagedProfileOnAFullDiskIsSetAsideWithoutACopy) {
  std::string damaged = "lv int 6\nbest int two\n";
  while (damaged.size() < 8192) damaged += "# filler that makes the file larger than the room\n";
  { std::ofstream(path, std::ios::binary) << damaged; }
  const ino_t damagedInode = inode(path);
  ::testing::internal::CaptureStderr();
  {
    FullDisk full(1024);
    EXPECT_EQ(store::getInt("lv", 1), 6);
  }
  ::testing::internal::GetCapturedStderr();
  const fs::path aside = path.string() + ".damaged-1";
  EXPECT_EQ(readFile(aside), damaged);
  EXPECT_EQ(inode(aside), damagedInode);
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"profile", "profile.damaged-1", "profile.lock"}));
  EXPECT_EQ(store::parseFile(readFile(path)).entries.size(), 1u) << "rewritten from what reads";
}

// With no room even for the rewrite, the damaged file stays where it is; the next runs find it
// already set aside instead of giving it one more name each.
TEST_F(StoreTest, ADamagedProfileThatCannotBeRewrittenIsSetAsideOnce) {
  const std::string damaged = "lv int 6\nbest int two\n";
  { std::ofstream(path, std::ios::binary) << damaged; }
  ::testing::internal::CaptureStderr();
  for (int run = 0; run < 3; ++run) {
    FullDisk full(1);
    EXPECT_EQ(store::getInt("lv", 1), 6);
    restart();
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(path), damaged);
  EXPECT_EQ(inode(path.string() + ".damaged-1"), inode(path));
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"profile", "profile.damaged-1", "profile.lock"}));
  EXPECT_EQ(said.find("damaged-2"), std::string::npos) << said;
}

// A profile of this many keys is several KiB on disk.
void setManyKeys() {
  for (int i = 0; i < 300; ++i) store::setInt("key" + std::to_string(i), i);
}

TEST_F(StoreTest, AFailingFlushSaysSoOnceKeepsTheValuesAndRetries) {
  store::setInt("lv", 3);
  setManyKeys();
  ::testing::internal::CaptureStderr();
  {
    FullDisk full(1024);
    EXPECT_FALSE(store::flush());
    store::setInt("lv", 5);
    EXPECT_FALSE(store::flush());
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "mirajion: cannot save profile '" + path.string() + "' (write: " +
                     std::strerror(EFBIG) + "); values kept, retrying on the next save\n");
  EXPECT_EQ(store::takeSaveFailure(), EFBIG);  // for the player, once
  EXPECT_EQ(store::takeSaveFailure(), 0);
  EXPECT_EQ(store::getInt("lv", 0), 5);
  EXPECT_FALSE(fs::exists(path));

  EXPECT_TRUE(store::flush());
  restart();
  EXPECT_EQ(store::getInt("lv", 0), 5);
}

TEST_F(StoreTest, AProfileThatIsNotARegularFileIsRefusedAtOnceAndNeverWritten) {
  const fs::path fifo = dir / "fifo", folder = dir / "folder", socketPath = dir / "socket";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const fs::path device = dir / "device";  // a link to a character device
  fs::create_symlink("/dev/null", device);

  struct Case {
    fs::path profile;
    const char* kind;
  };
  for (const Case& c : {Case{fifo, "a FIFO"}, Case{folder, "a folder"},
                        Case{socketPath, "a socket"}, Case{device, "a character device"}}) {
    SCOPED_TRACE(c.profile);
    // Taken before the store sees the path, so a lock, temporary file or set-aside copy made later
    // would show up as a difference.
    const std::set<std::string> before = namesIn(dir);
    store::setPath(c.profile);
    ::testing::internal::CaptureStderr();
    // Reading must not wait for a writer at the other end of a FIFO.
    auto read = std::async(std::launch::async, [] { return store::getInt("lv", 1); });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Opening the write end releases a reader stuck in open. O_NONBLOCK makes this call fail
      // instead of hanging if no reader is there. Without the release, read.wait() would block for
      // good.
      const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      ::close(unblock);
      read.wait();
      ADD_FAILURE() << "opening the profile waited";
    }
    EXPECT_EQ(read.get(), 1);
    store::setInt("lv", 4);
    EXPECT_EQ(store::getInt("lv", 1), 4);  // the game plays on
    EXPECT_FALSE(store::flush());
    store::flushLater();
    // Closing finishes the save left to the writer thread before the captured text is taken, so a
    // second message from it would break the exact comparison.
    store::close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "mirajion: profile '" + c.profile.string() + "' cannot be used (it is " + c.kind +
                  "); playing on defaults, nothing is saved there\n");
    EXPECT_EQ(namesIn(dir), before) << "nothing new beside it";
    // Names alone would not reveal a save that replaced the special file with a regular one of the
    // same name, so the kinds are checked as well.
    EXPECT_EQ(fs::is_directory(folder) && fs::is_fifo(fifo) && fs::is_socket(socketPath) &&
                  fs::is_character_file("/dev/null") && fs::is_symlink(device),
              true);
  }
  ::close(sock);
}

// A profile that is there but cannot be read (left by another user, or its rights taken away)
// is never replaced: the run plays on defaults and saves nothing, saying so once.
TEST_F(StoreTest, AProfileThatCannotBeReadIsNeverSavedOver) {
  AsAnotherUser::openFolder(dir);
  { std::ofstream(path) << "lv int 7\n"; }
  fs::permissions(path, fs::perms::none);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ::testing::internal::CaptureStderr();
    {
      AsAnotherUser player;
      EXPECT_EQ(store::getInt("lv", 1), 1);
    }
    store::setInt("lv", 2);
    EXPECT_EQ(store::getInt("lv", 1), 2);  // the game plays on
    EXPECT_FALSE(store::flush());
    store::flushLater();
    EXPECT_EQ(store::notKept(), store::NotKept::kUnreadable);
    store::close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "mirajion: profile '" + path.string() + "' cannot be used (it cannot be read: " +
                  std::strerror(EACCES) + "); playing on defaults, nothing is saved there\n");
    EXPECT_EQ(readFile(path), "lv int 7\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::none);
    store::setPath(path);
  }
}

// When the lock beside the profile cannot be taken, whatever stands in its place, the run plays
// on a private copy, as a second program does, and says why: the profile is never written.
TEST_F(StoreTest, ALockThatCannotBeTakenPlaysOnACopy) {
  const fs::path lock = path.string() + ".lock", copies = dir / "tmp";
  fs::create_directory(copies);
  AsAnotherUser::openFolder(dir);
  AsAnotherUser::openFolder(copies);
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", copies.c_str(), 1);
  struct Case {
    const char* what;
    void (*make)(const fs::path& lock);
    std::string why;
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& l) {
         ASSERT_EQ(::mkfifo(l.c_str(), 0644), 0);
         fs::permissions(l, fs::perms::all);
       },
       "it is a FIFO"},
      {"a folder", [](const fs::path& l) { fs::create_directory(l); }, "it is a folder"},
      {"a dangling link", [](const fs::path& l) { fs::create_symlink("nowhere", l); },
       "it is a symbolic link"},
      {"a file the player cannot open",
       [](const fs::path& l) {
         { std::ofstream(l) << ""; }
         fs::permissions(l, fs::perms::none);
       },
       std::strerror(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(path) << "lv int 3\n"; }
    c.make(lock);
    store::setPath(path);
    ::testing::internal::CaptureStderr();
    {
      AsAnotherUser player;
      EXPECT_EQ(store::getInt("lv", 1), 3);  // read from the profile
    }
    store::setInt("lv", 9);
    EXPECT_TRUE(store::flush());  // onto the copy
    store::setInt("lv", 10);
    store::flushLater();
    EXPECT_EQ(store::notKept(), store::NotKept::kUnlocked);
    store::close();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "mirajion: the lock '" + lock.string() + "' of profile '" + path.string() +
                  "' cannot be taken (" + c.why + "); playing on a copy that is not saved back\n");
    EXPECT_EQ(readFile(path), "lv int 3\n");
    EXPECT_TRUE(fs::is_empty(copies)) << "the copy goes at the end";
    fs::remove_all(lock);
  }
  if (oldTmp)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// A damaged profile that cannot be set aside (its folder takes no new names) stays as it is: its
// readable entries are played on and nothing is saved over it.
TEST_F(StoreTest, ADamagedProfileThatCannotBeSetAsideIsNeverSavedOver) {
  const std::string damaged = "lv int 6\nbest int two\n";
  { std::ofstream(path) << damaged; }
  { std::ofstream(path.string() + ".lock") << ""; }
  fs::permissions(path.string() + ".lock", fs::perms::all);
  const std::set<std::string> before = namesIn(dir);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ::testing::internal::CaptureStderr();
  {
    AsAnotherUser player;
    EXPECT_EQ(store::getInt("lv", 1), 6);
  }
  store::setInt("lv", 7);
  EXPECT_FALSE(store::flush());
  EXPECT_EQ(store::notKept(), store::NotKept::kDamagedInPlace);
  store::close();
  const std::string err = ::testing::internal::GetCapturedStderr();
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(err, "mirajion: profile '" + path.string() +
                     "' is damaged at line 2; readable entries kept, nothing is saved over the "
                     "file (it could not be set aside: " +
                     std::strerror(EACCES) + ")\n");
  EXPECT_EQ(readFile(path), damaged);
  EXPECT_EQ(namesIn(dir), before);
}

// An editor's byte order mark before the first line is no part of the first key.
TEST_F(StoreTest, AByteOrderMarkIsSkipped) {
  { std::ofstream(path) << "\xEF\xBB\xBFlv int 4\nbest int 2\n"; }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 4);
  EXPECT_EQ(store::keys(), (std::vector<std::string>{"best", "lv"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(StoreTest, SavesGoOnlyToTheProfileAndThroughItsLink) {
  // A link planted where a predictable temporary file would go is left alone, and so is what
  // it points at.
  const fs::path victim = dir / "victim";
  { std::ofstream(victim) << "precious"; }
  fs::create_symlink(victim, path.string() + ".tmp");
  store::setInt("lv", 2);
  ASSERT_TRUE(store::flush());
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(path.string() + ".tmp"));

  // A profile that is a link (absolute, or relative to its folder) is written where it points,
  // and stays a link.
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  for (const fs::path& to : {elsewhere / "real", fs::path("elsewhere/real")}) {
    SCOPED_TRACE(to);
    // With the target removed the link dangles, so the first save must create the file at the far
    // end. On the first round there is nothing to remove, which is no error.
    fs::remove(elsewhere / "real");
    const fs::path link = dir / "link";
    fs::remove(link);
    fs::create_symlink(to, link);
    store::setPath(link);
    store::setInt("lv", 5);
    ASSERT_TRUE(store::flush());
    store::setInt("lv", 6);
    store::flushLater();  // and the writer thread's save too
    store::close();
    EXPECT_TRUE(fs::is_symlink(link));
    // Read from the target directly, not through the link: setting lv twice leaves one entry.
    EXPECT_EQ(store::parseFile(readFile(elsewhere / "real")).entries.size(), 1u);
    store::setPath(link);
    EXPECT_EQ(store::getInt("lv", 0), 6);
    store::close();
    // The lock lies beside the real file, not beside the link.
    EXPECT_EQ(namesIn(elsewhere), (std::set<std::string>{"real", "real.lock"}));
  }
  // A loop of links is refused like any other profile that is no file.
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  // A link may be made before its target exists, so the two can point at each other.
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  store::setPath(dir / "loop-a");
  ::testing::internal::CaptureStderr();
  store::setInt("lv", 3);
  EXPECT_FALSE(store::flush());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("a loop of symbolic links"),
            std::string::npos);
}

TEST_F(StoreTest, AProfileOverTheSizeCapIsSetAsideAndItsStartKept) {
  std::string big = "# mirajion profile\nlv int 6\n";
  int keys = 0;
  // Goes 4096 bytes past the cap so that whole entries fall beyond it. Afterwards `keys` is the
  // number written, and the last is named keys - 1.
  for (; big.size() <= store::kMaxFileBytes + 4096; ++keys)
    big += "key" + std::to_string(keys) + " int " + std::to_string(keys) + "\n";
  { std::ofstream(path, std::ios::binary) << big; }

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::getInt("lv", 1), 6);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const fs::path aside = path.string() + ".damaged-1";
  EXPECT_EQ(err, "mirajion: profile '" + path.string() + "' is larger than 1048576 bytes; the " +
                     "entries of its start kept, the whole file kept as '" + aside.string() +
                     "'\n");
  EXPECT_EQ(readFile(aside), big);
  EXPECT_TRUE(store::contains("key0"));
  EXPECT_FALSE(store::contains("key" + std::to_string(keys - 1)));
  // The rewritten file must itself fit under the cap, or the next start would set it aside again.
  EXPECT_LE(fs::file_size(path), store::kMaxFileBytes);
  // The longest lines here take 19 bytes, such as "key50000 int 50000" with its newline, so
  // stopping at the first entry that does not fit leaves less than 64 bytes unused.
  EXPECT_GT(fs::file_size(path), store::kMaxFileBytes - 64) << "as much as fits is kept";
  const size_t kept = store::keys().size();

  restart();  // what was kept reads whole, without a word
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(store::keys().size(), kept);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Starting over moves the profile aside whole, under a new name each time, and the store goes on
// empty; a run that does not own the profile leaves it alone.
TEST_F(StoreTest, StartingOverSetsTheProfileAsideAndGoesOnEmpty) {
  { std::ofstream(path) << "best int 7\nlv int 30\n"; }
  EXPECT_EQ(store::getInt("best", 0), 7);
  store::setInt("lv", 31);
  store::flushLater();  // still with the writer thread: written before the file goes aside
  std::string aside, why;
  ASSERT_TRUE(store::resetAside(aside, why)) << why;
  EXPECT_EQ(aside, path.string() + ".reset-1");
  EXPECT_EQ(readFile(aside), "# mirajion profile\nbest int 7\nlv int 31\n");
  EXPECT_EQ(store::getInt("best", 0), 0);
  EXPECT_TRUE(store::keys().empty());
  store::setInt("lv", 2);
  ASSERT_TRUE(store::flush());
  restart();
  EXPECT_EQ(store::getInt("best", 0), 0);
  EXPECT_EQ(store::getInt("lv", 1), 2);
  ASSERT_TRUE(store::resetAside(aside, why)) << why;
  EXPECT_EQ(aside, path.string() + ".reset-2");
  EXPECT_EQ(readFile(path.string() + ".reset-1"), "# mirajion profile\nbest int 7\nlv int 31\n");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"profile", "profile.lock", "profile.reset-1",
                                                 "profile.reset-2"}));

  // On a copy (here: its lock cannot be taken) nothing is reset.
  store::close();
  { std::ofstream(path) << "best int 5\n"; }
  fs::remove(path.string() + ".lock");
  fs::create_directory(path.string() + ".lock");
  ::testing::internal::CaptureStderr();
  store::setPath(path);
  EXPECT_EQ(store::getInt("best", 0), 5);
  EXPECT_FALSE(store::resetAside(aside, why));
  EXPECT_EQ(why, "this run plays on a copy of it");
  EXPECT_EQ(store::getInt("best", 0), 5);
  store::close();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(path), "best int 5\n");
  fs::remove_all(path.string() + ".lock");
}

TEST_F(StoreTest, TheDefaultPathFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied at once, since setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(store::defaultPath(), "/data/here/mirajion/profile");
  // An empty variable counts as unset, so the path falls back to the one under HOME.
  setenv("XDG_DATA_HOME", "", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(store::defaultPath(), "/home/player/.local/share/mirajion/profile");
  setenv("HOME", home.c_str(), 1);
  // Unset and empty are different states of the environment, so a variable that was absent is
  // removed again.
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace eng
