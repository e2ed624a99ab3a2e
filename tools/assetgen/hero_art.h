// The hero figure, shared by the pose pictures and the title screen: a warm red cloak that fills
// the body outline, a white headband and dark auburn hair, facing right.
#pragma once

#include "tools/assetgen/canvas.h"

namespace gen::hero {

enum class Look { Calm, Fierce, Hurt };

struct Pose {
  float lean = 0;           // degrees, positive leans forward (towards the facing side)
  Vec hemShift{0, 0};       // how far the cloak's hem trails (negative x: behind)
  float hemLift = 0;        // hem corners raised (cloak billowing up when falling)
  Vec frontHand{150, 118};  // hand of the arm on the facing side
  Vec backHand{88, 120};
  Vec tails{-40, 18};  // headband tails direction
  Look look = Look::Calm;
  int speedLines = 0;   // 0 none, else direction: 1 behind (left), 2 below, 3 above
  bool impact = false;  // stars on the struck side
};

// The named poses of the game.
Pose standing();
Pose knockedBack();
Pose dashing();
Pose rising();
Pose falling();

// Draws the figure in its 240 × 200 frame, scaled by `scale` and placed with its frame's top-left
// corner at `offset`.
void draw(Canvas& c, const Pose& pose, Vec offset = {0, 0}, float scale = 1.0f);

}  // namespace gen::hero
