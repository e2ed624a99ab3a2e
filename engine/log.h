// The system log, the engine's one way of saying something. On the desktop it is standard error,
// one "L/tag: message" line per entry (L is D for debug, W for warning, E for error); debug
// lines, and the other lines meant for whoever follows a run closely, are written only when the
// log is verbose (--verbose). The problems the player should hear of (a picture that does not
// load, a profile that cannot be saved) are reports: "mirajion: ..." lines, always written.
#pragma once

#include <string>
#include <string_view>

namespace eng::log {
void setVerbose(bool on);
bool verbose();
void debug(const char* tag, const std::string& message);
void warning(const char* tag, const std::string& message);
void error(const char* tag, const std::string& message);
// A "mirajion: <the formatted text>" line, written whole.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text from a file, in single quotes, for a line that quotes it: control characters and bytes
// that are not UTF-8 (which a terminal could take as commands) are shown as \xNN.
std::string quoted(std::string_view text);
// The same without the quotes, for a name that leads its line ("FILE:LINE: ...").
std::string shown(std::string_view text);
}  // namespace eng::log
