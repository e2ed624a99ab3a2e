// The spawn chain: one enemy a second while spawns are queued, the kinds and hit points of each
// stage, stage 10's fixed line-up, the leader as the sixteenth spawn, and the spawn gate.
#include <cstdint>
#include <span>

#include "app/stagelv.h"
#include "battle/HelloWorld.h"
#include "engine/audio.h"
#include "engine/random.h"

namespace {

using kinds::Kind;

// How a stage draws the ordinary kind of a spawn.
enum class Pick { None, And1, Mod3, And3, Mod5, Mod10 };

int drawPick(Pick pick) {
  const uint32_t r = eng::random::next();
  switch (pick) {
    case Pick::And1:
      return static_cast<int>(r & 1);
    case Pick::Mod3:
      return static_cast<int>(r % 3);
    case Pick::And3:
      return static_cast<int>(r & 3);
    case Pick::Mod5:
      return static_cast<int>(r % 5);
    case Pick::Mod10:
      return static_cast<int>(r % 10);
    case Pick::None:
      break;
  }
  return 0;
}

struct FixedSpawn {
  Kind kind;
  int hp;
};

struct StagePlan {
  Pick pick;
  std::span<const Kind> ordinaryByPick;
  // The leader, or (when leaderByPick is set) one leader per pick value.
  Kind leader;
  int leaderHp;  // 0: stagelv x 5000
  std::span<const Kind> leaderByPick;
  // Spawns 11 to 15 when set (spawnCount 10 to 14 before the spawn).
  std::span<const FixedSpawn> fixedSpawns;
  // Called at the peak of the leader's flash.
  void (HelloWorld::*leaderEntrance)() = &HelloWorld::appearboss1;
};

constexpr Kind kOnlyEnemy1[] = {Kind::Enemy1};
constexpr Kind kUpToEnemy2[] = {Kind::Enemy1, Kind::Enemy2};
constexpr Kind kUpToR1[] = {Kind::Enemy1, Kind::Enemy2, Kind::R};
constexpr Kind kUpToH1[] = {Kind::Enemy1, Kind::Enemy2, Kind::R, Kind::H};
constexpr Kind kUpToE1[] = {Kind::Enemy1, Kind::Enemy2, Kind::R, Kind::H, Kind::E};
constexpr Kind kEveryOrdinary[] = {Kind::Enemy1,  Kind::Enemy2, Kind::R,        Kind::H,
                                   Kind::E,       Kind::Ryu,    Kind::Tarquell, Kind::Vesk,
                                   Kind::Gorlith, Kind::Enemy3};
constexpr Kind kEveryLeader[] = {Kind::Enemy3, Kind::Gorlith, Kind::Vesk,  Kind::Tarquell,
                                 Kind::Ryu,    Kind::BossE,   Kind::BossH, Kind::BossR,
                                 Kind::Boss2,  Kind::Boss1};
constexpr FixedSpawn kStage10Line[] = {{Kind::Ryu, 10000},
                                       {Kind::Ryu, 10000},
                                       {Kind::Tarquell, 20000},
                                       {Kind::Vesk, 20000},
                                       {Kind::Gorlith, 20000}};

constexpr StagePlan kStage1{Pick::None, kOnlyEnemy1, Kind::Boss1, 5000, {}, {}};
constexpr StagePlan kStage2{Pick::None, kOnlyEnemy1, Kind::Boss2, 10000, {}, {}};
constexpr StagePlan kStage3{Pick::And1, kUpToEnemy2, Kind::BossR, 8000, {}, {}};
constexpr StagePlan kStage4{Pick::Mod3, kUpToR1, Kind::BossH, 10000, {}, {}};
constexpr StagePlan kStage5{Pick::And3, kUpToH1, Kind::BossE, 12000, {}, {}};
constexpr StagePlan kStage6{Pick::Mod5, kUpToE1, Kind::Ryu, 20000, {}, {}};
constexpr StagePlan kStage7{Pick::Mod5, kUpToE1, Kind::Tarquell, 30000, {}, {}};
constexpr StagePlan kStage8{Pick::Mod5, kUpToE1, Kind::Vesk, 35000, {}, {}};
constexpr StagePlan kStage9{Pick::Mod5, kUpToE1, Kind::Gorlith, 40000, {}, {}};
constexpr StagePlan kStage10{
    Pick::Mod5, kUpToE1, Kind::Enemy3, 66666, {}, kStage10Line, &HelloWorld::appearlastboss};
constexpr StagePlan kExtraStage{Pick::Mod10, kEveryOrdinary, Kind::Enemy3, 0, kEveryLeader, {}};

constexpr const StagePlan* kStagePlans[] = {&kStage1, &kStage2, &kStage3, &kStage4, &kStage5,
                                            &kStage6, &kStage7, &kStage8, &kStage9, &kStage10};

// Stages 1 to 10 have a plan each; every other stage plays the extra stage's.
const StagePlan& planOf(int stage) {
  return stage >= 1 && stage <= 10 ? *kStagePlans[stage - 1] : kExtraStage;
}

// Places one enemy of the stage; the sixteenth is the leader, which enters with the boss flash.
void spawnOne(HelloWorld& layer, const StagePlan& plan) {
  const float s = layer.uiScale;
  layer.spawnX = static_cast<float>(eng::random::next() % 1600) * s + 150 * s;
  layer.spawnY = static_cast<float>(eng::random::next() % 1600) * s + 200 * s;
  if (plan.pick != Pick::None) layer.randomPick = drawPick(plan.pick);
  const int pick = plan.pick == Pick::None ? 0 : layer.randomPick;

  Kind kind = plan.ordinaryByPick[static_cast<size_t>(pick)];
  int hp = stagelv * 500;
  int tag = tags::kEnemy;
  const int fixedIndex = layer.spawnCount - 10;
  if (layer.spawnCount == 15) {
    kind = plan.leaderByPick.empty() ? plan.leader : plan.leaderByPick[static_cast<size_t>(pick)];
    hp = plan.leaderHp != 0 ? plan.leaderHp : stagelv * 5000;
    tag = tags::kLeader;
    layer.startBossEntrance(plan.leaderEntrance, true);
  } else if (!plan.fixedSpawns.empty() && fixedIndex >= 0 &&
             fixedIndex < static_cast<int>(plan.fixedSpawns.size())) {
    kind = plan.fixedSpawns[static_cast<size_t>(fixedIndex)].kind;
    hp = plan.fixedSpawns[static_cast<size_t>(fixedIndex)].hp;
    // The first of the line comes with a boss flash of its own, but it is no leader.
    if (fixedIndex == 0) layer.startBossEntrance(&HelloWorld::appearboss1, false);
  }

  // Stage 1's ordinary enemies bounce less than everything else.
  const float restitution = stagelv == 1 && tag == tags::kEnemy ? 1.0f : 2.0f;
  const kinds::Facts& look = kinds::facts(kind);
  eng::Ref<eng::Sprite> enemy = eng::Sprite::createWithTexture(layer.picture(kind));
  enemy->setPosition(layer.spawnX, layer.spawnY);
  layer.addChild(enemy, 3);
  // It grows out of its spawn point (zero at once, so it never shows a frame full size).
  enemy->setScale(0.0f);
  enemy->runAction(eng::act::sequence(
      {eng::act::scaleTo(0.0f, 0.0f), eng::act::scaleTo(1.0f, layer.sizeOf(look.grownSize))}));
  eng::Ref<eng::PhysicsBody> body =
      eng::PhysicsBody::circle(look.radius * s, {1.0f, restitution, 5.0f});
  body->setRotationEnabled(false);
  body->setLinearDamping(0.05f);
  body->setVelocityLimit(speedLimit::kUnit);
  body->setCategoryMask(category::kEnemySide);
  body->setCollisionMask(category::kEnemySideMeets);
  body->setContactTestMask(category::kEnemySideMeets);
  body->setGravityEnabled(look.gravity);
  enemy->setBody(body);
  enemy->setTag(tag);
  layer.unitArray->add(enemy);
  layer.unitHp->add(eng::make<eng::Integer>(hp));
  ++layer.spawnCount;

  layer.runAfter(0.5f, &HelloWorld::appear2);
  --layer.spawnQueue;
  eng::audio::playEffect("appear.mp3");
  if (layer.spawnQueue > 0) layer.runAfter(1.0f, &HelloWorld::appear);
}

}  // namespace

