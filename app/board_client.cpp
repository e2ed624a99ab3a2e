// The board client's state, its outbox file and its requests.
#include "app/board_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>

#include "app/board_names.h"
#include "app/settings.h"
#include "engine/http.h"
#include "engine/json.h"
#include "engine/json_reader.h"
#include "engine/log.h"
#include "engine/store.h"

namespace board_client {

namespace {

using Clock = std::chrono::steady_clock;

// How long each request may take (an entry's reply waits for its replay to be played), and how
// long after a failed one the next try waits.
constexpr double kProbeSeconds = 10;
constexpr double kEntrySeconds = 90;
constexpr double kBoardSeconds = 15;
constexpr auto kRetryAfterFailure = std::chrono::seconds(30);

// Unknown leads to a probe, and Asking holds further ones back until its reply. Board lets entries
// go; NotABoard keeps them in the outbox until the address changes or the state is reset.
enum class Probe { Unknown, Asking, Board, NotABoard };

struct State {
  std::string pageBoard;  // the page's, read once
  bool pageBoardRead = false;
  // The address that `probe` speaks of; when address() gives another one, the old answer no longer
  // counts.
  std::string probedAddress;
  Probe probe = Probe::Unknown;
  bool outboxRead = false;
  std::deque<std::string> outbox;  // request bodies, oldest first
  // While true, the front of the outbox is the body on its way, so submit spares it when making
  // room.
  bool sending = false;
  // One wait shared by the probe and the entries: after a failure of either, tick starts no
  // request before this time.
  Clock::time_point nextTry{};
  bool saidOutboxUnsaved = false;
  std::optional<Notice> notice;
  int changes = 0;
  Board boards[kBoards];
};
State& st() {
  static State s;
  return s;
}

void say(const std::string& line) {
  eng::log::report("%s", line.c_str());
}

// Loads the entries left by earlier runs, once. The flag is set before the read, so a missing or
// unreadable file is not tried again, and a later call cannot add the same entries twice.
void readOutbox() {
  State& s = st();
  if (s.outboxRead) return;
  s.outboxRead = true;
  std::string bytes, why;
  if (eng::store::readFile(outboxPath(), kMaxWaitingBytes, bytes, why) !=
      eng::store::ReadResult::Read)
    return;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    std::string error;
    const std::optional<eng::json::Value> v = eng::json::parse(line, &error);
    if (v && v->isObject()) s.outbox.push_back(std::move(line));  // a damaged line is dropped
  }
}

// Rewrites the whole file, one body a line, after each change to the outbox. A failed write leaves
// the entries in memory and is reported once until reset.
void saveOutbox() {
  State& s = st();
  std::string bytes;
  for (const std::string& body : s.outbox) bytes += body + "\n";
  std::string why;
  const std::string file = outboxPath();
  // Emptied, not removed: the page keeps its files in the browser's storage as they are
  // written, and a file removed there would come back.
  if (bytes.empty() && !std::filesystem::exists(file)) return;
  if (!eng::store::replaceFile(file, bytes, why) && !s.saidOutboxUnsaved) {
    s.saidOutboxUnsaved = true;
    say("the board's entries waiting cannot be kept in " + eng::log::quoted(file) + " (" + why +
        "); they are sent while the game runs");
  }
}

// Pads to eight digits, so 0x2a gives 0000002a and playerId's four parts make the 32 digits
// validPlayerId asks for.
std::string hex(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

void probe() {
  State& s = st();
  const std::string at = address();
  s.probedAddress = at;
  s.probe = Probe::Asking;
  eng::http::send("GET", at + "/health", "", kProbeSeconds, [at](const eng::http::Reply& r) {
    State& s = st();
    if (s.probedAddress != at) return;  // the address changed meanwhile
    std::string error;
    const std::optional<eng::json::Value> v = eng::json::parse(r.body, &error);
    const eng::json::Value* status = v ? v->find("status") : nullptr;
    if (r.status == 200 && status && status->text == "ok") {
      s.probe = Probe::Board;
    } else if (r.status == 0 || r.status >= 500) {
      s.probe = Probe::Unknown;  // offline or down: asked again later
      s.nextTry = Clock::now() + kRetryAfterFailure;
    } else {
      s.probe = Probe::NotABoard;  // a site without a board (a plain web host)
    }
  });
}

// Posts the oldest entry. The caller must have checked that the outbox is not empty, since front()
// on an empty deque is undefined, and that nothing is being sent. The entry stays in the outbox
// until it is answered, so a run that ends midway leaves it in the file for the next.
void sendNext() {
  State& s = st();
  s.sending = true;
  const std::string body = s.outbox.front();
  eng::http::send(
      "POST", address() + "/api/entries", body, kEntrySeconds, [body](const eng::http::Reply& r) {
        State& s = st();
        s.sending = false;
        std::string error;
        const std::optional<eng::json::Value> v = eng::json::parse(r.body, &error);
        // Sent again later: no answer, the board busy, or too many at once.
        if (r.status == 0 || r.status >= 500 || r.status == 429) {
          s.nextTry = Clock::now() + kRetryAfterFailure;
          // Without an answer the address must pass a new probe first; a busy board (429 or 5xx)
          // keeps its Board state and gets the entry directly after the wait.
          if (r.status == 0) s.probe = Probe::Unknown;
          return;
        }
        Notice n;
        n.listed = r.status == 201;
        const std::optional<eng::json::Value> sent = eng::json::parse(body, &error);
        const eng::json::Value* claim = sent ? sent->find("claim") : nullptr;
        const eng::json::Value* stage = claim ? claim->find("stage") : nullptr;
        n.stage = stage ? static_cast<int>(stage->wholeNumber(0, 1 << 30).value_or(0)) : 0;
        if (const eng::json::Value* place = v ? v->find("place") : nullptr)
          n.place = static_cast<int>(place->wholeNumber(0, 1 << 30).value_or(0));
        if (const eng::json::Value* why = v ? v->find("error") : nullptr) n.reason = why->text;
        if (!n.listed && n.reason.empty()) n.reason = "HTTP " + std::to_string(r.status);
        s.notice = n;
        // Listed or refused for good: either way it has had its answer.
        if (!s.outbox.empty() && s.outbox.front() == body) s.outbox.pop_front();
        saveOutbox();
      });
}

// Checks before it fills: a row whose name is missing or breaks nameProblem's rules returns false
// with `row` untouched. A number that is missing or does not read as a whole number from 0 to 2^30
// becomes 0.
bool readRow(const eng::json::Value& v, Row& row) {
  const auto number = [&](const char* key) {
    const eng::json::Value* n = v.find(key);
    return n ? static_cast<int>(n->wholeNumber(0, 1 << 30).value_or(0)) : 0;
  };
  const eng::json::Value* name = v.find("name");
  if (!v.isObject() || !name || !name->isString() || board_names::nameProblem(name->text))
    return false;
  row.name = name->text;
  row.place = number("place");
  row.stage = number("stage");
  row.frames = number("frames");
  row.level = number("level");
  const eng::json::Value* own = v.find("own");
  row.own = own && own->boolean;
  return true;
}

}  // namespace

// The setting is looked at on every call, so a change takes effect at once; the page's board is
// remembered, even when empty. Trailing slashes go because callers append paths such as /health.
std::string address() {
  std::string at = settings::current().boardUrl;
  if (at.empty()) {
    if (!st().pageBoardRead) st().pageBoard = eng::http::pageBoard();
    st().pageBoardRead = true;
    at = st().pageBoard;
  }
  while (!at.empty() && at.back() == '/') at.pop_back();
  return at;
}

std::optional<bool> reachable() {
  const Probe p = st().probedAddress == address() ? st().probe : Probe::Unknown;
  if (p == Probe::Board) return true;
  if (p == Probe::NotABoard) return false;
  return std::nullopt;
}

std::string playerId() {
  settings::Values v = settings::current();
  if (board_names::validPlayerId(v.boardPlayer)) return v.boardPlayer;
  std::random_device entropy;
  v.boardPlayer = hex(entropy()) + hex(entropy()) + hex(entropy()) + hex(entropy());
  settings::change(v);
  return v.boardPlayer;
}

std::string displayName() {
  const settings::Values& v = settings::current();
  if (!v.boardName.empty()) return v.boardName;
  // Showing the name makes no id: one is made with the first entry.
  return board_names::validPlayerId(v.boardPlayer) ? "Player-" + v.boardPlayer.substr(0, 4)
                                                   : "Player";
}

std::string outboxPath() {
  const std::filesystem::path profile = eng::store::path();
  return (profile.parent_path() / "board-outbox").string();
}

// Without a board address the entry is dropped, not kept. The stored entries are read first, so
// that the new one goes behind them and saveOutbox does not overwrite them.
void submit(const Entry& e) {
  if (address().empty()) return;
  readOutbox();
  eng::JsonWriter out;
  out.beginObject();
  out.field("version", MIRAJION_VERSION);
  // Must come before displayName: on a first entry it makes the id, and an unnamed player is then
  // sent as Player- and four digits instead of plain Player.
  const std::string player = playerId();
  out.field("name", displayName());
  out.field("player", player);
  out.key("claim");
  out.beginObject();
  out.field("stage", e.stage);
  out.field("frames", e.frames);
  out.field("level", e.level);
  out.endObject();
  out.field("replay", e.replay);
  out.endObject();
  State& s = st();
  s.outbox.push_back(out.str());
  size_t bytes = 0;
  for (const std::string& body : s.outbox) bytes += body.size() + 1;
  // The oldest make room, except the one being sent.
  while (s.outbox.size() > 1 + (s.sending ? 1 : 0) &&
         (s.outbox.size() > kMaxWaiting || bytes > kMaxWaitingBytes)) {
    // Index 0 is on its way while sending, so the oldest one waiting is at 1: of nine entries with
    // one being sent, the second goes. The loop stops before the newest.
    const size_t drop = s.sending ? 1 : 0;
    bytes -= s.outbox[drop].size() + 1;
    s.outbox.erase(s.outbox.begin() + static_cast<long>(drop));
  }
  saveOutbox();
  s.nextTry = Clock::now();
}

// Takes one step a call: an unknown address is probed, and the entry goes on a later call, once
// the reply has set Board.
void tick() {
  State& s = st();
  if (address().empty()) return;
  readOutbox();
  if (s.probedAddress != address()) s.probe = Probe::Unknown;
  if (s.outbox.empty() || s.sending || Clock::now() < s.nextTry) return;
  if (s.probe == Probe::Unknown) probe();
  if (s.probe == Probe::Board) sendNext();
}

size_t waiting() {
  readOutbox();
  return st().outbox.size();
}

// Drives tick by itself: one round may probe, the next send the first entry, and later rounds the
// rest, until the deadline, an empty outbox or a failure. The deadline is fixed once, so the
// rounds share `seconds`.
void finish(double seconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(seconds));
  State& s = st();
  if (address().empty()) return;
  s.nextTry = Clock::now();  // a last try now, whatever the wait after a failure
  for (;;) {
    const size_t before = waiting();
    tick();
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0 || eng::http::pending() == 0) break;
    if (!eng::http::finish(left)) break;
    // Stop once a try brought nothing on: offline, or no board there.
    if (s.outbox.empty() || Clock::now() < s.nextTry || s.probe == Probe::NotABoard ||
        (waiting() == before && s.probe != Probe::Board))
      break;
  }
}

