// The system log on the desktop: standard error, written whole per line.
#include "engine/log.h"

#include <atomic>
#include <cstdio>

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
}  // namespace eng::log
