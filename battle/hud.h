// What the battle shows beside the game's own display so that a player can follow it: the
// hero's health under the pause button, the leader's health and attacks, the enemies still to
// beat, arrows at the screen's edge toward enemies out of sight, the aim guide of a drag, the
// damage numbers, the screen's shake and the red edge of a blow taken, the fallen hero's fall,
// and the results panel with Retry and Next. Its nodes are its own: it reads the game's fields
// and is told of blows, kills and the end of the battle, and none of the game's nodes, fields or
// timings changes for it (hud.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/object.h"

struct Hud {
  Hud() = default;
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;
  ~Hud();

  // --- in screen space: a layer of the battle's scene drawn over the battle layer
  eng::Ref<eng::Layer> screen;
  eng::Sprite* healthFrame = nullptr;  // the bar's dark case, under the pause button
  eng::Sprite* healthBar = nullptr;    // filled to the hero's share of hit points; red below 25 %
  eng::Label* healthText = nullptr;    // the hero's hit points
  eng::Sprite* leaderFrame = nullptr;  // the leader's bar at the foot of the screen
  eng::Sprite* leaderBar = nullptr;
  eng::Label* leaderText = nullptr;      // "LEADER" and its attacks
  eng::Label* enemiesText = nullptr;     // "Enemies\n12/20", top left
  eng::Sprite* enemiesPlate = nullptr;   //   and its plate
  std::vector<eng::Sprite*> edgeArrows;  // one per enemy out of sight, pointing at it
  eng::Sprite* edgeFlash = nullptr;      // red at the screen's edges when the hero takes a blow
  // Under the level-up screen: what one more point in each skill gives, a line each.
  eng::Sprite* effectsPlate = nullptr;
  std::array<eng::Label*, 4> effects{};  // boost, bolt, bound, body

  // --- in the arena: children of the battle layer
  eng::Node* aim = nullptr;         // the aim guide at the hero, turned to the launch direction
  eng::Sprite* aimShaft = nullptr;  //   its length the speed the release would give
  eng::Sprite* aimHead = nullptr;
  eng::Label* aimCharge = nullptr;      // the drag's charge 1-7 beside the arrow's head
  eng::Sprite* fallenHero = nullptr;    // the beaten hero falling off the screen
  eng::Sprite* resultsPlate = nullptr;  // the results panel over the end buttons
  eng::Label* resultsLines = nullptr;   // time and best, kills, combo, experience
  eng::Label* newRecord = nullptr;      // "NEW RECORD!" under the time
  eng::Sprite* retryButton = nullptr;   // the same stage again
  eng::Sprite* nextButton = nullptr;    // the next stage, once it is open
  eng::Label* retryText = nullptr;
  eng::Label* nextText = nullptr;

  // A damage number and the blows merged into it.
  struct Number {
    eng::Ref<eng::Label> label;
    const eng::Node* target = nullptr;  // null once the target is beaten
    bool taken = false;
    long long total = 0;
    uint64_t lastBlowFrame = 0;
  };
  std::vector<Number> numbers;

  bool fingerDown = false;  // a touch is down (the aim guide shows only then)

  // The shake: frames left of it and how far it throws the picture, in points.
  int shakeFrames = 0;
  float shakeReach = 0;
  uint64_t edgeFlashFrame = 0;  // the frame the red edge last flashed

  // What the results panel reports, gathered through the battle.
  int playFrames = 0;        // frames of play until the battle was won, as the records count them
  int bestFramesBefore = 0;  // the stage's best time before this battle; 0: none
  int kills = 0;
  int bestChain = 0;
  long long experienceGained = 0;
  bool heroFelled = false;

  // The leader on the field (compared, never followed: it may be gone) and the hit points it
  // came with.
  const eng::Node* leader = nullptr;
  int leaderTopHp = 0;
};
