// The system log on the desktop: standard error, written whole per line.
#include "engine/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/utf8.h"

namespace eng::log {
namespace {
// Atomic, so one thread may switch it while others are logging.
std::atomic<bool> g_verbose{false};

// The message goes through %s, so anything after a NUL in it is not written. Nothing is escaped
// here; text from outside should go through quoted() or shown() first.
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
  // The caller has already built the message by now, so costly ones are worth guarding with
  // verbose().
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
  // The measuring pass uses up `args`, so the copy for the writing pass has to be taken before it.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line = "mirajion: ";
  if (n > 0) {
    const size_t start = line.size();
    // One extra byte for the NUL that vsnprintf writes, cut off again below: for "42", n is 2,
    // three bytes are added and two stay.
    line.resize(start + static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data() + start, static_cast<size_t>(n) + 1, format, again);
    line.resize(start + static_cast<size_t>(n));
  }
  va_end(again);
  line += '\n';
  // One call for prefix, text and newline keeps lines from different threads from mixing.
  std::fwrite(line.data(), 1, line.size(), stderr);
}
std::string quoted(std::string_view text) {
  return "'" + shown(text) + "'";
}

std::string shown(std::string_view text) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
  };
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Newlines are escaped too, so the result stays on one line.
      if (c < 0x20 || c == 0x7f)
        escape(c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence (shortest form, no surrogate) is kept, but for the C1 controls.
    size_t length = 0;
    const char32_t cp = utf8::decode(text, i, length);
    // Only one byte is escaped before decoding resumes, so good text right after a bad byte is
    // kept. U+0085, stored as C2 85, comes out as \xc2\x85.
    if (length == 0 || (cp >= 0x80 && cp <= 0x9F)) {
      escape(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace eng::log
