// Fuzz target for the profile file reader: whatever the bytes, what reads is kept, and writing
// it out again reads back as the same entries with nothing damaged. The same bytes read under a
// size cap of half their length keep only whole lines of their start, and what they keep writes
// a file within the cap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "engine/store.h"
#include "fuzz/check.h"

using fuzz::require;

namespace {

// Later lines for a key win, as when the store opens a file.
std::map<std::string, eng::store::Entry> byKey(const eng::store::FileContents& contents) {
  std::map<std::string, eng::store::Entry> out;
  for (const auto& e : contents.entries) out[e.key] = e;
  return out;
}

bool sameValue(const eng::store::Entry& a, const eng::store::Entry& b) {
  if (a.isFloat != b.isFloat) return false;
  if (!a.isFloat) return a.i == b.i;
  return std::memcmp(&a.f, &b.f, sizeof a.f) == 0;  // NaN payloads and -0 included
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto first = eng::store::parseFile(bytes);
  for (const auto& e : first.entries) require(!e.key.empty(), "keys are never empty");

  const auto kept = byKey(first);
  std::vector<eng::store::Entry> entries;
  for (const auto& [key, e] : kept) entries.push_back(e);
  const std::string rewritten = eng::store::formatFile(entries);
  const auto second = eng::store::parseFile(rewritten);
  require(second.firstBadLine == 0, "a written file reads without damage");
  const auto reread = byKey(second);
  require(reread.size() == kept.size(), "every entry comes back");
  for (const auto& [key, e] : kept) {
    auto it = reread.find(key);
    require(it != reread.end(), "every key comes back");
    require(sameValue(it->second, e), "every value comes back exactly");
  }
  require(eng::store::formatFile(second.entries) == rewritten, "writing is stable");
  require(!first.tooLarge, "a fuzz input is far below the real cap");

  const size_t limit = size / 2;
  const auto capped = eng::store::parseFile(bytes, limit);
  require(capped.tooLarge == (size > limit), "a file over the cap is said to be");
  if (capped.tooLarge) {
    // The kept entries are those of the start's whole lines, in order, cut where the file they
    // make would pass the cap.
    const size_t lastLine = bytes.substr(0, limit).rfind('\n');
    const auto start = eng::store::parseFile(
        bytes.substr(0, lastLine == std::string_view::npos ? 0 : lastLine + 1));
    require(capped.entries.size() <= start.entries.size(), "nothing past the start is read");
    for (size_t k = 0; k < capped.entries.size(); ++k)
      require(capped.entries[k].key == start.entries[k].key &&
                  sameValue(capped.entries[k], start.entries[k]),
              "the kept entries are the start's, in order");
    std::vector<eng::store::Entry> keptEntries;
    for (const auto& [key, e] : byKey(capped)) keptEntries.push_back(e);
    const std::string keptFile = eng::store::formatFile(keptEntries);
    require(keptEntries.empty() || keptFile.size() <= limit, "what is kept fits the cap");
  }
  return 0;
}
