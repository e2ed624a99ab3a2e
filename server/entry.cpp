// Reading a submission: the JSON body, the display name and player id, and the replay line by
// line, with every limit and every reason a refusal gives.
#include "server/entry.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/board_names.h"
#include "app/profile.h"
#include "app/records.h"
#include "engine/decimal_text.h"
#include "engine/json_reader.h"

namespace board {

// A stage outside 1 to kStageBoards goes to "extra", and that holds for 0 and negative numbers as
// well as for 11 and up; no input fails.
std::string boardOf(int stage) {
  return stage >= 1 && stage <= kStageBoards ? std::to_string(stage) : "extra";
}

// The inverse of boardOf, with 0 standing for "extra". A plain "0" is refused by the range check,
// so the extra board has just one name.
std::optional<int> boardNamed(std::string_view name) {
  if (name == "extra") return 0;
  int stage = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), stage);
  // from_chars stops at the first character that is no digit, so the end pointer must reach the
  // end of the name: "3x" parses as 3 but stops early and names nothing.
  if (ec != std::errc() || end != name.data() + name.size() || stage < 1 || stage > kStageBoards)
    return std::nullopt;
  // Writing the number back and comparing gives each board a single spelling: "03" parses to 3,
  // whose text "3" differs.
  if (name != std::to_string(stage)) return std::nullopt;  // no "03"
  return stage;
}

namespace {

Refusal refuse(int status, std::string reason) {
  return Refusal{status, std::move(reason)};
}

// A number token as a script takes it (the game reads it the same way).
bool finiteNumber(std::string_view token, double& out) {
  return eng::readDecimal(token, out) && std::isfinite(out);
}

// Takes the token only when all of it is one integer that fits 64 bits; "12x", "+5" and an
// overflowing number fail. `out` has no usable value after a failure, so callers test the result
// before they read it.
bool wholeNumber(std::string_view token, int64_t& out) {
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && end == token.data() + token.size();
}

// Quotes a client's token for a refusal: at most 40 bytes, with control and non-ASCII bytes each
// turned into '?', so the reason stays one short printable line. The loop reads unsigned char
// because a plain char may be negative from 0x80 up, and would then pass for a control character.
std::string shown(std::string_view token) {
  std::string out = "'";
  for (unsigned char c : token.substr(0, 40)) out += c < 0x20 || c >= 0x7f ? '?' : char(c);
  return out + (token.size() > 40 ? "...'" : "'");
}

// Splits at spaces and tabs. The words are views into `line`, so they last only as long as the
// text behind it.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave `start` at the line's end, where an empty word would
    // otherwise be added.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// What the replay's `store` lines may set: the profile's own keys and ranges.
struct KeyRange {
  const char* name;
  bool isFloat;
  double min, max;
};
std::vector<KeyRange> profileRanges() {
  std::vector<KeyRange> out;
  for (const profile::IntKey& k : profile::kIntKeys)
    out.push_back({k.name, false, 1.0 * k.min, 1.0 * k.max});
  for (const profile::FloatKey& k : profile::kFloatKeys)
    out.push_back({k.name, true, static_cast<double>(k.min), static_cast<double>(k.max)});
  return out;
}

}  // namespace

// Two digits a byte, high half first: 0xAF becomes "af", and the 32-byte hash 64 digits.
std::string sha256Hex(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), md, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

