// The durable profile store: ints and floats by key, kept in memory and rewritten whole on flush.
//
// File format (UTF-8 text, one entry a line, '#' lines are comments):
//   # mirajion profile
//   lv int 4
//   volume float 0.75
// A key is written with '%', whitespace and control bytes as %XX; an int is a decimal integer, a
// float the shortest decimal that reads back as the same float. A line that does not read as
// KEY int|float VALUE marks the file as damaged: its other entries are kept, the damaged file is
// set aside as PATH.damaged-N (a second name for it, or a rename; never a copy), and the store is
// rewritten at once from what could be read. A file larger than kMaxFileBytes is set aside the
// same way, keeping the entries of its first part. A damaged file that cannot be set aside stays
// as it is and the run saves nothing. A leading byte order mark is skipped.
//
// The profile is a regular file or nothing: a FIFO, a device, a folder or a socket at its path is
// refused and the store runs on defaults without writing there; so is a file that is there but
// cannot be read. A symbolic link is followed to the file it names, which is the file written (the
// link stays). One program at a time owns a profile (an advisory lock on PATH.lock beside the
// file); another one, or one that cannot take the lock at all, plays on a private copy.
#include "engine/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/decimal_text.h"
#include "engine/log.h"
#include "engine/temporary_folder.h"
#include "engine/trace.h"
#include "engine/user_dirs.h"

namespace eng::store {

namespace {

struct Value {
  bool isFloat = false;
  int i = 0;
  float f = 0;
};

// How the open store treats its file.
enum class Mode {
  Own,      // this program writes the profile (it holds the lock, or no lock could be had)
  Copy,     // another program owns it: writes go to a private copy, removed at close
  Refused,  // not a file the store may use: nothing is written anywhere
};

struct State {
  bool open = false;
  std::string path;  // empty: the default path
  std::map<std::string, Value> values;
  Mode mode = Mode::Own;
  std::string target;  // the file written: the profile with its links followed, or the copy
  int lockFd = -1;     // the lock on the profile, held while the store is open
  std::unique_ptr<TemporaryFolder> copyDir;  // the private copy's folder
  NotKept notKept = NotKept::kNone;
};
State g;

std::string escapeKey(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    if (c <= 0x20 || c == 0x7f || c == '%' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> unescapeKey(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    unsigned v = 0;
    auto r = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
    if (r.ptr != text.data() + i + 3) return std::nullopt;
    out += static_cast<char>(v);
    i += 2;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string formatValue(const Value& v) {
  if (!v.isFloat) return std::to_string(v.i);
  std::string out;
  if (std::isfinite(v.f))
    appendShortest(out, v.f);
  else
    out = std::isnan(v.f) ? "nan" : v.f < 0 ? "-inf" : "inf";
  return out;
}

// One entry line; false when it does not read.
bool parseLine(const std::string& line, std::string& key, Value& value) {
  std::istringstream in(line);
  std::string k, type, text, extra;
  if (!(in >> k >> type >> text) || (in >> extra)) return false;
  auto unescaped = unescapeKey(k);
  if (!unescaped) return false;
  const char* b = text.data();
  const char* e = b + text.size();
  if (type == "int") {
    auto r = std::from_chars(b, e, value.i);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value.isFloat = false;
  } else if (type == "float") {
    if (!readDecimal(text, value.f)) return false;
    value.isFloat = true;
  } else {
    return false;
  }
  key = *unescaped;
  return true;
}

std::string currentPath() {
  return g.path.empty() ? defaultPath() : g.path;
}

namespace fs = std::filesystem;

// The file a path names once its symbolic links are followed (it may not exist yet); empty for a
// loop of links.
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<size_t>(st.st_size) + 256, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return path;
    link.resize(static_cast<size_t>(n));
    const fs::path to(link);
    path = to.is_absolute() ? link : (fs::path(path).parent_path() / to).string();
  }
  return {};
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void refuse(const std::string& path, const std::string& why, NotKept reason) {
  g.mode = Mode::Refused;
  g.notKept = reason;
  log::report(
      "profile %s cannot be used (%s); playing on defaults, nothing is saved "
      "there",
      log::quoted(path).c_str(), why.c_str());
}

enum class Lock { Held, InUse, Unavailable };

// The advisory lock that makes one program at a time the profile's writer, on a file beside it
// (the profile itself is replaced on every save, so a lock on it would not last). When it cannot
// be had, `why` says why.
Lock takeLock(const std::string& target, std::string& why) {
  std::error_code ec;
  const fs::path dir = fs::path(target).parent_path();
  if (!dir.empty()) fs::create_directories(dir, ec);
  const std::string lockPath = target + ".lock";
  const int fd =
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP)
      why = "it is a symbolic link";
    else if (err == EISDIR)
      why = "it is a folder";
    else if (err == ENOENT && ec)
      why = "its folder cannot be made: " + ec.message();
    else
      why = std::strerror(err);
    return Lock::Unavailable;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = std::string("it is ") + kindOf(st.st_mode);
    ::close(fd);
    return Lock::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool inUse = errno == EWOULDBLOCK;
    why = std::strerror(errno);
    ::close(fd);
    return inUse ? Lock::InUse : Lock::Unavailable;
  }
  g.lockFd = fd;
  return Lock::Held;
}

void dropLock() {
  if (g.lockFd >= 0) ::close(g.lockFd);
  g.lockFd = -1;
}

std::string tempPrefix(const std::string& target) {
  std::string prefix(1, '.');  // appended to, not built from a literal: GCC 12 warns falsely
  prefix += fs::path(target).filename().string();
  return prefix += ".tmp-";
}

// Temporary files a killed program left beside the profile; only the lock's holder may remove
// them, since another program's may be in use.
void removeLeftTemporaries(const std::string& target) {
  std::error_code ec;
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  const std::string prefix = tempPrefix(target);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) ::unlink(entry.path().c_str());
  }
}

