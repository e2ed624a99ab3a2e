// The golden run: one fixed seed and script, played headless from a fresh profile by the built-in
// player for 300 s, dumped every 5 s: stage 10 with its boss, lost, then stages one after another,
// won, with their results, level-ups and the stage select between them. Its dumps and its trace
// hash to the constants below, so any change of behaviour shows here at once. When a change of
// behaviour is meant, put the new values here and say in the commit message why the run changed.
//
// The dumps are hashed without the display the game adds beside its own (the reading aids, and
// every node whose name begins with "hud."): those may change their looks freely, the game may
// not.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/program/e2e_program.h"

namespace {

constexpr uint64_t kGoldenDumpHash = 0xedb6886b81b2d924;
constexpr uint64_t kGoldenTraceHash = 0x23cdb2e80e5106c6;

// The nodes the game adds beside its own display.
bool addedNode(std::string_view name) {
  static constexpr std::string_view kReadingAids[] = {
      "pauseWord",          "resultLine",      "boostChoiceFrame",   "boltChoiceFrame",
      "boundChoiceFrame",   "hpChoiceFrame",   "boostChoiceCaption", "boltChoiceCaption",
      "boundChoiceCaption", "hpChoiceCaption",
  };
  if (name.starts_with("hud.")) return true;
  for (std::string_view aid : kReadingAids)
    if (name == aid) return true;
  return false;
}

// The end of the JSON string starting at `at` (its opening quote), past its closing quote.
size_t stringEnd(const std::string& text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return text.size();
}

// The end of the JSON value starting at `at`.
size_t valueEnd(const std::string& text, size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return stringEnd(text, at);
  if (text[at] != '{' && text[at] != '[') {
    size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
    return i;
  }
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '"') {
      i = stringEnd(text, i) - 1;
    } else if (text[i] == '{' || text[i] == '[') {
      ++depth;
    } else if ((text[i] == '}' || text[i] == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// One dump line with the added nodes taken out of its "nodes" object (the writer puts no
// spaces between tokens).
std::string withoutAddedNodes(const std::string& line) {
  const std::string key = "\"nodes\":{";
  const size_t open = line.find(key);
  if (open == std::string::npos) return line;
  std::string out = line.substr(0, open + key.size());
  size_t i = open + key.size();
  bool first = true;
  while (i < line.size() && line[i] == '"') {
    const size_t nameEnd = stringEnd(line, i);
    const size_t end = valueEnd(line, nameEnd + 1);
    const std::string_view name(line.data() + i + 1, nameEnd - i - 2);
    if (!addedNode(name)) {
      if (!first) out += ',';
      out.append(line, i, end - i);
      first = false;
    }
    i = end < line.size() && line[end] == ',' ? end + 1 : end;
  }
  out.append(line, i, std::string::npos);
  return out;
}

std::string withoutAddedNodes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += withoutAddedNodes(line) + "\n";
  return out;
}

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
  std::string script = "seed 2\nstart battle 10\nautoplay on\n";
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

  EXPECT_EQ(hex(fnv1a(withoutAddedNodes(e2e::linesOf(r.out)))), hex(kGoldenDumpHash))
      << "the dumps changed";
  EXPECT_EQ(hex(fnv1a(traced)), hex(kGoldenTraceHash)) << "the trace changed";
}

// The filter takes out exactly the added nodes, whatever their texts hold.
TEST(GoldenFilter, TakesOutTheAddedNodesAndNothingElse) {
  const std::string line =
      R"({"frame":1,"nodes":{"pauseWord":{"text":"P{A}\"U,SE"},"playerSprite":{"x":1,"o":[1,2]},)"
      R"("hud.health":{"text":"}"},"techLabel":{"text":"a,b"},"hud.aim":null},"after":{"nodes":2}})";
  EXPECT_EQ(withoutAddedNodes(line),
            R"({"frame":1,"nodes":{"playerSprite":{"x":1,"o":[1,2]},"techLabel":{"text":"a,b"}},)"
            R"("after":{"nodes":2}})");
  EXPECT_EQ(withoutAddedNodes(R"({"frame":1,"scene":"title"})"), R"({"frame":1,"scene":"title"})");
}

}  // namespace