kinds::Set HelloWorld::stageKinds(int stage) {
  const StagePlan& plan = planOf(stage);
  kinds::Set used = kinds::bit(plan.leader);
  for (Kind kind : plan.ordinaryByPick) used |= kinds::bit(kind);
  for (Kind kind : plan.leaderByPick) used |= kinds::bit(kind);
  for (const FixedSpawn& spawn : plan.fixedSpawns) used |= kinds::bit(spawn.kind);
  return used;
}

// By ready2 at the start of play, by itself one second after each spawn while spawns are
// queued, and by the kill bookkeeping when it queues a batch while no chain runs.
void HelloWorld::appear() {
  switch (stagelv) {
    case 1:
      appearlv1();
      break;
    case 2:
      appearlv2();
      break;
    case 3:
      appearlv3();
      break;
    case 4:
      appearlv4();
      break;
    case 5:
      appearlv5();
      break;
    case 6:
      appearlv6();
      break;
    case 7:
      appearlv7();
      break;
    case 8:
      appearlv8();
      break;
    case 9:
      appearlv9();
      break;
    case 10:
      appearlv10();
      break;
    default:
      appearlvx();
      break;
  }
}

// One spawn of each stage, called by appear.
void HelloWorld::appearlv1() {
  spawnOne(*this, kStage1);
}
void HelloWorld::appearlv2() {
  spawnOne(*this, kStage2);
}
void HelloWorld::appearlv3() {
  spawnOne(*this, kStage3);
}
void HelloWorld::appearlv4() {
  spawnOne(*this, kStage4);
}
void HelloWorld::appearlv5() {
  spawnOne(*this, kStage5);
}
void HelloWorld::appearlv6() {
  spawnOne(*this, kStage6);
}
void HelloWorld::appearlv7() {
  spawnOne(*this, kStage7);
}
void HelloWorld::appearlv8() {
  spawnOne(*this, kStage8);
}
void HelloWorld::appearlv9() {
  spawnOne(*this, kStage9);
}
// Spawns 11 to 15 are a fixed line of strong ordinary enemies; the leader closes it.
void HelloWorld::appearlv10() {
  spawnOne(*this, kStage10);
}
// Every stage past 10: any kind, any leader, tougher with every stage.
void HelloWorld::appearlvx() {
  spawnOne(*this, kExtraStage);
}

// Half a second after each spawn: the gate opens at the newest unit (whatever unit is last by
// then, if a marker was placed or that enemy already fell).
void HelloWorld::appear2() {
  eng::Node* last = unitArray ? dynamic_cast<eng::Node*>(unitArray->last()) : nullptr;
  if (!last) return;
  gateParticle->stop();
  gateParticle->setPosition(last->position());
  gateParticle->setDuration(1.0f);
  gateParticle->restart();
}
