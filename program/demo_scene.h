// The engine demo: a small physics scene that shows sprites, actions, a Japanese label,
// particles and a ball the player can drag and throw against the walls.
#pragma once

#include "engine/node.h"

namespace demo {
// A scene with a physics world whose only child is the demo layer.
eng::Ref<eng::Scene> createScene();
}  // namespace demo
