// The battle's results panel against what the records keep, through the program: a stage won by
// the built-in player shows the clear time the records write for it, as a first clear and a new
// record; the same battle against a faster best kept shows that best and no record.
#include <gtest/gtest.h>

#include <string>

#include "app/records.h"
#include "tests/program/e2e_program.h"

namespace {

using namespace e2e;

class Results : public ProgramRuns {};

TEST_F(Results, ThePanelShowsTheClearTimeTheRecordsKeep) {
  // The built-in player ends stage 1 with this seed; it lets go just before the end buttons.
  const std::string script =
      "seed 11\nstart battle 1\nautoplay on\nframes 2320\nautoplay off\nwait 1\ndump\n";
  const Result first = runHeadless(script, "first", "profile", {"--lang", "en"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Json shown = parseJson(first.dumps().back());
  ASSERT_EQ(shown["battle"]["battlePhase"].asInt(), 99);
  const auto disk = readProfile(dir / "profile");
  ASSERT_EQ(disk.count("time1"), 1u) << "the battle was won";
  const int kept = static_cast<int>(disk.at("time1"));
  const std::string lines = shown["nodes"]["hud.results"]["text"].text;
  EXPECT_NE(lines.find("Time " + records::clock(kept)), std::string::npos) << lines;
  EXPECT_NE(lines.find("Best -"), std::string::npos) << lines;
  EXPECT_EQ(shown["nodes"]["hud.newRecord"]["text"].text, "NEW RECORD!");
  EXPECT_EQ(shown["nodes"]["hud.newRecord"]["opacity"].asInt(), 255);
  EXPECT_EQ(shown["nodes"]["hud.retry"]["opacity"].asInt(), 255);
  EXPECT_EQ(shown["nodes"]["hud.next"]["opacity"].asInt(), 255) << "stage 2 is open now";

  // The same battle with a best of one second kept: slower, so no record, and the best shown is
  // the one kept, which stays.
  write("slower-profile", "# mirajion profile\ntime1 int 60\n");
  const Result slower = runHeadless(script, "slower", "slower-profile", {"--lang", "en"});
  ASSERT_EQ(slower.status, 0) << slower.err;
  const Json second = parseJson(slower.dumps().back());
  const std::string secondLines = second["nodes"]["hud.results"]["text"].text;
  EXPECT_NE(secondLines.find("Time " + records::clock(kept)), std::string::npos) << secondLines;
  EXPECT_NE(secondLines.find("Best 0:01.00"), std::string::npos) << secondLines;
  EXPECT_EQ(second["nodes"]["hud.newRecord"]["opacity"].asInt(), 0);
  EXPECT_EQ(readProfile(dir / "slower-profile").at("time1"), 60);
}

}  // namespace
