// The faces of the screens' buttons, for the keyboard's focus.
#include "app/screen_buttons.h"

#include <cmath>

namespace screen_buttons {

eng::Rect faceOf(const eng::Node& node, eng::Vec2 offset) {
  const eng::Size size = node.contentSize();
  const float w = size.width * std::fabs(node.scaleX()), h = size.height * std::fabs(node.scaleY());
  const eng::Vec2 at = node.position();
  return {at.x - offset.x - node.anchor().x * w, at.y - offset.y - node.anchor().y * h, w, h};
}

}  // namespace screen_buttons
