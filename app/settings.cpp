// The settings file: reading it (with its ranges), writing it through the store's safe writer.
//
// File format (UTF-8 text, one "KEY VALUE" a line, '#' lines are comments):
//   # mirajion settings
//   music-volume 80
//   mute 0
//   window-width 480
//   language auto
//   reduce-flashing auto
//   text-size 125
// Numbers are decimal integers; mute, fullscreen, colour-blind-colours, screen-shake and
// vibration are 0 or 1; language is auto, ja or en; reduce-flashing is auto, 0 or 1; text-size
// is 100, 125 or 150.
// board-url, board-name (its spaces written as '+') and board-player are there once set.
// The window keys are written only once the window's state is known.
#include "app/settings.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/board_names.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/user_dirs.h"

namespace settings {

namespace {

using eng::log::quoted;

// A settings file is a few lines; anything much larger is not one.
constexpr size_t kMaxFileBytes = 64 * 1024;

// The numbered keys: where each lives in Values and the range it is kept in.
enum class Group { None, WindowSize, WindowPlace };  // keys that are used only together
// One row serves clamped, parse and format alike, so a number's name, range and field cannot
// differ between reading and writing. Switches go through the same int pair as 0 and 1.
struct NumberKey {
  const char* name;
  Group group;
  int min, max;
  int (*get)(const Values&);
  void (*set)(Values&, int);
};

// format writes the keys in this order, and parse uses a row's index as a bit in an int, so the
// window rows have to stay among the first 31.
const NumberKey kNumberKeys[] = {
    {"music-volume", Group::None, 0, kVolumeMax, [](const Values& v) { return v.musicVolume; },
     [](Values& v, int n) { v.musicVolume = n; }},
    {"effects-volume", Group::None, 0, kVolumeMax, [](const Values& v) { return v.effectsVolume; },
     [](Values& v, int n) { v.effectsVolume = n; }},
    {"mute", Group::None, 0, 1, [](const Values& v) { return int{v.mute}; },
     [](Values& v, int n) { v.mute = n != 0; }},
    {"fullscreen", Group::None, 0, 1, [](const Values& v) { return int{v.fullscreen}; },
     [](Values& v, int n) { v.fullscreen = n != 0; }},
    {"window-width", Group::WindowSize, kWindowSideMin, kWindowSideMax,
     [](const Values& v) { return v.windowWidth; }, [](Values& v, int n) { v.windowWidth = n; }},
    {"window-height", Group::WindowSize, kWindowSideMin, kWindowSideMax,
     [](const Values& v) { return v.windowHeight; }, [](Values& v, int n) { v.windowHeight = n; }},
    {"window-x", Group::WindowPlace, -kWindowPlaceMax, kWindowPlaceMax,
     [](const Values& v) { return v.windowX; }, [](Values& v, int n) { v.windowX = n; }},
    {"window-y", Group::WindowPlace, -kWindowPlaceMax, kWindowPlaceMax,
     [](const Values& v) { return v.windowY; }, [](Values& v, int n) { v.windowY = n; }},
    {"text-size", Group::None, kTextSizes.front(), kTextSizes.back(),
     [](const Values& v) { return v.textSize; }, [](Values& v, int n) { v.textSize = n; }},
    {"colour-blind-colours", Group::None, 0, 1,
     [](const Values& v) { return int{v.colourBlindColours}; },
     [](Values& v, int n) { v.colourBlindColours = n != 0; }},
    {"screen-shake", Group::None, 0, 1, [](const Values& v) { return int{v.screenShake}; },
     [](Values& v, int n) { v.screenShake = n != 0; }},
    {"vibration", Group::None, 0, 1, [](const Values& v) { return int{v.vibration}; },
     [](Values& v, int n) { v.vibration = n != 0; }},
};

// The text size nearest to a percentage inside the range (the smaller of two as near).
int nearestTextSize(int percent) {
  // Starts at the smallest size and moves on only for a strictly nearer one: 112 stays at 100 (12
  // away against 13), 113 becomes 125.
  int best = kTextSizes.front();
  for (int size : kTextSizes)
    if (std::abs(size - percent) < std::abs(best - percent)) best = size;
  return best;
}

const char* kLanguages[] = {"ja", "en"};

// The empty string counts as known: it stands for "auto" in the file.
bool knownLanguage(const std::string& language) {
  return language.empty() ||
         std::find(std::begin(kLanguages), std::end(kLanguages), language) != std::end(kLanguages);
}

// One state for the whole program. setPath replaces it, load fills it on first use, and change
// updates the values and writes them out.
struct State {
  bool loaded = false;
  std::string path;  // empty: the default path
  Values values;
  // The file there could not be read, or was damaged and could not be set aside: it is never
  // saved over (said once, at the first change).
  bool keepFile = false;
  // Keeps change from repeating the same message at every later change while keepFile holds.
  bool saidKept = false;
};
State g;

void say(const std::string& line) {
  std::fprintf(stderr, "mirajion: %s\n", line.c_str());
}

// The warnings said of one file; the rest are counted in one line.
constexpr size_t kMaxWarnings = 5;

void load() {
  // Marked as loaded, with the defaults in place, before anything can fail: each early return
  // below then leaves usable values, and the file is not read again at the next call.
  g.loaded = true;
  g.values = Values{};
  const std::string file = path();
  std::string bytes, why;
  // An absent file is the ordinary first run and gets no message. change may then create it, since
  // keepFile stays false.
  switch (eng::store::readFile(file, kMaxFileBytes, bytes, why)) {
    case eng::store::ReadResult::Absent:
      return;
    case eng::store::ReadResult::NotAFile:
    case eng::store::ReadResult::Failed:
      // Saving the defaults would lose what the file holds.
      g.keepFile = true;
      say("cannot read the settings " + quoted(file) + " (" + why +
          "); using the default settings, the file is left as it is");
      return;
    case eng::store::ReadResult::Read:
      break;
  }
  Parsed parsed = parse(bytes);
  // Too much text counts as damaged whatever parse made of it. The -1 cannot be mistaken for a
  // line, as those count from 1.
  if (bytes.size() > kMaxFileBytes) parsed.damagedLine = -1;
  if (parsed.damagedLine != 0) {
    const std::string where = parsed.damagedLine < 0
                                  ? "larger than " + std::to_string(kMaxFileBytes) + " bytes"
                                  : "damaged at line " + std::to_string(parsed.damagedLine);
    // Moved aside under a new name, never copied; a file that cannot be is left as it is.
    const std::string aside = eng::store::setAside(file, false);
    // Once the file has been moved, its old name is free and change may write there. If the move
    // failed, the damaged file still holds that name and has to be protected from saving.
    g.keepFile = aside.empty();
    say("settings " + quoted(file) + " are " + where + "; using the default settings (" +
        (aside.empty() ? "the file could not be set aside: " + std::string(std::strerror(errno)) +
                             "; it is left as it is"
                       : "the file is kept as " + quoted(aside)) +
        ")");
    return;
  }
  // With 8 warnings, the first 5 are printed and one more line says that 3 are not shown.
  for (size_t i = 0; i < parsed.warnings.size() && i < kMaxWarnings; ++i)
    say("settings " + quoted(file) + " " + parsed.warnings[i]);
  if (parsed.warnings.size() > kMaxWarnings)
    say("settings " + quoted(file) + ": " + std::to_string(parsed.warnings.size() - kMaxWarnings) +
        " more lines like these, not shown");
  // Reached only for a file that was read and undamaged; the other paths keep the defaults set at
  // the top.
  g.values = parsed.values;
}

// Nothing is returned for text that is not wholly a decimal integer, such as "12x" or "+5". A
// number too large for long long is still a number, so it becomes the nearest limit and parse can
// clamp it with a warning instead of calling the file damaged.
std::optional<long long> readNumber(std::string_view text) {
  long long n = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops at the first character it cannot use, so the end check is what refuses
  // trailing text. On overflow it still passes over all the digits, which lets that case through
  // to the next line.
  if (p != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) return std::nullopt;
  if (ec == std::errc::result_out_of_range) n = text[0] == '-' ? LLONG_MIN : LLONG_MAX;
  return n;
}

// The line's words: KEY and VALUE, or nothing when it is not two words.
bool splitLine(std::string_view line, std::string_view& key, std::string_view& value) {
  // Only blanks and tabs separate words; parse has already cut off the newline and one carriage
  // return.
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  std::string_view words[3];
  int count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    // Trailing blanks end here, so they do not count as an empty third word.
    if (i == line.size()) break;
    size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    // A third word makes the line unreadable, which parse treats as damage to the whole file. This
    // is why format must never write a value with a space in it.
    if (count == 2) return false;
    words[count++] = line.substr(start, i - start);
  }
  if (count != 2) return false;
  key = words[0];
  value = words[1];
  return true;
}

}  // namespace

