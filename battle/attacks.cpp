// The enemy attack chain: the warning flash, the technique name and choice, the lunge, the
// bombs, the spread and all-out shots with their follow-ups, and the end of the attack. The
// ordinary chain (enemies) and the leader chain (leaders) run the same steps.
#include <string>

#include "app/texts.h"
#include "battle/HelloWorld.h"
#include "battle/attack_shots.h"
#include "engine/audio.h"

namespace {

namespace act = eng::act;

using Step = void (HelloWorld::*)();

// What tells the two chains apart.
struct Chain {
  int tag;
  bool leader;
  Step technique, end, allOutFollowUp, spreadFollowUp;
  eng::Sprite* HelloWorld::*banner;
  eng::Label* HelloWorld::*label;
  int HelloWorld::*techniqueCounter;
};

constexpr Chain kOrdinary{tags::kEnemy,
                          false,
                          &HelloWorld::enemyattack2,
                          &HelloWorld::enemyattack3,
                          &HelloWorld::enemyattack4,
                          &HelloWorld::enemyattack5,
                          &HelloWorld::techBanner,
                          &HelloWorld::techLabel,
                          &HelloWorld::techRepeat};

constexpr Chain kLeader{tags::kLeader,
                        true,
                        &HelloWorld::benemyattack2,
                        &HelloWorld::benemyattack3,
                        &HelloWorld::benemyattack4,
                        &HelloWorld::benemyattack5,
                        &HelloWorld::bossTechBanner,
                        &HelloWorld::bossTechLabel,
                        &HelloWorld::bossTechRepeat};

// A named technique's caption and its first volley in the ordinary and in the leader chain.
struct NamedTechnique {
  kinds::Technique technique;
  texts::Text name;
  Step ordinary, leader;
};

constexpr NamedTechnique kNamed[] = {
    {kinds::Technique::LongRange, texts::Text::LongRangeAttack, &HelloWorld::enemyattackblack,
     &HelloWorld::benemyattackblack},
    {kinds::Technique::Cannon, texts::Text::Cannon, &HelloWorld::enemyattackr,
     &HelloWorld::benemyattackr},
    {kinds::Technique::IceSpear, texts::Text::IceSpear, &HelloWorld::enemyattacktarquell,
     &HelloWorld::benemyattacktarquell},
    {kinds::Technique::Slash, texts::Text::Slash, &HelloWorld::enemyattacke,
     &HelloWorld::benemyattacke},
    {kinds::Technique::SandRing, texts::Text::SandRing, &HelloWorld::enemyattackgorlith,
     &HelloWorld::benemyattackgorlith},
    {kinds::Technique::Magnet, texts::Text::MagnetAttack, &HelloWorld::enemyattackh,
     &HelloWorld::benemyattackh},
    {kinds::Technique::SteelWings, texts::Text::SteelWings, &HelloWorld::enemyattackvesk,
     &HelloWorld::benemyattackvesk},
};

float& savedDensity(HelloWorld& b, const Chain& chain) {
  return chain.leader ? b.chainDensity.leader : b.chainDensity.ordinary;
}

// --- warning ---------------------------------------------------------------------------------

// The red flash on every marked attacker; its end starts the technique. The flash runs on the
// attacker, so an attacker beaten during it never gets that far.
void warn(HelloWorld& b, const Chain& chain) {
  attack::forEachMarkedAttacker(b, chain.tag, [&](eng::Sprite* attacker, eng::PhysicsBody*) {
    attacker->stopAllActions();
    // The dark kinds warn with their own sound and the charge aura; a unit of no kind warns
    // plainly at the small size.
    const kinds::Facts* kind = b.kindOf(attacker);
    const bool dark = kind && kind->darkWarning;
    eng::audio::playEffect(dark ? "dark.mp3" : "just.mp3");
    if (dark) {
      b.chargeAura->setDuration(1.0f);
      b.chargeAura->setPosition(attacker->position());
      b.chargeAura->restart();
    }
    attacker->setScale(kind ? b.sizeOf(kind->struckSize) : b.scaleSmall);
    const eng::Color3 red{255, 0, 0}, white{255, 255, 255};
    attacker->runAction(
        act::sequence({act::tintTo(0.25f, red), act::tintTo(0.25f, white), act::tintTo(0.25f, red),
                       act::tintTo(0.25f, white), b.callStep(chain.technique)}));
  });
}

// --- the techniques without a method of their own ---------------------------------------------

void directAttack(HelloWorld& b, eng::Sprite* attacker, eng::PhysicsBody* body) {
  body->setVelocity(attack::aimedAtPlayer(b, attacker->position()));
}

// Twenty bombs: straight up past a player above the attacker, or falling with a random damping.
void bombing(HelloWorld& b, const Chain& chain, eng::Sprite* attacker, eng::PhysicsBody* body) {
  const float u = b.uiScale;
  const bool playerAbove = b.playerSprite->y() > attacker->y();
  int dx = 0;
  for (int i = 0; i < 20; ++i) {
    dx = attack::signedRandomBelow(30);
    const int vx = attack::signedRandomBelow(20);
    const int vy = attack::signedRandomBelow(30);
    // Bombs bounce off the floor at 5.45 times their approach speed (10.9 x the floor's 0.5).
    eng::Ref<eng::PhysicsBody> bombBody =
        attack::shotBody(10 * u, {2 * savedDensity(b, chain), 10.9f, 5.0f});
    float lift = 0;
    if (playerAbove) {
      bombBody->setGravityEnabled(false);
      lift = 100;
    } else {
      bombBody->setLinearDamping(static_cast<float>(attack::randomBelow(10)) / 10.0f);
    }
    attack::placeShot(b, b.bombTex, {attacker->x() + static_cast<float>(dx), attacker->y() + 50},
                      bombBody);
    bombBody->setVelocity({static_cast<float>(vx), static_cast<float>(vy) + lift});
  }
  body->setVelocity({10.0f * static_cast<float>(dx), 0});
}

// Twenty shots hanging around the attacker until the follow-up sends them at the player.
void spreadAttack(HelloWorld& b, const Chain& chain, eng::Sprite* attacker) {
  eng::audio::playEffect("appear.mp3");
  for (int i = 0; i < 20; ++i) {
    const int dx = attack::signedRandomBelow(30);
    const int dy = attack::signedRandomBelow(30);
    eng::Sprite* shot = attack::makeShot(
        b, b.bomb2Tex,
        {attacker->x() + static_cast<float>(dx), attacker->y() + static_cast<float>(dy)},
        20 * b.uiScale, savedDensity(b, chain));
    b.spreadShots->add(shot);
  }
  b.runAfter(0.5f, chain.spreadFollowUp);
}

// Twenty shots growing out of nowhere all over the arena; the attacker darts off.
void allOutAttack(HelloWorld& b, const Chain& chain, eng::PhysicsBody* body) {
  const float u = b.uiScale;
  eng::audio::playEffect("appear.mp3");
  int vx = 0, vy = 0;
  for (int i = 0; i < 20; ++i) {
    vx = attack::signedRandomBelow(30);
    vy = attack::signedRandomBelow(30);
    const float x = static_cast<float>(attack::randomBelow(1500) + 100) * u;
    const float y = static_cast<float>(attack::randomBelow(1500) + 200) * u;
    eng::Sprite* shot = attack::makeShot(b, b.bomb2Tex, {x, y}, 10 * u, savedDensity(b, chain));
    shot->setScale(0);
    shot->runAction(act::scaleTo(0.5f, u / 2));
    b.spreadShots->add(shot);
  }
  body->setVelocity({10.0f * static_cast<float>(vx), 10.0f * static_cast<float>(vy)});
  b.runAfter(0.5f, chain.allOutFollowUp);
}

// --- technique ---------------------------------------------------------------------------------

void startNamed(HelloWorld& b, const Chain& chain, kinds::Technique technique) {
  for (const NamedTechnique& named : kNamed) {
    if (named.technique != technique) continue;
    (b.*chain.label)->setText(texts::get(named.name));
    b.*chain.techniqueCounter = 0;
    (b.*(chain.leader ? named.leader : named.ordinary))();
    return;
  }
}

// 1 in n: random AND 1 for two, random mod n otherwise.
bool oneIn(int n) {
  return n == 2 ? attack::coin() == 0 : attack::randomBelow(n) == 0;
}

// The attack of the attacker's kind in this chain (kinds.h); a unit of no kind goes straight for
// the player.
void chooseTechnique(HelloWorld& b, const Chain& chain, eng::Sprite* attacker,
                     eng::PhysicsBody* body) {
  eng::Label* label = b.*chain.label;
  auto direct = [&] {
    label->setText(texts::get(texts::Text::DirectAttack));
    directAttack(b, attacker, body);
  };
  const kinds::Facts* kind = b.kindOf(attacker);
  if (!kind) {
    direct();
    return;
  }
  const kinds::Attacks attacks = chain.leader ? kind->asLeader : kind->asEnemy;
  switch (attacks.pick) {
    case kinds::Pick::Direct:
      direct();
      break;
    case kinds::Pick::Bombing:
      if (oneIn(attacks.odds)) {
        direct();
      } else {
        label->setText(texts::get(texts::Text::Bombing));
        bombing(b, chain, attacker, body);
      }
      break;
    case kinds::Pick::Barrage: {
      const int p = attack::randomBelow(10);
      b.randomPick = p;
      const int directBelow = chain.leader ? 1 : 4, spreadBelow = chain.leader ? 4 : 6,
                namedBelow = chain.leader ? 7 : 8;
      if (p < directBelow) {
        direct();
      } else if (p < spreadBelow) {
        label->setText(texts::get(texts::Text::SpreadAttack));
        spreadAttack(b, chain, attacker);
      } else if (p < namedBelow) {
        startNamed(b, chain, kind->techniques[0]);
      } else {
        label->setText(texts::get(texts::Text::AllOutAttack));
        allOutAttack(b, chain, body);
      }
      break;
    }
    case kinds::Pick::NamedOrDirect:
      if (oneIn(attacks.odds))
        direct();
      else
        startNamed(b, chain, kind->techniques[0]);
      break;
    case kinds::Pick::AnyTechnique: {
      const int q = static_cast<int>(eng::random::next() & 3u);
      b.randomPick = q;
      if (q == 0)
        direct();
      else
        startNamed(b, chain, kind->techniques[static_cast<size_t>(q - 1)]);
      break;
    }
  }
}

// The technique name shows for 1.75 s; every marked attacker turns heavy and attacks, and the
// attack ends 1 s later.
void startTechnique(HelloWorld& b, const Chain& chain) {
  eng::Sprite* banner = b.*chain.banner;
  banner->stopAllActions();
  for (eng::Node* node : {static_cast<eng::Node*>(banner), static_cast<eng::Node*>(b.*chain.label)})
    node->runAction(act::sequence({act::fadeIn(0), act::delay(1.5f), act::fadeOut(0.25f)}));

  attack::forEachMarkedAttacker(b, chain.tag, [&](eng::Sprite* attacker, eng::PhysicsBody* body) {
    // A running dash stops hurting enemies and stops shielding the player.
    b.attackState = dash::kNone;
    b.attackerDensity = body->density();
    savedDensity(b, chain) = b.attackerDensity;
    body->setDensity(2 * b.attackerDensity);
    if (eng::Node* leftover = b.childByTag(tags::kShotBurst)) leftover->removeFromParent(true);
    chooseTechnique(b, chain, attacker, body);
    b.runAfter(1.0f, chain.end);
  });
}

void endAttack(HelloWorld& b, const Chain& chain) {
  attack::forEachMarkedAttacker(b, chain.tag, [&](eng::Sprite*, eng::PhysicsBody* body) {
    body->setDensity(savedDensity(b, chain));
    body->setAngularDamping(attackMark::kResting);
  });
}

// --- follow-ups (shared by both chains: they work on the one list of spread shots) ----------

// Every listed shot flies at the player and leaves the list.
void aimAllOutShots(HelloWorld& b) {
  eng::ObjectArray& shots = *b.spreadShots;
  for (int i = shots.count() - 1; i >= 0; --i) {
    eng::Sprite* shot = attack::listedShot(shots.at(i), b.bomb2Tex);
    if (!shot) continue;
    if (shot->running() && shot->body())
      shot->body()->setVelocity(attack::aimedAtPlayer(b, shot->position()));
    shots.removeAt(i);
  }
}

// Every listed shot flies at a point up to 199 units around the player; the list stays.
void aimSpreadShots(HelloWorld& b) {
  eng::ObjectArray& shots = *b.spreadShots;
  for (int i = shots.count() - 1; i >= 0; --i) {
    const int ox = attack::signedRandomBelow(200);
    const int oy = attack::signedRandomBelow(200);
    eng::Sprite* shot = attack::listedShot(shots.at(i), b.bomb2Tex);
    if (!shot || !shot->running() || !shot->body()) continue;
    const eng::Vec2 target{b.playerPrevX + static_cast<float>(ox),
                           b.playerPrevY + static_cast<float>(oy)};
    shot->body()->setVelocity(attack::aimedAt(b, shot->position(), target));
  }
}

}  // namespace

