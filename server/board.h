// The boards and their verification queue in the database: entries queued as they arrive,
// claimed by one verification worker at a time (whichever server it runs in), then listed or
// refused; each board keeps every player's best listed entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/database.h"
#include "server/entry.h"

namespace board {

enum class Status { Queued, Running, Listed, Refused };

struct SubmissionState {
  Status status = Status::Queued;
  std::string reason;  // a refusal's
};

// An entry a worker has claimed.
struct Job {
  int64_t id = 0;
  int attempts = 0;  // this claim included
  Entry entry;
};

struct Row {
  int place = 0;
  std::string name;
  int stage = 0, frames = 0, level = 0;
  int64_t listedMs = 0;
  bool own = false;  // the asking player's row
};

struct Page {
  std::vector<Row> entries;  // the top of the board
  std::optional<Row> own;    // the asking player's row, wherever it is
};

class BoardStore {
 public:
  explicit BoardStore(db::Database& database) : db_(database) {}

  // Queues an entry, or finds the one already sent with the same digest. Its id.
  int64_t enqueue(const Entry& entry, int64_t nowMs);
  // Entries queued or being played.
  int64_t waiting();
  // Claims the oldest queued entry of the game `version`, or one whose claim is older than
  // `leaseMs` (its worker gone). Other workers skip entries already claimed.
  std::optional<Job> claim(const std::string& version, int64_t nowMs, int64_t leaseMs);
  // Puts a claimed entry back in the queue (the worker could not play it).
  void release(int64_t id);
  // The verdict: listed (and on its board when it beats the player's best there) or refused.
  // False when the entry was no longer this worker's to finish.
  bool finish(const Job& job, bool listed, const std::string& reason, int64_t nowMs);
  std::optional<SubmissionState> state(int64_t id);

  // The board's first `top` rows, and `player`'s own row (empty player: none).
  Page read(const std::string& board, int top, const std::string& player);

 private:
  db::Database& db_;
};

}  // namespace board
