// The system log. On the desktop it is standard error, one "L/tag: message" line per entry
// (L is D for debug, W for warning, E for error). Debug lines, and the other lines meant for
// whoever follows a run closely, are written only when the log is verbose (--verbose).
#pragma once

#include <string>

namespace eng::log {
void setVerbose(bool on);
bool verbose();
void debug(const char* tag, const std::string& message);
void warning(const char* tag, const std::string& message);
void error(const char* tag, const std::string& message);
}  // namespace eng::log