// The result is the reason for refusal, so an empty optional means the address is good. parse puts
// the reason in its warning, while clamped only tests whether there is one.
std::optional<std::string> boardUrlProblem(std::string_view url) {
  if (url.empty()) return std::nullopt;
  if (url.size() > 200) return "longer than 200 bytes";
  // The length of the prefix doubles as the offset where the host starts: 8 or 7, and 0 when
  // neither scheme is there. The match is case-sensitive.
  const size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0) return "not an http:// or https:// address";
  // Refusing blanks and control characters also keeps the address a single word on its line; a
  // space inside it would make the saved file read as damaged next time.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return "not printable";
  // The host runs to the first slash, any port included. Without a slash the length is huge, and
  // substr cuts it to the rest of the address.
  const std::string_view host = url.substr(scheme, url.find('/', scheme) - scheme);
  if (host.empty() || host.find_first_of("@?#") != std::string_view::npos) return "names no host";
  return std::nullopt;
}

std::string defaultPath() {
  return eng::user_dirs::configHome() + "/mirajion/settings";
}

void setPath(const std::string& file) {
  // The whole state goes, not just the path: keepFile and saidKept belong to the old file and must
  // not decide what happens to the new one. Nothing is read until the values are next needed.
  g = State{};
  g.path = file;
}

