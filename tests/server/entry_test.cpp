// Reading what clients send, before anything is stored or played: the entry's JSON, the
// display name, the replay's lines and limits; and the verdict read from a played replay's trace.
#include <gtest/gtest.h>

#include <thread>

#include "engine/input.h"
#include "server/api.h"
#include "server/entry.h"
#include "server/options.h"
#include "server/verifier.h"

namespace board {
namespace {

// Thirty-two characters make an id that readEntry accepts. Every body below carries this id, so no
// case here is refused for its player.
const std::string kPlayer(32, 'a');

// Builds the JSON a client would send. Version, player, claimed frames (100) and claimed level (3)
// are fixed, so a case varies only the replay, the claimed stage and the name.
std::string body(const std::string& replay, int stage = 1, const std::string& name = "Aki") {
  std::string escaped;
  // Only line ends are escaped, and the name goes in raw: a quote or backslash in either would
  // break the JSON and test the parser instead.
  for (char c : replay)
    escaped += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  return "{\"version\":\"0.1.0\",\"name\":\"" + name + "\",\"player\":\"" + kPlayer +
         "\",\"claim\":{\"stage\":" + std::to_string(stage) +
         ",\"frames\":100,\"level\":3},\"replay\":\"" + escaped + "\"}";
}

// Already in the form the server stores, so it can be compared with what comes back. Numbers stay
// as typed: "1.5 -2e1" is not rewritten as "1.5 -20".
const std::string kReplay =
    "seed 5\nstore lv 3\nstart battle 1\nframes 10\ndown 1 2\nup 1.5 -2e1\n";

TEST(Entry, ReadsAnEntryAndWritesItsReplayInOneForm) {
  // The frames after quit would pass the limit of 216000 if they counted. The entry is accepted
  // with 10 frames, so reading stops at quit.
  auto read = readEntry(body("# recorded\r\n" + kReplay + "quit\nframes 99999999\n"));
  ASSERT_TRUE(std::holds_alternative<Entry>(read)) << std::get<Refusal>(read).reason;
  const Entry& e = std::get<Entry>(read);
  EXPECT_EQ(e.replay, kReplay);  // no comment, no carriage return, nothing after quit
  EXPECT_EQ(e.replayFrames, 10);
  EXPECT_EQ(e.startLevel, 3);
  EXPECT_EQ(e.claim.stage, 1);
  EXPECT_EQ(e.claim.frames, 100);
  EXPECT_EQ(e.digest.size(), 64u);
  // The same entry gives the same digest; another replay another.
  EXPECT_EQ(std::get<Entry>(readEntry(body(kReplay))).digest, e.digest);
  // One more frame is enough to make it a different entry.
  EXPECT_NE(std::get<Entry>(readEntry(body(kReplay + "frames 1\n"))).digest, e.digest);
}

TEST(Entry, RefusesWhatIsNotARecordedBattleWithItsReason) {
  struct Case {
    std::string body;
    int status;
    const char* reason;
  };
  // One byte over the limit, and all spaces, so the length alone is at fault.
  const std::string tooLong(kMaxReplayLine + 1, ' ');
  std::string manyInputs = "seed 1\nstart battle 1\n";
  // The loop includes the limit itself, giving one input too many: 200001 moves for a limit of
  // 200000.
  for (int64_t k = 0; k <= kMaxReplayInputs; ++k) manyInputs += "move 1 1\n";
  // 400 is for what cannot be read as an entry, 422 for a readable replay that is no acceptable
  // battle, 413 for one too large. The frames case needs the sum: 200000 + 16001 = 216001 is one
  // over the limit, though each line alone is under it. With no "store best" line the best stage
  // counts as 0, so stage 2 is closed.
  const Case cases[] = {
      {"[1]", 400, "not a JSON object"},
      {"{\"version\":\"0.1.0\"", 400, "not JSON"},
      {body(kReplay, 1, ""), 400, "the name is empty"},
      {body(kReplay, 1, "a  b"), 400, "two in a row"},
      {body(kReplay, 1, "abcdefghijklm"), 400, "longer than 12"},
      {body(kReplay, 1, "<b>"), 400, "may hold letters"},
      {body("seed 1\nstart battle 2\n", 2), 422, "stage 2 is not open with a best stage of 0"},
      {body("seed 1\nstore best 1\nstart battle 2\n", 3), 422, "the claim is for stage 3"},
      {body("seed 1\nstore best 11\nstart battle 11\n", 11), 422, "stage 11 is not open"},
      {body("seed 1\nstart title\n"), 422, "starts a battle"},
      {body("start battle 1\nframes 1\n"), 422, "no seed"},
      {body("seed 1\nframes 1\n"), 422, "does not start a battle first"},
      {body("seed 1\nstart battle 1\nautoplay on\n"), 422, "built-in player"},
      {body("seed 1\nstart battle 1\nscreenshot /etc/x.png\n"), 422,
       "not part of a recorded battle"},
      {body("seed 1\nstart battle 1\nframes 1\nseed 2\n"), 400, "after the battle has begun"},
      {body("seed 1\nstore lv 0\nstart battle 1\n"), 422, "'lv' out of its range"},
      {body("seed 1\nstore rs nan\nstart battle 1\n"), 400, "a bad number"},
      {body("seed 1\nstore lv 2\nstore lv 3\nstart battle 1\n"), 400, "set twice"},
      {body("seed 1\nstart battle 1\ndown 1\n"), 400, "takes two numbers"},
      {body("seed 1\nstart battle 1\nrm -rf\n"), 400, "unknown command"},
      {body("seed 1\nstart battle 1\n" + tooLong + "\n"), 400, "longer than 200 bytes"},
      {body("seed 1\nstart battle 1\nframes 200000\nframes 16001\n"), 413, "more than 216000"},
      {body(manyInputs), 413, "more than 200000 inputs"},
  };
  for (const Case& c : cases) {
    auto read = readEntry(c.body);
    ASSERT_TRUE(std::holds_alternative<Refusal>(read)) << c.reason;
    const Refusal& r = std::get<Refusal>(read);
    EXPECT_EQ(r.status, c.status) << c.reason << ": " << r.reason;
    // Only a fragment is looked for, so the wording around it may change. The status must match
    // exactly.
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.reason << ": " << r.reason;
  }
}

TEST(Entry, AReplayPressesEveryKeyTheGamesScriptsName) {
  std::string names;
  // Joined in order with "|", as keyNames() gives them, so a key added, dropped or moved on one
  // side only fails here.
  for (std::string_view k : kReplayKeys) names += (names.empty() ? "" : "|") + std::string(k);
  EXPECT_EQ(names, eng::input::keyNames());
}

TEST(Entry, TheExtraStageIsTheOneAboveTheBest) {
  // A best of 12 opens 13, while the table above refuses stage 11 even with a best of 11.
  auto extra = readEntry(body("seed 1\nstore best 12\nstart battle 13\n", 13));
  ASSERT_TRUE(std::holds_alternative<Entry>(extra));
  EXPECT_EQ(boardOf(13), "extra");
  EXPECT_EQ(boardOf(10), "10");
  EXPECT_EQ(boardNamed("extra"), 0);
  EXPECT_EQ(boardNamed("7"), 7);
  // Names must match exactly: "7" is a board but "07" is not, and the numbered ones stop at 10.
  for (const char* bad : {"0", "11", "07", "-1", "", "1x"}) EXPECT_FALSE(boardNamed(bad)) << bad;
}

TEST(Entry, NamesTakeKanaAndKanjiToTwelveCharacters) {
  EXPECT_FALSE(nameProblem("ミラジオン"));
  EXPECT_FALSE(nameProblem("勇者 Aki-2.0"));
  // Characters are counted, not bytes: these twelve take 36 bytes in UTF-8, and the next line's
  // thirteenth is refused.
  EXPECT_FALSE(nameProblem("あいうえおかきくけこさし"));  // twelve
  EXPECT_TRUE(nameProblem("あいうえおかきくけこさしす"));
  EXPECT_TRUE(nameProblem(" Aki"));
  EXPECT_TRUE(nameProblem("Aki "));
  // The byte 0xff cannot occur in valid UTF-8.
  EXPECT_TRUE(nameProblem("A\xff"));
  EXPECT_TRUE(nameProblem("Aki\n"));
}

TEST(Verdict, ComesFromWhatTheGameRecordedInItsTrace) {
  Entry e;
  // Stage 1 in 1344 frames, ending at level 4; the traces below are judged against these three
  // numbers.
  e.claim = {1, 1344, 4};
  auto line = [](const std::string& key, int value) {
    return R"({"frame":9,"event":"store","action":"set","key":")" + key +
           "\",\"value\":" + std::to_string(value) + "}\n";
  };
  const std::string opening = "{\"frame\":0,\"event\":\"scene\",\"name\":\"battle\"}\n";
  const std::string won = opening + line("lv", 4) + line("won", 1) + line("time1", 1344);
  // The run starts at level 3 and the trace sets lv to 4, so the final level matches the claim.
  EXPECT_TRUE(judge(e, readOutcome(won, 3)).listed);

