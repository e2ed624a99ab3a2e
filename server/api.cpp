// Each endpoint: the rate limit, the request read and checked, the store asked, the reply.
#include "server/api.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>

#include "engine/json.h"

namespace board {

namespace {

// Answers health checks, board reads and new entries as plain calls that return a status, a JSON
// body and a retry delay. A read or a submission first spends from its address's rate limit, then
// has its input checked, and only then reaches the store. A submission also waits: it queues the
// entry, wakes the workers and blocks until a verdict comes or the wait runs out. Database errors
// from the store are caught in the endpoints and become a 503.
constexpr int kDefaultTop = 10;
constexpr int kMaxTop = 100;

Reply json(int status, const eng::JsonWriter& out) {
  return Reply{status, out.str() + "\n", 0};
}

Reply failure(int status, const std::string& reason, int retryAfter = 0) {
  return Reply{status, errorBody(reason), retryAfter};
}

// The database's own message goes to stderr only; the client gets a general sentence and a delay
// of 5 seconds.
Reply unavailable(const db::Error& e) {
  std::fprintf(stderr, "mirajion-server: database: %s\n", e.what());
  return failure(503, "the board's database is not answering; try again later", 5);
}

void writeRow(eng::JsonWriter& out, const Row& row) {
  out.beginObject();
  out.field("place", row.place);
  out.field("name", row.name);
  out.field("stage", row.stage);
  out.field("frames", row.frames);
  out.field("level", row.level);
  out.field("listed", static_cast<long long>(row.listedMs));
  out.field("own", row.own);
  out.endObject();
}

}  // namespace

std::string errorBody(const std::string& reason) {
  eng::JsonWriter out;
  out.beginObject();
  out.field("error", reason);
  out.endObject();
  return out.str() + "\n";
}

std::string clientKey(const std::string& address) {
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  // An IPv4 client reached over IPv6 (::ffff:a.b.c.d) is that IPv4 address.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return address.substr(address.rfind(':') + 1);
  // Keeps the first 8 of the 16 bytes, so that hosts in one /64 produce the same text and share
  // one limit.
  std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
  char text[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

Api::Api(BoardStore& store, Workers& workers, db::Database& database, ApiSettings settings)
    : store_(store),
      workers_(workers),
      database_(database),
      settings_(std::move(settings)),
      submits_(settings_.submitPerMinute),
      reads_(settings_.readPerMinute) {}

Reply Api::health() {
  eng::JsonWriter out;
  out.beginObject();
  try {
    // Doubles as the check that the database answers: the query runs before "ok" is written, so a
    // failure turns the whole reply into a 503.
    const int64_t waiting = store_.waiting();
    out.field("status", "ok");
    out.field("version", settings_.version);
    out.field("database", database_.kind() == db::Kind::Sqlite ? "sqlite" : "postgresql");
    out.field("waiting", static_cast<long long>(waiting));
    out.endObject();
    return json(200, out);
  } catch (const db::Error& e) {
    return unavailable(e);
  }
}

Reply Api::board(const std::string& name, const std::string& top, const std::string& player,
                 const std::string& address) {
  int retry = 0;
  if (!reads_.take(clientKey(address), &retry))
    return failure(429, "too many requests from this address; try again later", retry);
  if (!boardNamed(name)) return failure(404, "no such board (1 to 10, or extra)");
  int count = kDefaultTop;
  if (!top.empty()) {
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared too: "10x" reads as 10 but is refused. An empty 'top' skips this and keeps 10.
    auto [end, ec] = std::from_chars(top.data(), top.data() + top.size(), count);
    if (ec != std::errc() || end != top.data() + top.size() || count < 1 || count > kMaxTop)
      return failure(400, "'top' is a whole number from 1 to " + std::to_string(kMaxTop));
  }
  if (!player.empty() && !validPlayerId(player))
    return failure(
        400, "'player' is " + std::to_string(kPlayerIdLength) + " lowercase hexadecimal digits");
  try {
    const Page page = store_.read(name, count, player);
    eng::JsonWriter out;
    out.beginObject();
    out.field("board", name);
    out.key("entries");
    out.beginArray();
    for (const Row& row : page.entries) writeRow(out, row);
    out.endArray();
    out.key("own");
    if (page.own)
      writeRow(out, *page.own);
    else
      out.null();
    out.endObject();
    return json(200, out);
  } catch (const db::Error& e) {
    return unavailable(e);
  }
}

Reply Api::submit(const std::string& body, const std::string& address) {
  int retry = 0;
  // Taken before the body is parsed, so malformed entries use up the limit as well.
  if (!submits_.take(clientKey(address), &retry))
    return failure(429, "too many entries from this address; try again later", retry);
  std::variant<Entry, Refusal> read = readEntry(body);
  if (const Refusal* r = std::get_if<Refusal>(&read)) return failure(r->status, r->reason);
  const Entry& entry = std::get<Entry>(read);
  // Checked before queueing because claim() selects by version: an entry from another version
  // could sit in the queue with no worker asking for it.
  if (entry.version != settings_.version)
    return failure(422, "the replay comes from version " + entry.version +
                            "; this board verifies version " + settings_.version);
  try {
    // Running entries count as well as queued ones. With the default of 1000, a new entry is
    // turned away once 1000 are waiting.
    if (store_.waiting() >= settings_.maxWaiting)
      return failure(503, "the board has too many entries waiting; try again later", 30);
    const int64_t id = store_.enqueue(entry, nowMs());
    workers_.wake();
    // Running out of time does not withdraw the entry. Sending it again finds the same id by its
    // digest, so the client can collect the verdict later without queueing the replay twice.
    const std::optional<SubmissionState> verdict = workers_.await(id, settings_.verdictWait);
    if (!verdict)
      return failure(503, "the replay has not been played yet; send it again later", 30);
    if (verdict->status == Status::Refused) return failure(422, verdict->reason);
    const std::string name = boardOf(entry.claim.stage);
    // Only the player's own row is wanted, so one top row is enough. The place is that of the
    // player's best entry, which may be an earlier one than this.
    const Page page = store_.read(name, 1, entry.player);
    eng::JsonWriter out;
    out.beginObject();
    out.field("listed", true);
    out.field("board", name);
    out.key("place");
    if (page.own)
      out.value(page.own->place);
    else
      out.null();
    out.endObject();
    return json(201, out);
  } catch (const db::Error& e) {
    return unavailable(e);
  }
}

}  // namespace board