// The private copy a second program plays on: a fresh folder of its own.
bool makeCopy() {
  auto folder = std::make_unique<TemporaryFolder>(kCopyFolderPrefix);
  if (!folder->made()) return false;
  g.target = (*folder / "profile").string();
  g.copyDir = std::move(folder);
  return true;
}

// Lets go of the lock and the copy; the next use opens the store again.
void release() {
  dropLock();
  g.notKept = NotKept::kNone;
  g.copyDir.reset();
  g.target.clear();
  g.mode = Mode::Own;
  g.open = false;
  g.values.clear();
}

// Reads at most limit + 1 bytes of the profile, without waiting on anything that is not a
// regular file and without following a link put in place meanwhile.
ReadResult readProfile(const std::string& target, std::string& bytes, std::string& why,
                       size_t limit = kMaxFileBytes) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Absent;
    why = errno == ELOOP ? "it became a symbolic link" : std::strerror(errno);
    return errno == ELOOP ? ReadResult::NotAFile : ReadResult::Failed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = std::string("it is ") + kindOf(st.st_mode);
    ::close(fd);
    return ReadResult::NotAFile;
  }
  char buf[65536];
  while (bytes.size() <= limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit + 1 - bytes.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      ::close(fd);
      return ReadResult::Failed;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Read;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool flushNow();

// Plays on a private copy, saying why; with no copy to be had, nothing is saved at all.
void playOnACopy(const std::string& why, NotKept reason) {
  g.mode = Mode::Copy;
  g.notKept = reason;
  log::report("%s; playing on a copy that is not saved back", why.c_str());
  if (!makeCopy()) g.mode = Mode::Refused;
}

void ensureOpen() {
  if (g.open) return;
  g.open = true;
  g.values.clear();
  g.mode = Mode::Own;
  g.notKept = NotKept::kNone;
  const std::string path = currentPath();
  g.target = followLinks(path);
  if (g.target.empty()) return refuse(path, "a loop of symbolic links", NotKept::kUnusable);
  // Only a regular file is opened at all: opening a device can do things of its own.
  struct stat st;
  if (::stat(g.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return refuse(path, std::string("it is ") + kindOf(st.st_mode), NotKept::kUnusable);

  std::string lockWhy;
  const Lock lock = takeLock(g.target, lockWhy);
  std::string bytes, why;
  switch (readProfile(g.target, bytes, why)) {
    case ReadResult::NotAFile:
      release();
      g.open = true;
      return refuse(path, why, NotKept::kUnusable);
    case ReadResult::Failed:
      // There but unreadable (another user's file, or its permissions taken away): saving would
      // replace it with the defaults, so nothing is saved over it.
      release();
      g.open = true;
      return refuse(path, "it cannot be read: " + why, NotKept::kUnreadable);
    case ReadResult::Absent:
    case ReadResult::Read:
      break;
  }

  FileContents contents = parseFile(bytes);
  for (const Entry& e : contents.entries) g.values[e.key] = Value{e.isFloat, e.i, e.f};
  if (lock == Lock::InUse)
    return playOnACopy("profile " + log::quoted(path) + " is in use by another mirajion",
                       NotKept::kInUse);
  if (lock == Lock::Unavailable)
    return playOnACopy("the lock " + log::quoted(g.target + ".lock") + " of profile " +
                           log::quoted(path) + " cannot be taken (" + lockWhy + ")",
                       NotKept::kUnlocked);
  removeLeftTemporaries(g.target);

  if (!contents.tooLarge && contents.firstBadLine == 0) return;
  const std::string what = contents.tooLarge
                               ? "is larger than " + std::to_string(kMaxFileBytes) + " bytes"
                               : "is damaged at line " + std::to_string(contents.firstBadLine);
  const std::string kept =
      contents.tooLarge ? "the entries of its start kept" : "readable entries kept";
  // Set aside under another name, never copied: a copy could fill the disk the next save needs.
  const std::string aside = setAside(g.target, true);
  if (aside.empty()) {
    // Not to be lost by the next save: it stays as it is, and this run saves nothing.
    log::report(
        "profile %s %s; %s, nothing is saved over the file (it could not be "
        "set aside: %s)",
        log::quoted(path).c_str(), what.c_str(), kept.c_str(), std::strerror(errno));
    dropLock();
    g.mode = Mode::Refused;
    g.notKept = NotKept::kDamagedInPlace;
    return;
  }
  log::report("profile %s %s; %s, %s file kept as %s", log::quoted(path).c_str(), what.c_str(),
              kept.c_str(), contents.tooLarge ? "the whole" : "damaged",
              log::quoted(aside).c_str());
  flushNow();
}

std::string serialise() {
  std::vector<Entry> entries;
  entries.reserve(g.values.size());
  for (const auto& [k, v] : g.values) entries.push_back(Entry{k, v.isFloat, v.i, v.f});
  return formatFile(entries);
}

// A fresh temporary file beside `target`, created for this write only (an existing file or link
// of that name is never opened); -1 with errno set when none could be made.
int createTemporary(const std::string& target, std::string& name) {
  fs::path dir = fs::path(target).parent_path();
  const std::string prefix = (dir / tempPrefix(target)).string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char noise[8];
    if (::getentropy(noise, sizeof noise) != 0) return -1;
    char hex[sizeof noise * 2 + 1];
    for (size_t i = 0; i < sizeof noise; ++i) std::snprintf(hex + 2 * i, 3, "%02x", noise[i]);
    name = prefix + hex;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Rewrites the file at `target` with `bytes` beside itself, synced and renamed over it. Only a
// regular file is ever replaced. On failure returns the step that failed and sets *err.
const char* writeDurably(const std::string& target, const std::string& bytes, int* err,
                         bool makeFolder = true) {
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (makeFolder) fs::create_directories(dir, ec);
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return *err = S_ISLNK(st.st_mode) ? ELOOP : EINVAL, "check";
  std::string tmp;
  const int fd = createTemporary(target, tmp);
  if (fd < 0) return *err = errno, "create";
  if (exists) ::fchmod(fd, st.st_mode & 07777);  // a profile kept private stays private
  const char* failedStep = nullptr;
  if (!writeAll(fd, bytes)) failedStep = "write", *err = errno;
  if (!failedStep && ::fsync(fd) != 0) failedStep = "sync", *err = errno;
  if (::close(fd) != 0 && !failedStep) failedStep = "close", *err = errno;
  if (!failedStep && ::rename(tmp.c_str(), target.c_str()) != 0)
    failedStep = "rename", *err = errno;
  if (failedStep) {
    ::unlink(tmp.c_str());
    return failedStep;
  }
  // The rename is durable only once the folder's entry is on disk.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return nullptr;
}

std::atomic<void (*)()> g_beforeWrite{nullptr};

// Every write of the file, from the caller's thread (flush) or from the writer's own thread
// (flushLater). One write at a time; a snapshot waiting for the thread is replaced by a newer
// one, so the file only ever moves forward to later values. A failing write says so once for
// each cause until one succeeds; the values stay in memory and the next flush writes them again.
class Writer {
 public:
  ~Writer() { stop(); }

  // Writes now, after whatever the thread was given; the snapshot waiting is older than these
  // bytes and is dropped.
  bool writeNow(const std::string& path, const std::string& bytes) {
    std::unique_lock lock(mutex_);
    pending_.reset();
    idle_.wait(lock, [this] { return !busy_; });
    return write(lock, path, bytes);
  }

  // Hands the bytes to the thread and returns at once.
  void submit(std::string path, std::string bytes) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A page has no threads; its storage takes the whole profile at once, without a disk.
    writeNow(path, bytes);
    return;
#endif
    std::lock_guard lock(mutex_);
    // A snapshot already waiting means the thread is awake for it: this one just replaces it.
    const bool wake = !pending_;
    pending_ = Snapshot{std::move(path), std::move(bytes)};
    if (!thread_.joinable()) {
      quit_ = false;
      thread_ = std::thread([this] { run(); });
    }
    if (wake) wake_.notify_one();
  }

  // Waits until the thread has written everything it was given; whether the last write worked.
  bool drain() {
    std::unique_lock lock(mutex_);
    hurry_ = true;
    wake_.notify_one();
    idle_.wait(lock, [this] { return !busy_ && !pending_; });
    hurry_ = false;
    return lastOk_;
  }

  // Writes what is waiting and ends the thread.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

  void forgetFailure() {
    std::lock_guard lock(mutex_);
    failureSaid_ = failureToShow_ = 0;
    lastOk_ = true;
  }

  int takeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failureToShow_, 0);
  }

 private:
  struct Snapshot {
    std::string path, bytes;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (!pending_) break;  // quitting with nothing left
      // Saves close together share one write: each sync of the disk is felt by the whole
      // machine. Nobody waits meanwhile; close and waitForWrites cut the gap short.
      wake_.wait_until(lock, lastWrite_ + kGapBetweenWrites, [this] { return quit_ || hurry_; });
      if (!pending_) continue;
      Snapshot next = std::move(*pending_);
      pending_.reset();
      busy_ = true;
      write(lock, next.path, next.bytes);
      lastWrite_ = std::chrono::steady_clock::now();
      busy_ = false;
      idle_.notify_all();
    }
  }

  // Runs with the lock held on entry and exit; the file work itself happens unlocked, so a
  // newer snapshot can be handed over meanwhile.
  bool write(std::unique_lock<std::mutex>& lock, const std::string& path,
             const std::string& bytes) {
    writing_.lock();
    lock.unlock();
    if (auto hook = g_beforeWrite.load()) hook();
    int err = 0;
    const char* failedStep = writeDurably(path, bytes, &err);
    lock.lock();
    writing_.unlock();
    lastOk_ = failedStep == nullptr;
    if (lastOk_) {
      failureSaid_ = 0;
    } else if (failureSaid_ != err) {
      log::report("cannot save profile %s (%s: %s); values kept, retrying on the next save",
                  log::quoted(path).c_str(), failedStep, std::strerror(err));
      failureSaid_ = err;
      failureToShow_ = err != 0 ? err : EIO;
    }
    return lastOk_;
  }

  std::mutex mutex_;    // guards everything below
  std::mutex writing_;  // held for the length of one file write
  std::condition_variable wake_, idle_;
  static constexpr std::chrono::milliseconds kGapBetweenWrites{100};

  std::optional<Snapshot> pending_;
  bool busy_ = false, quit_ = false, hurry_ = false, lastOk_ = true;
  // The error of the failing saves, said once for each cause until one works; and the error not
  // yet taken by takeFailure.
  int failureSaid_ = 0, failureToShow_ = 0;
  std::chrono::steady_clock::time_point lastWrite_;
  std::thread thread_;
};

