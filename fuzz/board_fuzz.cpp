// Fuzz target for the board server's submission endpoint: whatever the body, the reply is a
// status the API gives with a JSON reason, an entry that reads is written in a canonical form
// that reads back the same, and the database it was queued in still answers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/check.h"
#include "server/api.h"
#include "engine/json_reader.h"
#include "server/migrations.h"

using fuzz::require;

namespace {

// A board on SQLite in a folder of its own, with no workers: an entry that reads is queued and
// the reply says it has not been played yet.
struct Board {
  std::filesystem::path dir;
  std::unique_ptr<board::db::Database> database;
  std::unique_ptr<board::BoardStore> store;
  std::unique_ptr<board::Verifier> verifier;
  std::unique_ptr<board::Workers> workers;
  std::unique_ptr<board::Api> api;

  Board() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirajion-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "a temporary folder");
    dir = pattern;
    std::string error;
    database = board::db::Database::open("sqlite:" + (dir / "board.db").string(), 2, &error);
    require(database != nullptr, "the database opens");
    board::migrate(*database);
    store = std::make_unique<board::BoardStore>(*database);
    verifier = std::make_unique<board::Verifier>("/nonexistent", board::VerifyBudget{});
    workers = std::make_unique<board::Workers>(*store, *verifier, "0.1.0", 0, 1.0);
    board::ApiSettings settings;
    settings.version = "0.1.0";
    settings.submitPerMinute = 0;
    settings.verdictWait = std::chrono::milliseconds(0);
    settings.maxWaiting = INT64_MAX;
    api = std::make_unique<board::Api>(*store, *workers, *database, settings);
  }
  ~Board() {
    api.reset();
    workers.reset();
    store.reset();
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board b;
  const std::string body(reinterpret_cast<const char*>(data), size);

  const board::Reply reply = b.api->submit(body, "192.0.2.1");
  require(reply.status == 400 || reply.status == 413 || reply.status == 422 || reply.status == 503,
          "a refusal's status, or not played yet");
  std::string error;
  const auto parsed = eng::json::parse(reply.body, &error);
  require(parsed && parsed->find("error") && parsed->find("error")->isString(),
          "the reply is JSON with a reason");

  auto read = board::readEntry(body);
  if (const auto* entry = std::get_if<board::Entry>(&read)) {
    require(entry->replayFrames <= board::kMaxReplayFrames, "the frame limit holds");
    auto again = board::readReplay(entry->replay, *entry);
    const auto* same = std::get_if<board::Entry>(&again);
    require(same && same->replay == entry->replay, "the canonical replay reads back the same");
  }
  require(b.store->waiting() >= 0, "the database still answers");
  return 0;
}
