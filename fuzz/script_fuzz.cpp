// Fuzz target for the script reader: any bytes either parse into commands the runner can play
// or are refused with one line that names the script and the line.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/profile.h"
#include "fuzz/check.h"
#include "program/program.h"

using fuzz::require;

// Feeds the raw bytes to parseScript() as one string and then follows one of two branches. On an
// error it checks the message and that the three commands put in beforehand are still there. On
// success it walks the commands in file order, carrying two pieces of state, whether a non-set-up
// command has been seen and how many starts there were, and checks the fields that matter for each
// op.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  program::Script script;
  script.commands.resize(3);  // a refused script must leave nothing behind to run
  auto error = program::parseScript(text, "s.txt", script);
  if (error) {
    require(error->rfind("s.txt:", 0) == 0, "an error names the script first");
    // Read as unsigned, bytes from 0x80 up pass, so a message may hold UTF-8 text; tabs, line
    // breaks and DEL do not.
    for (unsigned char c : *error) require(c >= 0x20 && c != 0x7f, "an error is one clean line");
    require(script.commands.size() == 3, "a refused script leaves the output alone");
    return 0;
  }

  // Counting starts at 1 because text without a line break is still one line; "a\nb" gives 2.
  int lines = 1;
  for (char c : text) lines += c == '\n';
  bool running = false;
  int starts = 0;
  for (const program::Command& cmd : script.commands) {
    require(cmd.line >= 1 && cmd.line <= lines, "a command's line is in the file");
    if (program::isSetupCommand(cmd.op)) {
      require(!running, "set-up commands come before the rest");
    } else {
      running = true;
    }
    starts += cmd.op == program::Op::Start;
    // A NaN fails this test too, since comparing it with <= is false.
    for (float v : {cmd.x0, cmd.y0, cmd.x1, cmd.y1})
      require(std::fabs(v) <= program::kFarPoint, "points are finite, at most the far point away");
    if (cmd.op == program::Op::Frames || cmd.op == program::Op::Drag)
      require(cmd.count >= 0 && cmd.count <= INT_MAX, "frame counts fit an int");
    if (cmd.op == program::Op::Drag) require(cmd.count >= 1, "a drag lasts a frame or more");
    if (cmd.op == program::Op::Seed) require(cmd.seed <= program::kMaxSeed, "seed in range");
    if (cmd.op == program::Op::Store) {
      const program::ProfileKey* key = program::findProfileKey(cmd.text);
      require(key != nullptr && key->isFloat == cmd.isFloat, "a store line names a known key");
      // Float keys are checked after narrowing, because rounding to float can carry a value across
      // a limit that the double respected.
      const double kept =
          cmd.isFloat ? static_cast<double>(static_cast<float>(cmd.value)) : cmd.value;
      require(kept >= key->min && kept <= key->max, "a stored value is in its key's range");
      if (!cmd.isFloat)
        require(cmd.value == std::trunc(cmd.value), "an int key gets a whole number");
    }
    if (cmd.op == program::Op::Start) {
      const program::StartTarget* target = program::findStartTarget(cmd.text);
      require(target != nullptr, "start names a first scene");
      if (target->takesNumber)
        require(cmd.count >= 1 && cmd.count <= profile::kMaxStage, "a battle's stage is a stage");
    }
  }
  require(starts <= 1, "at most one start");
  return 0;
}
