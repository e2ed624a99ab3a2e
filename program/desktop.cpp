// The desktop around the game: what the keys and the keyboard focus do on each screen, the
// host's pages as the game's own screens, the player's volumes, and the records written when a
// battle ends.
#include <string>

#include "app/AdViewManager.h"
#include "app/board_client.h"
#include "app/records.h"
#include "app/settings.h"
#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/haptics.h"
#include "engine/store.h"
#include "menus/screens.h"
#include "menus/stage.h"
#include "menus/titlescene.h"
#include "program/program.h"

namespace program::desktop {

namespace {

// The rows of each board RANKING shows (the player's own row comes besides).
constexpr int kBoardRows = 3;

// A second Esc on the title within this many frames quits.
constexpr uint64_t kQuitFrames = 2 * 60;

struct State {
  bool background = false;  // minimised, or the app sent to the background
  bool unfocused = false;   // the window lost the keyboard focus
  bool attract = false;     // the built-in player has the touches: nobody to pause for
  uint64_t titleEscFrame = 0;
  bool titleEscArmed = false;
};
State& st() {
  static State s;
  return s;
}

template <class L>
L* screenLayer() {
  eng::Scene* scene = eng::engine::activeScene();
  return scene ? scene->layer<L>() : nullptr;
}

void holdSound() {
  eng::audio::suspend(st().background || st().unfocused);
}

// The battle paused as its pause button pauses it, with the pause panel over it.
void pauseBattle(HelloWorld& battle) {
  if (!battle.canPause()) return;
  battle.pauseAsButton();
  screens::Panel::open(screens::Kind::Pause);
}

void onEscape() {
  if (screens::Panel* panel = screens::Panel::current()) {
    panel->back();
    return;
  }
  if (HelloWorld* battle = screenLayer<HelloWorld>()) {
    if (battle->battlePhase == phase::kPaused)
      battle->resumeAsButton();  // paused by its own button: Esc resumes as the button does
    else
      pauseBattle(*battle);
    return;
  }
  if (titlescene* title = screenLayer<titlescene>()) {
    if (title->manualShown()) {
      title->closeManual();
      return;
    }
    const uint64_t now = eng::engine::frame();
    if (st().titleEscArmed && now - st().titleEscFrame <= kQuitFrames) {
      eng::store::flush();
      eng::engine::requestQuit();
      return;
    }
    st().titleEscArmed = true;
    st().titleEscFrame = now;
    screens::notice(screens::text("quit-hint"), 2.0f);
    return;
  }
  if (stage* select = screenLayer<stage>()) select->leaveForTitle();
}

}  // namespace

Back backTarget() {
  if (screens::Panel::current()) return Back::Panel;
  if (screenLayer<HelloWorld>()) return Back::Battle;
  if (titlescene* title = screenLayer<titlescene>())
    return title->manualShown() ? Back::Manual : Back::None;
  if (screenLayer<stage>()) return Back::StageSelect;
  return Back::None;
}

namespace {

void onKey(eng::input::Key key) {
  using eng::input::Key;
  if (key != Key::Escape) st().titleEscArmed = false;
  switch (key) {
    case Key::Escape:
      onEscape();
      return;
    case Key::P:
      // Pauses and resumes: over the pause panel it resumes as the panel's Resume does; the
      // other panels keep it for themselves.
      if (screens::Panel* panel = screens::Panel::current()) {
        if (panel->kind() == screens::Kind::Pause) panel->back();
        return;
      }
      if (HelloWorld* battle = screenLayer<HelloWorld>()) {
        if (battle->battlePhase == phase::kPaused)
          battle->resumeAsButton();
        else
          pauseBattle(*battle);
      }
      return;
    case Key::Enter:
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
      focus::onKey(key);
      return;
    case Key::M: {
      settings::Values v = settings::current();
      v.mute = !v.mute;
      settings::change(v);
      screens::applyVolumes();
      if (screens::Panel* panel = screens::Panel::current();
          panel && panel->kind() == screens::Kind::Options)
        screens::Panel::open(screens::Kind::Options);  // shows the new state
      return;
    }
    case Key::F11:
    case Key::F3:
      return;  // the window's own keys (a backend without a window has neither)
  }
}

void onFocus(bool focused) {
  st().unfocused = !focused;
  holdSound();
  if (focused || st().attract) return;
  if (HelloWorld* battle = screenLayer<HelloWorld>()) pauseBattle(*battle);
}

// Kept on a battle's scene: counts the frames of play and writes the records once the battle
// is over.
class RecordKeeper : public eng::Node {
 public:
  static eng::Ref<RecordKeeper> create() { return eng::make<RecordKeeper>(); }
  void update(float) override {
    if (done_) return;
    eng::Scene* scene = this->scene();
    HelloWorld* battle = scene ? scene->layer<HelloWorld>() : nullptr;
    if (!battle) return;
    const bool won = battle->clearedStage > 0;
    if (battle->battlePhase == phase::kPlaying || battle->battlePhase == phase::kStaggered) {
      if (!won) ++frames_;
    } else if (battle->battlePhase == phase::kOver) {
      done_ = true;
      records::noteBattle(stagelv, won, frames_);
      board_replay::battleOver(won, frames_);
    }
  }

 private:
  int frames_ = 0;
  bool done_ = false;
};

}  // namespace

void install(bool attract) {
  st() = State{};
  st().attract = attract;
  eng::input::setKeyHandler(onKey);
  eng::input::setFocusHandler(onFocus);
  AdViewManager::setDesktopPages({
      .ranking =
          [] {
            board_client::readBoards(kBoardRows);
            screens::Panel::open(screens::Kind::Records);
          },
      .other = [] { screens::Panel::open(screens::Kind::About); },
      .shared = [] { screens::notice(screens::text("copied")); },
      .review =
          [] {
            const std::string page = MIRAJION_PROJECT_PAGE;
            eng::Backend* backend = eng::engine::backend();
            if (page.empty() || !backend || !backend->openUrl(page))
              screens::notice(screens::text("no-review"), 2.0f);
          },
      .highScore = [] { board_replay::bestRaised(); },
      .reviewPage = !std::string(MIRAJION_PROJECT_PAGE).empty(),
  });
  board_replay::install(attract);
  eng::audio::suspend(false);
  screens::applyVolumes();
  eng::haptics::setEnabled(settings::current().vibration);
}

void uninstall() {
  board_replay::uninstall();
  AdViewManager::setDesktopPages({});
  eng::input::setKeyHandler(nullptr);
  eng::input::setFocusHandler(nullptr);
  eng::audio::setPlayerVolumes(1, 1);
  eng::audio::suspend(false);
  eng::haptics::setEnabled(true);
}

void inBackground(bool background) {
  board_replay::lifecycle(background);
  st().background = background;
  holdSound();
}

void afterFrame() {
  board_replay::afterFrame();
  board_client::tick();
  if (std::optional<board_client::Notice> n = board_client::takeNotice())
    screens::notice(n->listed ? screens::boardListed(n->stage, n->place)
                              : screens::text("board.refused") + n->reason,
                    3.0f);
  eng::Scene* scene = eng::engine::activeScene();
  if (!scene || !screenLayer<HelloWorld>() || scene->layer<RecordKeeper>()) return;
  eng::Ref<RecordKeeper> keeper = RecordKeeper::create();
  scene->addChild(keeper);
  keeper->scheduleUpdate();
}

}  // namespace program::desktop
