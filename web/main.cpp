// The page's entry: the same command line, scripts, recording, dump and trace as the desktop
// program, played by the same program shell on the web backend. The page passes the arguments
// (and writes a script file into the page's file system first); with none, the title screen runs
// in the canvas on the player's profile, which the browser's storage keeps. The browser drives
// the frames, so main returns at once and the run lives on with the page.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/settings.h"
#include "app/texts.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "engine/web/web_backend.h"
#include "program/application.h"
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

// The page around a run: the canvas (a headless run needs none but for screenshots), the assets
// packed into the page's file system, the profile in the mirrored folder.
class PageEntry final : public program::Entry {
 public:
  std::optional<std::string> assetDir(std::string*) override { return "/assets"; }
  std::string defaultProfile() override { return std::string(kProfileFolder) + "/profile"; }
  std::unique_ptr<eng::Backend> makeBackend(const program::Options& options) override {
    // Headless: as fast as the page can, silent; the canvas still takes screenshots.
    auto backend = std::make_unique<eng::WebBackend>(options.headless);
    page_ = backend.get();
    return backend;
  }
  bool open(const program::Options& options, GameApplication&, std::string* why) override {
    std::string reason;
    if (page_->openCanvas("#canvas", &reason)) return true;
    *why = "cannot draw in the page: " + reason;
    if (!options.headless) return false;
    program::say(*why);
    return true;
  }
  // The page reads the trace as soon as it is told the run is over.
  void exited(int status) override {
    eng::trace::close();
    std::fflush(stdout);
    std::fflush(stderr);
    web_exited(status);
  }

 private:
  eng::WebBackend* page_ = nullptr;  // owned by the session
};

PageEntry g_entry;
program::Shell* g_shell = nullptr;

}  // namespace

// The state dump of this moment, for the page (the same line a script's `dump` prints).
extern "C" EMSCRIPTEN_KEEPALIVE const char* mirajion_web_dump() {
  static std::string line;
  line = g_shell && g_shell->session().app ? program::dumpLine() : std::string();
  return line.c_str();
}

// Draws the running scene into the canvas now (a headless run draws nothing by itself), for
// pictures of the page at the moment a run ended.
extern "C" EMSCRIPTEN_KEEPALIVE void mirajion_web_draw() {
  if (g_shell && g_shell->session().backend)
    g_shell->session().backend->present(eng::engine::runningScene());
}

// What the browser's Back (and the page's back button) would go back from now, for the page:
// 0 nothing (the title: Back leaves the page), 1 a panel, 2 the battle, 3 the manual, 4 the
// stage select.
extern "C" EMSCRIPTEN_KEEPALIVE int mirajion_web_back_target() {
  if (!g_shell || !g_shell->session().app) return 0;
  return static_cast<int>(program::desktop::backTarget());
}

int main(int argc, char** argv) {
  program::Options options;
  if (auto error = program::parseCommandLine({argv + 1, argv + argc}, options)) {
    std::fputs(program::commandLineErrorText(*error).c_str(), stderr);
    web_exited(2);
    return 2;
  }
  if (options.help || options.version) {
    if (options.help)
      std::fputs(program::usageText().c_str(), stdout);
    else
      std::fputs(program::versionText().c_str(), stdout);
    web_exited(0);
    return 0;
  }
  eng::log::setVerbose(options.verbose);
  web_mirror_folder(kProfileFolder, "mirajion:");
  setenv("XDG_CONFIG_HOME", kConfigHome, 1);
  web_mirror_folder((std::string(kConfigHome) + "/mirajion").c_str(), "mirajion-config:");
  // The language as on the desktop: the flag, then the settings, then the browser's own
  // preference standing in for the locale. A script plays in Japanese unless it is asked
  // otherwise, so that it gives the same dump as on the desktop under a C locale.
  const bool browserJapanese = !options.scriptPath.empty() || web_prefers_japanese() != 0;
  texts::setLanguage(
      texts::choose(options.language, settings::current().language,
                    browserJapanese ? texts::Language::Japanese : texts::Language::English));

  // The run lives with the page.
  static program::Shell shell(options, g_entry);
  g_shell = &shell;
  return shell.start() ? 0 : shell.status();
}
