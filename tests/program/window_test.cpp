// The program's window on a virtual display: a resized window shows the game only in its
// letterboxed middle with black bars on every screen and through the fades, and the window comes
// back at the size, place and fullscreen state it was left in.
#include <gtest/gtest.h>

#include <string>

#include "../common/run_program.h"
#include "engine/sdl/sdl_media.h"

namespace {

using namespace program_run;

bool onPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class Window : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    if (!onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    fs::create_directories(dir / "config" / "mirajion");
  }
  fs::path settingsFile() const { return dir / "config" / "mirajion" / "settings"; }

  // The program in a window on a virtual display (1600 x 1200 unless `screen` says), playing
  // `script` ("@" stands for the test's folder).
  Result runWindow(std::string script, const std::string& screen = "1600x1200") {
    for (size_t at; (at = script.find('@')) != std::string::npos;)
      script.replace(at, 1, dir.string() + "/");
    const fs::path file = write("window.txt", script);
    return finish(
        start({MIRAJION_VIRTUAL_DISPLAY, "-s", "-screen 0 " + screen + "x24", MIRAJION_BINARY,
               "--script", file.string(), "--profile", (dir / "profile").string()},
              "window",
              {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_AUDIODRIVER", "dummy"},
               {"SDL_VIDEODRIVER", ""}}));
  }

  eng::Image picture(const std::string& name) {
    eng::Image image;
    EXPECT_TRUE(media_.loadImage((dir / name).string(), image)) << name;
    return image;
  }

  eng::sdl::Media media_;
};

// Pixels of the picture outside `inside` (x0, y0, x1, y1) that are not black.
int litOutside(const eng::Image& im, int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      const uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.width + x) * 4];
      lit += (p[0] | p[1] | p[2]) != 0;
    }
  return lit;
}

// Pixels inside `inside` that are not black.
int litInside(const eng::Image& im, int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.width + x) * 4];
      lit += (p[0] | p[1] | p[2]) != 0;
    }
  return lit;
}

TEST_F(Window, AResizedWindowShowsTheGameOnlyBetweenBlackBars) {
  struct Case {
    int width, height;
    int x0, y0, x1, y1;  // where the design area lies in the window
  };
  const Case cases[] = {
      {1000, 720, 260, 0, 740, 720},   // wider: bars left and right
      {600, 1500, 0, 300, 600, 1200},  // taller: bars above and below, scaled by 1.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::ofstream(settingsFile()) << "window-width " << c.width << "\nwindow-height " << c.height
                                  << "\nwindow-x 0\nwindow-y 0\n";
    // The title, the fade from it to the stage select, the fade into the first battle and the
    // battle under way (its arena and camera reach well past the design area).
    const Result r = runWindow(
        "frames 20\nwindowshot @title.png\ntap 240 216\nframes 30\nwindowshot @fading.png\n"
        "frames 110\ntap 240 684\nframes 20\nwindowshot @battle-fade.png\nframes 200\n"
        "windowshot @battle.png\nquit\n",
        "1600x1600");  // room for the tall one: a window is never larger than its display
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"title.png", "fading.png", "battle-fade.png", "battle.png"}) {
      SCOPED_TRACE(name);
      const eng::Image im = picture(name);
      ASSERT_EQ(im.width, c.width);
      ASSERT_EQ(im.height, c.height);
      EXPECT_EQ(litOutside(im, c.x0, c.y0, c.x1, c.y1), 0);
      EXPECT_GT(litInside(im, c.x0, c.y0, c.x1, c.y1), (c.x1 - c.x0) * (c.y1 - c.y0) / 4);
    }
  }
}

