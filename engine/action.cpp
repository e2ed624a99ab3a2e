// Every action the game runs on nodes: timed changes, instant calls, and the composites that
// order them (sequence, together, repeat, ease-out), plus the camera follow.
#include "engine/action.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

namespace {

// Far below a frame (1/60 s) and far above float rounding of the durations the game uses.
constexpr double kTimeTolerance = 1e-5;

// The tolerance absorbs float rounding: 0.1f is slightly more than 0.1, so without it the clock of
// frame 6 (6/60 s) would fall just short and the step would slip to frame 7.
bool reached(double t, double due) {
  return t + kTimeTolerance >= due;
}

// An action over a length of time: apply() gets the progress 0..1, and exactly 1 at the end.
class Timed : public Action {
 public:
  // A negative length becomes 0, which is due on the first advance, so the division in advanceTo()
  // is never reached with a zero length.
  explicit Timed(float seconds) : seconds_(std::max(0.0f, seconds)) {}
  float duration() const override { return seconds_; }
  // begin() runs here and not in the constructor, so a subclass takes its starting values from the
  // node as it is when the action's turn comes. A restart takes them afresh.
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    done_ = false;
    begin();
  }
  void advanceTo(double t) override {
    if (done_ || cancelled_ || !target_) return;
    double p = 1;
    // done_ is set in the same call that applies p = 1, so the end value lands on the node before
    // a composite moves on to its next step.
    if (reached(t, seconds_))
      done_ = true;
    else
      p = std::clamp(t / seconds_, 0.0, 1.0);
    apply(p);
  }
  bool done() const override { return done_; }

 protected:
  virtual void begin() {}
  virtual void apply(double p) = 0;
  float seconds_;

 private:
  bool done_ = false;
};

// Only its length matters: it holds back the later steps of a sequence through their offsets and
// leaves the node alone.
class Delay final : public Timed {
 public:
  using Timed::Timed;
  Ref<Action> clone() const override { return make<Delay>(seconds_); }

 private:
  void apply(double) override {}
};

class Call final : public Action {
 public:
  explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
  float duration() const override { return 0; }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    fired_ = false;
  }
  void advanceTo(double) override {
    if (fired_ || cancelled_) return;
    // Marked as fired before the function runs, so a function that leads back into this action
    // cannot fire it a second time. start() clears the mark, which lets a repeat call it again.
    fired_ = true;
    if (fn_) fn_();
  }
  bool done() const override { return fired_; }
  Ref<Action> clone() const override { return make<Call>(fn_); }

 private:
  std::function<void()> fn_;
  bool fired_ = false;
};

// Runs its steps one after another against fixed offsets from its own start. Each step sees time
// relative to its own offset, so lateness in one step does not push back the next.
class Sequence final : public Action {
 public:
  explicit Sequence(std::vector<Ref<Action>> steps) : steps_(std::move(steps)) {
    // Null steps are dropped first, so the offsets line up with the steps that are left and the
    // loops below need no null checks.
    std::erase_if(steps_, [](const Ref<Action>& a) { return !a; });
    double at = 0;
    for (auto& s : steps_) {
      // The offset is the summed length of the steps before: delay(1), a call and delay(0.5) give
      // offsets 0, 1 and 1, and a total of 1.5.
      offsets_.push_back(at);
      float d = s->duration();
      // One endless step makes the whole sequence endless. It adds nothing to the offsets, and the
      // steps after it wait because it does not report done.
      if (d < 0) total_ = -1;
      at += std::max(0.0f, d);
    }
    // Zero here means that no endless step was found, so the -1 mark is kept.
    if (total_ == 0) total_ = static_cast<float>(at);
  }
  float duration() const override { return total_; }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    index_ = 0;
    stepStarted_ = false;
  }
  void advanceTo(double t) override {
    // One advance can finish several steps, so instant calls between two timed steps run on the
    // frame the earlier one ends, with no frame lost between them.
    while (index_ < steps_.size() && !cancelled_) {
      if (!reached(t, offsets_[index_])) return;
      Action* step = steps_[index_].get();
      // A step is started only when its turn comes, so a moveTo after a moveBy starts from where
      // the moveBy left the node.
      if (!stepStarted_) {
        step->start(target_);
        stepStarted_ = true;
      }
      // The step gets the time past its offset, not zero. This can be a hair below zero because of
      // the tolerance, which Timed clamps to progress 0.
      step->advanceTo(t - offsets_[index_]);
      // A call step may cancel this very sequence, so the flag is tested again before moving on.
      // Otherwise the next step would still start, and its start() would clear its own cancelled
      // flag.
      if (cancelled_ || !step->done()) return;
      ++index_;
      stepStarted_ = false;
    }
  }
  bool done() const override { return index_ >= steps_.size(); }
  // Passed down to the steps too, so that a nested composite in the middle of its own loop also
  // stops.
  void cancel() override {
    Action::cancel();
    for (auto& s : steps_) s->cancel();
  }
  // Clones the steps as well, because each holds its own progress and cannot be shared by two
  // running sequences.
  Ref<Action> clone() const override {
    std::vector<Ref<Action>> copies;
    for (auto& s : steps_) copies.push_back(s->clone());
    return make<Sequence>(std::move(copies));
  }

 private:
  std::vector<Ref<Action>> steps_;
  std::vector<double> offsets_;
  float total_ = 0;
  size_t index_ = 0;
  bool stepStarted_ = false;
};

