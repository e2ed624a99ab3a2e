// The menus without a mouse, through the program's scripts: the arrows show and move a focus over
// the running screen's buttons and Enter presses the one it is on, on the title, the stage select,
// the pause panel and its options, and the end buttons; P pauses and resumes the battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/e2e_program.h"

namespace {

using namespace e2e;

class MenuKeys : public ProgramRuns {
 protected:
  // The script's dumps, each as the frame's scene, the focus ("" for none), the stage and the
  // battle's phase (0 outside a battle).
  struct Seen {
    std::string scene, focus;
    int stagelv = 0, phase = 0;
  };
  std::vector<Seen> play(const std::string& script) {
    const Result r = runHeadless(script, "keys", "profile");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Seen> out;
    for (const Json& d : jsonLines(r.out))
      out.push_back({d["scene"].text, d["focus"].text, d["stagelv"].asInt(),
                     d["battle"]["battlePhase"].asInt()});
    return out;
  }
};

TEST_F(MenuKeys, TheArrowsAndEnterGoFromTheTitleIntoTheChosenStage) {
  const std::vector<Seen> seen = play(
      "seed 3\nstore best 4\nstart title\nwait 1\n"
      "key enter\nframes 1\ndump\n"  // the first key shows the focus, on the first button
      "key down\nkey down\nframes 1\ndump\n"
      "key left\nkey up\nkey up\nkey up\nframes 1\ndump\n"  // nothing that way: it stays
      "key enter\nwait 3\ndump\n"
      "key down\nkey down\nkey down\nkey down\nkey up\nframes 1\ndump\n"
      "key enter\nwait 2\ndump\n");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].scene, "title");
  EXPECT_EQ(seen[0].focus, "play");
  EXPECT_EQ(seen[1].focus, "manual");
  EXPECT_EQ(seen[2].focus, "play");
  EXPECT_EQ(seen[3].scene, "stage");
  EXPECT_EQ(seen[3].focus, "") << "a new screen starts without a focus";
  EXPECT_EQ(seen[4].focus, "stage3");
  EXPECT_EQ(seen[5].scene, "battle");
  EXPECT_EQ(seen[5].stagelv, 3);
}

TEST_F(MenuKeys, PTogglesThePauseAndThePanelsTakeTheFocus) {
  const std::vector<Seen> seen = play(
      "seed 11\nstart battle 1\nwait 7\n"
      "key p\nframes 1\ndump\n"
      "key p\nframes 1\ndump\n"
      "key p\nkey down\nkey down\nframes 1\ndump\n"
      "key enter\nframes 1\ndump\n"  // the options over the pause
      "key p\nframes 1\ndump\n"      // P is not the options' key
      "key escape\nkey down\nframes 1\ndump\n"
      "key p\nframes 1\ndump\n");
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].phase, 97) << "P pauses";
  EXPECT_EQ(seen[1].phase, 98) << "P again resumes";
  EXPECT_EQ(seen[2].phase, 97);
  EXPECT_EQ(seen[2].focus, "options");
  EXPECT_EQ(seen[3].focus, "") << "the options panel starts without a focus";
  EXPECT_EQ(seen[4].phase, 97);
  EXPECT_EQ(seen[5].focus, "resume") << "back on the pause panel";
  EXPECT_EQ(seen[6].phase, 98);
}

TEST_F(MenuKeys, TheEndButtonsTakeTheFocus) {
  // The built-in player ends stage 1 with this seed; it lets go just before the end buttons.
  const std::vector<Seen> seen = play(
      "seed 11\nstart battle 1\nautoplay on\nframes 2320\nautoplay off\nwait 1\n"
      "key up\nkey down\nkey down\nkey down\nkey down\nframes 1\ndump\n"
      "key up\nkey up\nkey up\nframes 1\ndump\n"
      "key enter\nwait 2\ndump\n");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].phase, 99);
  // The column top to bottom: stage, share, title (no review without a page to open), then the
  // results panel's Retry under them.
  EXPECT_EQ(seen[0].focus, "retry") << "the last of the column, top to bottom";
  EXPECT_EQ(seen[1].focus, "stage");
  EXPECT_EQ(seen[2].scene, "stage") << "the stage select button pressed";
}

}  // namespace