TEST_F(Window, TheWindowComesBackAsItWasLeft) {
  // A first run picks a size that suits the display and remembers it with the place.
  Result first = runWindow("windowshot @first.png\nquit\n");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string remembered = readFile(settingsFile());
  EXPECT_NE(remembered.find("window-width 480\nwindow-height 720\n"), std::string::npos)
      << remembered;
  EXPECT_NE(remembered.find("window-x "), std::string::npos) << remembered;
  EXPECT_EQ(picture("first.png").width, 480);

  // The next run opens at what was left in the settings.
  std::ofstream(settingsFile()) << "window-width 700\nwindow-height 900\nwindow-x 40\n"
                                   "window-y 50\nmute 1\n";
  Result second = runWindow("windowshot @second.png\nquit\n");
  ASSERT_EQ(second.status, 0) << second.err;
  const eng::Image shot = picture("second.png");
  EXPECT_EQ(shot.width, 700);
  EXPECT_EQ(shot.height, 900);
  const std::string after = readFile(settingsFile());
  EXPECT_NE(after.find("window-width 700\nwindow-height 900\nwindow-x 40\nwindow-y 50\n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("mute 1\n"), std::string::npos) << after;

  // Fullscreen fills the display, and the window's own size is kept for leaving it.
  std::ofstream(settingsFile()) << "window-width 700\nwindow-height 900\nwindow-x 40\n"
                                   "window-y 50\nfullscreen 1\n";
  Result full = runWindow("frames 10\nwindowshot @full.png\nquit\n");
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(picture("full.png").width, 1600);
  EXPECT_EQ(picture("full.png").height, 1200);
  const std::string kept = readFile(settingsFile());
  EXPECT_NE(kept.find("window-width 700\nwindow-height 900\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("fullscreen 1\n"), std::string::npos) << kept;
}

// A remembered size larger than the display (written by hand, or left on a larger display) opens
// a window that fits the display's usable area, and that is what is remembered next.
TEST_F(Window, AWindowLargerThanTheDisplayIsCutToIt) {
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed" : "not placed");
    std::ofstream(settingsFile()) << "window-width 16384\nwindow-height 16384\n"
                                  << (placed ? "window-x 0\nwindow-y 0\n" : "");
    Result r = runWindow("windowshot @big.png\nquit\n", "1024x1024");
    ASSERT_EQ(r.status, 0) << r.err;
    const eng::Image shot = picture("big.png");
    EXPECT_GT(shot.width, 0);
    EXPECT_LE(shot.width, 1024);
    EXPECT_LE(shot.height, 1024);
    const std::string after = readFile(settingsFile());
    EXPECT_EQ(after.find("16384"), std::string::npos) << after;
  }
}

// With no window manager to restore it, the window leaves fullscreen at the size and place it
// had before, and that is what the next run opens at.
TEST_F(Window, AFullscreenRoundTripKeepsTheWindowedSize) {
  std::ofstream(settingsFile()) << "window-width 700\nwindow-height 900\nwindow-x 40\n"
                                   "window-y 50\n";
  Result r = runWindow(
      "frames 10\nkey f11\nframes 20\nwindowshot @full.png\nkey f11\nframes 20\n"
      "windowshot @back.png\nkey f11\nframes 5\nkey f11\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(picture("full.png").width, 1600);
  const eng::Image back = picture("back.png");
  EXPECT_EQ(back.width, 700);
  EXPECT_EQ(back.height, 900);
  const std::string after = readFile(settingsFile());
  EXPECT_EQ(after.find("fullscreen 1"), std::string::npos) << after;
  EXPECT_NE(after.find("window-width 700\nwindow-height 900\nwindow-x 40\nwindow-y 50\n"),
            std::string::npos)
      << after;
  Result next = runWindow("windowshot @next.png\nquit\n");
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(picture("next.png").width, 700);
  EXPECT_EQ(picture("next.png").height, 900);
}

// Launchers put a window with its desktop entry (and icon) by the window's class.
TEST_F(Window, TheWindowsClassIsTheDesktopEntrysId) {
  if (!onPath("xprop") || !onPath("xwininfo")) GTEST_SKIP() << "needs xprop and xwininfo";
  const fs::path file = write("s.txt", "frames 240\nquit\n");
  const std::string probe =
      "\"$1\" --script \"$2\" --profile \"$3\" & game=$!\n"
      "for i in $(seq 100); do\n"
      "  id=$(xwininfo -root -children | awk '/mirajion/ {print $1; exit}')\n"
      "  [ -n \"$id\" ] && break\n"
      "  sleep 0.05\n"
      "done\n"
      "[ -n \"$id\" ] && xprop -id \"$id\" WM_CLASS\n"
      "wait $game\n";
  const Result r = finish(start({MIRAJION_VIRTUAL_DISPLAY, "sh", "-c", probe, "sh", MIRAJION_BINARY,
                                 file.string(), (dir / "profile").string()},
                                "class",
                                {{"XDG_CONFIG_HOME", (dir / "config").string()},
                                 {"SDL_AUDIODRIVER", "dummy"},
                                 {"SDL_VIDEODRIVER", ""},
                                 {"SDL_VIDEO_X11_WMCLASS", ""}}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("WM_CLASS(STRING) = \"io.github.mirajion.mirajion\", "
                       "\"io.github.mirajion.mirajion\""),
            std::string::npos)
      << r.out;
}

TEST_F(Window, AHeadlessRunHasNoWindowToPicture) {
  const fs::path file = write("s.txt", "windowshot " + (dir / "w.png").string() + "\nquit\n");
  const Result r = run({"--headless", "--script", file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot take the window picture"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "w.png"));
}

}  // namespace