// Makes one pass over the lines, appending each accepted one to `canonical`, and returns at the
// first refusal. The caller must have set `entry.claim.stage`, which is compared at the end; the
// replay, its frame count and the starting level are filled in here.
std::variant<Entry, Refusal> readReplay(std::string_view text, Entry entry) {
  // Built on the first call and kept, so the `key` pointers into it below stay valid.
  static const std::vector<KeyRange> kRanges = profileRanges();
  std::string canonical;
  // `started` is set by the 'start' line, `running` by the first accepted line after it that is
  // not a setup command. A 'store' may therefore still follow 'start' until something is played.
  bool seeded = false, started = false, running = false;
  int stage = 0;
  int best = 0;
  int64_t frames = 0, inputs = 0;
  std::vector<std::string> stored;

  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // For a last line without a newline this steps one past the text's size, which ends the loop
    // as well.
    at = end + 1;
    ++lineNo;
    const std::string where = "replay line " + std::to_string(lineNo) + ": ";
    // Measured before the carriage return and the comment are cut off, so both count towards the
    // limit.
    if (line.size() > kMaxReplayLine)
      return refuse(400, where + "longer than " + std::to_string(kMaxReplayLine) + " bytes");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> words = wordsOf(line);
    // Blank and comment-only lines are dropped from the canonical text but have been counted in
    // lineNo, so a refusal names the line as the sender sees it.
    if (words.empty()) continue;
    const std::string_view command = words[0];
    const size_t args = words.size() - 1;
    // Tested first in each condition below, so that words[1] and words[2] are read only when they
    // exist.
    auto arity = [&](size_t n) { return args == n; };
    auto bad = [&](const std::string& why) { return refuse(400, where + why); };

    const bool setup = command == "seed" || command == "store" || command == "start";
    if (setup && running) return bad(shown(command) + " after the battle has begun");

    if (command == "seed") {
      int64_t seed;
      if (!arity(1) || !wholeNumber(words[1], seed) || seed < 0)
        return bad("a seed is one whole number from 0");
      if (seeded) return bad("a second seed");
      seeded = true;
      canonical += "seed " + std::string(words[1]) + "\n";
    } else if (command == "store") {
      if (!arity(2)) return bad("'store' takes a key and a value");
      const KeyRange* key = nullptr;
      for (const KeyRange& k : kRanges)
        if (words[1] == k.name) key = &k;
      if (!key) return bad("unknown profile key " + shown(words[1]));
      // With each key set at most once, `best` and `startLevel` cannot be changed by a later line.
      for (const std::string& s : stored)
        if (s == key->name) return bad("'" + s + "' is set twice");
      stored.emplace_back(key->name);
      double value;
      if (key->isFloat) {
        if (!finiteNumber(words[2], value)) return bad("a bad number " + shown(words[2]));
        // Converting a double beyond float's range is undefined, hence the clamp. Rounding to
        // float puts the value on the same footing as the bounds, which were floats: with a lower
        // bound of 0.1f, about 0.1000000015, the text "0.1" would fall just below it as a double
        // but equals it once rounded.
        value = static_cast<double>(
            static_cast<float>(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX})));
      } else {
        int64_t whole;
        if (!wholeNumber(words[2], whole)) return bad("a bad whole number " + shown(words[2]));
        value = static_cast<double>(whole);
      }
      if (!(value >= key->min && value <= key->max))
        return refuse(422, where + "'" + key->name + "' out of its range");
      // These two values are needed outside the script: `best` decides below which stages are
      // open, and stays 0 without a line; the level goes into the entry, which otherwise keeps its
      // default of 1.
      if (std::string_view(key->name) == profile::kBest.name) best = static_cast<int>(value);
      if (std::string_view(key->name) == profile::kLv.name)
        entry.startLevel = static_cast<int>(value);
      canonical += "store " + std::string(key->name) + " " + std::string(words[2]) + "\n";
    } else if (command == "start") {
      if (args < 1 || words[1] != "battle")
        return refuse(422, where + "a board replay starts a battle ('start battle N')");
      int64_t n;
      if (!arity(2) || !wholeNumber(words[2], n) || n < 1 || n > profile::kMaxStage)
        return bad("'start battle' takes a stage from 1 to " + std::to_string(profile::kMaxStage));
      if (started) return bad("a second 'start'");
      started = true;
      stage = static_cast<int>(n);
      // Written from the parsed number, so 'start battle 03' becomes 'start battle 3'.
      canonical += "start battle " + std::to_string(stage) + "\n";
    } else if (command == "frames") {
      int64_t n;
      if (!arity(1) || !wholeNumber(words[1], n) || n < 0)
        return bad("'frames' takes a whole number from 0");
      // Subtracting from the limit avoids the overflow that `frames + n` could meet with a huge n.
      // After 215000 of the 216000 frames, 1000 more are taken and 1001 refused.
      if (n > kMaxReplayFrames - frames)
        return refuse(413, "the replay runs more than " + std::to_string(kMaxReplayFrames) +
                               " frames (an hour of play)");
      frames += n;
      canonical += "frames " + std::string(words[1]) + "\n";
    } else if (command == "down" || command == "move" || command == "up") {
      double x, y;
      if (!arity(2) || !finiteNumber(words[1], x) || !finiteNumber(words[2], y))
        return bad(shown(command) + " takes two numbers");
      canonical +=
          std::string(command) + " " + std::string(words[1]) + " " + std::string(words[2]) + "\n";
      ++inputs;
    } else if (command == "key") {
      bool known = false;
      for (std::string_view k : kReplayKeys) known = known || (arity(1) && words[1] == k);
      if (!known) return bad("'key' takes one of the game's keys (escape, p, m, ...)");
      canonical += "key " + std::string(words[1]) + "\n";
      ++inputs;
    } else if (command == "focus") {
      if (!arity(1) || (words[1] != "in" && words[1] != "out"))
        return bad("'focus' takes in or out");
      canonical += "focus " + std::string(words[1]) + "\n";
      ++inputs;
    } else if (command == "background" || command == "foreground") {
      if (!arity(0)) return bad(shown(command) + " takes nothing");
      canonical += std::string(command) + "\n";
      ++inputs;
    } else if (command == "quit") {
      // Leaves the line loop, so 'quit' is not written to the canonical text and later lines are
      // not even checked. The checks after the loop still run: a 'quit' before any 'start' is
      // refused there.
      break;  // the game stops here: nothing after it is played
    } else if (command == "autoplay") {
      return refuse(422, where + "the replay hands the touches to the built-in player");
    } else if (command == "dump" || command == "screenshot" || command == "windowshot" ||
               command == "wait" || command == "tap" || command == "drag") {
      return refuse(422, where + shown(command) + " is not part of a recorded battle");
    } else {
      return bad("unknown command " + shown(command));
    }
    // A line that got this far belongs to the battle, so it needs a 'start' before it, and it
    // closes the setup.
    if (!setup) {
      if (!started) return refuse(422, where + "the replay does not start a battle first");
      running = true;
    }
    if (inputs > kMaxReplayInputs)
      return refuse(413,
                    "the replay holds more than " + std::to_string(kMaxReplayInputs) + " inputs");
  }

  if (!seeded) return refuse(422, "the replay has no seed");
  if (!started) return refuse(422, "the replay does not start a battle");
  // The stage select offers stage k once "best" has reached k - 1, and the extra stage one
  // above "best" (up to the last stage) once the ten are cleared.
  const int extra = std::min(best + 1, profile::kMaxStage);
  // With best 3, stage 4 is open and stage 5 is not. With best 12, stages 1 to 10 are open and, of
  // the later ones, only 13: stage 11 is refused although it was passed long ago.
  if (stage <= kStageBoards ? best < stage - 1 : best < kStageBoards || stage != extra)
    return refuse(422, "stage " + std::to_string(stage) + " is not open with a best stage of " +
                           std::to_string(best));
  // Of the claim only the stage is compared here; its frames and level pass through unchanged.
  if (entry.claim.stage != stage)
    return refuse(422, "the claim is for stage " + std::to_string(entry.claim.stage) +
                           " but the replay plays stage " + std::to_string(stage));
  entry.replay = std::move(canonical);
  entry.replayFrames = frames;
  return entry;
}