// Its actions share one clock and are started together. Within a frame they advance in list order,
// so when two set the same property the later one wins.
class Together final : public Action {
 public:
  explicit Together(std::vector<Ref<Action>> actions) : actions_(std::move(actions)) {
    std::erase_if(actions_, [](const Ref<Action>& a) { return !a; });
    for (auto& a : actions_) {
      // An endless member makes the length -1, whatever the others last.
      if (a->duration() < 0) {
        total_ = -1;
        break;
      }
      total_ = std::max(total_, a->duration());
    }
  }
  float duration() const override { return total_; }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    for (auto& a : actions_) a->start(target);
  }
  void advanceTo(double t) override {
    for (auto& a : actions_) {
      // Tested before each member, since a call in an earlier one may have cancelled the group.
      if (cancelled_) return;
      if (!a->done()) a->advanceTo(t);
    }
  }
  // With no members this is true at once, so an empty group does not hold up a sequence.
  bool done() const override {
    return std::all_of(actions_.begin(), actions_.end(), [](auto& a) { return a->done(); });
  }
  void cancel() override {
    Action::cancel();
    for (auto& a : actions_) a->cancel();
  }
  Ref<Action> clone() const override {
    std::vector<Ref<Action>> copies;
    for (auto& a : actions_) copies.push_back(a->clone());
    return make<Together>(std::move(copies));
  }

 private:
  std::vector<Ref<Action>> actions_;
  float total_ = 0;
};

// Sets the position outright from the start point, so other movement made during its run is
// overwritten on its next advance.
class MoveTo final : public Timed {
 public:
  MoveTo(float s, Vec2 to) : Timed(s), to_(to) {}
  Ref<Action> clone() const override { return make<MoveTo>(seconds_, to_); }

 private:
  void begin() override { from_ = target_->position(); }
  void apply(double p) override {
    auto f = static_cast<float>(p);
    target_->setPosition(from_ + (to_ - from_) * f);
  }
  Vec2 to_, from_;
};

// Moves by the share of the offset since the last frame, so that it adds to other movement.
class MoveBy final : public Timed {
 public:
  MoveBy(float s, Vec2 by) : Timed(s), by_(by) {}
  Ref<Action> clone() const override { return make<MoveBy>(seconds_, by_); }

 private:
  void begin() override { last_ = 0; }
  void apply(double p) override {
    // Progress differences add up to 1 over the run: 60 points in one second at 60 frames is about
    // 1 point a frame, on top of wherever the node is now.
    auto step = static_cast<float>(p - last_);
    last_ = p;
    target_->setPosition(target_->position() + by_ * step);
  }
  Vec2 by_;
  double last_ = 0;
};

// Interpolates the two axes separately from the scale at the start, so a node stretched unevenly
// reaches both targets at the same moment.
class ScaleTo final : public Timed {
 public:
  ScaleTo(float s, float sx, float sy) : Timed(s), toX_(sx), toY_(sy) {}
  Ref<Action> clone() const override { return make<ScaleTo>(seconds_, toX_, toY_); }

 private:
  void begin() override {
    fromX_ = target_->scaleX();
    fromY_ = target_->scaleY();
  }
  void apply(double p) override {
    auto f = static_cast<float>(p);
    target_->setScale(fromX_ + (toX_ - fromX_) * f, fromY_ + (toY_ - fromY_) * f);
  }
  float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class RotateBy final : public Timed {
 public:
  RotateBy(float s, float deg) : Timed(s), degrees_(deg) {}
  Ref<Action> clone() const override { return make<RotateBy>(seconds_, degrees_); }

 private:
  void begin() override { from_ = target_->rotation(); }
  // Computed from the starting angle, unlike MoveBy, so two of these running at once on a node do
  // not add up: the later one to advance wins.
  void apply(double p) override { target_->setRotation(from_ + degrees_ * static_cast<float>(p)); }
  float degrees_, from_ = 0;
};

class FadeTo final : public Timed {
 public:
  FadeTo(float s, int to) : Timed(s), to_(std::clamp(to, 0, 255)) {}
  Ref<Action> clone() const override { return make<FadeTo>(seconds_, to_); }