  struct Case {
    std::string trace;
    int startLevel;
    const char* reason;
  };
  // Apart from the first and fifth, the cases start at level 4, so the level cannot be what fails
  // them. The fifth has no lv line, so its start level of 3 stands to the end. In the third the
  // win comes after the scene has changed, and does not count.
  const Case cases[] = {
      {opening + line("lv", 4), 3, "ends before the battle does"},
      {opening + line("lost", 1), 4, "is lost"},
      {opening + "{\"frame\":5,\"event\":\"scene\",\"name\":\"stage\"}\n" + line("won", 1), 4,
       "leaves the battle"},
      {opening + line("won", 1) + line("time1", 1400), 4, "in 1400 frames, not 1344"},
      {opening + line("won", 1) + line("time1", 1344), 3, "ends at level 3, not 4"},
      {opening + line("won", 1) + line("time2", 1344), 4, "no clear time for stage 1"},
  };
  for (const Case& c : cases) {
    const Verdict v = judge(e, readOutcome(c.trace, c.startLevel));
    EXPECT_FALSE(v.listed) << c.reason;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
  }
}

TEST(ServerOptions, ReadsTheCommandLine) {
  ServerOptions o;
  // A false result means the options were accepted; a problem gives a true one.
  EXPECT_FALSE(parseServerOptions({"--listen", "[::1]:0", "--workers", "0", "--verify-seconds",
                                   "0.5", "--database", "postgresql://b@h/d"},
                                  o));
  // The brackets separate an IPv6 address from its port and are not kept in the host.
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.workers, 0);
  EXPECT_EQ(o.budget.seconds, 0.5);
  ServerOptions every;
  EXPECT_FALSE(parseServerOptions({"--listen", ":9000"}, every));
  EXPECT_EQ(every.host, "0.0.0.0");
  // The first list spells out its type because the loop cannot deduce one from bare braces.
  // "::1:80" lacks the brackets, and 65536 is one above the highest port.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "::1:80"},
                                       {"--listen", "h:65536"},
                                       {"--workers"},
                                       {"--workers", "-1"},
                                       {"--verify-seconds", "0"},
                                       {"--frobnicate"}}) {
    ServerOptions ignored;
    EXPECT_TRUE(parseServerOptions(bad, ignored)) << bad[0];
  }
}

