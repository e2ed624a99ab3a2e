// The verifier's child process and its budget, and the reading of the trace it leaves.
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/json_reader.h"

namespace board {

namespace fs = std::filesystem;

namespace {

// The trace and profile a replay may write, and how much of the child's output is kept.
constexpr rlim_t kMaxFileBytes = 32 * 1024 * 1024;
constexpr size_t kKeptOutput = 64 * 1024;
constexpr size_t kKeptErrors = 2048;

// A private folder for one replay, removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "mirajion-verify-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct ChildRun {
  bool started = false;
  std::string notStarted;  // why not
  bool timedOut = false;
  int exitStatus = -1;  // when it exited
  int signal = 0;       // when a signal ended it
  std::string out, err;
};

// Runs `argv` in `folder` with a clean environment, no inherited descriptors, its own process
// group and the budget's limits; kills it when the wall-clock time is up.
ChildRun runChild(const std::vector<std::string>& argv, const fs::path& folder,
                  const VerifyBudget& budget) {
  ChildRun run;
  // Everything the child needs is made before the fork: after it, only system calls.
  std::vector<std::string> envText = {
      "HOME=" + folder.string(),
      "XDG_CONFIG_HOME=" + (folder / "config").string(),
      "XDG_DATA_HOME=" + (folder / "data").string(),
      "XDG_CACHE_HOME=" + (folder / "cache").string(),
      "TMPDIR=" + folder.string(),
      "PATH=/usr/bin:/bin",
      "LANG=C.UTF-8",
      "SDL_AUDIODRIVER=dummy",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) envText.push_back(std::string(name) + "=" + v);
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string where = folder.string();
  const auto cpuSeconds = static_cast<rlim_t>(std::ceil(budget.seconds)) + 1;
  const rlim_t memory = static_cast<rlim_t>(budget.memoryMiB) * 1024 * 1024;

  // A third pipe says whether the program started: closed by the exec, or given its errno.
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, execPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
      pipe2(execPipe, O_CLOEXEC) != 0) {
    run.notStarted = std::string("no pipe: ") + std::strerror(errno);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], execPipe[0], execPipe[1]})
      if (fd >= 0) close(fd);
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const auto limit = [](int resource, rlim_t value) {
      const rlimit r{value, value};
      setrlimit(resource, &r);
    };
    const auto failed = [&] {
      const int e = errno;
      ssize_t ignored = write(execPipe[1], &e, sizeof e);
      (void)ignored;
      _exit(127);
    };
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
        chdir(where.c_str()) != 0)
      failed();
    // Everything but the three standard descriptors and the exec pipe goes.
    const int keep = execPipe[1];
    if (keep > 3) close_range(3, static_cast<unsigned>(keep - 1), 0);
    close_range(static_cast<unsigned>(keep + 1), ~0U, 0);
    // The limits last: the server's own descriptors are gone before the child's count is capped.
    limit(RLIMIT_CPU, cpuSeconds);
    limit(RLIMIT_FSIZE, kMaxFileBytes);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_NOFILE, 64);
    // The memory budget counts the private writable memory the game maps (its heap, anonymous
    // mappings, thread stacks), not its address space: the C library reserves tens of MiB of
    // address space it never touches for each thread's allocator, so the address space of a
    // replay is many times what it holds and varies with how the game's threads overlap.
    if (kReplayMemoryLimited && memory > 0) limit(RLIMIT_DATA, memory);
    execve(args[0], args.data(), env.data());
    failed();
  }
  const int forkErrno = errno;
  close(outPipe[1]);
  close(errPipe[1]);
  close(execPipe[1]);
  int execErrno = 0;
  const bool execFailed =
      pid > 0 && read(execPipe[0], &execErrno, sizeof execErrno) == sizeof execErrno;
  close(execPipe[0]);
  if (pid < 0 || execFailed) {
    close(outPipe[0]);
    close(errPipe[0]);
    if (execFailed) waitpid(pid, nullptr, 0);
    run.notStarted = std::string(pid < 0 ? "no process: " : "cannot start it: ") +
                     std::strerror(pid < 0 ? forkErrno : execErrno);
    return run;
  }
  run.started = true;

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(budget.seconds));
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  const size_t keep[2] = {kKeptOutput, kKeptErrors};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count() + 1, 1000))) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        const size_t room = keep[k] - std::min(keep[k], into[k]->size());
        into[k]->append(buf, std::min(room, static_cast<size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  if (run.timedOut) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the game may have left running in its group goes with it.
  kill(-pid, SIGKILL);
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return line;
}

std::string secondsText(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

}  // namespace

std::optional<std::string> Verifier::versionOf(const std::string& gameProgram, std::string* error) {
  PrivateFolder folder;
  if (folder.path().empty()) {
    *error = "cannot make a temporary folder";
    return std::nullopt;
  }
  const ChildRun run = runChild({gameProgram, "--version"}, folder.path(), {10, 0});
  if (!run.started || run.exitStatus != 0) {
    *error = "cannot run the game program '" + gameProgram + "'" +
             (!run.started      ? ": " + run.notStarted
              : run.err.empty() ? ""
                                : ": " + firstLine(run.err));
    return std::nullopt;
  }
  // "mirajion 0.1.0"
  const std::string line = firstLine(run.out);
  const size_t space = line.rfind(' ');
  if (space == std::string::npos || space + 1 >= line.size()) {
    *error = "the game program '" + gameProgram + "' gave no version";
    return std::nullopt;
  }
  return line.substr(space + 1);
}

BattleOutcome readOutcome(const std::string& trace, int startLevel) {
  BattleOutcome outcome;
  outcome.level = startLevel;
  int scenes = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const bool store = line.find("\"event\":\"store\"") != std::string::npos;
    const bool scene = line.find("\"event\":\"scene\"") != std::string::npos;
    if (!store && !scene) continue;
    std::string error;
    const std::optional<eng::json::Value> event = eng::json::parse(line, &error);
    if (!event) continue;
    const eng::json::Value* name = event->find(scene ? "name" : "key");
    if (!name || !name->isString()) continue;
    if (scene) {
      if (++scenes > 1) {
        outcome.end = BattleOutcome::End::LeftBattle;
        return outcome;
      }
      continue;
    }
    const eng::json::Value* action = event->find("action");
    const eng::json::Value* value = event->find("value");
    if (!action || action->text != "set" || !value) continue;
    const int number = static_cast<int>(value->wholeNumber(INT32_MIN, INT32_MAX).value_or(0));
    if (name->text == "lv") {
      outcome.level = number;
    } else if (name->text == "lost") {
      outcome.end = BattleOutcome::End::Lost;
      return outcome;
    } else if (name->text == "won") {
      outcome.end = BattleOutcome::End::Won;
    } else if (outcome.end == BattleOutcome::End::Won && name->text.rfind("time", 0) == 0) {
      outcome.timeKey = name->text;
      outcome.frames = number;
      return outcome;
    }
  }
  return outcome;
}

