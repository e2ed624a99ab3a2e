// mirajion-server: the online board. Opens (and migrates) the database, checks the game program
// that plays the replays, starts the verification workers and serves HTTP until SIGINT or
// SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "server/http.h"
#include "server/migrations.h"
#include "server/options.h"

namespace {

void say(const std::string& line) {
  std::fprintf(stderr, "mirajion-server: %s\n", line.c_str());
}

// The game program beside this one (the build folder, or the installed bin folder).
std::string gameBesideThis() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "mirajion" : (self.parent_path() / "mirajion").string();
}

int serve(const board::ServerOptions& options) {
  // Signals go to one thread that stops the server; the rest never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const std::string game = options.game.empty() ? gameBesideThis() : options.game;
  std::string why;
  const std::optional<std::string> version = board::Verifier::versionOf(game, &why);
  if (!version) {
    say(why + " (--game PATH)");
    return 1;
  }

  const int workerCount = options.workers >= 0
                              ? options.workers
                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::string url = options.database.empty() ? board::defaultDatabaseUrl() : options.database;
  // Every worker and every waiting request may hold a connection for a moment.
  std::unique_ptr<board::db::Database> database =
      board::db::Database::open(url, static_cast<size_t>(workerCount) + 16, &why);
  if (!database) {
    say(why);
    return 1;
  }
  int schema = 0;
  try {
    schema = board::migrate(*database);
  } catch (const board::db::Error& e) {
    say(std::string("the database's schema: ") + e.what());
    return 1;
  }
  if (!options.site.empty() && !std::filesystem::is_directory(options.site)) {
    say("the site folder '" + options.site + "' is not a folder");
    return 1;
  }

  board::BoardStore store(*database);
  board::Verifier verifier(game, options.budget);
  board::Workers workers(store, verifier, *version, workerCount, options.budget.seconds);
  board::ApiSettings apiSettings;
  apiSettings.version = *version;
  apiSettings.submitPerMinute = options.submitPerMinute;
  apiSettings.readPerMinute = options.readPerMinute;
  apiSettings.verdictWait =
      std::chrono::milliseconds(static_cast<int64_t>(options.budget.seconds * 2000) + 10000);
  board::Api api(store, workers, *database, apiSettings);
  board::HttpServer http(api, {options.site, options.forwardedBy, 64});
  const int port = http.bind(options.host, options.port);
  if (port < 0) {
    say("cannot listen on " + options.host + ":" + std::to_string(options.port));
    return 1;
  }
  const std::string shownHost =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  // One line on standard output that tools and tests read for the address.
  std::printf(
      "mirajion-server: listening on http://%s:%d/ (database %s, schema %d; game %s, "
      "version %s; %d workers)\n",
      shownHost.c_str(), port, database->describe().c_str(), schema, game.c_str(), version->c_str(),
      workerCount);
  std::fflush(stdout);

  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int got = 0;
    sigwait(&stopSignals, &got);
    signalled = true;
    http.stop();
  });
  http.run();
  // run() also returns when serving fails; the stopper then gets a signal of the program's own.
  if (!signalled) kill(getpid(), SIGTERM);
  stopper.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  board::ServerOptions options;
  if (auto error = board::parseServerOptions({argv + 1, argv + argc}, options)) {
    say(*error);
    std::fputs(board::serverUsage().c_str(), stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(board::serverUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("mirajion-server %s\n", MIRAJION_VERSION);
    return 0;
  }
  return serve(options);
}