 private:
  void begin() override { from_ = target_->opacity(); }
  void apply(double p) override {
    // Rounded to the nearest whole opacity: from 255 to 0, half-way is 127.5 and gives 128.
    target_->setOpacity(static_cast<int>(std::lround(from_ + (to_ - from_) * p)));
  }
  int to_, from_ = 255;
};

class TintTo final : public Timed {
 public:
  TintTo(float s, Color3 to) : Timed(s), to_(to) {}
  Ref<Action> clone() const override { return make<TintTo>(seconds_, to_); }

 private:
  void begin() override { from_ = target_->color(); }
  void apply(double p) override {
    // The bytes are widened to int before subtracting, so a falling channel works: from 200 to 100
    // at a quarter is 200 - 25 = 175.
    auto mix = [p](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::lround(a + (b - a) * p));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
  }
  Color3 to_, from_;
};

// Bends the clock handed to the inner action and leaves its total length as it was. A rate of zero
// or less falls back to 1, which is linear.
class EaseOut final : public Action {
 public:
  EaseOut(Ref<Action> inner, float rate) : inner_(std::move(inner)), rate_(rate > 0 ? rate : 1) {}
  float duration() const override { return inner_->duration(); }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    inner_->start(target);
  }
  void advanceTo(double t) override {
    if (cancelled_) return;
    double d = inner_->duration();
    // Instant and endless actions have no progress to bend, so they get the plain time. This also
    // avoids dividing by zero.
    if (d <= 0) return inner_->advanceTo(t);
    double p = reached(t, d) ? 1.0 : std::clamp(t / d, 0.0, 1.0);
    // At rate 2 a quarter of the time gives half the progress (0.25^(1/2) = 0.5). At the end the
    // exact length is passed, so the inner action finishes without depending on the rounding of
    // pow().
    inner_->advanceTo(p >= 1.0 ? d : d * std::pow(p, 1.0 / rate_));
  }
  bool done() const override { return inner_->done(); }
  void cancel() override {
    Action::cancel();
    inner_->cancel();
  }
  Ref<Action> clone() const override { return make<EaseOut>(inner_->clone(), rate_); }

 private:
  Ref<Action> inner_;
  float rate_;
};

// Runs the inner action `times` times back to back (times < 0: for ever). An inner action that
// takes no time runs all its repeats at once, or once a frame when endless.
class Repeat final : public Action {
 public:
  Repeat(Ref<Action> inner, int times) : inner_(std::move(inner)), times_(times) {}
  float duration() const override {
    if (times_ < 0 || inner_->duration() < 0) return -1;
    return inner_->duration() * static_cast<float>(times_);
  }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
    count_ = 0;
    innerStarted_ = false;
    framesAdvanced_ = 0;
  }
  void advanceTo(double t) override {
    double d = inner_->duration();
    ++framesAdvanced_;
    while (!done() && !cancelled_) {
      // An endless repeat of an instant action would otherwise spin in this loop for ever. The
      // count of finished repeats may not pass the count of advances, which gives one run a frame.
      if (d <= 0 && times_ < 0 && count_ >= framesAdvanced_) return;
      // Multiplied out from the count and not summed, so rounding does not build up over a long
      // repeat.
      double offset = d > 0 ? static_cast<double>(count_) * d : 0.0;
      if (!reached(t, offset)) return;
      // The inner action is restarted for each round and takes new starting values, so a repeated
      // moveBy carries on from where the last round ended.
      if (!innerStarted_) {
        inner_->start(target_);
        innerStarted_ = true;
      }
      inner_->advanceTo(t - offset);
      // The inner action may have cancelled this repeat. Without this test the next round would
      // start it again and undo the cancel.
      if (cancelled_ || !inner_->done()) return;
      ++count_;
      innerStarted_ = false;
    }
  }
  // With times_ 0 this is true from the start, so the inner action never runs.
  bool done() const override { return times_ >= 0 && count_ >= times_; }
  void cancel() override {
    Action::cancel();
    inner_->cancel();
  }
  Ref<Action> clone() const override { return make<Repeat>(inner_->clone(), times_); }

 private:
  Ref<Action> inner_;
  int times_;
  long long count_ = 0;
  long long framesAdvanced_ = 0;
  bool innerStarted_ = false;
};