std::optional<Notice> takeNotice() {
  // Moving out of an optional leaves it holding a moved-from value, so the reset is what makes a
  // notice appear once.
  std::optional<Notice> n = std::move(st().notice);
  st().notice.reset();
  return n;
}

void readBoards(int rows) {
  const std::string at = address();
  if (at.empty()) return;
  const std::string player = playerId();
  for (int i = 0; i < kBoards; ++i) {
    st().boards[i].state = Board::State::Loading;
    // Index 0 asks for board 1, index 9 for board 10 and index 10 for extra.
    const std::string name = i < 10 ? std::to_string(i + 1) : "extra";
    eng::http::send(
        "GET", at + "/api/boards/" + name + "?top=" + std::to_string(rows) + "&player=" + player,
        "", kBoardSeconds, [i](const eng::http::Reply& r) {
          Board& b = st().boards[i];
          b = Board{};
          // Failed is the starting point, so the early return below leaves the board empty and
          // marked failed; Loaded is set only after the rows are in.
          b.state = Board::State::Failed;
          std::string error;
          const std::optional<eng::json::Value> v = eng::json::parse(r.body, &error);
          const eng::json::Value* top = v ? v->find("entries") : nullptr;
          if (r.status != 200 || !top) return;
          for (const eng::json::Value& item : top->items) {
            Row row;
            if (readRow(item, row)) b.top.push_back(row);
          }
          if (const eng::json::Value* own = v->find("own")) {
            Row row;
            if (readRow(*own, row)) b.own = row;
          }
          b.state = Board::State::Loaded;
        });
  }
}

// An index out of range gives the nearest board: -1 the first, 11 the extra stage.
const Board& board(int index) {
  return st().boards[std::clamp(index, 0, kBoards - 1)];
}

int changes() {
  return st().changes;
}

void reset() {
  st() = State{};
}

}  // namespace board_client
