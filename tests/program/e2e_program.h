// What the end-to-end tests share: the built program run in a temporary folder (one at a time
// or several side by side), the tests' JSON reader for its dumps and trace, and the profile file
// as it lies on disk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/common/json_reader.h"
#include "tests/common/run_program.h"

namespace e2e {

namespace fs = std::filesystem;
using program_run::linesOf;
using program_run::readFile;
using program_run::Result;

using testjson::Json;
using testjson::jsonLines;
using testjson::parseJson;

// The profile file: "KEY int|float VALUE" lines, '#' lines are comments.
inline std::map<std::string, double> readProfile(const fs::path& p) {
  std::map<std::string, double> out;
  for (const std::string& line : linesOf(readFile(p))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, kind;
    double value = 0;
    if (words >> key >> kind >> value) out[key] = value;
  }
  return out;
}

// --- running the program ---------------------------------------------------------------------

class ProgramRuns : public program_run::ProgramDir {
 protected:
  // The program headless on a script, with the profile `profile` in the test's folder.
  std::vector<std::string> headless(const std::string& script, const std::string& tag,
                                    const std::string& profile,
                                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {MIRAJION_BINARY, "--headless",
                                     "--script",      write(tag + ".script", script).string(),
                                     "--profile",     (dir / profile).string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }

  Result runHeadless(const std::string& script, const std::string& tag, const std::string& profile,
                     const std::vector<std::string>& extra = {}) {
    return finish(start(headless(script, tag, profile, extra), tag));
  }
};

// Script lines that dump every `step` frames for `frames` frames.
inline std::string dumpEvery(int step, int frames) {
  std::string out;
  for (int f = 0; f < frames; f += step) out += "frames " + std::to_string(step) + "\ndump\n";
  return out;
}

}  // namespace e2e
