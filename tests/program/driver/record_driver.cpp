// The window run the exact-recording test records: a stage-1 battle in a real window (on the
// virtual display it is given) with --record's recorder watching, played by SDL events pushed into
// the window's own queue on the frames of a plan, as the window gets them from a player: a launch
// dragged with the mouse, pauses by Esc and P and by the focus lost, resumed by Esc. Writes
// run.txt (the recording) and window.dump (the dump at its last frame) into the folder given, and
// exits 1 with one line when the window does not open or a key did not pause the battle.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/rules.h"
#include "engine/engine.h"
#include "engine/host.h"
#include "engine/random.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/store.h"
#include "program/application.h"
#include "program/program.h"

namespace {

constexpr uint64_t kSeed = 31;
constexpr uint64_t kFrames = 800;

HelloWorld* runningBattle() {
  eng::Scene* scene = eng::engine::runningScene();
  return scene ? scene->layer<HelloWorld>() : nullptr;
}

void push(SDL_Event e) {
  SDL_PushEvent(&e);
}

void key(SDL_Keycode code) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = code;
  push(e);
}

void windowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  push(e);
}

// The left button at a point of the 480 x 720 window.
void mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  push(e);
}

int fail(const std::string& line) {
  std::fprintf(stderr, "record_driver: %s\n", line.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: record_driver FOLDER");
  const std::string dir = argv[1];
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  texts::setLanguage(texts::Language::Japanese);  // as the replay plays it
  eng::engine::setAssetDir(MIRAJION_BUILD_ASSET_DIR);
  eng::store::setPath(dir + "/window.profile");

  program::Recorder recorder;
  std::string why;
  if (!recorder.open(dir + "/run.txt", &why)) return fail(why);
  program::Session session;
  auto owned = std::make_unique<eng::SdlBackend>();
  eng::SdlBackend& window = *owned;
  session.begin(std::move(owned));
  GameApplication& app = *session.app;
  program::desktop::install(false);
  program::prepareView();
  if (!window.openWindow("recorded", eng::WindowState{480, 720}, &why, app.contextAttributes()))
    return fail(why);
  eng::random::seed(kSeed);
  recorder.begin(kSeed, "battle 1");
  if (!program::findStartTarget("battle")->run(app, 1, &why)) return fail(why);

  // What the player does, on the frame before the one whose passes poll it.
  std::map<uint64_t, std::function<void()>> plan = {
      {450, [] { mouse(SDL_MOUSEBUTTONDOWN, 240, 520); }},
      {500, [] { key(SDLK_ESCAPE); }},                         // pauses
      {540, [] { key(SDLK_ESCAPE); }},                         // resumes
      {580, [] { key(SDLK_p); }},                              // pauses
      {610, [] { key(SDLK_ESCAPE); }},                         // resumes
      {640, [] { windowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},  // pauses
      {670, [] { windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }},
      {700, [] { key(SDLK_ESCAPE); }},  // resumes
  };
  for (uint64_t f = 451; f <= 470; ++f)
    plan[f] = [f] {
      mouse(SDL_MOUSEMOTION, 240 + static_cast<int>(f - 450), 520 + 6 * static_cast<int>(f - 450));
    };
  plan[471] = [] { mouse(SDL_MOUSEBUTTONUP, 260, 640); };
  std::map<uint64_t, int> phases;
  eng::host::run([&] {
    const uint64_t frame = eng::engine::frame();
    if (auto it = plan.find(frame); it != plan.end()) it->second();
    eng::engine::stepFrame();
    program::desktop::afterFrame();
    if (HelloWorld* battle = runningBattle()) phases[frame] = battle->battlePhase;
    return frame + 1 < kFrames;
  });
  recorder.finish();
  if (eng::engine::frame() != kFrames) return fail("the window closed early");
  // Each key and the focus did what a player sees: the battle paused, then went on.
  const std::pair<uint64_t, int> seen[] = {
      {495, phase::kPlaying}, {530, phase::kPaused}, {570, phase::kPlaying}, {600, phase::kPaused},
      {630, phase::kPlaying}, {690, phase::kPaused}, {760, phase::kPlaying}};
  for (const auto& [frame, wanted] : seen)
    if (phases[frame] != wanted)
      return fail("frame " + std::to_string(frame) + ": battlePhase " +
                  std::to_string(phases[frame]) + ", not " + std::to_string(wanted));
  std::ofstream(dir + "/window.dump") << program::dumpLine() << "\n";
  return 0;
}
