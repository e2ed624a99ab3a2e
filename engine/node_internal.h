// Engine-internal view of a node's scheduler state: the actions it runs and its per-frame update.
// Only engine/*.cpp include this; the frame loop in engine.cpp advances it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/action.h"
#include "engine/node.h"

namespace eng {

struct Node::Internal {
  struct Running {
    Ref<Action> action;
    uint64_t runOnFrame = 0;  // engine::frame() when it was run; it advances from the next frame
    uint64_t ticks = 0;       // frames advanced so far
  };
  std::vector<Running> actions;
  bool updateScheduled = false;
  uint64_t updateFromFrame = 0;  // first frame whose step 3 calls update()
};

}  // namespace eng
