// The vibrations, passed to the backend's device.
#include "engine/haptics.h"

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng::haptics {

namespace {
bool g_enabled = true;
}  // namespace

void setEnabled(bool on) {
  g_enabled = on;
}

bool enabled() {
  return g_enabled;
}

bool available() {
  Backend* b = engine::backend();
  return b && b->canVibrate();
}

void pulse(int milliseconds) {
  if (!g_enabled || milliseconds <= 0) return;
  if (Backend* b = engine::backend()) b->vibrate(milliseconds);
}

}  // namespace eng::haptics
