// When the player's progress is not being kept, the player is told: a notice over the screen for
// a few seconds, once for each cause, with one "saveFailure" line in the trace and the cause in
// the dump. A run whose saves all work shows and traces nothing of the kind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/headless/headless_backend.h"
#include "tests/common/file_faults.h"
#include "tests/common/json_reader.h"
#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::linesOf;
using program_run::readFile;
using program_run::Result;

class SaveNotice : public program_run::ProgramDir {
 protected:
  Result play(const std::string& script, const fs::path& profile, const std::string& tag) {
    const fs::path file = write(tag + ".txt", script);
    return finish(
        start({MIRAJION_BINARY, "--headless", "--lang", "en", "--script", file.string(),
               "--profile", profile.string(), "--trace", (dir / (tag + ".jsonl")).string()},
              tag));
  }
  // The trace's saveFailure lines.
  std::vector<std::string> failuresTraced(const std::string& tag) {
    std::vector<std::string> out;
    for (const std::string& line : linesOf(readFile(dir / (tag + ".jsonl"))))
      if (line.find("\"event\":\"saveFailure\"") != std::string::npos) out.push_back(line);
    return out;
  }
  // The RGBA pixels of a part of a screenshot, from the top left: by default the notice's plate,
  // at the top between the battle's enemies count and its pause button.
  struct Area {
    int left, top, right, bottom;
  };
  static constexpr Area kNotice{128, 8, 392, 70};
  static std::vector<uint8_t> pixelsOf(const fs::path& png, Area a = kNotice) {
    eng::HeadlessBackend decoder;
    eng::Image image;
    EXPECT_TRUE(decoder.loadImage(png.string(), image)) << png;
    std::vector<uint8_t> out;
    for (int y = a.top; y < a.bottom && y < image.height; ++y)
      for (int x = a.left; x < a.right && x < image.width; ++x)
        for (int c = 0; c < 4; ++c)
          out.push_back(image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + c]);
    return out;
  }
};

// The title on seed 3, then 5 s later, each taken as a screenshot, and a dump.
std::string titleShots(const fs::path& first, const fs::path& later) {
  return "seed 3\nstart title\nframes 30\nscreenshot " + first.string() + "\ndump\nframes 300\n" +
         "screenshot " + later.string() + "\n";
}

TEST_F(SaveNotice, AProfileThatCannotBeSavedToIsShownOnceOverTheScreen) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const Result refused = play(titleShots(dir / "a.png", dir / "b.png"), fifo, "refused");
  ASSERT_EQ(refused.status, 0) << refused.err;
  const Result fine = play(titleShots(dir / "c.png", dir / "d.png"), dir / "profile", "fine");
  ASSERT_EQ(fine.status, 0) << fine.err;

  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  const std::vector<std::string> traced = failuresTraced("refused");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("\"cause\":\"the profile is not a file\""), std::string::npos)
      << traced[0];
  const testjson::Json dump = testjson::parseJson(refused.dumps().at(0));
  EXPECT_EQ(dump["saveFailure"].text, "the profile is not a file");

  // On screen at first, gone five seconds later; nothing of it in a run that saves.
  const std::vector<uint8_t> shown = pixelsOf(dir / "a.png"), none = pixelsOf(dir / "c.png");
  ASSERT_EQ(shown.size(), none.size());
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown, none);
  EXPECT_EQ(pixelsOf(dir / "b.png"), pixelsOf(dir / "d.png"));
  EXPECT_EQ(fine.err, "");
  EXPECT_TRUE(failuresTraced("fine").empty());
  EXPECT_FALSE(testjson::parseJson(fine.dumps().at(0)).has("saveFailure"));
}

// Saves during a battle that all fail for lack of room: said once on standard error and once to
// the player, over none of the battle's display (its enemies count at the largest text size and
// its pause button look as they do in the same battle saved), and the profile on disk is left as
// it was.
TEST_F(SaveNotice, SavesThatFailForLackOfRoomAreShownOnce) {
  const fs::path profile = dir / "profile";
  std::string big = "# mirajion profile\n";
  for (int i = 0; big.size() < 700 * 1024; ++i) big += "pad" + std::to_string(i) + " int 1\n";
  program_run::ProgramDir::write("profile", big);
  fs::create_directories(dir / "config-home" / "mirajion");
  program_run::ProgramDir::write("config-home/mirajion/settings", "text-size 150\n");
  // The first save comes at the first enemy beaten; the notice is up for four seconds after.
  const auto battle = [&](const fs::path& shot) {
    return "seed 7\nstart battle 1\nautoplay on\nframes 520\nscreenshot " + shot.string() +
           "\nframes 680\ndump\n";
  };
  Result r;
  {
    // Files may grow to 690 KiB: the profile, rewritten whole, no longer fits (a screenshot
    // does).
    faults::FullDisk full(690 * 1024);
    r = play(battle(dir / "failing.png"), profile, "battle");
  }
  const Result saved = play(battle(dir / "saved.png"), dir / "other-profile", "saved");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(pixelsOf(dir / "failing.png"), pixelsOf(dir / "saved.png")) << "no notice shown";
  const Area enemiesCount{4, 5, 124, 86}, pauseButton{396, 7, 468, 79};
  for (const Area& a : {enemiesCount, pauseButton})
    EXPECT_EQ(pixelsOf(dir / "failing.png", a), pixelsOf(dir / "saved.png", a)) << a.left;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("cannot save profile"), std::string::npos) << r.err;
  const std::vector<std::string> traced = failuresTraced("battle");
  ASSERT_EQ(traced.size(), 1u) << "the battle never saved";
  const std::string cause = std::strerror(EFBIG);
  EXPECT_NE(traced[0].find("\"cause\":\"" + cause + "\""), std::string::npos) << traced[0];
  EXPECT_EQ(testjson::parseJson(r.dumps().at(0))["saveFailure"].text, cause);
  EXPECT_EQ(readFile(profile), big);
}

}  // namespace