Verdict judge(const Entry& entry, const BattleOutcome& outcome) {
  const Claim& claim = entry.claim;
  const std::string stage = "stage " + std::to_string(claim.stage);
  switch (outcome.end) {
    case BattleOutcome::End::NotOver:
      return {false, "the replay ends before the battle does"};
    case BattleOutcome::End::Lost:
      return {false, "the battle in the replay is lost"};
    case BattleOutcome::End::LeftBattle:
      return {false, "the replay leaves the battle before it ends"};
    case BattleOutcome::End::Won:
      break;
  }
  const std::string wanted =
      claim.stage <= kStageBoards ? "time" + std::to_string(claim.stage) : "timex";
  if (outcome.timeKey != wanted || outcome.frames <= 0)
    return {false, "the game kept no clear time for " + stage};
  if (outcome.frames != claim.frames)
    return {false, "the replay clears " + stage + " in " + std::to_string(outcome.frames) +
                       " frames, not " + std::to_string(claim.frames)};
  if (outcome.level != claim.level)
    return {false, "the replay ends at level " + std::to_string(outcome.level) + ", not " +
                       std::to_string(claim.level)};
  return {true, ""};
}

Verdict Verifier::verify(const Entry& entry) const {
  PrivateFolder folder;
  if (folder.path().empty()) return {false, "no temporary folder for the replay", true};
  const fs::path script = folder.path() / "replay.txt";
  const fs::path trace = folder.path() / "trace.jsonl";
  {
    std::ofstream out(script, std::ios::binary);
    out << entry.replay;
    if (!out.flush()) return {false, "cannot write the replay to its folder", true};
  }
  const ChildRun run = runChild({game_, "--headless", "--script", script.string(), "--profile",
                                 (folder.path() / "profile").string(), "--trace", trace.string()},
                                folder.path(), budget_);
  if (!run.started) return {false, "the game program '" + game_ + "': " + run.notStarted, true};
  if (run.timedOut || run.signal == SIGXCPU)
    return {false, "the replay took longer than " + secondsText(budget_.seconds) + " s to play"};
  if (run.signal != 0 || run.exitStatus != 0) {
    // A replay that reached past the memory budget ends the game by a failure to allocate
    // (memory, a thread's stack, a library's mapping).
    bool memory = false;
    for (const char* sign : {"bad_alloc", "out of memory", "Cannot allocate memory",
                             "failed to map", "Resource temporarily unavailable"})
      memory = memory || run.err.find(sign) != std::string::npos;
    if (memory)
      return {false,
              "the replay needs more than " + std::to_string(budget_.memoryMiB) + " MiB to play"};
    return {false, "the game could not play the replay" +
                       (run.err.empty() ? std::string() : ": " + firstLine(run.err))};
  }
  std::ifstream in(trace, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return judge(entry, readOutcome(text.str(), entry.startLevel));
}

}  // namespace board
