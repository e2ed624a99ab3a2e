// The board's load benchmark, on loopback: a real mirajion-server on SQLite or PostgreSQL (a
// server of its own in a temporary folder), one won battle sent as many players' entries (each
// one played by the game before it is listed), then board reads, then both at once. Prints
// throughput and latency percentiles. Bounded: a fixed number of requests, each with a time-out.
//   bench_board_load [--database sqlite|postgresql] [--clients N] [--entries N] [--reads N]
//                    [--workers N]
#include <signal.h>
#include <sys/wait.h>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/server/replays.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Phase {
  std::string name;
  int requests = 0, failures = 0;
  double seconds = 0;
  std::vector<double> latencies;  // milliseconds
  // `p` is a fraction from 0 to 1. The index is p times the count, cut to a whole number and
  // capped at the last element: for 20 samples, 0.5 gives index 10, 0.99 gives 19 (the slowest),
  // and 1.0 gives 20, capped to 19. It sorts a copy, so `latencies` keeps its order.
  double percentile(double p) const {
    if (latencies.empty()) return 0;
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1,
                           static_cast<size_t>(p * static_cast<double>(sorted.size())))];
  }
};

// `count` requests from `clients` threads, each taking the next number and calling `request`
// with it (true: it went as expected).
Phase drive(const std::string& name, int count, int clients, int port,
            const std::function<bool(httplib::Client&, int)>& request) {
  Phase phase;
  phase.name = name;
  // Shared by the threads, so faster ones take more numbers and none is sent twice.
  std::atomic<int> next{0};
  std::mutex mutex;
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&] {
      // Each thread has a client of its own, whose kept-alive connection spares later requests the
      // cost of connecting.
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(120, 0);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      std::vector<double> mine;
      int failed = 0;
      // Each thread stops at its first number past the end, so after 200 requests from 16 threads
      // `next` stands at 216.
      for (int k; (k = next++) < count;) {
        const Clock::time_point at = Clock::now();
        if (!request(client, k)) ++failed;
        // Covers the whole callback, including the building of the request body, and counts failed
        // requests too.
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
      }
      // Results are merged once per thread, after its last request, so waiting for the lock never
      // enters a latency.
      std::lock_guard lock(mutex);
      phase.latencies.insert(phase.latencies.end(), mine.begin(), mine.end());
      phase.failures += failed;
    });
  // After the joins no thread touches `phase`, so the rest needs no lock.
  for (std::thread& t : threads) t.join();
  phase.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  phase.requests = count;
  return phase;
}

// The rate divides all requests by the elapsed time, failed ones included, so read it beside the
// failure column.
void print(const Phase& p) {
  std::printf("| %s | %d | %d | %.1f | %.1f | %.1f | %.1f |\n", p.name.c_str(), p.requests,
              p.failures, p.requests / p.seconds, p.percentile(0.5), p.percentile(0.99),
              p.percentile(1.0));
}

}  // namespace

