// The named enemy techniques: volleys of aimed shots, shells, rising blades, blades closing in
// from one side, drifting magnets, and the magnet pull. Each method fires one volley from every
// marked attacker of its kinds and runs itself again on the layer until its volleys are spent.
#include <algorithm>

#include "battle/HelloWorld.h"
#include "battle/attack_shots.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

using Step = void (HelloWorld::*)();
using Volley = void (*)(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                        int counter);

struct Technique {
  kinds::Technique name;  // the attackers whose kind knows it fire its volleys
  int volleys;
  int leaderVolleys;
  float interval;
  bool magnet;  // keeps magnetActive at 1 while volleys are left
  Volley volley;
};

// The common frame: a volley from each marked attacker of the technique's kinds, the counter,
// and the next volley after the interval. The repeats run on the layer; an attacker beaten in
// the meantime is no longer a unit and is simply not found.
void runTechnique(HelloWorld& b, const Technique& t, bool leader, Step self) {
  const int tag = leader ? tags::kLeader : tags::kEnemy;
  int& counter = leader ? b.bossTechRepeat : b.techRepeat;
  const int volleys = leader ? t.leaderVolleys : t.volleys;
  const int firing = counter;
  attack::forEachMarkedAttacker(b, tag, [&](eng::Sprite* attacker, eng::PhysicsBody* body) {
    const kinds::Facts* kind = b.kindOf(attacker);
    if (kind && kinds::knows(*kind, t.name)) t.volley(b, tag, attacker, body, firing);
  });
  ++counter;
  if (counter < volleys) {
    if (t.magnet) b.magnetActive = 1;
    b.runAfter(t.interval, self);
  } else if (t.magnet) {
    b.magnetActive = 0;
  }
}

void lunge(HelloWorld& b, eng::Sprite* attacker, eng::PhysicsBody* body) {
  body->setVelocity(attack::aimedAtPlayer(b, attacker->position()));
}

eng::Vec2 offsetBy(eng::Vec2 p, int dx, int dy) {
  return {p.x + static_cast<float>(dx), p.y + static_cast<float>(dy)};
}

// A shot scattered up to 99 units around the attacker, flying at the player's current position
// with the same scatter.
void aimedScatterShot(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                      int counter, const char* sound, eng::Texture* texture) {
  eng::audio::playEffect(sound);
  const int dx = attack::signedRandomBelow(100);
  const int dy = attack::signedRandomBelow(100);
  eng::Sprite* shot = attack::makeShot(b, texture, offsetBy(attacker->position(), dx, dy),
                                       20 * b.uiScale, attack::chainDensity(b, tag));
  const eng::Vec2 target = offsetBy(b.playerSprite->position(), dx, dy);
  shot->body()->setVelocity(attack::aimedAt(b, attacker->position(), target));
  if (counter == 10) lunge(b, attacker, body);
}

// A magnet at the attacker that drifts at most 19 units per second on each axis.
void magnet(HelloWorld& b, int tag, eng::Sprite* attacker, int dx, int dy) {
  eng::audio::playEffect("just.mp3");
  eng::Sprite* shot = attack::makeShot(b, b.bombhTex, attacker->position(), 10 * b.uiScale,
                                       attack::chainDensity(b, tag));
  shot->setScale(b.uiScale / 3);
  shot->body()->setVelocity({static_cast<float>(dx / 20), static_cast<float>(dy / 20)});
  b.magnetShots->add(shot);
}

// A blade that stretches into a streak over 0.5 s and then flies on unseen.
void blade(HelloWorld& b, int tag, eng::Texture* texture, eng::Vec2 at, eng::Vec2 stretch,
           eng::Vec2 velocity, float startScale) {
  eng::Sprite* shot =
      attack::makeShot(b, texture, at, 10 * b.uiScale, attack::chainDensity(b, tag));
  shot->setScale(startScale);
  shot->runAction(act::sequence(
      {act::scaleTo(0.5f, stretch.x, stretch.y), act::call([shot] { shot->setVisible(false); })}));
  shot->body()->setVelocity(velocity);
}

void blackVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                 int counter) {
  aimedScatterShot(b, tag, attacker, body, counter, "appear.mp3", b.bomb2Tex);
}

void tarquellVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                    int counter) {
  aimedScatterShot(b, tag, attacker, body, counter, "bombr.mp3", b.bombrTex);
}

void veskVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                int counter) {
  const int dx = attack::signedRandomBelow(400);
  const int dy = attack::signedRandomBelow(400);
  magnet(b, tag, attacker, dx, dy);
  if (counter == 10) lunge(b, attacker, body);
}

// The h magnets never drift downward.
void hVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody*, int) {
  const int dx = attack::signedRandomBelow(400);
  const int dy = attack::randomBelow(400);
  magnet(b, tag, attacker, dx, dy);
}

void rVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody*, int) {
  eng::audio::playEffect("bombr.mp3");
  eng::Sprite* shell = attack::makeShot(b, b.bombrTex, attacker->position(), 10 * b.uiScale,
                                        attack::chainDensity(b, tag));
  shell->body()->setVelocity(attack::aimedAt(b, attacker->position(), b.playerSprite->position()));
}

