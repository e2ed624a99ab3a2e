// The game's side of the online board: where it is, who the player is there, the won battles
// waiting to be sent (kept in a file beside the profile, so that none is lost while offline or
// when the game ends) and the boards read for RANKING. Nothing here waits for the network: every
// request runs in the background and its reply arrives at the start of a frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace board_client {

// --- where the board is
// The board's address now: the settings' board-url, else in the page the board its site names
// (or the site itself); "" : no board (the local records only).
std::string address();
// Whether the address answers as a board (asked once a run, and again after a failure). Until it
// has answered: nothing.
std::optional<bool> reachable();

// --- the player there
// The display name entries go under: the one chosen in the options, else "Player-" and the
// first four digits of the player's id ("Player" until it has one).
std::string displayName();
// The player's id, made (from the system's entropy, never the game's random source) and saved
// the first time it is needed.
std::string playerId();

// --- entries
struct Entry {
  std::string replay;  // the battle's replay in the script format
  int stage = 0, frames = 0, level = 0;
};
// Entries waiting to be sent at most, and their bytes at most: past either, the oldest goes.
inline constexpr size_t kMaxWaiting = 8;
inline constexpr size_t kMaxWaitingBytes = 4 * 1024 * 1024;
// Keeps a won battle's entry in the outbox and sends it when the board can be reached.
void submit(const Entry& entry);
// After every frame: sends the next entry waiting when it is time (one request at a time; after
// a failure, a while later).
void tick();
// Entries waiting in the outbox.
size_t waiting();
// At the end of a run: the entries waiting get one more try, for at most `seconds` in all.
void finish(double seconds);
// What the player should hear of an entry sent, once: listed (with its stage and the player's
// place on that board) or refused (with the board's reason, in its words).
struct Notice {
  bool listed = false;
  int stage = 0, place = 0;
  std::string reason;
};
std::optional<Notice> takeNotice();

// --- the boards, for RANKING
inline constexpr int kBoards = 11;  // stages 1 to 10, then the extra stage
struct Row {
  int place = 0;
  std::string name;
  int stage = 0, frames = 0, level = 0;
  bool own = false;
};
struct Board {
  enum class State { None, Loading, Loaded, Failed } state = State::None;
  std::vector<Row> top;
  std::optional<Row> own;  // the player's row, wherever it is
};
// Starts reading every board (its first `rows` and the player's own row).
void readBoards(int rows);
// Board `index`: 0 to 9 for stages 1 to 10, 10 for the extra stage.
const Board& board(int index);
// Counts every change the screens show (a board read, an entry sent): a screen showing them
// builds itself again when it moves.
int changes();

// The outbox's file: beside the profile.
std::string outboxPath();
// Forgets everything held (the address probed, the outbox read, the boards), for the next run
// or test.
void reset();

}  // namespace board_client