// Moves the node it runs on, usually a large layer, against the followed node's movement. It works
// from the current positions on each advance and keeps no state between frames.
class Follow final : public Action {
 public:
  Follow(Node* followed, Rect bounds) : followed_(followed), bounds_(bounds) {}
  float duration() const override { return -1; }
  void start(Node* target) override {
    target_ = target;
    cancelled_ = false;
  }
  void advanceTo(double) override {
    if (cancelled_ || !target_ || !followed_) return;
    // The followed position is needed in the moving node's own space. A direct child's position is
    // already in it; a deeper node's goes through world coordinates first.
    Vec2 q = followed_->parent() == target_ || !followed_->parent()
                 ? followed_->position()
                 : target_->toLocal(followed_->parent()->toWorld(followed_->position()));
    Size vs = engine::visibleSize();
    Vec2 o = engine::visibleOrigin();
    float sx = target_->scaleX(), sy = target_->scaleY();
    auto axis = [](float centre, float origin, float visible, float s, float q, float lo,
                   float len) {
      // A point q of the node appears at p + s * q, so this p puts it at the centre. The limits
      // below hold for a positive scale.
      float p = centre - s * q;
      // The visible area in the node's space is [(origin - p)/s, (origin + visible - p)/s].
      float maxP = origin - s * lo;
      // With 800 visible from 0, scale 1 and bounds 0 to 2000, p may run from -1200 to 0. A
      // followed node at 100 asks for 300 and gets 0, so the view stops at the edge.
      float minP = origin + visible - s * (lo + len);
      // This must come before the clamp, whose result is undefined when the limits are crossed.
      // Bounds 600 wide in 800 visible give limits 200 and 0, hence 100 on either side.
      if (minP > maxP) return (minP + maxP) / 2;  // bounds smaller than the screen: centre them
      return std::clamp(p, minP, maxP);
    };
    float px = axis(o.x + vs.width / 2, o.x, vs.width, sx, q.x, bounds_.x, bounds_.width);
    float py = axis(o.y + vs.height / 2, o.y, vs.height, sy, q.y, bounds_.y, bounds_.height);
    target_->setPosition(px, py);
  }
  bool done() const override { return false; }
  Ref<Action> clone() const override { return make<Follow>(followed_.get(), bounds_); }

 private:
  Ref<Node> followed_;
  Rect bounds_;
};

}  // namespace

namespace act {
Ref<Action> delay(float seconds) {
  return make<Delay>(seconds);
}
Ref<Action> call(std::function<void()> fn) {
  return make<Call>(std::move(fn));
}
Ref<Action> sequence(std::initializer_list<Ref<Action>> steps) {
  return make<Sequence>(std::vector<Ref<Action>>(steps));
}
Ref<Action> sequence(std::vector<Ref<Action>> steps) {
  return make<Sequence>(std::move(steps));
}
Ref<Action> together(std::initializer_list<Ref<Action>> actions) {
  return make<Together>(std::vector<Ref<Action>>(actions));
}
Ref<Action> moveTo(float seconds, Vec2 to) {
  return make<MoveTo>(seconds, to);
}
Ref<Action> moveBy(float seconds, Vec2 by) {
  return make<MoveBy>(seconds, by);
}
Ref<Action> scaleTo(float seconds, float scale) {
  return make<ScaleTo>(seconds, scale, scale);
}
Ref<Action> scaleTo(float seconds, float sx, float sy) {
  return make<ScaleTo>(seconds, sx, sy);
}
Ref<Action> rotateBy(float seconds, float degrees) {
  return make<RotateBy>(seconds, degrees);
}
// Starts from the node's current opacity, not from 0, so a node already opaque shows no change.
// Set it to 0 first for a visible fade.
Ref<Action> fadeIn(float seconds) {
  return make<FadeTo>(seconds, 255);
}
Ref<Action> fadeOut(float seconds) {
  return make<FadeTo>(seconds, 0);
}
Ref<Action> fadeTo(float seconds, int opacity) {
  return make<FadeTo>(seconds, opacity);
}
Ref<Action> tintTo(float seconds, Color3 to) {
  return make<TintTo>(seconds, to);
}
Ref<Action> easeOut(Ref<Action> inner, float rate) {
  // A null inner action becomes an instant delay, so the result can be run or put in a sequence
  // without a null check.
  if (!inner) return delay(0);
  return make<EaseOut>(std::move(inner), rate);
}
Ref<Action> repeat(Ref<Action> inner, int times) {
  if (!inner) return delay(0);
  // Negative counts become 0 here, because Repeat reads a negative count as endless; only
  // repeatForever() asks for that.
  return make<Repeat>(std::move(inner), std::max(0, times));
}
Ref<Action> repeatForever(Ref<Action> inner) {
  if (!inner) return delay(0);
  return make<Repeat>(std::move(inner), -1);
}
Ref<Action> follow(Node* target, Rect bounds) {
  return make<Follow>(target, bounds);
}
}  // namespace act

}  // namespace eng