std::string path() {
  return g.path.empty() ? defaultPath() : g.path;
}

// The reference is to the shared state, so what it shows changes with a later change or setPath. A
// caller that wants to edit the values takes a copy and hands it to change.
const Values& current() {
  if (!g.loaded) load();
  return g.values;
}

bool reducesFlashing() {
  // Tests whether a choice was made, not what it was: a player who chose "0" gets full flashing
  // even where the system asks for less.
  if (const std::optional<bool> chosen = current().reduceFlashing) return *chosen;
  const eng::Backend* backend = eng::engine::backend();
  // With no backend there is no system wish to follow, and flashing stays as it is.
  return backend && backend->prefersReducedMotion();
}

float textScale() {
  return static_cast<float>(current().textSize) / 100.0f;
}

bool change(const Values& values) {
  // The file has to be read before the first write, even though its values are about to be
  // replaced: only load finds out whether it must be kept, and without that a change made early
  // would save over a file that could not be read.
  if (!g.loaded) load();
  // Stored before any attempt to write, so that the new values hold for this run whichever way the
  // function returns.
  g.values = clamped(values);
  const std::string file = path();
  if (g.keepFile) {
    if (!g.saidKept)
      say("the settings are not saved over " + quoted(file) +
          ", which could not be used; they hold for this run only");
    g.saidKept = true;
    return false;
  }
  std::string why;
  if (!eng::store::replaceFile(file, format(g.values), why)) {
    say("cannot save the settings " + quoted(file) + " (" + why + "); they hold for this run only");
    return false;
  }
  return true;
}

