// Reading scripts and the command line: what a good script becomes, and the one-line refusal a
// bad line gets, with its line number.
#include <gtest/gtest.h>

#include "program/program.h"

using program::Command;
using program::Op;
using program::Script;

namespace {

// For scripts meant to be good. The expectation is not fatal, so a refused script fails the test
// but is still returned, and callers that index into it should check the size first.
Script parsed(const std::string& text) {
  Script s;
  auto error = program::parseScript(text, "s.txt", s);
  EXPECT_FALSE(error) << *error;
  return s;
}

TEST(Script, ReadsEveryCommandWithCommentsBlankLinesAndCrlf) {
  const Script s = parsed(
      "# a run\n"
      "seed 42\n"
      "store lv 4\r\n"
      "store rs 1.25   # float key\n"
      "start battle 3\n"
      "\n"
      "frames 10\n"
      "wait 0.5\n"
      "wait 0.01\n"
      "down 10 20\n"
      "move 11.5 -3\n"
      "up 12 22\n"
      "tap 240 360\n"
      "drag 0 0 100 50 4\n"
      "background\n"
      "foreground\n"
      "autoplay off\n"
      "dump\n"
      "screenshot out.png\n"
      "quit\n");
  // One entry for each command line, in order; comments and blank lines yield none. A "wait" has
  // no op of its own: it becomes Frames, hence three in a row.
  const std::vector<Op> ops = {
      Op::Seed,       Op::Store,      Op::Store,    Op::Start, Op::Frames,     Op::Frames,
      Op::Frames,     Op::Down,       Op::Move,     Op::Up,    Op::Tap,        Op::Drag,
      Op::Background, Op::Foreground, Op::Autoplay, Op::Dump,  Op::Screenshot, Op::Quit};
  // Fatal, because the loop and the checks below index by these positions.
  ASSERT_EQ(s.commands.size(), ops.size());
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(s.commands[i].op, ops[i]) << "command " << i;

  const auto& c = s.commands;
  EXPECT_EQ(c[0].seed, 42u);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].text, "lv");
  // The key decides the type, not the way the number is written: "lv" is a whole-number key and
  // refuses 1.5 in the cases further down.
  EXPECT_FALSE(c[1].isFloat);
  EXPECT_EQ(c[1].value, 4);
  EXPECT_TRUE(c[2].isFloat);
  EXPECT_DOUBLE_EQ(c[2].value, 1.25);
  EXPECT_EQ(c[3].text, "battle");
  EXPECT_EQ(c[3].count, 3);
  EXPECT_EQ(c[4].count, 10);
  EXPECT_EQ(c[4].line, 7);    // blank and comment lines still count
  EXPECT_EQ(c[5].count, 30);  // wait S runs round(S x 60) frames
  // 0.01 x 60 = 0.6, which rounds up to one frame instead of vanishing.
  EXPECT_EQ(c[6].count, 1);
  EXPECT_FLOAT_EQ(c[8].x0, 11.5f);
  EXPECT_FLOAT_EQ(c[8].y0, -3);
  // A drag keeps its end point in x1 and y1, and the number of frames it takes in count.
  EXPECT_FLOAT_EQ(c[11].x1, 100);
  EXPECT_FLOAT_EQ(c[11].y1, 50);
  EXPECT_EQ(c[11].count, 4);
  EXPECT_FALSE(c[14].on);
  EXPECT_EQ(c[16].text, "out.png");
}

