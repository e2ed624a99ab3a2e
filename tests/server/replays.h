// Replays of won battles for the board's tests and its load benchmark, made by playing the game
// itself, and the entries a client sends with them.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "engine/json_reader.h"
#include "tests/server/postgres.h"

namespace board_test {

// A won battle's replay, as a client sends it, and what the game recorded for it.
struct Replay {
  std::string text;
  int frames = 0;  // the clear time the game kept
  int level = 0;   // "lv" at the end
};

// A hero strong enough that launching at random wins stage 1: the seed picks the directions,
// so each seed gives another battle and another time.
inline std::string strongHeroScript(uint64_t seed, int launches) {
  std::string s = "seed " + std::to_string(seed) +
                  "\nstore lv 500\nstore rl 999\nstore bl 999\nstore yl 999\nstore pl 999\n"
                  "store rs 10.99\nstore bs 10.99\nstore ys 10.99\nstore ps 99900\n"
                  "start battle 1\nframes 200\n";
  std::mt19937 random(static_cast<uint32_t>(seed));
  std::uniform_real_distribution<double> turn(0, 6.283);
  char line[64];
  for (int k = 0; k < launches; ++k) {
    const double a = turn(random), x1 = 240 + 150 * std::cos(a), y1 = 360 + 150 * std::sin(a);
    s += "down 240 360\n";
    for (int step = 1; step <= 10; ++step) {
      std::snprintf(line, sizeof line, "move %.2f %.2f\nframes 1\n", 240 + (x1 - 240) * step / 10,
                    360 + (y1 - 360) * step / 10);
      s += line;
    }
    std::snprintf(line, sizeof line, "up %.2f %.2f\nframes 30\n", x1, y1);
    s += line;
  }
  return s;
}

// Plays `script` with the game program in `folder` and reads the clear time and level it
// recorded (what a client sends with its replay). Nothing when the battle was not won.
inline std::optional<Replay> playReplay(const std::string& game, const fs::path& folder,
                                        const std::string& script) {
  const fs::path file = folder / "replay.txt", trace = folder / "replay.trace",
                 profile = folder / "replay.profile";
  std::ofstream(file, std::ios::binary) << script;
  fs::remove(trace);
  fs::remove(profile);
  if (runTo({game, "--headless", "--script", file.string(), "--profile", profile.string(),
             "--trace", trace.string()},
            folder / "replay.log", {{"XDG_CONFIG_HOME", (folder / "replay-config").string()}}) != 0)
    return std::nullopt;
  Replay replay{script, 0, 500};
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::string error;
    const std::optional<eng::json::Value> e = eng::json::parse(line, &error);
    const auto text = [&](const char* name) {
      const eng::json::Value* v = e ? e->find(name) : nullptr;
      return v ? v->text : std::string();
    };
    if (text("event") != "store" || text("action") != "set") continue;
    const int value = static_cast<int>(e->find("value")->wholeNumber(0, INT32_MAX).value_or(0));
    if (text("key") == "lv") replay.level = value;
    if (text("key") == "time1") replay.frames = value;
  }
  if (replay.frames == 0) return std::nullopt;
  return replay;
}

// The JSON a client sends.
inline std::string entryBody(const std::string& replay, int frames, int level,
                             const std::string& player, const std::string& name = "Aki",
                             const std::string& version = MIRAJION_VERSION, int stage = 1) {
  std::string escaped;
  for (char c : replay) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '"' || c == '\\')
      escaped += std::string("\\") + c;
    else
      escaped += c;
  }
  return "{\"version\":\"" + version + "\",\"name\":\"" + name + "\",\"player\":\"" + player +
         "\",\"claim\":{\"stage\":" + std::to_string(stage) +
         ",\"frames\":" + std::to_string(frames) + ",\"level\":" + std::to_string(level) +
         "},\"replay\":\"" + escaped + "\"}";
}

// A player id for player `n`.
inline std::string playerId(int n) {
  char id[33];
  std::snprintf(id, sizeof id, "%032x", n);
  return id;
}

}  // namespace board_test
