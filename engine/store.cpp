// The durable profile store: ints and floats by key, kept in memory and rewritten whole on flush.
//
// File format (UTF-8 text, one entry a line, '#' lines are comments):
//   # mirajion profile
//   lv int 4
//   volume float 0.75
// A key is written with '%', whitespace and control bytes as %XX; an int is a decimal integer, a
// float the shortest decimal that reads back as the same float. A line that does not read as
// KEY int|float VALUE marks the file as damaged: its other entries are kept, the damaged file is
// copied aside as PATH.damaged-N, and the store is rewritten at once from what could be read.
#include "engine/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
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
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/decimal_text.h"
#include "engine/trace.h"

namespace eng::store {

namespace {

struct Value {
  bool isFloat = false;
  int i = 0;
  float f = 0;
};

struct State {
  bool open = false;
  std::string path;  // empty: the default path
  std::map<std::string, Value> values;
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

// Writes the bytes to a new file at path (never over an existing one), synced.
bool writeNewFile(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// Keeps a damaged file beside the store as PATH.damaged-N (the first free N); returns its name,
// or empty when it could not be kept.
std::string keepDamaged(const std::string& path, const std::string& bytes) {
  for (int n = 1; n < 10000; ++n) {
    std::string aside = path + ".damaged-" + std::to_string(n);
    if (writeNewFile(aside, bytes)) return aside;
    if (errno != EEXIST) return {};
  }
  return {};
}

bool flushNow();

void ensureOpen() {
  if (g.open) return;
  g.open = true;
  g.values.clear();
  std::string path = currentPath();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno != ENOENT && errno != ENOTDIR)
      std::fprintf(stderr, "mirajion: cannot read profile '%s': %s; starting empty\n", path.c_str(),
                   std::strerror(errno));
    return;
  }
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool readError = std::ferror(f);
  std::fclose(f);
  if (readError) {
    std::fprintf(stderr, "mirajion: cannot read profile '%s'; starting empty\n", path.c_str());
    return;
  }

  FileContents contents = parseFile(bytes);
  for (const Entry& e : contents.entries) g.values[e.key] = Value{e.isFloat, e.i, e.f};
  const int firstBadLine = contents.firstBadLine;
  if (firstBadLine == 0) return;

  std::string aside = keepDamaged(path, bytes);
  if (aside.empty()) {
    std::fprintf(stderr,
                 "mirajion: profile '%s' is damaged at line %d; readable entries kept (the "
                 "damaged file could not be copied aside: %s)\n",
                 path.c_str(), firstBadLine, std::strerror(errno));
    return;
  }
  std::fprintf(stderr,
               "mirajion: profile '%s' is damaged at line %d; readable entries kept, damaged "
               "file kept as '%s'\n",
               path.c_str(), firstBadLine, aside.c_str());
  flushNow();
}

std::string serialise() {
  std::vector<Entry> entries;
  entries.reserve(g.values.size());
  for (const auto& [k, v] : g.values) entries.push_back(Entry{k, v.isFloat, v.i, v.f});
  return formatFile(entries);
}

// Rewrites the file at `path` with `bytes` beside itself, synced and renamed over it. On failure
// returns the step that failed and sets *err.
const char* writeDurably(const std::string& path, const std::string& bytes, int* err) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  fs::create_directories(dir, ec);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return *err = errno, "create";
  const char* failedStep = nullptr;
  if (!writeAll(fd, bytes)) failedStep = "write", *err = errno;
  if (!failedStep && ::fsync(fd) != 0) failedStep = "sync", *err = errno;
  if (::close(fd) != 0 && !failedStep) failedStep = "close", *err = errno;
  if (!failedStep && ::rename(tmp.c_str(), path.c_str()) != 0) failedStep = "rename", *err = errno;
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

// Every write of the file, from the caller's thread (flush) or from the writer's own thread
// (flushLater). One write at a time; a snapshot waiting for the thread is replaced by a newer
// one, so the file only ever moves forward to later values. A failing write says so once until
// one succeeds; the values stay in memory and the next flush writes them again.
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
    failureReported_ = false;
    lastOk_ = true;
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
    int err = 0;
    const char* failedStep = writeDurably(path, bytes, &err);
    lock.lock();
    writing_.unlock();
    lastOk_ = failedStep == nullptr;
    if (lastOk_) {
      failureReported_ = false;
    } else if (!failureReported_) {
      std::fprintf(
          stderr,
          "mirajion: cannot save profile '%s' (%s: %s); values kept, retrying on the next save\n",
          path.c_str(), failedStep, std::strerror(err));
      failureReported_ = true;
    }
    return lastOk_;
  }

  std::mutex mutex_;    // guards everything below
  std::mutex writing_;  // held for the length of one file write
  std::condition_variable wake_, idle_;
  static constexpr std::chrono::milliseconds kGapBetweenWrites{100};

  std::optional<Snapshot> pending_;
  bool busy_ = false, quit_ = false, hurry_ = false, lastOk_ = true, failureReported_ = false;
  std::chrono::steady_clock::time_point lastWrite_;
  std::thread thread_;
};

Writer& writer() {
  static Writer w;  // at exit, writes what is waiting before the program ends
  return w;
}

bool flushNow() {
  return writer().writeNow(currentPath(), serialise());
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
  g.open = false;
  g.values.clear();
  g.path = path;
}

std::string defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/mirajion/profile";
  const char* home = std::getenv("HOME");
  std::string h = (home && home[0]) ? home : "";
  if (h.empty())
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  if (h.empty()) h = std::string(".");  // not from a literal: GCC 12 warns falsely at -O3
  return h + "/.local/share/mirajion/profile";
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
  return flushNow();
}

void flushLater() {
  ensureOpen();
  trace::event("store", [](JsonWriter& w) { w.field("action", "flush"); });
  writer().submit(currentPath(), serialise());
}

bool waitForWrites() {
  return writer().drain();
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
  g.open = false;
  g.values.clear();
}

FileContents parseFile(std::string_view bytes) {
  FileContents out;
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

bool replaceFile(const std::string& path, const std::string& bytes, std::string& why) {
  int err = 0;
  if (const char* failedStep = writeDurably(path, bytes, &err)) {
    why = std::string(failedStep) + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace eng::store
