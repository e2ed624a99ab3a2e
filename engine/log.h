// The system log. On the desktop it is standard error, one "L/tag: message" line per entry
// (L is D for debug, W for warning, E for error).
#pragma once

#include <string>

namespace eng::log {
void debug(const char* tag, const std::string& message);
void warning(const char* tag, const std::string& message);
void error(const char* tag, const std::string& message);
}  // namespace eng::log
