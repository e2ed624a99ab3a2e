// The event trace: one JSON object a line, each with the frame and the event name.
#pragma once

#include <string>

#include "engine/json.h"

namespace eng::trace {
// Starts writing to the file (empty path: off): a regular file, made or emptied, or a path that
// names nothing yet; anything else (a FIFO, a device, a folder) is refused. False with the reason
// in `why`.
bool open(const std::string& path, std::string* why = nullptr);
void close();
bool enabled();
// True once a line could not be written (said once on standard error): the trace is cut short.
bool failed();
// Writes {"frame":N,"event":event, ...fields written by fill}.
void event(const char* event, const std::function<void(JsonWriter&)>& fill);
}  // namespace eng::trace