// Works on a copy and mends it field by field, so values from any caller end up in a form that
// format can write and parse will take back. The online fields have no nearest good value and are
// emptied instead.
Values clamped(const Values& values, std::vector<std::string>* moved) {
  Values out = values;
  for (const NumberKey& key : kNumberKeys) {
    const int n = key.get(out);
    // A window size of 0 is "not known yet", and stays so.
    if (key.group == Group::WindowSize && n == 0) continue;
    const int kept = std::clamp(n, key.min, key.max);
    if (kept != n && moved) moved->push_back(key.name);
    key.set(out, kept);
  }
  // A size with one side unknown is no size. Setting both to 0 also lets format decide on the
  // width alone.
  if (out.windowWidth == 0 || out.windowHeight == 0) out.windowWidth = out.windowHeight = 0;
  // The loop has only held the size between 100 and 150; a value such as 110 passes it unmoved and
  // is brought to 100 here.
  if (const int size = nearestTextSize(out.textSize); size != out.textSize) {
    if (moved && (moved->empty() || moved->back() != "text-size")) moved->push_back("text-size");
    out.textSize = size;
  }
  if (!knownLanguage(out.language)) {
    if (moved) moved->push_back("language");
    out.language.clear();
  }
  if (boardUrlProblem(out.boardUrl)) {
    if (moved) moved->push_back("board-url");
    out.boardUrl.clear();
  }
  // An empty name or id means none has been set, which is allowed, so only one that is filled in
  // is checked.
  if (!out.boardName.empty() && board_names::nameProblem(out.boardName)) {
    if (moved) moved->push_back("board-name");
    out.boardName.clear();
  }
  if (!out.boardPlayer.empty() && !board_names::validPlayerId(out.boardPlayer)) {
    if (moved) moved->push_back("board-player");
    out.boardPlayer.clear();
  }
  return out;
}

// Goes through the text line by line and sorts trouble into two kinds. A value that is merely
// unsuitable costs a warning and is mended or left out; a line that is not a key and a value, or a
// number that does not read, condemns the file and gives back the defaults. It touches no file and
// no shared state.
Parsed parse(std::string_view text) {
  Parsed out;
  // A byte order mark an editor put first is not part of the first key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  size_t pos = 0;
  // Each key sets its own bit rather than adding one, so window-width given twice does not pass
  // for a width and a height.
  int sizeKeys = 0, placeKeys = 0;  // how many of each pair were given
  while (pos < text.size() && out.damagedLine == 0) {
    size_t end = text.find('\n', pos);
    // A last line without a newline ends with the text; pos then lands one past the size and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Files saved with CRLF line ends would otherwise carry the carriage return into the value,
    // and "80\r" would not read as a number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::string_view key, value;
    // A NUL byte is not a blank, so splitLine would accept it inside a word; it is looked for
    // separately.
    if (!splitLine(line, key, value) || line.find('\0') != std::string_view::npos) {
      out.damagedLine = lineNo;
      break;
    }
    const std::string at = "line " + std::to_string(lineNo) + ": ";
    if (key == "language") {
      // "auto" is kept as the empty string, and format turns it back.
      std::string language = value == "auto" ? "" : std::string(value);
      if (!knownLanguage(language)) {
        out.warnings.push_back(at + "language " + quoted(value) +
                               " is not auto, ja or en; chosen by the locale instead");
        language.clear();
      }
      out.values.language = language;
      continue;
    }
    if (key == "reduce-flashing") {
      if (value == "auto") {
        out.values.reduceFlashing.reset();
      } else if (value == "0" || value == "1") {
        out.values.reduceFlashing = value == "1";
      } else {
        out.warnings.push_back(at + "reduce-flashing " + quoted(std::string(value)) +
                               " is not auto, 0 or 1; as the system asks instead");
        out.values.reduceFlashing.reset();
      }
      continue;
    }
    if (key == "board-url" || key == "board-name" || key == "board-player") {
      std::string text(value);
      // Undoes what format did to the spaces, before the check, so that the name is judged as the
      // player typed it.
      if (key == "board-name") std::replace(text.begin(), text.end(), '+', ' ');
      // The conditions are tried in order, and the last one has to turn a yes or no answer into a
      // reason like the others give.
      const std::optional<std::string> problem =
          key == "board-url"                 ? boardUrlProblem(text)
          : key == "board-name"              ? board_names::nameProblem(text)
          : board_names::validPlayerId(text) ? std::nullopt
                                             : std::optional<std::string>("not a player id");
      if (problem) {
        out.warnings.push_back(at + std::string(key) + " " + quoted(value) + ": " + *problem +
                               "; left unset");
        continue;
      }
      (key == "board-url"    ? out.values.boardUrl
       : key == "board-name" ? out.values.boardName
                             : out.values.boardPlayer) = text;
      continue;
    }
    const NumberKey* number = nullptr;
    for (const NumberKey& k : kNumberKeys)
      if (key == k.name) number = &k;
    // A key that is not in the table does no harm to the rest of the file. It is lost at the next
    // save, though, since format writes only the keys it knows.
    if (!number) {
      out.warnings.push_back(at + "unknown key " + quoted(key) + " ignored");
      continue;
    }
    const std::optional<long long> n = readNumber(value);
    // Unlike a number out of range, a value that is no number at all ends the reading.
    if (!n) {
      out.damagedLine = lineNo;
      break;
    }
    // Clamped while still a long long, so the later cast to int cannot lose anything: music-volume
    // 250 is taken as 100, and so is a number with thirty digits.
    const long long kept = std::clamp<long long>(*n, number->min, number->max);
    if (kept != *n)
      out.warnings.push_back(at + number->name + " " + std::string(value) + " is outside " +
                             std::to_string(number->min) + ".." + std::to_string(number->max) +
                             "; taken as " + std::to_string(kept));
    number->set(out.values, static_cast<int>(kept));
    // A text size between the three is taken at the nearest of them.
    if (std::string_view(number->name) == "text-size" && kept == *n &&
        nearestTextSize(static_cast<int>(kept)) != kept) {
      // Only for a size that was inside the range, such as 110, taken as 100. One outside it, such
      // as 200, is already at 150 and has had its warning.
      out.values.textSize = nearestTextSize(static_cast<int>(kept));
      out.warnings.push_back(at + "text-size " + std::string(value) +
                             " is not 100, 125 or 150; taken as " +
                             std::to_string(out.values.textSize));
    }
    // The row's index picks the bit: window-width is row 4 and gives 16, window-height row 5 and
    // gives 32. Together they make 48, two bits set, which is what the check after the loop asks
    // for.
    sizeKeys |= number->group == Group::WindowSize ? 1 << (number - kNumberKeys) : 0;
    placeKeys |= number->group == Group::WindowPlace ? 1 << (number - kNumberKeys) : 0;
  }
  if (out.damagedLine != 0) {
    // Values read before the bad line are dropped too, so a damaged file never takes effect by
    // halves. The warnings go with them, as load reports the damage alone.
    out.values = Values{};
    out.warnings.clear();
    return out;
  }
  // A size or a place is used only whole.
  if (std::popcount(unsigned(sizeKeys)) != 2) out.values.windowWidth = out.values.windowHeight = 0;
  // The place needs a flag of its own because 0, 0 is a real position, while a size of 0 can stand
  // for unknown.
  out.values.windowPlaced = std::popcount(unsigned(placeKeys)) == 2;
  if (!out.values.windowPlaced) out.values.windowX = out.values.windowY = 0;
  return out;
}

