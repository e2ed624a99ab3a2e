// The system log on the desktop: standard error, written whole per line.
#include "engine/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace eng::log {
namespace {
std::atomic<bool> g_verbose{false};

void write(char level, const char* tag, const std::string& message) {
  std::fprintf(stderr, "%c/%s: %s\n", level, tag, message.c_str());
}
}  // namespace

void setVerbose(bool on) {
  g_verbose = on;
}
bool verbose() {
  return g_verbose;
}

void debug(const char* tag, const std::string& message) {
  if (g_verbose) write('D', tag, message);
}
void warning(const char* tag, const std::string& message) {
  write('W', tag, message);
}
void error(const char* tag, const std::string& message) {
  write('E', tag, message);
}

void report(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line = "mirajion: ";
  if (n > 0) {
    const size_t start = line.size();
    line.resize(start + static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data() + start, static_cast<size_t>(n) + 1, format, again);
    line.resize(start + static_cast<size_t>(n));
  }
  va_end(again);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}
}  // namespace eng::log
