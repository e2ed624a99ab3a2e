// The event trace file: one compact JSON object a line, written and flushed as events happen so
// that a run that ends early still leaves every line before the end.
#include "engine/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng::trace {

namespace {
FILE* g_file = nullptr;
}

bool open(const std::string& path) {
  close();
  if (path.empty()) return true;
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    eng::log::report("cannot write trace '%s': %s", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void close() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

bool enabled() {
  return g_file != nullptr;
}

void event(const char* event, const std::function<void(JsonWriter&)>& fill) {
  if (!g_file) return;
  JsonWriter w;
  w.beginObject();
  w.field("frame", static_cast<long long>(engine::frame()));
  w.field("event", event);
  if (fill) fill(w);
  w.endObject();
  std::string line = w.str();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), g_file);
  std::fflush(g_file);
}

}  // namespace eng::trace
