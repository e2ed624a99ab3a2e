// The whole program killed at random moments: the built-in player plays from the title screen on
// (battles, level-ups, skills bought, best stages), each run carrying on from the profile the last
// one left, and a SIGKILL ends it anywhere. After every kill the profile must read whole, and hold
// the last save the trace reported written or one asked for after it: a milestone reported
// written is never lost. MIRAJION_KILLS sets how many kills (30 by default; the long run is 1000).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/store.h"
#include "tests/common/run_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define MIRAJION_KILL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRAJION_KILL_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifdef MIRAJION_KILL_SANITIZED
constexpr int kLongestLifeMillis = 800;  // the sanitized program plays several times slower
#else
constexpr int kLongestLifeMillis = 300;
#endif
using program_run::readFile;

// A profile's entries by key, values as the store compares them.
using Snapshot = std::map<std::string, eng::store::Entry>;

Snapshot snapshotOf(const eng::store::FileContents& contents) {
  Snapshot out;
  for (const auto& e : contents.entries) out[e.key] = e;
  return out;
}

bool same(const Snapshot& a, const Snapshot& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, e] : a) {
    auto it = b.find(key);
    if (it == b.end() || it->second.isFloat != e.isFloat) return false;
    if (e.isFloat ? it->second.f != e.f : it->second.i != e.i) return false;
  }
  return true;
}

// The text after "name": in a trace line (up to the next comma or brace).
std::string fieldOf(const std::string& line, const std::string& name) {
  const std::string tag = "\"" + name + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return {};
  const size_t from = at + tag.size();
  std::string text = line.substr(from, line.find_first_of(",}", from) - from);
  if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// What one run's trace says of the store: every save asked for (the values at that moment, in
// order) and the last one reported on disk.
struct Saves {
  std::vector<Snapshot> asked;
  int lastWritten = -1;
  int written = 0, skillsBought = 0, bestRaised = 0, levelUps = 0;
};

Saves savesOf(const std::string& trace, Snapshot values) {
  Saves out;
  size_t pos = 0;
  for (size_t end; (end = trace.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = trace.substr(pos, end - pos);  // a line cut by the kill is not read
    if (line.find("\"event\":\"store\"") == std::string::npos) continue;
    const std::string action = fieldOf(line, "action");
    if (action == "set") {
      const std::string key = fieldOf(line, "key"), value = fieldOf(line, "value");
      const bool isFloat = key == "rs" || key == "bs" || key == "ys" || key == "ps";
      eng::store::Entry e{key, isFloat, 0, 0};
      if (isFloat)
        e.f = std::strtof(value.c_str(), nullptr);
      else
        e.i = std::atoi(value.c_str());
      auto was = values.find(key);
      if (was == values.end() || was->second.i != e.i) {
        out.skillsBought += key == "rl" || key == "bl" || key == "yl" || key == "pl";
        out.bestRaised += key == "best";
        out.levelUps += key == "lv";
      }
      values[key] = e;
    } else if (action == "flush") {
      out.asked.push_back(values);
    } else if (action == "written") {
      out.lastWritten = static_cast<int>(out.asked.size()) - 1;
      ++out.written;
    }
  }
  return out;
}

int killsWanted() {
  const char* text = std::getenv("MIRAJION_KILLS");
  if (!text || !*text) return 30;
  return std::max(1, std::atoi(text));
}

class ProgramKill : public program_run::ProgramDir {};

TEST_F(ProgramKill, NoMilestoneReportedWrittenIsLostAndNoProfileIsDamaged) {
  const int kills = killsWanted();
  const fs::path profile = dir / "profile", trace = dir / "trace.jsonl";
  const std::string script = write("play.txt", "autoplay on\nframes 2000000000\n").string();
  std::mt19937 dice(20261224);
  // The first battle ends about 100 ms into a run here: kills land on the title, the stage
  // select, battles, the level-up screen and the end of a battle.
  std::uniform_int_distribution<int> lifeMillis(0, kLongestLifeMillis);

  int lost = 0, damaged = 0, written = 0, skillsBought = 0, bestRaised = 0, levelUps = 0;
  for (int kill = 0; kill < kills; ++kill) {
    const Snapshot before = snapshotOf(eng::store::parseFile(readFile(profile)));
    Started run =
        start({MIRAJION_BINARY, "--headless", "--script", script, "--profile", profile.string(),
               "--trace", trace.string(), "--seed", std::to_string(kill)},
              "run");
    ASSERT_GT(run.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(lifeMillis(dice)));
    ::kill(run.pid, SIGKILL);
    const program_run::Result result = finish(run);
    ASSERT_EQ(result.status, 128 + SIGKILL) << "the run ended by itself: " << result.err;

    const std::string bytes = readFile(profile);
    const auto contents = eng::store::parseFile(bytes);
    if (contents.firstBadLine != 0 || contents.tooLarge ||
        result.err.find("damaged") != std::string::npos) {
      ++damaged;
      ADD_FAILURE() << "kill " << kill << " left a damaged profile:\n" << bytes << result.err;
      continue;
    }
    const Saves saves = savesOf(readFile(trace), before);
    written += saves.written;
    skillsBought += saves.skillsBought;
    bestRaised += saves.bestRaised;
    levelUps += saves.levelUps;
    // On disk: the last save reported written, or one asked for after it (the profile as the
    // run found it while none was written yet).
    const Snapshot onDisk = snapshotOf(contents);
    bool found = saves.lastWritten < 0 && same(onDisk, before);
    for (size_t k = static_cast<size_t>(std::max(saves.lastWritten, 0)); k < saves.asked.size();
         ++k)
      found = found || same(onDisk, saves.asked[k]);
    if (!found) {
      ++lost;
      ADD_FAILURE() << "kill " << kill << ": the profile holds no save from the last one written ("
                    << saves.lastWritten << " of " << saves.asked.size() << ") on:\n"
                    << bytes;
    }
  }
  // A temporary file a kill left mid-write goes when the profile is next opened.
  eng::store::setPath(profile);
  eng::store::getInt("lv", 0);
  eng::store::close();
  eng::store::setPath("");
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp-"), std::string::npos)
        << "left by a kill and never cleared: " << name;
  }
  std::printf(
      "kills %d: milestones lost %d, damaged profiles %d; saves reported written %d (skill levels "
      "bought %d, best stages raised %d, level-ups %d)\n",
      kills, lost, damaged, written, skillsBought, bestRaised, levelUps);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(damaged, 0);
  EXPECT_GT(written, kills) << "the runs reached no milestone";
}

}  // namespace
