// The enemy and leader kinds: one row each holding everything the battle knows of a kind (its
// two pictures, how it falls and moves, its sizes and body, its warning, how it attacks in
// either chain, the techniques it fires, what beating it is worth). A kind is never stored on a
// unit: units are told apart by the picture they show (HelloWorld::kindOf), and this table is
// where those pictures come from. A new kind is one more row (and its place in the waves).
#pragma once

#include <array>
#include <cstdint>

namespace kinds {

enum class Kind {
  Enemy1,
  Enemy2,
  Enemy3,
  R,
  E,
  H,
  Boss1,
  Boss2,
  BossR,
  BossH,
  BossE,
  Ryu,
  Tarquell,
  Vesk,
  Gorlith,
};
inline constexpr int kCount = 15;

// A kind's two pictures: the first shows while the unit is left of or level with the player, the
// second while it is right of it.
inline constexpr int kLeftOfPlayer = 0;
inline constexpr int kRightOfPlayer = 1;

// The battle's unit sizes (HelloWorld::sizeOf).
enum class Size { Small, Medium, Large, Full };

// The named techniques (techniques.cpp), by the name they are shown under.
enum class Technique { None, LongRange, Cannon, IceSpear, Slash, SandRing, Magnet, SteelWings };

// How an attacker of the kind picks its attack in one chain (ordinary enemies or leaders).
enum class Pick {
  Direct,         // always straight at the player
  Bombing,        // 1 in `odds` straight at the player, else the bombing
  Barrage,        // the spread, long-range and all-out mix of the chain (attacks.cpp)
  NamedOrDirect,  // 1 in `odds` straight at the player, else its first technique
  AnyTechnique,   // random AND 3: 0 straight at the player, else that one of its techniques
};
struct Attacks {
  Pick pick = Pick::Direct;
  int odds = 0;
};

struct Facts {
  Kind kind;
  const char* pictures[2];  // kLeftOfPlayer, kRightOfPlayer
  Size grownSize;           // a spawned unit grows from nothing to this size
  float radius;             // body radius before uiScale
  bool gravity;             // the world's gravity pulls it
  bool chases;              // a new move heads straight for the player; else it drifts there
  Size struckSize;          // the size its warning flash sets and a blow's squash swings about
  bool squashStartsScaled;  // the squash's first step is also multiplied by uiScale
  bool darkWarning;         // its warning is the dark sound with the charge aura
  Attacks asEnemy, asLeader;
  // The techniques it fires a volley of when one of them runs (None after the last), in the
  // order AnyTechnique numbers them.
  std::array<Technique, 3> techniques;
  int experience, leaderExperience;  // per stage level, as an ordinary enemy and as a leader
};

namespace detail {
using enum Kind;
using enum Size;
using enum Technique;
constexpr Attacks kDirect{};
constexpr Attacks bombing(int odds) {
  return {Pick::Bombing, odds};
}
constexpr Attacks named(int odds) {
  return {Pick::NamedOrDirect, odds};
}
constexpr Attacks kBarrage{Pick::Barrage};
constexpr Attacks kAny{Pick::AnyTechnique};

// clang-format off
inline constexpr Facts kTable[kCount] = {
  // kind     pictures                                  grown   radius gravity chases struck squash dark  as enemy     as leader    techniques                  exp  as leader
  {Enemy1,   {"enemy1.png", "enemy12.png"},             Small,  130,   true,  false, Small,  false, false, kDirect,     kDirect,     {},                         10,  10},
  {Enemy2,   {"enemy2.png", "enemy22.png"},             Medium, 100,   false, true,  Medium, false, false, bombing(10), kDirect,     {},                         15,  15},
  {Enemy3,   {"enemy3.png", "enemy32.png"},             Small,  130,   false, true,  Small,  false, true,  kBarrage,    kBarrage,    {LongRange},                50,  150},
  {R,        {"enemyr1.png", "enemyr12.png"},           Small,  130,   true,  false, Small,  false, false, named(2),    named(5),    {Cannon},                   20,  20},
  {E,        {"enemye1.png", "enemye12.png"},           Small,  130,   true,  false, Small,  false, false, named(2),    named(5),    {Slash},                    20,  20},
  {H,        {"enemyh1.png", "enemyh12.png"},           Small,  130,   true,  false, Small,  false, false, named(2),    named(5),    {Magnet},                   20,  20},
  {Boss1,    {"enemy1boss.png", "enemy12boss.png"},     Medium, 150,   true,  false, Medium, false, false, kDirect,     kDirect,     {},                         30,  30},
  {Boss2,    {"enemy2boss.png", "enemy22boss.png"},     Medium, 100,   false, true,  Full,   true,  false, kDirect,     bombing(10), {},                         45,  45},
  {BossR,    {"enemyr1boss.png", "enemyr12boss.png"},   Medium, 150,   true,  false, Medium, false, false, named(2),    named(5),    {Cannon},                   60,  60},
  {BossH,    {"enemyh1boss.png", "enemyh12boss.png"},   Medium, 150,   true,  false, Medium, false, false, named(2),    named(5),    {Magnet},                   60,  60},
  {BossE,    {"enemye1boss.png", "enemye12boss.png"},   Medium, 150,   true,  false, Medium, false, false, named(2),    named(5),    {Slash},                    60,  60},
  {Ryu,      {"ryu1.png", "ryu12.png"},                 Large,  100,   false, true,  Large,  false, false, kAny,        kAny,        {Cannon, Magnet, Slash},    30,  90},
  {Tarquell, {"tarquell1.png", "tarquell2.png"},        Small,  130,   false, true,  Small,  false, true,  named(2),    named(10),   {IceSpear},                 40,  120},
  {Vesk,     {"vesk1.png", "vesk2.png"},                Small,  130,   false, true,  Small,  false, true,  named(2),    named(3),    {SteelWings},               40,  120},
  {Gorlith,  {"gorlith1.png", "gorlith2.png"},          Small,  130,   false, true,  Small,  false, true,  named(2),    named(10),   {SandRing},                 40,  120},
};
// clang-format on

constexpr bool inKindOrder() {
  for (int i = 0; i < kCount; ++i)
    if (static_cast<int>(kTable[i].kind) != i) return false;
  return true;
}
static_assert(inKindOrder(), "one row per kind, in the order of Kind");
}  // namespace detail

inline constexpr const Facts (&kTable)[kCount] = detail::kTable;

constexpr const Facts& facts(Kind kind) {
  return kTable[static_cast<int>(kind)];
}

constexpr bool knows(const Facts& kind, Technique technique) {
  for (Technique t : kind.techniques)
    if (t == technique) return technique != Technique::None;
  return false;
}

// A set of kinds, one bit each.
using Set = uint32_t;
constexpr Set bit(Kind kind) {
  return Set{1} << static_cast<int>(kind);
}

}  // namespace kinds
