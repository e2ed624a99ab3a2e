// The program's command line: which flags there are, what they take, and the help text.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/store.h"
#include "program/program.h"

namespace program {

namespace {

// A value for a flag: the rest of "--flag=VALUE" or the next argument.
std::optional<std::string> flagValue(const std::vector<std::string>& args, size_t& i,
                                     std::string_view flag, std::optional<std::string> inlineValue,
                                     std::string* error) {
  // "--flag=" and "--flag ''" are the same mistake: an empty path would mean the default one.
  std::optional<std::string> value = inlineValue;
  // A value written after "=" wins, so the next argument is left for the loop. Otherwise the next
  // argument is taken whatever it looks like, a leading dash included, and since i is the caller's
  // own loop index, raising it here keeps that argument from being parsed again as a flag.
  if (!value && i + 1 < args.size()) value = args[++i];
  // An inline value that is present but empty fails here; it does not fall back to the next
  // argument.
  if (!value || value->empty()) {
    *error = std::string(flag) + " needs a value";
    return std::nullopt;
  }
  return value;
}

// The whole string has to be the number: from_chars skips no spaces and takes no sign for an
// unsigned type, and p == end refuses "12x". A failed parse may still have written to out (12 in
// that case), so out counts only when this returns true.
bool parseSeed(const std::string& s, uint64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && out <= kMaxSeed;
}

}  // namespace

// Returns the error text, or nullopt when the arguments are accepted. On an error, out keeps
// whatever was set before the bad argument. A flag given twice keeps its last value.
std::optional<std::string> parseCommandLine(const std::vector<std::string>& args, Options& out) {
  out = Options{};
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Cut at the first "=" only, so "--trace=a=b" gives the flag "--trace" and the value "a=b".
      // The value is copied before resize drops it from arg.
      if (auto eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    std::string error;
    // May move i on by one through flagValue. The target is written only on success.
    auto takeValue = [&](std::string& into) -> bool {
      auto v = flagValue(args, i, arg, inlineValue, &error);
      if (v) into = *v;
      return v.has_value();
    };
    // Tests whether an inline value is present, not what it holds, so "--demo=" is refused just
    // like "--demo=1".
    auto noValue = [&](bool& flag) -> bool {
      if (inlineValue) {
        error = arg + " takes no value";
        return false;
      }
      flag = true;
      return true;
    };

    bool ok;
    if (arg == "--help" || arg == "-h") {
      ok = noValue(out.help);
    } else if (arg == "--version") {
      ok = noValue(out.version);
    } else if (arg == "--fullscreen") {
      ok = noValue(out.fullscreen);
    } else if (arg == "--headless") {
      ok = noValue(out.headless);
    } else if (arg == "--demo") {
      ok = noValue(out.demo);
    } else if (arg == "--autoplay") {
      ok = noValue(out.autoplay);
    } else if (arg == "--verbose") {
      ok = noValue(out.verbose);
    } else if (arg == "--script") {
      ok = takeValue(out.scriptPath);
    } else if (arg == "--trace") {
      ok = takeValue(out.tracePath);
    } else if (arg == "--record") {
      ok = takeValue(out.recordPath);
    } else if (arg == "--profile") {
      ok = takeValue(out.profilePath);
    } else if (arg == "--lang") {
      std::string code;
      ok = takeValue(code);
      if (ok) {
        out.language = texts::parseCode(code);
        if (!out.language) {
          error = "--lang: " + eng::log::quoted(code) + " is not a language of the game (ja or en)";
          ok = false;
        }
      }
    } else if (arg == "--seed") {
      std::string text;
      ok = takeValue(text);
      uint64_t seed = 0;
      if (ok && !parseSeed(text, seed)) {
        error = "--seed: " + eng::log::quoted(text) + " is not a whole number from 0 to " +
                std::to_string(kMaxSeed);
        ok = false;
      }
      // Stored only after the check, because a refused text can leave part of a number in seed.
      if (ok) out.seed = seed;
    } else if (arg.rfind("-", 0) == 0) {
      // Quotes args[i] rather than arg, which has lost its "=VALUE" part by now.
      return "unknown option " + eng::log::quoted(args[i]);
    } else {
      return "unexpected argument " + eng::log::quoted(arg);
    }
    if (!ok) return error;
  }

  // Comes before the combination checks, so "--headless --help" is accepted without a script. A
  // bad argument anywhere on the line still wins, since the loop has already returned its error.
  if (out.help || out.version) return std::nullopt;
  // The combinations are checked after the loop so that the order of the flags does not matter. An
  // empty path means the flag was not given, as flagValue lets no empty value through.
  if (out.headless && out.scriptPath.empty())
    return "--headless needs --script FILE (a headless run plays a script)";
  if (out.headless && !out.recordPath.empty())
    return "--record records play in a window; it cannot be used with --headless";
  if (!out.scriptPath.empty() && !out.recordPath.empty())
    return "--record records your own play; it cannot be used with --script";
  return std::nullopt;
}

// Kept by hand beside the chain of flags in parseCommandLine: a flag added there has to be added
// here too.
std::string usageText() {
  return "usage: mirajion [options]\n"
         "\n"
         "  mirajion                        play in a window\n"
         "  mirajion --fullscreen           the same, fullscreen (F11 toggles at any time)\n"
         "  mirajion --script FILE          play a script in a window\n"
         "  mirajion --headless --script F  play it with no window and no sound, as fast as\n"
         "                                  possible\n"
         "\n"
         "options:\n"
         "  --trace FILE    write one JSON line per event (sounds, music, scenes, store, ...)\n"
         "  --record FILE   while playing in a window, write a script that replays the run\n"
         "  --profile PATH  use this profile file instead of the default; a profile that\n"
         "                  another mirajion has open is played on a copy, never saved back\n"
         "  --seed N        seed the random source (the seed used is the trace's first line)\n"
         "  --demo          open the engine demo scene first\n"
         "  --autoplay      the built-in player plays (in a window: the attract mode) on a\n"
         "                  temporary profile, unless --profile is given\n"
         "  --lang ja|en    the language (else the settings' choice, else the locale's)\n"
         "  --verbose       say on standard error what the game starts and asks of its host\n"
         "  --help          show this text\n"
         "  --version       show the version\n"
         "\n"
         "script commands, one a line ('#' starts a comment):\n"
         "  seed N | store KEY VALUE | start title|stage|battle N|demo\n"
         "  frames N | wait SECONDS | down X Y | move X Y | up X Y | tap X Y\n"
         "  drag X0 Y0 X1 Y1 N | background | foreground | autoplay on|off\n"
         "  key escape|p|m|f11|f3|enter|up|down|left|right | focus out|in | dump\n"
         "  screenshot FILE.png | windowshot FILE.png (the whole window) | quit\n"
         "\n"
         "keys: Esc or Backspace pauses the battle (again: resumes), goes back, and twice on\n"
         "the title quits; P pauses and resumes; the arrows move the focus over the menus'\n"
         "buttons and Enter or Space presses it; M mutes; F11 fullscreen; F3 frame times.\n"
         "A gamepad in the menus: the pad or the left stick moves, A presses, B goes back,\n"
         "Start pauses and resumes\n";
}

// Adds the program name and the line end itself, so the parser's messages carry neither.
std::string commandLineErrorText(const std::string& error) {
  return "mirajion: " + error + "\nTry 'mirajion --help' for more information.\n";
}

std::string versionText() {
  return std::string("mirajion ") + MIRAJION_VERSION +
         "\n"
         "Copyright (c) 2026 the mirajion developers\n"
         "MIT License: free to use, copy, change and share, with no warranty.\n";
}

// The text goes in as an argument, not as the format, so a percent sign in a path prints as it is.
void say(const std::string& line) {
  std::fprintf(stderr, "mirajion: %s\n", line.c_str());
}

// On false, why holds the reason.
bool readScriptFile(const std::string& path, std::string& out, std::string& why) {
  switch (eng::store::readFile(path, kMaxScriptBytes, out, why)) {
    case eng::store::ReadResult::Absent:
      // Only an absent file gets its reason here; for the other two failures the caller sees what
      // readFile put in why.
      why = std::strerror(ENOENT);
      return false;
    case eng::store::ReadResult::NotAFile:
    case eng::store::ReadResult::Failed:
      return false;
    case eng::store::ReadResult::Read:
      break;
  }
  // A file of exactly kMaxScriptBytes is still accepted.
  if (out.size() <= kMaxScriptBytes) return true;
  // Shifting by 20 divides by 1048576, turning bytes into whole MiB.
  why = "it is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
  // Leaves the caller no part of a script that was refused.
  out.clear();
  return false;
}

}  // namespace program
