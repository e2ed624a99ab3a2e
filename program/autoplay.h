// The built-in player: plays the game through touches at design-screen points, as a person
// would, from what the running screen shows. Scripts hand it the touches; in a window it is the
// attract mode.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/geometry.h"
#include "engine/input.h"

class HelloWorld;
class titlescene;
class stage;

namespace eng {
class Node;
}

namespace autoplay {

// The player's own dice. The game's random source is never drawn from, so the game sees the
// same draws whoever is touching, and a run is the same for the same seed.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // 0 to n - 1 (n > 0).
  int below(int n);
  // A number in [lo, hi).
  float between(float lo, float hi);

 private:
  uint64_t state_;
};

// The skill a level-up point goes to, from the four skill levels: bound until it unlocks a
// charge level, then boost and body in turn, bolt last.
enum class Skill { Boost, Bolt, Bound, Body };
Skill pickSkill(int rl, int bl, int yl, int pl);

// The highest launch charge a bound level allows (1 to 7), and the path a drag must have
// covered for each charge (points; index 0 is charge 1).
int highestCharge(int yl);
float pathForCharge(int level);

class Player {
 public:
  // `seed` is the game's seed; the player's dice start from it.
  explicit Player(uint64_t seed);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Before every game frame while the player has the touches: looks at the running screen and
  // queues at most one touch event, which the engine delivers at the start of that frame.
  // Nothing while the frame loop is stopped (the app in the background).
  void beforeFrame();
  // Takes a finger that is down off the screen as a cancelled touch, so that nothing under it is
  // pressed, and forgets the gesture (the touches are handed back).
  void letGo();
  bool fingerDown() const { return fingerDown_; }

 private:
  // Where a planned touch event lands: a fixed screen point, or one worked out when the event
  // is sent (the end of a launch drag toward its target, the player's place on screen).
  enum class Aim { Fixed, LaunchEnd, OnPlayer };
  struct Planned {
    eng::input::Phase phase;
    eng::Vec2 at;
    Aim aim = Aim::Fixed;
  };

  void decide();
  void playTitle(titlescene& title);
  void playStageSelect(stage& select);
  void playBattle(HelloWorld& battle);
  // Points still to spend: taps the choice the skill pick names, once the choices are shown.
  bool spendPoint(HelloWorld& battle);
  bool pressStageButton(HelloWorld& battle);
  void planLaunch(HelloWorld& battle, eng::Node* target);
  bool planBoostMarker(HelloWorld& battle, eng::Node* target);
  eng::Vec2 launchEnd(HelloWorld& battle);

  void tap(eng::Vec2 at, Aim upAim = Aim::Fixed);
  void send(const Planned& event);
  // Frames to wait before the next gesture: a person's reaction.
  void rest(int minFrames, int maxFrames);

  Dice dice_;
  std::deque<Planned> plan_;
  int restFrames_ = 0;
  bool fingerDown_ = false;
  eng::Vec2 lastPoint_;
  const eng::Node* screen_ = nullptr;  // the screen layer the plan was made on; never dereferenced
  // Whether the player has taken in the level-up choices and the end buttons of this battle.
  bool noticedChoices_ = false;
  bool noticedButtons_ = false;

  // The launch being dragged: where it started, what it is aimed at (the target's serial, 0 for
  // none). The player holds no node of the game: one it held would outlive its beating, and the
  // battle would not go on as it does without the player's eye on it (a recording of the run
  // would replay to another end).
  eng::Vec2 launchStart_;
  uint64_t launchTarget_ = 0;
  // Whether a marker was just dropped for the next launch to fly through; whether (and on which
  // frame) the player fired at the mark now shown.
  bool markerPlanted_ = false;
  bool firedAtMark_ = false;
  uint64_t firedAt_ = 0;
};

}  // namespace autoplay
