// The program's entry: reads the command line and the script, picks the window or the headless
// backend, seeds the random source, starts the game and drives its frames until the end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "app/settings.h"
#include "engine/engine.h"
#include "engine/headless/headless_backend.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/store.h"
#include "engine/trace.h"
#include "program/application.h"
#include "program/autoplay.h"
#include "program/program.h"

namespace {

using program::say;

// A display server to show the window on, or a video driver chosen.
bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

uint64_t entropySeed() {
  std::random_device entropy;
  return entropy();
}

// The view keeps its own name, which the game reads; the desktop shows the game's.
constexpr const char* kWindowTitle = "ミラジオン — mirajion";

// The window's size and place go to the settings (from a window the player saw); its fullscreen
// state only when it was toggled during the run (a run started with --fullscreen leaves the setting
// as it was).
void rememberWindow(const eng::SdlBackend& window, bool openedFullscreen) {
  if (!window.windowSeen()) return;
  const eng::WindowState state = window.windowState();
  settings::Values values = settings::current();
  if (state.width > 0 && state.height > 0) {
    values.windowWidth = state.width;
    values.windowHeight = state.height;
  }
  if (state.placed) {
    values.windowPlaced = true;
    values.windowX = state.x;
    values.windowY = state.y;
  }
  if (state.fullscreen != openedFullscreen) values.fullscreen = state.fullscreen;
  if (!(values == settings::current())) settings::change(values);
}

// A profile in a folder of its own under the temporary folder, removed with everything in it.
class TemporaryProfile {
 public:
  TemporaryProfile() = default;
  TemporaryProfile(const TemporaryProfile&) = delete;
  TemporaryProfile& operator=(const TemporaryProfile&) = delete;
  ~TemporaryProfile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool make(std::string* why) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "mirajion-attract-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
      *why = ec ? ec.message() : std::strerror(errno);
      return false;
    }
    dir_ = pattern;
    return true;
  }
  std::string path() const { return (dir_ / "profile").string(); }

 private:
  std::filesystem::path dir_;
};

constexpr const char* kNoWindowHint = "(use --headless --script FILE to run without a window)";