TEST(Script, RefusesABadLineWithItsNumberAndReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text holds one fault, and the message quotes the offending word. Numbers too large for
  // their type, such as 99999999999 frames, must be refused rather than wrapped. In the order
  // cases the line in brackets is that of the earlier command that ran the game, while the prefix
  // names the line refused.
  const Case cases[] = {
      {"frames 1\n\njump 3\n", "s.txt:3: unknown command 'jump'"},
      {"tap 1\n", "s.txt:1: 'tap' takes 2 arguments (tap X Y), got 1"},
      {"dump now\n", "s.txt:1: 'dump' takes no arguments (dump), got 1"},
      {"frames -1\n", "s.txt:1: bad frame count '-1' (a whole number from 0)"},
      {"frames 2.5\n", "s.txt:1: bad frame count '2.5' (a whole number from 0)"},
      {"frames 99999999999\n", "s.txt:1: bad frame count '99999999999' (a whole number from 0)"},
      {"wait -1\n", "s.txt:1: bad time '-1' (seconds from 0)"},
      {"down 1 nan\n", "s.txt:1: bad number 'nan'"},
      {"move 1e999 0\n", "s.txt:1: bad number '1e999'"},
      {"up 1x 0\n", "s.txt:1: bad number '1x'"},
      {"drag 0 0 1 1 0\n", "s.txt:1: a drag takes at least 1 frame, got '0'"},
      {"store lv 1.5\n", "s.txt:1: bad number '1.5' for 'lv' (a whole number)"},
      {"store level 3\n", "s.txt:1: unknown profile key 'level'"},
      // Every key's range: what play can give, nothing that breaks the numbers built on it.
      {"store best -1\n", "s.txt:1: 'best' takes a whole number from 0 to 100000, got '-1'"},
      {"store lv 0\n", "s.txt:1: 'lv' takes a whole number from 1 to 999999, got '0'"},
      {"store bl 2147483647\n",
       "s.txt:1: 'bl' takes a whole number from 1 to 999999, got '2147483647'"},
      {"store experience 99999999999\n",
       "s.txt:1: 'experience' takes a whole number from 0 to 4999994, got '99999999999'"},
      {"store bs 0.5\n", "s.txt:1: 'bs' takes a number from 1 to 10001, got '0.5'"},
      {"store ys 1e300\n", "s.txt:1: 'ys' takes a number from 1 to 10001, got '1e300'"},
      {"store ps -5000\n", "s.txt:1: 'ps' takes a number from -4999 to 100000000, got '-5000'"},
      {"store rs inf\n", "s.txt:1: bad number 'inf' for 'rs'"},
      {"start battle 0\n", "s.txt:1: bad stage '0' (a whole number from 1 to 100000)"},
      {"start battle 100001\n", "s.txt:1: bad stage '100001' (a whole number from 1 to 100000)"},
      {"seed -4\n", "s.txt:1: bad seed '-4'"},
      {"start battle\n", "s.txt:1: 'start battle' takes 2 arguments, got 1"},
      {"start battle x\n", "s.txt:1: bad number 'x' (a whole number)"},
      {"start moon\n", "s.txt:1: cannot start 'moon' (one of: title, stage, battle N, demo)"},
      {"start demo\nstart title\n", "s.txt:2: a second 'start' (the first is on line 1)"},
      {"frames 1\nseed 3\n",
       "s.txt:2: 'seed' must come before the commands that run the game (line 1)"},
      {"dump\nstore lv 2\n",
       "s.txt:2: 'store' must come before the commands that run the game (line 1)"},
      {"autoplay maybe\n", "s.txt:1: 'autoplay' takes on or off, got 'maybe'"},
      {"\x1b[2Jclear\n", "s.txt:1: unknown command '\\x1b[2Jclear'"},
  };
  for (const Case& c : cases) {
    Script s;
    // A command already in the script shows that a refusal neither appends to it nor clears it:
    // the size must still be 1 afterwards.
    s.commands.push_back(Command{});
    auto error = program::parseScript(c.text, "s.txt", s);
    ASSERT_TRUE(error) << c.text;
    // A match at position 0 is a prefix test, so a message may go on after the expected text, for
    // instance to list the known commands.
    EXPECT_EQ(error->rfind(c.message, 0), 0u) << "got: " << *error;
    // The message must stay on one line. The last case also wants the escape byte spelled out as
    // \x1b instead of sent raw to a terminal.
    EXPECT_EQ(error->find('\n'), std::string::npos);
    EXPECT_EQ(s.commands.size(), 1u) << "a refused script leaves nothing behind";
  }
}

// Points far off the screen stay far off it, at a distance no sum with the camera overflows.
TEST(Script, TakesTouchesFarOffTheScreenAtTheFarPoint) {
  // Each coordinate is clamped by itself and keeps its sign: 123456 is pulled in to the far point,
  // while -99999.5 lies within it and passes unchanged. Unlike 1e999 above, 1e30 is a finite
  // number, so it is clamped and not refused.
  const Script s = parsed("tap 1e30 -3e38\ndrag 0 0 123456 -99999.5 2\n");
  const float far = static_cast<float>(program::kFarPoint);
  EXPECT_EQ(s.commands[0].x0, far);
  EXPECT_EQ(s.commands[0].y0, -far);
  EXPECT_EQ(s.commands[1].x1, far);
  EXPECT_EQ(s.commands[1].y1, -99999.5f);
}

// "quit" ends a run, not the reading, so a mistake after it is reported before anything plays.
TEST(Script, ParsesTheWholeFileEvenPastQuit) {
  Script s;
  auto error = program::parseScript("quit\nfly\n", "s.txt", s);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "s.txt:2: unknown command 'fly'");
}

// An empty result means success. The good line mixes both spellings, "--script a.txt" and
// "--trace=t.jsonl", which must read alike.
TEST(CommandLine, ReadsFlagsAndRefusesBadOnes) {
  program::Options o;
  ASSERT_FALSE(program::parseCommandLine({"--headless", "--script", "a.txt", "--trace=t.jsonl",
                                          "--profile", "p", "--seed", "7", "--demo"},
                                         o));
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.demo);
  EXPECT_EQ(o.scriptPath, "a.txt");
  EXPECT_EQ(o.tracePath, "t.jsonl");
  EXPECT_EQ(o.profilePath, "p");
  EXPECT_EQ(o.seed, 7u);

  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The seed's limit is the signed 64-bit maximum, so 18446744073709551615 is refused although it
  // would fit the unsigned type. A flag without a value is refused if given one.
  const Case cases[] = {
      {{"--jump"}, "unknown option '--jump'"},
      {{"level1"}, "unexpected argument 'level1'"},
      {{"--script"}, "--script needs a value"},
      {{"--trace="}, "--trace needs a value"},
      {{"--profile", ""}, "--profile needs a value"},
      {{"--profile="}, "--profile needs a value"},
      {{"--seed", "x"}, "--seed: 'x' is not a whole number from 0 to 9223372036854775807"},
      {{"--seed", "18446744073709551615"},
       "--seed: '18446744073709551615' is not a whole number from 0 to 9223372036854775807"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--headless"}, "--headless needs --script FILE (a headless run plays a script)"},
  };
  for (const Case& c : cases) {
    // The same options object is passed again, still holding a.txt from the good line. The lone
    // "--headless" must be refused all the same, so a script path from an earlier parse does not
    // satisfy it.
    auto error = program::parseCommandLine(c.args, o);
    ASSERT_TRUE(error) << c.args[0];
    // Compared whole, unlike the script messages, which are matched by their beginning.
    EXPECT_EQ(*error, c.error);
  }
}

}  // namespace
