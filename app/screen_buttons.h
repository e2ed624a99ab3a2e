// The buttons a screen shows, as the keyboard's and the gamepad's focus moves over them: each
// named, with the rectangle its face covers on the screen. The title, the stage select, the
// desktop's panels and the battle's end buttons list theirs; pressing one is a tap at its middle,
// so that it does exactly what a touch there does.
#pragma once

#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

struct ScreenButton {
  std::string name;  // for the dump: "play", "stage3", "resume", ...
  eng::Rect area;    // in screen points (origin bottom-left)
};

class ButtonScreen {
 public:
  virtual ~ButtonScreen() = default;
  // The buttons that would take a touch now, in reading order (none while the screen takes no
  // touch: before its buttons arrive, during a fade).
  virtual std::vector<ScreenButton> screenButtons() const = 0;
};

namespace screen_buttons {
// The rectangle a visible node's picture covers in its parent's space, moved by `offset` (the
// camera, for a node in the battle's arena); a rotation is not followed.
eng::Rect faceOf(const eng::Node& node, eng::Vec2 offset = {});
// A touch at this screen point is on the node's face (grown by `margin` points on every side):
// where the title's buttons, the stage tiles and the end buttons take touches. A hidden node
// takes none.
bool onFace(const eng::Node& node, eng::Vec2 point, eng::Vec2 offset = {}, float margin = 0);
}  // namespace screen_buttons
