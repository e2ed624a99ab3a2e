// The program shell: one run from its command line to its status, the same for the desktop
// program and the page. The entry chose the backend; the host loop plays the frames.
#include <cerrno>
#include <cstring>
#include <random>

#include "app/board_client.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/temporary_folder.h"
#include "engine/trace.h"
#include "program/application.h"
#include "program/autoplay.h"
#include "program/program.h"

namespace program {

namespace {
constexpr double kBoardFinishSeconds = 5;
constexpr const char* kAttractFolderPrefix = "mirajion-attract";
}  // namespace

Shell::Shell(Options options, Entry& entry) : options_(std::move(options)), entry_(entry) {}

Shell::~Shell() = default;

bool Shell::start() {
  if (!prepare()) return false;
  eng::host::run([this] { return gameFrame(); }, [this] { finish(); });
  return true;
}

// Everything up to the first scene; false (the entry told the status) when the run cannot start.
bool Shell::prepare() {
  const Options& options = options_;
  if (!options.scriptPath.empty()) {
    std::string text, why;
    if (!readScriptFile(options.scriptPath, text, why)) {
      say("cannot read the script " + eng::log::quoted(options.scriptPath) + ": " + why);
      return fail(2);
    }
    script_.emplace();
    if (auto error = parseScript(text, options.scriptPath, *script_)) {
      say(*error);
      return fail(2);
    }
  }
  std::string why;
  if (!entry_.canRun(options, &why)) {
    say(why);
    return fail(1);
  }
  const std::optional<std::string> assets = entry_.assetDir(&why);
  if (!assets) {
    say(why);
    return fail(1);
  }
  if (!options.tracePath.empty() && !eng::trace::open(options.tracePath, &why)) {
    say("cannot write the trace " + eng::log::quoted(options.tracePath) + ": " + why);
    return fail(2);
  }

  // Temporary profiles that runs killed before their end left behind.
  eng::TemporaryFolder::removeLeftBehind(kAttractFolderPrefix);
  eng::TemporaryFolder::removeLeftBehind(eng::store::kCopyFolderPrefix);
  // The attract mode plays on a profile of its own, gone at the end, unless one is given.
  if (options.autoplay && options.profilePath.empty()) {
    attractProfile_ = std::make_unique<eng::TemporaryFolder>(kAttractFolderPrefix);
    if (!attractProfile_->made()) {
      say("cannot make a temporary profile for the built-in player: " + attractProfile_->why());
      return fail(1);
    }
    eng::store::setPath((*attractProfile_ / "profile").string());
  } else if (!options.profilePath.empty()) {
    eng::store::setPath(options.profilePath);
  } else if (std::string path = entry_.defaultProfile(); !path.empty()) {
    eng::store::setPath(path);
  }
  if (!options.recordPath.empty() && !recorder_.open(options.recordPath, &why)) {
    say(why);
    return fail(2);
  }
  eng::engine::setAssetDir(*assets);

  std::optional<uint64_t> seed = options.seed;
  if (script_) {
    if (auto scripted = scriptSeed(*script_)) seed = scripted;
  }
  if (!seed) seed = std::random_device{}();
  eng::random::seed(*seed);
  eng::trace::event("seed",
                    [&](eng::JsonWriter& w) { w.field("value", static_cast<long long>(*seed)); });

  session_.begin(entry_.makeBackend(options));
  GameApplication& app = *session_.app;
  desktop::install(options.autoplay);
  prepareView();
  if (!entry_.open(options, app, &why)) {
    say(why);
    return fail(1);
  }
  eng::host::setLifecycleHandlers(
      [this, &app] {
        recorder_.lifecycle("background");
        enterBackground(app);
      },
      [this, &app] {
        recorder_.lifecycle("foreground");
        enterForeground(app);
      });

  const StartTarget* fallback = options.demo ? findStartTarget("demo") : nullptr;
  if (script_) {
    runner_ = std::make_unique<ScriptRunner>(*script_, app, [] {
      eng::engine::stepFrame();
      desktop::afterFrame();
    });
    if (!runner_->begin(fallback, &why)) {
      say(why);
      return fail(1);
    }
    if (options.autoplay) runner_->setAutoplay(true);
    return true;
  }
  if (!options.recordPath.empty())
    recorder_.begin(*seed, options.demo ? "demo" : "", options.autoplay);
  const bool started = fallback ? fallback->run(app, 0, &why) : runLaunchScene(app, &why);
  if (!started) {
    say(why);
    return fail(1);
  }
  // The attract mode: the built-in player has the touches (and the recording gets them).
  if (options.autoplay) player_ = std::make_unique<autoplay::Player>(*seed);
  return true;
}

bool Shell::gameFrame() {
  if (runner_) return runner_->advance();
  if (player_) player_->beforeFrame();
  eng::engine::stepFrame();
  desktop::afterFrame();
  return !eng::engine::quitRequested();
}

// The loop has ended. A run in a window or the page ends like closing the app: the profile is
// made durable and the window's state is kept for the next run.
void Shell::finish() {
  int status = runner_ ? runner_->status() : 0;
  recorder_.finish();
  // The entries waiting for the online board get a last try, a few seconds at most.
  board_client::finish(kBoardFinishSeconds);
  // A trace cut short (said when it happened) is a run that did not do what it was asked.
  if (eng::trace::failed() && status == 0) status = 1;
  if (const int signal = stopSignal()) status = 128 + signal;
  if (!options_.headless) {
    if (!eng::store::flush()) status = 1;
    entry_.closed();
  }
  exit(status);
}

bool Shell::fail(int status) {
  exit(status);
  return false;
}

void Shell::exit(int status) {
  status_ = status;
  over_ = true;
  entry_.exited(status);
}

}  // namespace program