Writer& writer() {
  static Writer w;  // at exit, writes what is waiting before the program ends
  return w;
}

bool flushNow() {
  if (g.mode == Mode::Refused) return false;
  return writer().writeNow(g.target, serialise());
}

void set(const std::string& key, Value v) {
  ensureOpen();
  g.values[key] = v;
  trace::event("store", [&](JsonWriter& w) {
    w.field("action", "set");
    w.field("key", key);
    if (v.isFloat)
      w.field("value", v.f);
    else
      w.field("value", v.i);
  });
}

}  // namespace

void setPath(const std::string& path) {
  writer().drain();
  writer().forgetFailure();
  release();
  g.path = path;
}

std::string path() {
  return currentPath();
}

std::string defaultPath() {
  return user_dirs::dataHome() + "/mirajion/profile";
}

int getInt(const std::string& key, int defaultValue) {
  ensureOpen();
  auto it = g.values.find(key);
  if (it == g.values.end()) return defaultValue;
  const Value& v = it->second;
  if (!v.isFloat) return v.i;
  if (!std::isfinite(v.f)) return defaultValue;
  return static_cast<int>(std::clamp(v.f, -2147483520.0f, 2147483520.0f));
}

float getFloat(const std::string& key, float defaultValue) {
  ensureOpen();
  auto it = g.values.find(key);
  if (it == g.values.end()) return defaultValue;
  const Value& v = it->second;
  return v.isFloat ? v.f : static_cast<float>(v.i);
}

