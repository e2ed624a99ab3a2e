// The title screen: the title picture, the next stage to clear, the four skill levels, and the
// play, ranking, manual and other buttons.
#pragma once

#include "app/screen_buttons.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/object.h"
#include "engine/texture.h"

class titlescene : public eng::Layer, public ButtonScreen {
 public:
  // A plain scene (no physics) holding one title layer.
  static eng::Ref<eng::Scene> createScene();
  // A set-up title layer, or null when the base layer's set-up fails.
  static eng::Ref<titlescene> create();
  ~titlescene() override;

  // Reads the profile, builds the screen, binds touch input.
  bool init() override;
  // Touches: a touch that begins hides the manual or presses a button; moves and ends do nothing.
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  // The manual page: shown while fully opaque; closing it is what a touch on it does.
  bool manualShown() const;
  void closeManual();
  // The four buttons top to bottom; the manual page alone while it is shown (a press closes it).
  std::vector<ScreenButton> screenButtons() const override;

  const char* sceneName() const override { return "title"; }
  void dumpState(eng::JsonWriter& out) const override;

  // --- display (children of the layer, made by init)
  eng::Sprite* titleSprite = nullptr;    // "title.png"
  eng::Sprite* playButton = nullptr;     // "playb.png": to the stage select
  eng::Sprite* rankingButton = nullptr;  // "rankb.png": the host's ranking
  eng::Sprite* manualButton = nullptr;   // "manualb.png": opens the manual page
  eng::Sprite* otherButton = nullptr;    // "otherb.png": the host's extra action
  eng::Sprite* manualSprite = nullptr;   // "manual1.png": shown while fully opaque
  eng::Label* nextLabel = nullptr;       // "NEXT:第%d次大規模侵攻" with best + 1
  eng::Label* boostLabel = nullptr;      // "強:%d"
  eng::Label* boltLabel = nullptr;       // "射:%d"
  eng::Label* boundLabel = nullptr;      // "弾:%d"
  eng::Label* bodyLabel = nullptr;       // "体:%d"

  // --- input
  eng::Ref<eng::TouchListener> titleListener;  // swallows touches, scene-graph priority

  // --- layout and profile copies (read at set-up)
  eng::Size titleSize;  // the visible size
  int titleBest = 0, titleRl = 0, titleBl = 0, titleYl = 0, titlePl = 0;
  float titleScale = 0;                 // 0.75
  eng::Texture* backTexture = nullptr;  // "back.jpg", warmed in the cache for the battle

 private:
  titlescene() = default;
};
