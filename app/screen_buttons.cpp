// The faces of the screens' buttons, for the keyboard's focus.
#include "app/screen_buttons.h"

#include <cmath>

namespace screen_buttons {

eng::Rect faceOf(const eng::Node& node, eng::Vec2 offset) {
  const eng::Size size = node.contentSize();
  // A mirrored node has a negative scale; the absolute value keeps its width and height positive.
  const float w = size.width * std::fabs(node.scaleX()), h = size.height * std::fabs(node.scaleY());
  const eng::Vec2 at = node.position();
  // The position is where the anchor sits, so the anchor's share of the scaled size leads back to
  // the lower left corner: x 300, width 200 and anchor 0.5 give 200.
  return {at.x - offset.x - node.anchor().x * w, at.y - offset.y - node.anchor().y * h, w, h};
}

bool onFace(const eng::Node& node, eng::Vec2 point, eng::Vec2 offset, float margin) {
  if (!node.visible()) return false;
  const eng::Rect face = faceOf(node, offset);
  return eng::Rect{face.x - margin, face.y - margin, face.width + 2 * margin,
                   face.height + 2 * margin}
      .contains(point);
}

}  // namespace screen_buttons