int run(const program::Options& options) {
  std::optional<program::Script> script;
  if (!options.scriptPath.empty()) {
    std::string text;
    if (!program::readWholeFile(options.scriptPath, text)) {
      say("cannot read the script '" + options.scriptPath + "': " + std::strerror(errno));
      return 2;
    }
    script.emplace();
    if (auto error = program::parseScript(text, options.scriptPath, *script)) {
      say(*error);
      return 2;
    }
  }
  if (!options.headless) {
    // No display server named at all needs no asking; one named may still be out of reach.
    std::string why = "no display available";
    if (!displayNamed() || !eng::SdlBackend::displayShowsWindows(&why)) {
      say(why + " " + kNoWindowHint);
      return 1;
    }
  }
  std::string assetProblem;
  const std::optional<std::string> assets = program::findAssetDir(&assetProblem);
  if (!assets) {
    say(assetProblem);
    return 1;
  }
  if (!options.tracePath.empty() && !eng::trace::open(options.tracePath)) {
    say("cannot write the trace '" + options.tracePath + "': " + std::strerror(errno));
    return 2;
  }

  // The attract mode plays on a profile of its own, gone at the end, unless one is given.
  TemporaryProfile attractProfile;
  if (options.autoplay && options.profilePath.empty()) {
    std::string why;
    if (!attractProfile.make(&why)) {
      say("cannot make a temporary profile for the built-in player: " + why);
      return 1;
    }
    eng::store::setPath(attractProfile.path());
  }

  program::Session session;
  program::Recorder recorder;  // destroyed before the session: it ends its file first
  if (!options.recordPath.empty()) {
    std::string why;
    if (!recorder.open(options.recordPath, &why)) {
      say(why);
      return 2;
    }
  }
  if (!options.profilePath.empty()) eng::store::setPath(options.profilePath);
  eng::engine::setAssetDir(*assets);

  std::optional<uint64_t> seed = options.seed;
  if (script) {
    if (auto scripted = program::scriptSeed(*script)) seed = scripted;
  }
  if (!seed) seed = entropySeed();
  eng::random::seed(*seed);
  eng::trace::event("seed",
                    [&](eng::JsonWriter& w) { w.field("value", static_cast<long long>(*seed)); });

  eng::SdlBackend* window = nullptr;
  bool openedFullscreen = false;
  if (options.headless) {
    session.begin(std::make_unique<eng::HeadlessBackend>());
  } else {
    auto sdl = std::make_unique<eng::SdlBackend>();
    window = sdl.get();
    session.begin(std::move(sdl));
  }
  GameApplication& app = *session.app;
  program::desktop::install(options.autoplay);

  if (window) {
    program::prepareView();
    std::string why;
    // The window comes back as it was left; --fullscreen is for this run only.
    const settings::Values& saved = settings::current();
    eng::WindowState state{saved.windowWidth, saved.windowHeight, saved.windowPlaced,
                           saved.windowX,     saved.windowY,      saved.fullscreen};
    state.fullscreen = saved.fullscreen || options.fullscreen;
    if (!window->openWindow(kWindowTitle, state, &why, app.contextAttributes())) {
      say("cannot open a window: " + why + " " + kNoWindowHint);
      return 1;
    }
    openedFullscreen = state.fullscreen;
    if (!window->setIcon(eng::engine::assetDir() + "/mirajion-icon.png"))
      say("the window icon '" + eng::engine::assetDir() + "/mirajion-icon.png' cannot be read");
    window->setLifecycleHandlers(
        [&] {
          recorder.lifecycle("background");
          program::enterBackground(app);
        },
        [&] {
          recorder.lifecycle("foreground");
          program::enterForeground(app);
        });
  }

  const program::StartTarget* fallback = options.demo ? program::findStartTarget("demo") : nullptr;
  int status = 0;
  std::string why;
  if (script) {
    auto step = [&] {
      eng::engine::stepFrame();
      program::desktop::afterFrame();
      if (!window) session.backend->present(eng::engine::runningScene());
    };
    program::ScriptRunner runner(*script, app, step);
    if (!runner.begin(fallback, &why)) {
      say(why);
      return 1;
    }
    if (options.autoplay) runner.setAutoplay(true);
    if (window)
      window->run([&runner] { return runner.advance(); });
    else
      while (runner.advance()) {
      }
    status = runner.status();
  } else {
    if (!options.recordPath.empty()) recorder.begin(*seed, options.demo ? "demo" : "");
    const bool started =
        fallback ? fallback->run(app, 0, &why) : program::runLaunchScene(app, &why);
    if (!started) {
      say(why);
      return 1;
    }
    // The attract mode: the built-in player has the touches (and the recording gets them).
    std::optional<autoplay::Player> player;
    if (options.autoplay) player.emplace(*seed);
    window->run([&recorder, &player] {
      recorder.watch();
      if (player) player->beforeFrame();
      eng::engine::stepFrame();
      program::desktop::afterFrame();
      return !eng::engine::quitRequested();
    });
    recorder.finish();
  }

  // A window run ends like closing the app: the profile is made durable, and the window's state
  // is kept for the next run.
  if (window) {
    if (!eng::store::flush()) status = 1;
    rememberWindow(*window, openedFullscreen);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  program::Options options;
  if (auto error = program::parseCommandLine({argv + 1, argv + argc}, options)) {
    say(*error);
    std::fputc('\n', stderr);
    std::fputs(program::usageText().c_str(), stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(program::usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("mirajion %s\n", MIRAJION_VERSION);
    return 0;
  }
  eng::log::setVerbose(options.verbose);
  texts::setLanguage(
      texts::choose(options.language, settings::current().language, texts::fromEnvironment()));
  return run(options);
}
