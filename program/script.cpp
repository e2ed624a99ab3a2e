// Reading scripts: one command a line, '#' starts a comment. The whole file is checked before
// anything runs, so a bad line never leaves a run half done.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/profile.h"
#include "engine/decimal_text.h"
#include "engine/log.h"
#include "program/program.h"

namespace program {

namespace {

// A token for an error message: bytes that would upset a terminal are shown as \xNN.
using eng::log::quoted;

// The whole token must be a number: `12x` stops at the x and fails, as do `+5`, an empty token and
// a value too big for 64 bits. After a failure `out` may already hold the leading digits, so
// callers must not use it.
bool parseInt(const std::string& s, int64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// As parseInt(), but a minus sign is refused too.
bool parseUnsigned(const std::string& s, uint64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// A bound of a key's range as a person writes it (1, 10001, -4999).
std::string shortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Leaves `out` alone on failure. Infinity and NaN are refused, so the range checks of the callers
// can rely on ordinary comparisons.
bool parseReal(const std::string& s, double& out) {
  double v = 0;
  if (!eng::readDecimal(s, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// One row of the command table: the word, its operation, how many arguments it takes, and the
// usage text shown when that count is wrong. An args of -1 leaves the count to the command's own
// case.
struct Shape {
  const char* name;
  Op op;
  int args;
  const char* usage;
};

// `frames` and `wait` share one operation, so what runs is a frame count either way;
// parseCommand() tells them apart by the word itself.
constexpr Shape kShapes[] = {
    {"seed", Op::Seed, 1, "seed N"},
    {"store", Op::Store, 2, "store KEY VALUE"},
    {"start", Op::Start, -1, "start title|stage|battle N|demo"},
    {"frames", Op::Frames, 1, "frames N"},
    {"wait", Op::Frames, 1, "wait SECONDS"},
    {"down", Op::Down, 2, "down X Y"},
    {"move", Op::Move, 2, "move X Y"},
    {"up", Op::Up, 2, "up X Y"},
    {"tap", Op::Tap, 2, "tap X Y"},
    {"drag", Op::Drag, 5, "drag X0 Y0 X1 Y1 N"},
    {"background", Op::Background, 0, "background"},
    {"foreground", Op::Foreground, 0, "foreground"},
    {"autoplay", Op::Autoplay, 1, "autoplay on|off"},
    {"key", Op::Key, 1, "key escape|p|m|f11|f3|enter|up|down|left|right"},
    {"focus", Op::Focus, 1, "focus out|in"},
    {"dump", Op::Dump, 0, "dump"},
    {"screenshot", Op::Screenshot, 1, "screenshot FILE"},
    {"windowshot", Op::WindowShot, 1, "windowshot FILE"},
    {"quit", Op::Quit, 0, "quit"},
};

std::string argumentCount(int n) {
  return n == 0 ? "no arguments" : n == 1 ? "1 argument" : std::to_string(n) + " arguments";
}

// Reads one command from its words; returns the reason when the line is bad.
std::optional<std::string> parseCommand(const std::vector<std::string>& words, Command& cmd) {
  const Shape* shape = nullptr;
  // Needs at least one word; parseScript() skips empty lines before calling.
  for (const Shape& s : kShapes)
    if (words[0] == s.name) shape = &s;
  if (!shape) return "unknown command " + quoted(words[0]);
  cmd.op = shape->op;

  std::vector<std::string> args(words.begin() + 1, words.end());
  const int given = static_cast<int>(args.size());
  // From here on, a command with a fixed count can index args without checking its size again.
  if (shape->args >= 0 && given != shape->args)
    return quoted(shape->name) + " takes " + argumentCount(shape->args) + " (" + shape->usage +
           "), got " + std::to_string(given);

  // A touch point: any finite number, those far off the screen taken at kFarPoint.
  auto real = [&](int i, float& into) -> std::optional<std::string> {
    double v;
    if (!parseReal(args[i], v)) return "bad number " + quoted(args[i]);
    // Clamped while still a double, because converting a double beyond a float's range is
    // undefined.
    into = static_cast<float>(std::clamp(v, -kFarPoint, kFarPoint));
    return std::nullopt;
  };
  auto count = [&](int i, int64_t& into) -> std::optional<std::string> {
    // Negative counts fail here, as do those above INT_MAX.
    if (!parseInt(args[i], into) || into < 0 || into > INT_MAX)
      return "bad frame count " + quoted(args[i]) + " (a whole number from 0)";
    return std::nullopt;
  };

  switch (cmd.op) {
    case Op::Seed:
      if (!parseUnsigned(args[0], cmd.seed) || cmd.seed > kMaxSeed)
        return "bad seed " + quoted(args[0]) + " (a whole number from 0 to " +
               std::to_string(kMaxSeed) + ")";
      return std::nullopt;

    case Op::Store: {
      const ProfileKey* key = findProfileKey(args[0]);
      if (!key) {
        std::string names;
        for (const ProfileKey& k : profileKeys())
          names += std::string(names.empty() ? "" : " ") + k.name;
        return "unknown profile key " + quoted(args[0]) + " (keys: " + names + ")";
      }
      // The name comes from the key table, and isFloat decides whether ScriptRunner::begin()
      // stores the value as a float or as an int.
      cmd.text = key->name;
      cmd.isFloat = key->isFloat;
      const std::string range = " from " + shortNumber(key->min) + " to " + shortNumber(key->max);
      if (key->isFloat) {
        if (!parseReal(args[1], cmd.value))
          return "bad number " + quoted(args[1]) + " for " + quoted(key->name);
        // The key holds a float: the value as the store will keep it must be in range.
        const double kept = static_cast<double>(static_cast<float>(
            std::clamp(cmd.value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX))));
        // Judged after rounding to float: with an upper bound of 1, the text 1.00000001 rounds to
        // exactly 1 and passes. The clamp before it keeps a number like 1e300 convertible, so it
        // reaches this test and gets a proper message.
        if (!(kept >= key->min && kept <= key->max))
          return quoted(key->name) + " takes a number" + range + ", got " + quoted(args[1]);
      } else {
        int64_t v;
        // A fraction is refused, not rounded: `1.5` stops at the point.
        if (!parseInt(args[1], v))
          return "bad number " + quoted(args[1]) + " for " + quoted(key->name) +
                 " (a whole number)";
        if (v < key->min || v > key->max)
          return quoted(key->name) + " takes a whole number" + range + ", got " + quoted(args[1]);
        cmd.value = static_cast<double>(v);
      }
      return std::nullopt;
    }

    case Op::Start: {
      // The table leaves the count of `start` open, so this has to come before args[0] is read.
      if (given == 0) return "'start' needs what to start (start title|stage|battle N|demo)";
      const StartTarget* target = findStartTarget(args[0]);
      if (!target) {
        std::string names;
        for (const StartTarget& t : startTargets())
          names += std::string(names.empty() ? "" : ", ") + t.name + (t.takesNumber ? " N" : "");
        return "cannot start " + quoted(args[0]) + " (one of: " + names + ")";
      }
      // Counts the target's name as well: `start battle 3` has two arguments, `start title` one.
      const int wanted = target->takesNumber ? 2 : 1;
      if (given != wanted)
        return "'start " + std::string(target->name) + "' takes " + argumentCount(wanted) +
               ", got " + std::to_string(given);
      cmd.text = target->name;
      if (target->takesNumber) {
        if (!parseInt(args[1], cmd.count))
          return "bad number " + quoted(args[1]) + " (a whole number)";
        if (cmd.count < 1 || cmd.count > profile::kMaxStage)
          return "bad stage " + quoted(args[1]) + " (a whole number from 1 to " +
                 std::to_string(profile::kMaxStage) + ")";
      }
      return std::nullopt;
    }

    case Op::Frames:
      if (words[0] == "wait") {
        double seconds;
        // The upper bound is tested before rounding, so the result fits the same range as a
        // `frames` count.
        if (!parseReal(args[0], seconds) || seconds < 0 || seconds * 60 > INT_MAX)
          return "bad time " + quoted(args[0]) + " (seconds from 0)";
        // Sixty frames a second, to the nearest frame: `wait 0.5` is 30 frames, `wait 0.01` is 0.6
        // and becomes 1, and `wait 0.005` is 0.3 and becomes 0, which runs no frame.
        cmd.count = std::llround(seconds * 60);
        return std::nullopt;
      }
      return count(0, cmd.count);

    case Op::Down:
    case Op::Move:
    case Op::Up:
    case Op::Tap:
      // A value in the optional is the error text, so Y is read only when X was good.
      if (auto e = real(0, cmd.x0)) return e;
      return real(1, cmd.y0);

    case Op::Drag:
      for (int i = 0; i < 4; ++i) {
        // The order must match the usage text: X0 Y0 X1 Y1.
        float* into[] = {&cmd.x0, &cmd.y0, &cmd.x1, &cmd.y1};
        if (auto e = real(i, *into[i])) return e;
      }
      if (auto e = count(4, cmd.count)) return e;
      // `frames 0` is allowed, but a drag of 0 would lift the finger at the end point without a
      // move to it.
      if (cmd.count < 1) return "a drag takes at least 1 frame, got " + quoted(args[4]);
      return std::nullopt;

    case Op::Autoplay:
      if (args[0] != "on" && args[0] != "off")
        return "'autoplay' takes on or off, got " + quoted(args[0]);
      cmd.on = args[0] == "on";
      return std::nullopt;

    case Op::Key:
      if (!eng::input::keyNamed(args[0], cmd.key))
        return "unknown key " + quoted(args[0]) + " (one of: " + eng::input::keyNames() + ")";
      return std::nullopt;

    case Op::Focus:
      if (args[0] != "out" && args[0] != "in")
        return "'focus' takes out or in, got " + quoted(args[0]);
      cmd.on = args[0] == "in";
      return std::nullopt;

    case Op::Screenshot:
    case Op::WindowShot:
      // The file name is a single word, so it cannot hold a space or a '#'. Whether it can be
      // written shows when the command runs.
      cmd.text = args[0];
      return std::nullopt;

    case Op::Background:
    case Op::Foreground:
    case Op::Dump:
    case Op::Quit:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// These take effect before the first scene, so parseScript() holds them to the top of the script.
bool isSetupCommand(Op op) {
  return op == Op::Seed || op == Op::Store || op == Op::Start;
}

// Returns the first error as name:line: reason, or nothing when the script is good. Commands
// gather in a local Script, so `out` is unchanged on failure.
std::optional<std::string> parseScript(const std::string& text, const std::string& name,
                                       Script& out) {
  Script script;
  script.name = name;
  int firstRunLine = 0;  // the first command that runs the game
  int startLine = 0;     // the `start` command
  std::istringstream in(text);
  std::string line;
  // Lines count from 1, which lets 0 in firstRunLine and startLine mean none yet.
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    auto fail = [&](const std::string& why) {
      return eng::log::shown(name) + ":" + std::to_string(lineNo) + ": " + why;
    };
    // A '#' cuts the line even inside a word: `screenshot a#b.png` is read as `screenshot a`.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words;
    std::istringstream ws(line);
    // Splits on any white space, which also drops the carriage return of a Windows line ending.
    for (std::string w; ws >> w;) words.push_back(w);
    if (words.empty()) continue;

    Command cmd;
    // Kept so that an error while playing can point at this line too.
    cmd.line = lineNo;
    if (auto why = parseCommand(words, cmd)) return fail(*why);

    if (isSetupCommand(cmd.op)) {
      if (firstRunLine)
        return fail(quoted(words[0]) + " must come before the commands that run the game (line " +
                    std::to_string(firstRunLine) + ")");
      if (cmd.op == Op::Start) {
        // Only `start` is limited to one; a repeated `seed` or `store` passes, and the later line
        // counts.
        if (startLine)
          return fail("a second 'start' (the first is on line " + std::to_string(startLine) + ")");
        startLine = lineNo;
      }
    } else if (!firstRunLine) {
      firstRunLine = lineNo;
    }
    script.commands.push_back(std::move(cmd));
  }
  out = std::move(script);
  return std::nullopt;
}

}  // namespace program