TEST(RateLimit, CountsIPv6ByItsNetworkAndRefillsOverTime) {
  EXPECT_EQ(clientKey("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(clientKey("::ffff:192.0.2.7"), "192.0.2.7");
  // The first four groups, 64 bits, make the key, so changing the rest of the address gains no new
  // allowance.
  EXPECT_EQ(clientKey("2001:db8:1:2:3:4:5:6"), clientKey("2001:db8:1:2:ffff::1"));
  EXPECT_NE(clientKey("2001:db8:1:2::1"), clientKey("2001:db8:1:3::1"));

  // The argument is per minute: 1200 a minute is one every 50 ms, and the whole 1200 can be taken
  // at once at the start.
  RateLimit limit(60 * 20);  // twenty a second
  int retry = 0;
  for (int k = 0; k < 60 * 20; ++k) ASSERT_TRUE(limit.take("a", &retry));
  // This relies on the loop above taking less than 50 ms; a slower one would have earned another.
  EXPECT_FALSE(limit.take("a", &retry));
  EXPECT_EQ(retry, 1);
  EXPECT_TRUE(limit.take("b", &retry));  // another address has its own
  // Longer than the 50 ms one refill takes, so "a" is served again.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(limit.take("a", &retry));
}

}  // namespace
}  // namespace board
