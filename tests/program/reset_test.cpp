// Starting the progress over from the options: a question first (Cancel leaves everything as it
// was), then the profile moved aside whole as profile.reset-N and the title made again on a fresh
// profile; over a paused battle the options do not offer it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/e2e_program.h"

namespace {

using namespace e2e;

class ResetProgress : public ProgramRuns {
 protected:
  // The keys from the title to the options (OTHER, then the about page's Options).
  static std::string toOptions() {
    return "key down\nkey down\nkey down\nkey down\nframes 1\nkey enter\nwait 0.5\n"
           "key down\nframes 1\nkey enter\nwait 0.5\n";
  }
  // From the options' first button down to the bottom row's first, Reset.
  static std::string downToReset() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "key down\n";
    return s + "frames 1\n";
  }
  std::vector<Json> play(const std::string& script) {
    const Result r = runHeadless(script, "reset", "profile");
    EXPECT_EQ(r.status, 0) << r.err;
    return jsonLines(r.out);
  }
};

TEST_F(ResetProgress, AskedAndConfirmedItKeepsTheOldProfileAsideAndStartsOver) {
  const std::string before = "best int 6\nlv int 21\n";
  write("profile", before);
  const std::vector<Json> seen = play(
      "seed 3\nstart title\nwait 1\n" + toOptions() + downToReset() +
      "dump\nkey enter\nwait 0.5\ndump\n"
      "key down\nframes 1\nkey enter\nwait 0.5\ndump\n" +  // the first button, Cancel
      downToReset() +
      "key enter\nwait 0.5\nkey down\nkey down\nframes 1\ndump\n" + "key enter\nwait 2.5\ndump\n");
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0]["focus"].text, "reset");
  EXPECT_EQ(seen[1]["screen"]["name"].text, "reset");
  EXPECT_EQ(seen[2]["screen"]["name"].text, "options") << "Cancel goes back";
  EXPECT_EQ(seen[2]["store"]["best"].asInt(), 6);
  EXPECT_EQ(seen[3]["focus"].text, "confirm");
  EXPECT_EQ(seen[4]["scene"].text, "title");
  EXPECT_TRUE(seen[4]["screen"].isNull()) << "the panels went";
  EXPECT_EQ(seen[4]["store"]["best"].asInt(), 0);
  EXPECT_EQ(seen[4]["store"]["lv"].asInt(), 1);
  EXPECT_EQ(seen[4]["title"]["titleBest"].asInt(), 0) << "the title made again";
  EXPECT_NE(seen[4]["notice"].text.find("profile.reset-1"), std::string::npos)
      << seen[4]["notice"].text;
  const std::string aside = readFile(dir / "profile.reset-1");
  EXPECT_NE(aside.find("best int 6\n"), std::string::npos) << aside;
  EXPECT_NE(aside.find("lv int 21\n"), std::string::npos) << aside;
  EXPECT_EQ(readProfile(dir / "profile").count("best"), 0u);
}

TEST_F(ResetProgress, TheOptionsOverAPausedBattleDoNotOfferIt) {
  const std::vector<Json> seen = play(
      "seed 3\nstart battle 1\nwait 7\nkey p\nkey down\nkey down\nframes 1\nkey enter\n"
      "frames 1\ndump\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["screen"]["name"].text, "options");
  const Json& buttons = seen[0]["screen"]["buttons"];
  ASSERT_FALSE(buttons.items.empty());
  for (const Json& b : buttons.items) EXPECT_NE(b.text, "reset");
}

}  // namespace
