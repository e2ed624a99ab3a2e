// Playing an entry's replay with the game's own code before it is listed: the game program,
// headless, in a child process of its own with a private folder, a time and memory budget and
// nothing of the server's (no descriptors, no environment). What the game's trace shows is the
// verdict.
#pragma once

#include <optional>
#include <string>

#include "server/entry.h"

namespace board {

struct VerifyBudget {
  double seconds = 30;     // wall-clock time for one replay; the process is killed after
  size_t memoryMiB = 512;  // data memory of the game process (0: no limit)
};

// Whether this build holds a replay to its memory budget: not in a sanitizer build, whose game's
// shadow memory is far larger than any budget.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReplayMemoryLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kReplayMemoryLimited = false;
#else
constexpr bool kReplayMemoryLimited = true;
#endif
#else
constexpr bool kReplayMemoryLimited = true;
#endif

struct Verdict {
  bool listed = false;
  std::string reason;  // why not, for the client
  bool retry = false;  // the server could not play it now (the reason is for its log)
};

class Verifier {
 public:
  Verifier(std::string gameProgram, VerifyBudget budget)
      : game_(std::move(gameProgram)), budget_(budget) {}

  // The version the game program reports (`--version`), or nothing with the reason.
  static std::optional<std::string> versionOf(const std::string& gameProgram, std::string* error);

  // Plays the entry's replay and compares what happened with its claim.
  Verdict verify(const Entry& entry) const;

 private:
  std::string game_;
  VerifyBudget budget_;
};

// What a replay's trace showed about its battle. Exposed for the tests.
struct BattleOutcome {
  enum class End { NotOver, Won, Lost, LeftBattle };
  End end = End::NotOver;
  int frames = 0;       // the clear time the game recorded for a win
  int level = 0;        // "lv" at the end
  std::string timeKey;  // the record key the game wrote the time under
};
// Reads the trace of a run that started the battle; `startLevel` is "lv" as it began.
BattleOutcome readOutcome(const std::string& trace, int startLevel);
// The verdict on an entry from its battle's outcome.
Verdict judge(const Entry& entry, const BattleOutcome& outcome);

}  // namespace board
