// The event trace: one JSON object a line, each with the frame and the event name.
#pragma once

#include <string>

#include "engine/json.h"

namespace eng::trace {
// Starts writing to the file (empty path: off).
bool open(const std::string& path);
void close();
bool enabled();
// Writes {"frame":N,"event":event, ...fields written by fill}.
void event(const char* event, const std::function<void(JsonWriter&)>& fill);
}  // namespace eng::trace
