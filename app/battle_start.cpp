// The battle's beginning, told to its one watcher.
#include "app/battle_start.h"

namespace battle_start {

namespace {
std::function<void()>& watcher() {
  static std::function<void()> w;
  return w;
}
}  // namespace

void setWatcher(std::function<void()> w) {
  watcher() = std::move(w);
}

void aboutToSetUp() {
  if (watcher()) watcher()();
}

}  // namespace battle_start
