// The desktop screens drawn over whatever runs: the pause panel over a paused battle, the
// options, the records and the about page, and short notices ("Copied"). Each is a layer added
// to the running scene above its screen, with a touch listener asked before every other one, so
// that the screen below sees no touch while a panel is open. They go with the scene.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/screen_buttons.h"
#include "app/settings.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace screens {

// Comfort: the options' second page (flashing, text size, colours, shake, vibration). Reset: the
// question before the player's progress starts over (from the options, outside a battle). Board:
// the online board, from the records; Name: the player's name there (from the board or the
// options).
enum class Kind { Pause, Options, Comfort, Records, About, Reset, Board, Name };
const char* kindName(Kind kind);

// Every text of these screens, by name (one table, so that another language can replace it).
std::string text(const char* id);

// The player's settings put to work: the volumes (mute silences both), and with them the
// window's fullscreen.
void applyVolumes();
void applySettings();

// "Board: stage 3, place 7", the notice of an entry the online board listed.
std::string boardListed(int stage, int place);

class Panel : public eng::Layer, public ButtonScreen {
 public:
  // Opens a panel on the running scene, in place of the one open there.
  static Panel* open(Kind kind);
  // The panel open on the running scene, or null.
  static Panel* current();
  ~Panel() override;

  Kind kind() const { return kind_; }
  // Esc: the pause panel resumes the battle; the others go back to the panel they were opened
  // from (the reset question to the options, as its Cancel does), or close when they were opened
  // on the screen itself.
  void back();
  void close();

  void update(float dt) override;
  void dumpState(eng::JsonWriter& out) const override;

  // What a touch at this screen point would press (its name), empty for none.
  std::string buttonAt(eng::Vec2 at) const;
  // Every button of the panel, in the order it shows them.
  std::vector<ScreenButton> screenButtons() const override;

 private:
  struct Button {
    std::string name;
    eng::Rect area;  // in screen points
    std::function<void()> press;
  };

  explicit Panel(Kind kind) : kind_(kind) {}
  void build();
  void buildPause();
  void buildOptions();
  void buildComfort();
  void buildRecords();
  void buildAbout();
  void buildReset();
  void buildBoard();  // board_screens.cpp
  void buildName();   // board_screens.cpp
  void rebuild();
  eng::Sprite* plate(eng::Vec2 centre, eng::Size size, bool button);
  eng::Label* label(const std::string& text, eng::Vec2 at, float points, eng::Color3 color = {},
                    float anchorX = 0.5f);
  void button(const std::string& name, const std::string& caption, eng::Vec2 centre, eng::Size size,
              std::function<void()> press);
  void heading(const std::string& caption);
  // The options' switches: the settings changed by `edit`, saved, put to work and shown.
  void changeSettings(const std::function<void(settings::Values&)>& edit);

  Kind kind_;
  // The panels this one was reached through, the last the one Back returns to; empty when it
  // was opened on the screen below.
  std::vector<Kind> trail_;
  std::vector<Button> buttons_;
  std::vector<std::string> lines_;  // the texts shown, for the dump
  eng::Ref<eng::TouchListener> listener_;
  eng::Ref<eng::Texture> buttonPlate_, panelPlate_;
  int boardChanges_ = -1;  // the board's changes shown (Board)
  std::string typed_;      // the name as typed so far (Name)
  int keysPage_ = 0;       // the on-screen keyboard's page (Name)
};

// A short line at the bottom of the screen for `seconds` ("Copied", "Esc again to quit").
void notice(const std::string& text, float seconds = 1.5f);
// The notice showing now, empty for none.
std::string currentNotice();

}  // namespace screens