// Called by the per-frame step right after it marks an ordinary enemy.
void HelloWorld::enemyattack1() {
  warn(*this, kOrdinary);
}

// At the end of an ordinary attacker's 1 s flash.
void HelloWorld::enemyattack2() {
  startTechnique(*this, kOrdinary);
}

// 1 s after enemyattack2: ordinary attackers rest again.
void HelloWorld::enemyattack3() {
  endAttack(*this, kOrdinary);
}

// 0.5 s after an all-out attack.
void HelloWorld::enemyattack4() {
  aimAllOutShots(*this);
}

// 0.5 s after a spread attack.
void HelloWorld::enemyattack5() {
  aimSpreadShots(*this);
}

// Called by the per-frame step right after it marks a leader.
void HelloWorld::benemyattack1() {
  warn(*this, kLeader);
}

// At the end of a leader's 1 s flash.
void HelloWorld::benemyattack2() {
  startTechnique(*this, kLeader);
}

// 1 s after benemyattack2: leaders rest again.
void HelloWorld::benemyattack3() {
  endAttack(*this, kLeader);
}

// 0.5 s after a leader's all-out attack.
void HelloWorld::benemyattack4() {
  aimAllOutShots(*this);
}

// 0.5 s after a leader's spread attack.
void HelloWorld::benemyattack5() {
  aimSpreadShots(*this);
}

texts::Text attack::techniqueName(kinds::Technique technique) {
  for (const NamedTechnique& named : kNamed)
    if (named.technique == technique) return named.name;
  return texts::Text::DirectAttack;
}
