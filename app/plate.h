// Plates drawn by the game itself rather than read from a file: the rounded dark plates behind
// the screens' panels, their buttons and the battle's captions and panels, baked at the size
// they are shown so that their corners stay round.
#pragma once

#include "engine/object.h"
#include "engine/texture.h"

namespace plate {

enum class Style {
  Button,  // a dark blue body in a gold rim
  Panel,   // a near-black body in a thin pale rim
};

// A plate of w x h pixels.
eng::Ref<eng::Texture> make(int w, int h, Style style);

// The colour of a plate's body, straight RGB, and its opacity 0-255: what text on it is read
// against.
struct Body {
  int r, g, b, alpha;
};
Body bodyOf(Style style);

}  // namespace plate