// Checks the size before parsing, then each field in turn, and the replay last, because readReplay
// takes the entry over and needs its claim.
std::variant<Entry, Refusal> readEntry(std::string_view body) {
  if (body.size() > kMaxEntryBytes)
    return refuse(413, "the entry is larger than " + std::to_string(kMaxEntryBytes) + " bytes");
  std::string error;
  const std::optional<eng::json::Value> doc = eng::json::parse(body, &error);
  if (!doc) return refuse(400, "the entry is not JSON: " + error);
  if (!doc->isObject()) return refuse(400, "the entry is not a JSON object");

  Entry entry;
  const eng::json::Value* version = doc->find("version");
  if (!version || !version->isString() || version->text.empty() ||
      version->text.size() > kMaxVersionLength || !eng::json::validUtf8(version->text))
    return refuse(400, "'version' is missing or not a short string");
  entry.version = version->text;

  const eng::json::Value* name = doc->find("name");
  if (!name || !name->isString()) return refuse(400, "'name' is missing or not a string");
  if (auto problem = nameProblem(name->text)) return refuse(400, *problem);
  entry.name = name->text;

  const eng::json::Value* player = doc->find("player");
  if (!player || !player->isString() || !validPlayerId(player->text))
    return refuse(400, "'player' is missing or not " + std::to_string(kPlayerIdLength) +
                           " lowercase hexadecimal digits");
  entry.player = player->text;

  const eng::json::Value* claim = doc->find("claim");
  if (!claim || !claim->isObject()) return refuse(400, "'claim' is missing or not an object");
  // `into` points into the local `entry`, so the table must be used up before the entry is moved
  // into readReplay.
  struct Field {
    const char* name;
    int* into;
    int64_t min, max;
  };
  const Field fields[] = {
      {"stage", &entry.claim.stage, 1, profile::kMaxStage},
      {"frames", &entry.claim.frames, 1, records::kMaxFrames},
      {"level", &entry.claim.level, profile::kLv.min, profile::kLv.max},
  };
  for (const Field& f : fields) {
    const eng::json::Value* v = claim->find(f.name);
    // A missing field, a wrong type and a value out of range all end as nullopt and share one
    // refusal. The bounds are inclusive and keep the conversion to int exact.
    const std::optional<int64_t> n = v ? v->wholeNumber(f.min, f.max) : std::nullopt;
    if (!n)
      return refuse(400, std::string("'claim.") + f.name +
                             "' is missing or not a whole number from " + std::to_string(f.min) +
                             " to " + std::to_string(f.max));
    *f.into = static_cast<int>(*n);
  }

  const eng::json::Value* replay = doc->find("replay");
  if (!replay || !replay->isString()) return refuse(400, "'replay' is missing or not a string");
  auto read = readReplay(replay->text, std::move(entry));
  // Null for a refusal, which is returned as it came.
  if (auto* e = std::get_if<Entry>(&read)) {
    // Hashes the canonical replay, so changed comments, spacing or line ends give the same digest.
    // The display name is left out: the same battle sent under another name is still the same
    // entry, while another player id makes a new one.
    e->digest = sha256Hex(e->version + "\n" + e->player + "\n" + std::to_string(e->claim.stage) +
                          " " + std::to_string(e->claim.frames) + " " +
                          std::to_string(e->claim.level) + "\n" + e->replay);
  }
  return read;
}

}  // namespace board
