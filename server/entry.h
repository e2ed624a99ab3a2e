// What a client sends to the board: a won battle's replay and what it claims the replay shows,
// read and checked before anything is stored or played. The replay is a script of the kind the
// game's recording writes; only the commands a recording of one battle holds are taken, and it
// is written back in one canonical form, the only text the verifier ever plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/board_names.h"

namespace board {

using board_names::kPlayerIdLength;
using board_names::nameProblem;
using board_names::validPlayerId;

// Limits on one entry: what an honest client sends stays far below each.
inline constexpr size_t kMaxEntryBytes = 2 * 1024 * 1024;  // the request's body
inline constexpr int64_t kMaxReplayFrames = 60 * 60 * 60;  // an hour of play
inline constexpr int64_t kMaxReplayInputs = 200000;        // touches, keys, focus and lifecycle
inline constexpr size_t kMaxReplayLine = 200;              // bytes on one line of the replay
inline constexpr size_t kMaxVersionLength = 32;

// The keys a replay may press: every key the game's scripts name (eng::input::keyNames()).
inline constexpr std::string_view kReplayKeys[] = {"escape", "p",  "m",    "f11",  "f3",
                                                   "enter",  "up", "down", "left", "right"};

// The ten stages have a board each ("1" ... "10"); every later stage is on "extra".
inline constexpr int kStageBoards = 10;
// "1" ... "10" for the stages, "extra" for the rest.
std::string boardOf(int stage);
// The stage number a board name stands for (1 ... 10), 0 for "extra", nothing otherwise.
std::optional<int> boardNamed(std::string_view name);

// What the replay is said to show.
struct Claim {
  int stage = 0;   // the stage cleared
  int frames = 0;  // the clear time: frames of play until the last enemy fell
  int level = 0;   // the player's level when the battle ended
};

struct Entry {
  std::string version;  // the game build that recorded it
  std::string name;     // the display name
  std::string player;   // the client's own id: what marks its rows on a board
  Claim claim;
  std::string replay;  // canonical: seed, store lines, `start battle N`, the inputs
  int64_t replayFrames = 0;
  int startLevel = 1;  // "lv" as the battle starts
  std::string digest;  // identifies the entry: the same replay sent twice is one entry
};

// Why an entry is not taken: an HTTP status (400 unreadable, 413 too large, 422 not a battle
// the board can list) and one line for the client.
struct Refusal {
  int status = 400;
  std::string reason;
};

// Reads the request body of a submission.
std::variant<Entry, Refusal> readEntry(std::string_view body);

// Reads a replay into its canonical text. Exposed for the tests and the fuzz target.
std::variant<Entry, Refusal> readReplay(std::string_view replay, Entry entry);

// The SHA-256 of `text` in hexadecimal.
std::string sha256Hex(std::string_view text);

}  // namespace board
