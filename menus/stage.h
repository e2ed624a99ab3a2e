// The stage select: one tile per unlocked stage slides in; touching one starts its battle.
#pragma once

#include <array>

#include "app/screen_buttons.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/object.h"
#include "engine/texture.h"

class stage : public eng::Layer, public ButtonScreen {
 public:
  static constexpr int kTileCount = 11;  // stages 1 to 10 and the extra stage

  // Back to the title (the desktop's Esc): the music stops and the title fades in.
  void leaveForTitle();

  // A plain scene (no physics) holding one stage-select layer.
  static eng::Ref<eng::Scene> createScene();
  // A set-up stage-select layer, or null when the base layer's set-up fails.
  static eng::Ref<stage> create();
  ~stage() override;

  // Reads the profile, builds the screen, binds touch input, calls stageappear after 1 s.
  bool init() override;
  // 1 s after set-up: starts the music and slides the unlocked tiles in.
  void stageappear();
  // As each tile arrives: one tick.
  void stageeffect();
  // Touches: once the tiles have started, a touch on a tile starts its battle.
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  // Tile k (1 to 11) is unlocked once "best" has reached k - 1.
  bool unlocked(int k) const { return stageBest >= k - 1; }
  // The unlocked tiles ("stage1" ... "stage10", "extra"), once they have started to arrive.
  std::vector<ScreenButton> screenButtons() const override;

  const char* sceneName() const override { return "stage"; }
  void dumpState(eng::JsonWriter& out) const override;

  // --- display (children of the layer, made by init)
  eng::Sprite* stageBackground = nullptr;             // "stage.png"
  eng::ParticleSystem* stageBoxEffect = nullptr;      // "box.plist", plays at once
  std::array<eng::Sprite*, kTileCount> stageTiles{};  // "st1.png" ... "st10.png", "stx.png"

  // --- input
  eng::Ref<eng::TouchListener> stageListener;  // swallows touches, scene-graph priority

  // --- layout, state and profile copies
  eng::Size stageSize;  // the visible size
  int stageBest = 0, stageRl = 0, stageBl = 0, stageYl = 0, stagePl = 0;
  int stageReady = 0;    // 99 once the tiles have started; touches are ignored before
  float stageScale = 0;  // 0.75
  eng::Texture* bossTexture = nullptr;  // "back1boss.jpg", warmed in the cache for the battle

 private:
  stage() = default;
};
