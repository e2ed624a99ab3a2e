// Timed actions run on nodes. Game time is frames: frame n is at exactly n/60 s, and a step due
// at time t fires on the first frame whose clock reaches t, so a chain of timed calls lands on
// the same frame every run. Stopping a node's actions cancels its pending calls.
//
// When actions advance: an action run on a node during frame n (or between frame n and n+1)
// first advances in the actions step of frame n+1, with its clock at 1/60 s, and by 1/60 s on
// every later frame its node is in the running scene and not paused. Instant steps at the start
// of a sequence therefore take effect on frame n+1, and delay(1) then call() fires on frame n+60.
// Times are compared with a tolerance far below a frame, so float durations such as 0.1 are due
// on the frame they name (0.1 s after 6 frames).
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/geometry.h"
#include "engine/object.h"

namespace eng {

class Node;

class Action : public Object {
 public:
  ~Action() override = default;
  // Length in seconds (0 for instant actions, -1 for endless ones).
  virtual float duration() const = 0;
  // Internal: begin on a node, advance to elapsed time t (seconds since start), report done.
  virtual void start(Node* target) = 0;
  virtual void advanceTo(double t) = 0;
  virtual bool done() const = 0;
  // A fresh copy, for repeats.
  virtual Ref<Action> clone() const = 0;
  // Stops the action for good: it changes nothing more and its pending calls never fire.
  // start() makes it usable again.
  virtual void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }
  // The node the action was last started on (null before its first start).
  Node* target() const { return target_; }

 protected:
  Node* target_ = nullptr;
  bool cancelled_ = false;
};

namespace act {
Ref<Action> delay(float seconds);
Ref<Action> call(std::function<void()> fn);
Ref<Action> sequence(std::initializer_list<Ref<Action>> steps);
Ref<Action> sequence(std::vector<Ref<Action>> steps);
// Runs the actions at the same time; done when the longest is.
Ref<Action> together(std::initializer_list<Ref<Action>> actions);
Ref<Action> moveTo(float seconds, Vec2 to);
Ref<Action> moveBy(float seconds, Vec2 by);
Ref<Action> scaleTo(float seconds, float scale);
Ref<Action> scaleTo(float seconds, float sx, float sy);
Ref<Action> rotateBy(float seconds, float degrees);
Ref<Action> fadeIn(float seconds);
Ref<Action> fadeOut(float seconds);
Ref<Action> fadeTo(float seconds, int opacity);
Ref<Action> tintTo(float seconds, Color3 to);
// Rate-r ease-out of a timed action: progress p becomes p^(1/r).
Ref<Action> easeOut(Ref<Action> inner, float rate);
Ref<Action> repeat(Ref<Action> inner, int times);
Ref<Action> repeatForever(Ref<Action> inner);
// Moves the node it runs on so that the target stays at the centre of the visible area,
// without the visible area leaving the bounds rectangle (in the node's own space). Endless.
Ref<Action> follow(Node* target, Rect bounds);
}  // namespace act

}  // namespace eng