// A blade rising from just above the floor under the player. At 150u its body would reach into
// the floor's edge (0.15h, 1 thick), and a blade born touching the floor bursts there before it
// can rise; it starts just clear of it.
void eVolley(HelloWorld& b, int tag, eng::Sprite*, eng::PhysicsBody*, int) {
  const float u = b.uiScale;
  eng::audio::playEffect("bombe.mp3");
  const float clearOfFloor = 0.15f * b.visibleSize.height + 10 * u + 2;
  blade(b, tag, b.bombeTex, {b.playerPrevX, std::max(150 * u, clearOfFloor)}, {u / 2, 20 * u},
        {0, 150}, u / 2);
}

// Three blades from one side of the arena, the side drawn anew for each volley.
void gorlithVolley(HelloWorld& b, int tag, eng::Sprite* attacker, eng::PhysicsBody* body,
                   int counter) {
  const float u = b.uiScale;
  eng::audio::playEffect("bombe.mp3");
  const int side = static_cast<int>(eng::random::next() & 3u);
  b.randomPick = side;
  for (int i = 0; i < 3; ++i) {
    const float dx = static_cast<float>(attack::signedRandomBelow(100));
    const float dy = static_cast<float>(attack::signedRandomBelow(100));
    switch (side) {
      case 0:  // from the floor up (at 200 + u, just above the floor)
        blade(b, tag, b.bombeTex, {b.playerPrevX + dx, 200 + u}, {u / 2, 20 * u}, {0, 150}, 0);
        break;
      case 1:  // from above the ceiling down
        blade(b, tag, b.bombe2Tex, {b.playerPrevX + dx, 2250 * u}, {u / 2, 20 * u}, {0, -150}, 0);
        break;
      case 2:  // from the left wall across
        blade(b, tag, b.bombe3Tex, {20 * u, b.playerPrevY + dy}, {20 * u, u / 2}, {150, 0}, 0);
        break;
      default:  // from the right wall across
        blade(b, tag, b.bombe4Tex, {1900 * u, b.playerPrevY + dy}, {20 * u, u / 2}, {-150, 0}, 0);
        break;
    }
    if (counter == 5) lunge(b, attacker, body);
  }
}

// Name, volleys (leader volleys), interval, magnet, volley.
constexpr Technique kBlack{kinds::Technique::LongRange, 20, 20, 0.05f, false, blackVolley};
constexpr Technique kTarquell{kinds::Technique::IceSpear, 20, 20, 0.05f, false, tarquellVolley};
constexpr Technique kVesk{kinds::Technique::SteelWings, 20, 20, 0.05f, true, veskVolley};
constexpr Technique kH{kinds::Technique::Magnet, 10, 10, 0.1f, true, hVolley};
constexpr Technique kR{kinds::Technique::Cannon, 10, 10, 0.1f, false, rVolley};
constexpr Technique kE{kinds::Technique::Slash, 5, 10, 0.1f, false, eVolley};
constexpr Technique kGorlith{kinds::Technique::SandRing, 10, 10, 0.1f, false, gorlithVolley};

}  // namespace

// Each runs first from enemyattack2 (benemyattack2 for the b-twins), the counter just reset,
// then every interval until its volleys are spent.
void HelloWorld::enemyattackblack() {
  runTechnique(*this, kBlack, false, &HelloWorld::enemyattackblack);
}
void HelloWorld::enemyattacktarquell() {
  runTechnique(*this, kTarquell, false, &HelloWorld::enemyattacktarquell);
}
void HelloWorld::enemyattackvesk() {
  runTechnique(*this, kVesk, false, &HelloWorld::enemyattackvesk);
}
void HelloWorld::enemyattackh() {
  runTechnique(*this, kH, false, &HelloWorld::enemyattackh);
}
void HelloWorld::enemyattackr() {
  runTechnique(*this, kR, false, &HelloWorld::enemyattackr);
}
void HelloWorld::enemyattacke() {
  runTechnique(*this, kE, false, &HelloWorld::enemyattacke);
}
void HelloWorld::enemyattackgorlith() {
  runTechnique(*this, kGorlith, false, &HelloWorld::enemyattackgorlith);
}
void HelloWorld::benemyattackblack() {
  runTechnique(*this, kBlack, true, &HelloWorld::benemyattackblack);
}
void HelloWorld::benemyattacktarquell() {
  runTechnique(*this, kTarquell, true, &HelloWorld::benemyattacktarquell);
}
void HelloWorld::benemyattackvesk() {
  runTechnique(*this, kVesk, true, &HelloWorld::benemyattackvesk);
}
void HelloWorld::benemyattackh() {
  runTechnique(*this, kH, true, &HelloWorld::benemyattackh);
}
void HelloWorld::benemyattackr() {
  runTechnique(*this, kR, true, &HelloWorld::benemyattackr);
}
void HelloWorld::benemyattacke() {
  runTechnique(*this, kE, true, &HelloWorld::benemyattacke);
}
void HelloWorld::benemyattackgorlith() {
  runTechnique(*this, kGorlith, true, &HelloWorld::benemyattackgorlith);
}

// Called by the contact handler when a magnet bursts while no magnet technique or pull runs:
// about half of the magnets still out home in on the player.
void HelloWorld::enemyattackh2() {
  eng::ObjectArray& magnets = *magnetShots;
  for (int i = magnets.count() - 1; i >= 0; --i) {
    eng::Sprite* shot = attack::listedShot(magnets.at(i), bombhTex);
    if (!shot || attack::coin() != 0) continue;
    if (!shot->running() || !shot->body()) continue;
    const eng::Vec2 homing = attack::aimedAtPlayer(*this, shot->position());
    shot->body()->setVelocity({homing.x / 2, homing.y / 2});
  }
  magnetActive = 0;
}
