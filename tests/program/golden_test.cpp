// The golden run: one fixed seed and script, played headless from a fresh profile by the built-in
// player for 300 s, dumped every 5 s: stage 10 with its boss, lost, then stages one after another,
// won, with their results, level-ups and the stage select between them. Its dumps and its trace
// hash to the constants below, so any change of behaviour shows here at once. When a change of
// behaviour is meant, put the new values here and say in the commit message why the run changed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/program/e2e_program.h"

namespace {

constexpr uint64_t kGoldenDumpHash = 0xe95778c7512de9c2;
constexpr uint64_t kGoldenTraceHash = 0x0b44df570e9f3ee8;

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

class Golden : public e2e::ProgramRuns {};

TEST_F(Golden, TheFixedRunDumpsAndTracesAsItAlwaysHas) {
  std::string script = "seed 1\nstart battle 10\nautoplay on\n";
  for (int i = 0; i < 60; ++i) script += "wait 5\ndump\n";
  const e2e::fs::path trace = dir / "trace.jsonl";
  const e2e::Result r = runHeadless(script, "golden", "profile", {"--trace", trace.string()});
  ASSERT_EQ(r.status, 0) << r.err;

  // The run is worth its hash only while it still reaches the battles and their endings.
  const std::vector<std::string> dumps = r.dumps();
  ASSERT_EQ(dumps.size(), 60u);
  const std::string traced = e2e::readFile(trace);
  EXPECT_NE(traced.find(R"("name":"zenmetsu.mp3")"), std::string::npos) << "no battle was lost";
  EXPECT_NE(traced.find(R"("name":"win.mp3")"), std::string::npos) << "no battle was won";
  EXPECT_GE(e2e::parseJson(dumps.back())["store"]["best"].asInt(), 3);

  EXPECT_EQ(hex(fnv1a(r.out)), hex(kGoldenDumpHash)) << "the dumps changed";
  EXPECT_EQ(hex(fnv1a(traced)), hex(kGoldenTraceHash)) << "the trace changed";
}

}  // namespace
