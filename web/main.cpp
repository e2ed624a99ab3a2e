// The page's program: the same command line, scripts, dump and trace as the desktop program,
// with the web backend. The page passes the arguments (and writes a script file into the page's
// file system first); with none, the title screen runs in the canvas on the player's profile,
// which the browser's storage keeps. The browser drives the frames, so main returns at once and
// the program lives on with the page.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "app/settings.h"
#include "app/texts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/store.h"
#include "engine/trace.h"
#include "engine/web/web_backend.h"
#include "program/application.h"
#include "program/autoplay.h"
#include "program/program.h"

namespace {

// The player's folders, each file in them kept in one key of the browser's storage: the
// profile ("mirajion:profile") and the settings under the config home ("mirajion-config:settings").
constexpr const char* kProfileFolder = "/profile";
constexpr const char* kConfigHome = "/config";

EM_JS(void, web_mirror_folder, (const char* folder, const char* prefix),
      { Module.web.mirrorFolder(UTF8ToString(folder), UTF8ToString(prefix)); });
EM_JS(void, web_exited, (int status), { Module.web.exited(status); });
// Whether the browser's first preferred language is Japanese.
EM_JS(int, web_prefers_japanese, (), {
  const lang = (navigator.languages && navigator.languages[0]) || navigator.language || "";
  return lang.toLowerCase().startsWith("ja") ? 1 : 0;
});

using program::say;

// What a run keeps for the life of the page.
struct Session {
  program::Options options;
  std::optional<program::Script> script;
  std::unique_ptr<eng::WebBackend> backend;
  std::unique_ptr<GameApplication> app;
  std::unique_ptr<program::ScriptRunner> runner;
  std::optional<autoplay::Player> player;
  int status = 0;
};
Session* g_session = nullptr;

// The end of a run: the trace complete, the profile made durable after a windowed run (as the
// desktop window's end does), and the page told the status.
void finish(int status, bool windowed) {
  if (windowed && !eng::store::flush() && status == 0) status = 1;
  eng::trace::close();
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_session) g_session->status = status;
  web_exited(status);
}

int start(Session& s) {
  const program::Options& options = s.options;
  eng::log::setVerbose(options.verbose);
  if (!options.scriptPath.empty()) {
    std::string text;
    if (!program::readWholeFile(options.scriptPath, text)) {
      say("cannot read the script '" + options.scriptPath + "': " + std::strerror(errno));
      return 2;
    }
    s.script.emplace();
    if (auto error = program::parseScript(text, options.scriptPath, *s.script)) {
      say(*error);
      return 2;
    }
  }
  if (!options.tracePath.empty() && !eng::trace::open(options.tracePath)) {
    say("cannot write the trace '" + options.tracePath + "': " + std::strerror(errno));
    return 2;
  }
  web_mirror_folder(kProfileFolder, "mirajion:");
  setenv("XDG_CONFIG_HOME", kConfigHome, 1);
  web_mirror_folder((std::string(kConfigHome) + "/mirajion").c_str(), "mirajion-config:");
  eng::store::setPath(options.profilePath.empty() ? std::string(kProfileFolder) + "/profile"
                                                  : options.profilePath);
  eng::engine::setAssetDir("/assets");
  // The language as on the desktop: the flag, then the settings, then the browser's own
  // preference standing in for the locale. A script plays in Japanese unless it is asked
  // otherwise, so that it gives the same dump as on the desktop under a C locale.
  const bool browserJapanese = !options.scriptPath.empty() || web_prefers_japanese() != 0;
  texts::setLanguage(
      texts::choose(options.language, settings::current().language,
                    browserJapanese ? texts::Language::Japanese : texts::Language::English));

  std::optional<uint64_t> seed = options.seed;
  if (s.script) {
    if (auto scripted = program::scriptSeed(*s.script)) seed = scripted;
  }
  if (!seed) seed = std::random_device{}();
  eng::random::seed(*seed);
  eng::trace::event("seed",
                    [&](eng::JsonWriter& w) { w.field("value", static_cast<long long>(*seed)); });

  // Headless: as fast as the page can, silent; the canvas still takes screenshots.
  s.backend = std::make_unique<eng::WebBackend>(options.headless);
  eng::engine::setBackend(s.backend.get());
  s.app.reset(nativeEntry());
  GameApplication& app = *s.app;
  program::prepareView();
  // The keys, the game's own screens for the host's pages, the player's volumes and the records
  // kept at a battle's end, as on the desktop.
  program::desktop::install(options.autoplay);
  std::string why;
  if (!s.backend->openCanvas("#canvas", &why)) {
    say("cannot draw in the page: " + why);
    if (!options.headless) return 1;
  }
  s.backend->setLifecycleHandlers([&app] { program::enterBackground(app); },
                                  [&app] { program::enterForeground(app); });

  const program::StartTarget* fallback = options.demo ? program::findStartTarget("demo") : nullptr;
  if (s.script) {
    const bool headless = options.headless;
    // Headless draws nothing but its screenshots; the canvas's loop draws a windowed run.
    s.runner = std::make_unique<program::ScriptRunner>(*s.script, app, [] {
      eng::engine::stepFrame();
      program::desktop::afterFrame();
    });
    if (!s.runner->begin(fallback, &why)) {
      say(why);
      return 1;
    }
    if (options.autoplay) s.runner->setAutoplay(true);
    if (headless) {
      while (s.runner->advance()) {
      }
      finish(s.runner->status(), false);
    } else {
      s.backend->run([&s] { return s.runner->advance(); },
                     [&s] { finish(s.runner->status(), true); });
    }
    return 0;
  }
  const bool started = fallback ? fallback->run(app, 0, &why) : program::runLaunchScene(app, &why);
  if (!started) {
    say(why);
    return 1;
  }
  if (options.autoplay) s.player.emplace(*seed);
  s.backend->run(
      [&s] {
        if (s.player) s.player->beforeFrame();
        eng::engine::stepFrame();
        program::desktop::afterFrame();
        return true;
      },
      [] { finish(0, true); });
  return 0;
}

}  // namespace

// The state dump of this moment, for the page (the same line a script's `dump` prints).
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirajion_web_dump() {
  static std::string line;
  line = g_session && g_session->app ? program::dumpLine() : std::string();
  return line.c_str();
}

// Draws the running scene into the canvas now (a headless run draws nothing by itself), for
// pictures of the page at the moment a run ended.
extern "C" EMSCRIPTEN_KEEPALIVE void mirajion_web_draw() {
  if (g_session && g_session->backend) g_session->backend->present(eng::engine::runningScene());
}

int main(int argc, char** argv) {
  static Session session;
  g_session = &session;
  if (auto error = program::parseCommandLine({argv + 1, argv + argc}, session.options)) {
    say(*error);
    web_exited(2);
    return 2;
  }
  if (session.options.help || session.options.version) {
    if (session.options.help)
      std::fputs(program::usageText().c_str(), stdout);
    else
      std::printf("mirajion %s\n", MIRAJION_VERSION);
    web_exited(0);
    return 0;
  }
  const int status = start(session);
  if (status != 0) {
    std::fflush(stderr);
    web_exited(status);
  }
  return status;
}
