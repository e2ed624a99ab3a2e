// What a run writes and reads besides the profile: the screenshots and the trace go only to regular
// files, whole or not at all, and a run that could not write one says so in a line and ends with a
// status that is not 0; a script is a regular file of a sane size, anything else is refused at
// once with status 2. Nothing waits on a FIFO. A path or name from outside is printed with its
// control characters shown as \xNN, never sent to the terminal as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/file_faults.h"
#include "tests/common/run_program.h"

namespace {

namespace fs = std::filesystem;
using program_run::Result;

class Files : public program_run::ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
  }
  // A headless run, ended by `timeout` should it wait (status 124).
  Result play(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"timeout",    "30",        MIRAJION_BINARY,
                                     "--headless", "--profile", (dir / "profile").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return finish(start(argv, "run"));
  }
  static int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  // The names in the test's folder that a write left behind (temporaries).
  std::vector<std::string> leftBehind() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".tmp-") != std::string::npos)
        out.push_back(e.path().filename().string());
    return out;
  }
  fs::path fifo;
};

TEST_F(Files, AScreenshotGoesOnlyToARegularFileAndWhole) {
  struct Case {
    const char* what;
    fs::path to;
    rlim_t room;  // how large files may grow (0: as large as they like)
  };
  const Case cases[] = {
      {"a FIFO", fifo, 0},
      {"a device that takes everything", "/dev/full", 0},
      {"a folder", dir / "folder", 0},
      {"the program's own memory", "/proc/self/mem", 0},
      {"a disk too full for it", dir / "shot.png", 16 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = "start title\nframes 2\nscreenshot " + c.to.string() + "\n";
    const fs::path file = write("s.txt", script);
    Result r;
    if (c.room) {
      faults::FullDisk full(c.room);
      r = play({"--script", file.string()});
    } else {
      r = play({"--script", file.string()});
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("s.txt:3: cannot write the screenshot '" + c.to.string() + "'"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "shot.png")) << "no picture cut short";
    EXPECT_EQ(leftBehind(), std::vector<std::string>{});
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  const fs::path file =
      write("s.txt", "start title\nframes 2\nscreenshot " + (dir / "shot.png").string() + "\n");
  const Result fine = play({"--script", file.string()});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(program_run::readFile(dir / "shot.png").substr(1, 3), "PNG");
}

TEST_F(Files, ATraceGoesOnlyToARegularFileAndAWriteThatFailsIsSaid) {
  const fs::path script = write("s.txt", "start battle 1\nautoplay on\nframes 600\n");
  struct Case {
    const char* what;
    fs::path to;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"a FIFO", fifo, 2, "': it is a FIFO\n"},
      {"a device that takes everything", "/dev/full", 2, "': it is a device\n"},
      {"a folder", dir / "folder", 2, "': it is a folder\n"},
      {"the program's own memory", "/proc/self/mem", 1, "; the trace is cut short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = play({"--script", script.string(), "--trace", c.to.string()});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("trace '" + c.to.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  // Room for the start of the trace only: what fits stays, the rest is said to be lost.
  const fs::path trace = dir / "trace.jsonl";
  Result r;
  {
    faults::FullDisk full(2048);
    r = play({"--script", script.string(), "--trace", trace.string()});
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "mirajion: cannot write trace '" + trace.string() +
                       "': " + std::strerror(EFBIG) + "; the trace is cut short\n");
  EXPECT_GT(fs::file_size(trace), 0u);
}

TEST_F(Files, AScriptIsARegularFileOfASaneSize) {
  const fs::path large = dir / "large.txt";
  { std::ofstream(large) << ""; }
  fs::resize_file(large, (size_t{64} << 20) + 1);
  struct Case {
    fs::path script;
    const char* why;
  };
  const Case cases[] = {
      {"/dev/zero", "it is a character device"},
      {dir / "folder", "it is a folder"},
      {fifo, "it is a FIFO"},
      {large, "it is larger than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Result r = play({"--script", c.script.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "mirajion: cannot read the script '" + c.script.string() + "': " + c.why + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Files, APathOrNameFromOutsideIsPrintedWithItsControlsShown) {
  // An escape sequence that would turn a terminal's text red, and a line break that would forge a
  // line of its own.
  const std::string odd = "\x1b[31mred\nmirajion: forged";
  const std::string shown = "\\x1b[31mred\\x0amirajion: forged";
  const fs::path oddFolder = dir / odd;
  fs::create_directory(oddFolder);
  const fs::path script = write("s.txt", "start battle 1\nframes 2\n");
  { std::ofstream(oddFolder / "profile") << "not a profile\x01\n"; }
  // A script in a folder of such a name (a script line cannot hold a line break) that writes a
  // screenshot into a folder that is not there.
  const fs::path red = dir / "\x1b[31mred";
  fs::create_directory(red);
  const fs::path shot = red / "shot.txt";
  { std::ofstream(shot) << "screenshot " << (red / "none" / "s.png").string() << "\n"; }
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {"profile",
       {"--profile", (oddFolder / "profile").string(), "--script", script.string()},
       shown},
      {"script", {"--script", (oddFolder / "none.txt").string()}, shown},
      {"trace",
       {"--script", script.string(), "--trace", (oddFolder / "none" / "t").string()},
       shown},
      {"screenshot and its script", {"--script", shot.string()}, "\\x1b[31mred/none/s.png"},
      {"option", {"--" + odd}, shown},
      {"language", {"--lang", odd}, shown},
      {"argument", {odd}, shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = play(c.args);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\nmirajion: forged"), std::string::npos) << r.err;
  }
}

}  // namespace
