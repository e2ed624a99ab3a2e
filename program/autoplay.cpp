// The built-in player's eye and hand: which screen is up, what it shows, and the touches a
// person would make on it. It reads the screens' fields and only ever queues touch events.
#include "program/autoplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/HelloWorld.h"
#include "engine/engine.h"
#include "menus/stage.h"
#include "menus/titlescene.h"

namespace autoplay {

namespace {

using eng::Vec2;
using Phase = eng::input::Phase;

constexpr float kScreenW = 480.0f;
constexpr float kScreenH = 720.0f;
// A finger stays this far inside the screen's edges.
constexpr float kEdge = 8.0f;

// Frames a mark may stay shown after a tap fired at it before the player fires again.
constexpr int kRefireFrames = 60;

Vec2 clampToScreen(Vec2 p) {
  return {std::clamp(p.x, kEdge, kScreenW - kEdge), std::clamp(p.y, kEdge, kScreenH - kEdge)};
}

bool onScreen(Vec2 p) {
  return p.x >= kEdge && p.x <= kScreenW - kEdge && p.y >= kEdge && p.y <= kScreenH - kEdge;
}

Vec2 unit(Vec2 v) {
  const float len = v.length();
  return len > 0 ? v / len : Vec2{1, 0};
}

int manhattan(Vec2 a, Vec2 b) {
  return static_cast<int>(std::abs(a.x - b.x) + std::abs(a.y - b.y));
}

// How far from `from` along the unit direction `d` a finger can go before leaving the screen.
float roomAlong(Vec2 from, Vec2 d) {
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (kScreenW - kEdge - from.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (kEdge - from.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (kScreenH - kEdge - from.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (kEdge - from.y) / d.y);
  return std::max(0.0f, t);
}

// The screen's corner farthest from p (by the path a finger covers going there).
Vec2 farCorner(Vec2 p) {
  return {p.x < kScreenW / 2 ? kScreenW - kEdge : kEdge,
          p.y < kScreenH / 2 ? kScreenH - kEdge : kEdge};
}

template <class Layer>
Layer* screenLayer(eng::Scene* scene) {
  return scene ? scene->layer<Layer>() : nullptr;
}

eng::Node* activeLayer(eng::Scene* scene) {
  return screenLayer<eng::Layer>(scene);
}

struct BattleView {
  HelloWorld& b;
  Vec2 camera() const { return {b.cameraX, b.cameraY}; }
  Vec2 toScreen(Vec2 arena) const { return arena - camera(); }
  Vec2 player() const { return b.playerSprite->position(); }

  // The battle's unit with this serial, or null (beaten, or 0).
  eng::Node* withSerial(uint64_t serial) const {
    if (!b.unitArray || serial == 0) return nullptr;
    for (int i = 0; i < b.unitArray->count(); ++i) {
      auto* node = b.unitArray->atAs<eng::Node>(i);
      if (node && node->serial() == serial) return node;
    }
    return nullptr;
  }

  // Enemies and leaders still in the arena.
  std::vector<eng::Node*> foes() const {
    std::vector<eng::Node*> out;
    if (!b.unitArray) return out;
    for (int i = 0; i < b.unitArray->count(); ++i) {
      auto* node = b.unitArray->atAs<eng::Node>(i);
      if (node && node->parent() && (node->tag() == tags::kEnemy || node->tag() == tags::kLeader))
        out.push_back(node);
    }
    return out;
  }

  eng::Node* nearest(const std::vector<eng::Node*>& foes, bool visibleOnly) const {
    eng::Node* best = nullptr;
    float bestDistance = 0;
    for (eng::Node* foe : foes) {
      if (visibleOnly && !onScreen(toScreen(foe->position()))) continue;
      const float d = foe->position().distance(player());
      if (!best || d < bestDistance) best = foe, bestDistance = d;
    }
    return best;
  }
};

}  // namespace

// --- dice ------------------------------------------------------------------------------------

uint64_t Dice::next() {
  // splitmix64: small, and the same on every machine.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Dice::below(int n) {
  return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n));
}

float Dice::between(float lo, float hi) {
  const double f = static_cast<double>(next() >> 11) / 9007199254740992.0;  // [0, 1)
  return lo + static_cast<float>(f) * (hi - lo);
}

// --- skills ----------------------------------------------------------------------------------

Skill pickSkill(int rl, int bl, int yl, int pl) {
  // Each ten bound levels unlock a charge, which multiplies every blow; boost and body keep the
  // hero alive on the later stages; the bolt burst grows last.
  if (yl < 60 && yl % 10 != 0) return Skill::Bound;
  if (rl < yl) return Skill::Boost;
  if (pl < yl) return Skill::Body;
  if (yl < 60) return Skill::Bound;
  if (bl < 60) return Skill::Bolt;
  return std::min({rl, pl}) == rl ? Skill::Boost : Skill::Body;
}

int highestCharge(int yl) {
  int level = 1;
  for (int c = 2; c <= charge::kTop; ++c)
    if (yl >= charge::boundLevelFor(c)) level = c;
  return level;
}

float pathForCharge(int level) {
  return charge::pathFor(std::clamp(level, 1, charge::kTop), HelloWorld::kUiScale);
}

// --- the player ------------------------------------------------------------------------------

Player::Player(uint64_t seed) : dice_(seed ^ 0x6d6972616a696f6eull) {}

void Player::rest(int minFrames, int maxFrames) {
  restFrames_ = minFrames + dice_.below(maxFrames - minFrames + 1);
}

void Player::send(const Planned& event) {
  eng::input::queue(event.phase, event.at);
  lastPoint_ = event.at;
  fingerDown_ = event.phase == Phase::Began || event.phase == Phase::Moved;
}

// The finger is taken off as a cancel: handing the touches back must not press whatever it was
// over (a release on the pause button pauses, one on the hero fires).
void Player::letGo() {
  if (fingerDown_) send({Phase::Cancelled, lastPoint_});
  plan_.clear();
  launchTarget_ = 0;
  fingerDown_ = false;
}

void Player::tap(Vec2 at, Aim upAim) {
  plan_.push_back({Phase::Began, at});
  plan_.push_back({Phase::Ended, at, upAim});
}

void Player::beforeFrame() {
  // In the background no frame runs to take a touch: the player waits with the game (a touch
  // queued now would arrive with every other one on the first frame back).
  if (!eng::engine::frameLoopRunning()) return;
  eng::Scene* scene = eng::engine::activeScene();
  const eng::Node* layer = activeLayer(scene);
  if (layer != screen_) {
    // A new screen (or the blank middle of a fade): whatever the finger was doing is over.
    if (fingerDown_ && layer) send({Phase::Cancelled, lastPoint_});
    fingerDown_ = false;
    plan_.clear();
    launchTarget_ = 0;
    screen_ = layer;
    noticedChoices_ = noticedButtons_ = false;
    rest(20, 45);  // a person takes in a new screen first
  }
  if (!layer) return;

  if (plan_.empty()) {
    if (restFrames_ > 0) {
      --restFrames_;
      return;
    }
    decide();
    if (plan_.empty()) return;
  }
  Planned next = plan_.front();
  plan_.pop_front();
  if (next.aim != Aim::Fixed) {
    if (auto* battle = screenLayer<HelloWorld>(scene)) {
      const BattleView view{*battle};
      next.at = next.aim == Aim::LaunchEnd ? launchEnd(*battle) : view.toScreen(view.player());
    }
  }
  send(next);
  if (plan_.empty()) launchTarget_ = 0;
}

void Player::decide() {
  eng::Scene* scene = eng::engine::activeScene();
  if (auto* battle = screenLayer<HelloWorld>(scene))
    playBattle(*battle);
  else if (auto* title = screenLayer<titlescene>(scene))
    playTitle(*title);
  else if (auto* select = screenLayer<stage>(scene))
    playStageSelect(*select);
}

void Player::playTitle(titlescene& title) {
  if (title.manualSprite && title.manualSprite->opacity() == 255) {
    tap({kScreenW / 2, kScreenH / 2});  // any touch closes the manual
  } else if (title.playButton) {
    tap(title.playButton->position());
  }
  rest(30, 60);
}

void Player::playStageSelect(stage& select) {
  if (select.stageReady != 99) return;
  // The last tile unlocked: the stage after the best one cleared (or the extra stage).
  int k = stage::kTileCount;
  while (k > 1 && !select.unlocked(k)) --k;
  eng::Sprite* tile = select.stageTiles[static_cast<size_t>(k - 1)];
  if (!tile || tile->opacity() == 0) return;
  // Wait for the tile to settle in the middle before touching it.
  if (std::abs(tile->x() - kScreenW / 2) > 4) return;
  tap(tile->position());
  rest(30, 60);
}

void Player::playBattle(HelloWorld& b) {
  const BattleView view{b};
  if (!b.playerSprite || !b.unitArray) return;

  if (b.battlePhase == phase::kPaused) {  // paused (by a stray tap): carry on
    tap(view.toScreen(b.pauseButton->position()));
    rest(5, 10);
    return;
  }
  if (b.battlePhase == phase::kOver) {
    pressStageButton(b);
    return;
  }
  if (b.statPoints > 0) {
    spendPoint(b);
    return;
  }
  if (b.battlePhase != phase::kPlaying || b.playerSprite->opacity() != 255 || b.enemiesLeft == 0)
    return;

  const std::vector<eng::Node*> foes = view.foes();
  eng::Node* target = view.nearest(foes, false);
  if (!target) return;

  // A shown mark is fired at once, by a tap on the hero. A burst hides the mark as it goes; a
  // mark still shown a second after the tap (the tap missed, or it marks a beaten enemy's
  // place) is fired at again.
  if (b.boltSprite->opacity() >= boltMark::kOnGround) {
    const uint64_t now = eng::engine::frame();
    if (!firedAtMark_ || (b.boltActive == 0 && now - firedAt_ > kRefireFrames)) {
      firedAtMark_ = true;
      firedAt_ = now;
      tap(view.toScreen(view.player()), Aim::OnPlayer);
      rest(0, 2);
      return;
    }
  } else {
    firedAtMark_ = false;
    // No mark and no burst running: touch an enemy in view to mark it.
    if (b.boltActive == 0) {
      eng::Node* mark =
          onScreen(view.toScreen(target->position())) ? target : view.nearest(foes, true);
      if (mark) {
        tap(view.toScreen(mark->position()));
        rest(0, 2);
        return;
      }
    }
  }

  if (planBoostMarker(b, target)) return;
  planLaunch(b, target);
  rest(0, 2);
}

bool Player::spendPoint(HelloWorld& b) {
  // The choices are shown (and take taps) once the level-up screen has popped them in.
  if (b.battlePhase != phase::kPlaying || !b.boostIcon || b.boostIcon->opacity() != 255)
    return false;
  eng::Sprite* choice = nullptr;
  switch (pickSkill(b.rl, b.bl, b.yl, b.pl)) {
    case Skill::Boost:
      choice = b.boostIcon;
      break;
    case Skill::Bolt:
      choice = b.boltIcon;
      break;
    case Skill::Bound:
      choice = b.boundIcon;
      break;
    case Skill::Body:
      choice = b.hpIcon;
      break;
  }
  if (!choice) return false;
  if (!noticedChoices_) {
    noticedChoices_ = true;  // a moment to read the choices first
    rest(10, 25);
    return true;
  }
  tap(BattleView{b}.toScreen(choice->position()));
  rest(8, 16);
  return true;
}

bool Player::pressStageButton(HelloWorld& b) {
  // Pressed once it has popped in and settled at its size.
  if (!b.stageButton || b.stageButton->opacity() != 255 ||
      std::abs(b.stageButton->scaleX() - b.uiScale) > 0.01f)
    return false;
  if (!noticedButtons_) {
    noticedButtons_ = true;
    rest(10, 30);
    return true;
  }
  tap(b.stageButton->position() - Vec2{b.buttonCameraX, b.buttonCameraY});
  rest(30, 60);
  return true;
}

// Drops a boost marker halfway to a far target, so that the next launch flies through it: a
// marker picked up during a dash speeds the dash up.
bool Player::planBoostMarker(HelloWorld& b, eng::Node* target) {
  const BattleView view{b};
  if (markerPlanted_) {
    markerPlanted_ = false;  // this launch is the one that flies through it
    return false;
  }
  const Vec2 from = view.player(), to = target->position();
  if (from.distance(to) < 320) return false;
  const Vec2 drop = from + (to - from) * 0.5f;
  const Vec2 at = view.toScreen(drop);
  const float reach = 100 * b.uiScale;
  if (!onScreen(at)) return false;
  // Away from the hero, the pause button, enemies (a touch there marks them) and other markers.
  if (static_cast<float>(manhattan(drop, from)) < reach + 40) return false;
  if (static_cast<float>(manhattan(drop, b.pauseButton->position())) < reach + 40) return false;
  for (int i = 0; i < b.unitArray->count(); ++i) {
    auto* unit = b.unitArray->atAs<eng::Node>(i);
    if (!unit || unit == b.playerSprite) continue;
    const int tag = unit->tag();
    if ((tag == tags::kEnemy || tag == tags::kLeader || tag == tags::kBoostMarker) &&
        static_cast<float>(manhattan(drop, unit->position())) < reach + 40)
      return false;
  }
  if (b.boltSprite->opacity() == boltMark::kOnGround &&
      static_cast<float>(manhattan(drop, b.boltSprite->position())) < reach + 40)
    return false;
  tap(at);
  markerPlanted_ = true;
  return true;
}

// A launch drag toward `target`: it starts on the far side of the screen from where it will
// go, wiggles until the path has charged it as far as the bound level allows, and ends where
// the drag points from the hero at the target as it stands then.
void Player::planLaunch(HelloWorld& b, eng::Node* target) {
  const BattleView view{b};
  const Vec2 d = unit(target->position() - view.player());
  const Vec2 centre{kScreenW / 2, kScreenH / 2};
  const Vec2 jitter{dice_.between(-20, 20), dice_.between(-20, 20)};
  launchStart_ = clampToScreen(centre + jitter - d * roomAlong(centre + jitter, d * -1.0f));
  launchTarget_ = target->serial();
  const int charge = highestCharge(b.yl);

  plan_.push_back({Phase::Began, launchStart_});
  if (charge == 1) {
    // A straight drag: the fifth move charges it.
    const Vec2 end = launchStart_ + d * roomAlong(launchStart_, d);
    for (int k = 1; k <= 4; ++k)
      plan_.push_back(
          {Phase::Moved, launchStart_ + (end - launchStart_) * (static_cast<float>(k) / 5)});
    plan_.push_back({Phase::Moved, end, Aim::LaunchEnd});
    plan_.push_back({Phase::Ended, end, Aim::LaunchEnd});
    return;
  }

  const Vec2 corner = farCorner(launchStart_);
  const float swing = static_cast<float>(manhattan(launchStart_, corner));
  if (charge == 7 && 3 * swing >= pathForCharge(7)) {
    // A path of 2400 within the first four moves reaches the top charge at once; it is
    // released before the fifth move would set the charge back to 1.
    plan_.push_back({Phase::Moved, corner});
    plan_.push_back({Phase::Moved, launchStart_});
    plan_.push_back({Phase::Moved, corner});
    plan_.push_back({Phase::Moved, launchStart_, Aim::LaunchEnd});
    plan_.push_back({Phase::Ended, launchStart_, Aim::LaunchEnd});
    return;
  }
  // Five swings corner to corner cover every charge's path; each move after the fifth then
  // raises the charge by one.
  for (int k = 1; k <= 5; ++k) plan_.push_back({Phase::Moved, k % 2 ? corner : launchStart_});
  for (int k = 2; k < charge; ++k) plan_.push_back({Phase::Moved, launchStart_});
  plan_.push_back({Phase::Moved, launchStart_, Aim::LaunchEnd});
  plan_.push_back({Phase::Ended, launchStart_, Aim::LaunchEnd});
}

// Where the launch drag ends: from its start, as far across the screen as the finger can go in
// the direction from the hero to the target as they stand now.
Vec2 Player::launchEnd(HelloWorld& b) {
  const BattleView view{b};
  eng::Node* target = view.withSerial(launchTarget_);
  if (!target || !target->parent()) target = view.nearest(view.foes(), false);
  if (!target) return lastPoint_;
  const Vec2 d = unit(target->position() - view.player());
  return clampToScreen(launchStart_ + d * roomAlong(launchStart_, d));
}

}  // namespace autoplay