// The reverse of parse: what it writes for values that went through clamped reads back without
// damage. It does no checking itself, so change clamps first.
std::string format(const Values& values) {
  std::string out = "# mirajion settings\n";
  for (const NumberKey& key : kNumberKeys) {
    // An unknown size is left out, since a written 0 would come back as 160 with a warning.
    // Testing the width is enough, as clamped sets both sides to 0 together.
    if (key.group == Group::WindowSize && values.windowWidth == 0) continue;
    if (key.group == Group::WindowPlace && !values.windowPlaced) continue;
    out += key.name;
    out += ' ';
    out += std::to_string(key.get(values));
    out += '\n';
  }
  out += "language ";
  out += values.language.empty() ? "auto" : values.language;
  out += "\nreduce-flashing ";
  // The first test is for whether a choice exists, the second for what it is; "auto" and "0" are
  // different answers.
  out += !values.reduceFlashing ? "auto" : *values.reduceFlashing ? "1" : "0";
  out += '\n';
  if (!values.boardUrl.empty()) out += "board-url " + values.boardUrl + "\n";
  if (!values.boardName.empty()) {
    std::string name = values.boardName;
    // A line holds exactly two words, so "Red Fox" is written as "Red+Fox".
    std::replace(name.begin(), name.end(), ' ', '+');
    out += "board-name " + name + "\n";
  }
  if (!values.boardPlayer.empty()) out += "board-player " + values.boardPlayer + "\n";
  return out;
}

}  // namespace settings