int main(int argc, char** argv) {
  std::string database = "sqlite";
  int clients = 16, entries = 200, reads = 4000;
  // hardware_concurrency() may return 0 when the count is unknown; at least one worker is asked
  // for.
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Options come in pairs of name and value. atoi gives 0 for text that is no number, and max
  // raises that to 1, so no phase runs without clients or requests.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--database")
      database = v;
    else if (a == "--clients")
      clients = std::max(1, std::atoi(v.c_str()));
    else if (a == "--entries")
      entries = std::max(1, std::atoi(v.c_str()));
    else if (a == "--reads")
      reads = std::max(1, std::atoi(v.c_str()));
    else if (a == "--workers")
      workers = std::max(1, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr, "bench_board_load: unknown option %s\n", a.c_str());
      return 2;
    }
  }

  std::string pattern = (fs::temp_directory_path() / "mirajion-load-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so the folder's path is taken from `pattern` only
  // afterwards.
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path folder = pattern;
  // Removes the folder on every return from here on, along with the database and the server's
  // output.
  struct Cleanup {
    fs::path f;
    ~Cleanup() { fs::remove_all(f); }
  } cleanup{folder};

  // Played once; its text, frames and level go into every submission, and only the player id
  // differs.
  const std::optional<board_test::Replay> replay =
      board_test::playReplay(MIRAJION_BINARY, folder, board_test::strongHeroScript(7, 400));
  if (!replay) {
    std::fprintf(stderr, "bench_board_load: the strong hero no longer wins stage 1\n");
    return 1;
  }
  std::string url = "sqlite:" + (folder / "board.db").string();
  if (database == "postgresql") {
    board_test::Postgres* pg = board_test::Postgres::shared();
    if (!pg) {
      std::fprintf(stderr, "bench_board_load: %s\n", board_test::Postgres::why().c_str());
      return 1;
    }
    url = pg->freshDatabase();
  }

  // The server, its address read from its first line.
  const fs::path out = folder / "server.out";
  // Port 0 lets the system pick a free port, which is why the address has to be read back from the
  // output.
  std::vector<std::string> args = {
      MIRAJION_SERVER_BINARY,  "--listen",       "127.0.0.1:0", "--database",   url, "--workers",
      std::to_string(workers), "--submit-limit", "0",           "--read-limit", "0"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn; the
  // null marks the end of the list.
  std::vector<char*> argvServer;
  for (std::string& a : args) argvServer.push_back(a.data());
  argvServer.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t server = -1;
  posix_spawn(&server, argvServer[0], &actions, nullptr, argvServer.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int port = 0;
  // Up to 400 tries 25 ms apart, about ten seconds. The file is opened anew each time, as the line
  // may not have been written yet; 17 is the length of the text searched for, so atoi starts at
  // the port's digits.
  for (int k = 0; k < 400 && port == 0; ++k) {
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    if (const size_t at = line.find("http://127.0.0.1:"); at != std::string::npos)
      port = std::atoi(line.c_str() + at + 17);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (port == 0) {
    std::fprintf(stderr, "bench_board_load: the server did not start\n");
    kill(server, SIGTERM);
    return 1;
  }

  auto submit = [&](int player) {
    // `player` is copied because submit's parameter is gone by the time the requests run; the
    // replay outlives them and is held by reference. The ids start at player + 1, so the bases 0,
    // 1000 and 100000 keep the phases apart at the default 200 entries: 1 to 20, 1001 to 1200,
    // 100001 to 100200. A repeated id would send an entry already known.
    return [&, player](httplib::Client& c, int k) {
      const auto r = c.Post("/api/entries",
                            board_test::entryBody(replay->text, replay->frames, replay->level,
                                                  board_test::playerId(player + k + 1)),
                            "application/json");
      // `r` is false when no reply came, and the status is looked at only after that test.
      return r && r->status == 201;
    };
  };
  auto read = [&](httplib::Client& c, int k) {
    const auto r = c.Get("/api/boards/1?top=10&player=" + board_test::playerId(k % entries + 1));
    return r && r->status == 200;
  };

  std::printf("database %s, %d workers on %u cores, %d clients; one replay: %d frames\n\n",
              database.c_str(), workers, std::thread::hardware_concurrency(), clients,
              replay->frames);
  std::printf("| phase | requests | failed | per second | p50 ms | p99 ms | max ms |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  // At most 20, since these go one after another.
  const int sequential = std::min(entries, 20);
  // Kept, since the closing line works out its rate from this phase.
  const Phase one = drive("submissions, one client", sequential, 1, port, submit(0));
  print(one);
  print(drive("submissions, " + std::to_string(clients) + " clients", entries, clients, port,
              submit(1000)));
  print(drive("board reads, " + std::to_string(clients) + " clients", reads, clients, port, read));
  // Both at once: half the clients send entries while the other half read.
  Phase mixedReads;
  // With 16 clients, 8 send here while 8 read on the main thread. The sender prints its own row
  // when it ends; the readers' row waits for the join, so the two cannot mix.
  std::thread sender([&] {
    print(drive("submissions while reading", entries, std::max(1, clients / 2), port,
                submit(100000)));
  });
  mixedReads = drive("board reads while submitting", reads, std::max(1, clients / 2), port, read);
  sender.join();
  print(mixedReads);
  // With one request under way at a time, the rate is close to that of one core; it includes the
  // HTTP and storage time of each entry.
  std::printf("\nverifications a second per core (one client, one replay at a time): %.1f\n",
              one.requests / one.seconds);

  // Waiting for the server to end comes before the return, where the cleanup deletes the folder
  // holding its files.
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  return 0;
}