void setInt(const std::string& key, int value) {
  set(key, Value{false, value, 0});
}
void setFloat(const std::string& key, float value) {
  set(key, Value{true, 0, value});
}

bool flush() {
  ensureOpen();
  trace::event("store", [](JsonWriter& w) { w.field("action", "flush"); });
  const bool ok = flushNow();
  if (ok) trace::event("store", [](JsonWriter& w) { w.field("action", "written"); });
  return ok;
}

void flushLater() {
  ensureOpen();
  trace::event("store", [](JsonWriter& w) { w.field("action", "flush"); });
  if (g.mode != Mode::Refused) writer().submit(g.target, serialise());
}

void setWriteHookForTests(void (*hook)()) {
  g_beforeWrite = hook;
}

bool waitForWrites() {
  return writer().drain();
}

NotKept notKept() {
  return g.open ? g.notKept : NotKept::kNone;
}

int takeSaveFailure() {
  return writer().takeFailure();
}

bool resetAside(std::string& aside, std::string& why) {
  ensureOpen();
  aside.clear();
  if (g.mode != Mode::Own) {
    why = g.mode == Mode::Copy ? "this run plays on a copy of it" : "this run does not write it";
    return false;
  }
  // The writes still waiting go first, so that none of them brings the old file back once it is
  // set aside.
  writer().drain();
  struct stat st;
  if (::lstat(g.target.c_str(), &st) == 0) {
    aside = setAside(g.target, false, "reset");
    if (aside.empty()) {
      why = std::strerror(errno);
      return false;
    }
  } else if (errno != ENOENT) {
    why = std::strerror(errno);  // there may be a file: it is not saved over
    return false;
  }
  g.values.clear();
  trace::event("store", [](JsonWriter& w) { w.field("action", "flush"); });
  if (flushNow()) trace::event("store", [](JsonWriter& w) { w.field("action", "written"); });
  return true;
}

