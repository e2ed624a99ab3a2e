// The event trace file: one compact JSON object a line, written as events happen so that a run
// that ends early (or is killed) still leaves every line before the end. Every write is checked.
#include "engine/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng::trace {

namespace {
int g_fd = -1;
std::string g_path;
bool g_failed = false;

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool writeAll(const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(g_fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool open(const std::string& path, std::string* why) {
  close();
  g_failed = false;
  if (path.empty()) return true;
  // Never waits on a FIFO (opening one to write blocks until a reader comes) nor writes a device.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (why) *why = std::string("it is ") + kindOf(st.st_mode);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = std::string("it is ") + kindOf(st.st_mode);
    ::close(fd);
    return false;
  }
  g_fd = fd;
  g_path = path;
  return true;
}

void close() {
  if (g_fd < 0) return;
  if (::close(g_fd) != 0 && !g_failed) {
    g_failed = true;
    eng::log::report("cannot write trace %s: %s; the trace is cut short",
                     eng::log::quoted(g_path).c_str(), std::strerror(errno));
  }
  g_fd = -1;
}

bool enabled() {
  return g_fd >= 0;
}

bool failed() {
  return g_failed;
}

void event(const char* event, const std::function<void(JsonWriter&)>& fill) {
  if (g_fd < 0) return;
  JsonWriter w;
  w.beginObject();
  w.field("frame", static_cast<long long>(engine::frame()));
  w.field("event", event);
  if (fill) fill(w);
  w.endObject();
  std::string line = w.str();
  line += '\n';
  // Written at once, so that a run that ends early still leaves every line before the end.
  if (g_failed || writeAll(line)) return;
  g_failed = true;
  eng::log::report("cannot write trace %s: %s; the trace is cut short",
                   eng::log::quoted(g_path).c_str(),
                   errno != 0 ? std::strerror(errno) : "nothing written");
}

}  // namespace eng::trace
