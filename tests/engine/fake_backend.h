// The engine tests' drawing fake: a renderer that records its calls. (The engine tests' backend is
// the null backend.)
#pragma once

#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/null/null_backend.h"

namespace eng::testing {

struct DrawCall {
  // Not owned: the pointer is valid only while the drawn texture lives.
  Texture* texture;
  Rect src;
  Size size;
  Transform transform;
  int opacity;
};

class FakeRenderer : public Renderer {
 public:
  // Grows with every draw; nothing here empties it between frames.
  std::vector<DrawCall> quads;
  int particles = 0;
  void drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3,
                   int opacity) override {
    quads.push_back({t, src, size, tr, opacity});
  }
  void drawParticle(Texture*, Vec2, float, float, Color4, bool) override { ++particles; }
};

// Runs n frames of the engine.
inline void runFrames(int n) {
  for (int i = 0; i < n; ++i) engine::stepFrame();
}

}  // namespace eng::testing