bool contains(const std::string& key) {
  ensureOpen();
  return g.values.count(key) != 0;
}

std::vector<std::string> keys() {
  ensureOpen();
  std::vector<std::string> out;
  for (const auto& kv : g.values) out.push_back(kv.first);
  return out;
}

void close() {
  // What the thread was given is written before the store lets go; a write that failed is tried
  // once more with the values as they are now.
  if (!writer().drain() && g.open) flushNow();
  writer().stop();
  writer().forgetFailure();
  release();
}

FileContents parseFile(std::string_view bytes, size_t limit) {
  FileContents out;
  if (bytes.size() > limit) {
    // Only the whole lines of the file's start are read.
    out.tooLarge = true;
    const size_t lastLine = bytes.substr(0, limit).rfind('\n');
    bytes = bytes.substr(0, lastLine == std::string_view::npos ? 0 : lastLine + 1);
  }
  // A byte order mark an editor put first is not part of the first key.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  int lineNo = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string key;
    Value v;
    if (parseLine(line, key, v)) {
      out.entries.push_back(Entry{std::move(key), v.isFloat, v.i, v.f});
    } else if (out.firstBadLine == 0) {
      out.firstBadLine = lineNo;
    }
  }
  if (bytes.find('\0') != std::string_view::npos && out.firstBadLine == 0) out.firstBadLine = 1;
  if (out.tooLarge) {
    // Kept: the entries, in file order, for as long as the file they make stays within the
    // limit, so that the store written from them reads whole next time.
    std::map<std::string, size_t> lineSize;
    const size_t header = formatFile({}).size();
    size_t size = header;
    size_t kept = 0;
    for (; kept < out.entries.size(); ++kept) {
      const Entry& e = out.entries[kept];
      const size_t line = formatFile({e}).size() - header;
      auto [it, fresh] = lineSize.try_emplace(e.key, 0);
      const size_t next = size - it->second + line;
      if (next > limit) {
        if (fresh) lineSize.erase(it);
        break;
      }
      size = next;
      it->second = line;
    }
    out.entries.resize(kept);
  }
  return out;
}

std::string formatFile(const std::vector<Entry>& entries) {
  std::string out = "# mirajion profile\n";
  for (const Entry& e : entries) {
    out += escapeKey(e.key);
    out += e.isFloat ? " float " : " int ";
    out += formatValue(Value{e.isFloat, e.i, e.f});
    out += '\n';
  }
  return out;
}

std::string setAside(const std::string& path, bool keep, std::string_view why) {
  const std::string target = followLinks(path);
  if (target.empty()) {
    errno = ELOOP;
    return {};
  }
  struct stat original;
  if (::stat(target.c_str(), &original) != 0) return {};
  for (int n = 1; n < 10000; ++n) {
    const std::string aside = target + "." + std::string(why) + "-" + std::to_string(n);
    if (::link(target.c_str(), aside.c_str()) == 0) {
      if (!keep) ::unlink(target.c_str());
      return aside;
    }
    if (errno == EEXIST) {
      // Already set aside under this name by a run that could not replace it (a full disk):
      // the same file, which needs no further name.
      struct stat there;
      if (::stat(aside.c_str(), &there) == 0 && there.st_dev == original.st_dev &&
          there.st_ino == original.st_ino) {
        if (!keep) ::unlink(target.c_str());
        return aside;
      }
      continue;
    }
    // No second names on this file system (or in the browser's): a rename, which replaces what
    // it moves over, so the name is checked free first (only the lock's holder sets aside).
    if (errno != EPERM && errno != EMLINK && errno != ENOSYS && errno != EOPNOTSUPP) return {};
    struct stat st;
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return {};
    return ::rename(target.c_str(), aside.c_str()) == 0 ? aside : std::string();
  }
  errno = EEXIST;
  return {};
}

ReadResult readFile(const std::string& path, size_t limit, std::string& bytes, std::string& why) {
  bytes.clear();
  const std::string target = followLinks(path);
  if (target.empty()) {
    why = "a loop of symbolic links";
    return ReadResult::NotAFile;
  }
  return readProfile(target, bytes, why, limit);
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& why,
                 bool makeFolder) {
  // As for the profile: a link is written through, and only a regular file is replaced.
  const std::string target = followLinks(path);
  if (target.empty()) {
    why = "a loop of symbolic links";
    return false;
  }
  if (struct stat st; ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = std::string("it is ") + kindOf(st.st_mode);
    return false;
  }
  int err = 0;
  if (const char* failedStep = writeDurably(target, bytes, &err, makeFolder)) {
    why = std::string(failedStep) + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace eng::store
