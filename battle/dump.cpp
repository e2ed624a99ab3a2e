// The battle's part of the state dump: every int and float field by name, the units in order,
// the shots in flight, and every display object of the layer by field name.
// A field added to the layer gets one line in the tables below.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/node_dump.h"
#include "battle/HelloWorld.h"

namespace {

using IntField = std::pair<const char*, int HelloWorld::*>;
using FloatField = std::pair<const char*, float HelloWorld::*>;

// clang-format off
constexpr IntField kIntFields[] = {
    {"battlePhase", &HelloWorld::battlePhase},
    {"randomPick", &HelloWorld::randomPick},
    {"playerStartHp", &HelloWorld::playerStartHp},
    {"attackState", &HelloWorld::attackState},
    {"attackPower", &HelloWorld::attackPower},
    {"boostCharges", &HelloWorld::boostCharges},
    {"boltActive", &HelloWorld::boltActive},
    {"boltShotCount", &HelloWorld::boltShotCount},
    {"enemiesLeft", &HelloWorld::enemiesLeft},
    {"spawnQueue", &HelloWorld::spawnQueue},
    {"spawnCount", &HelloWorld::spawnCount},
    {"killsSinceSpawn", &HelloWorld::killsSinceSpawn},
    {"enemyTick", &HelloWorld::enemyTick},
    {"bossTick", &HelloWorld::bossTick},
    {"randomVy", &HelloWorld::randomVy},
    {"hardContact", &HelloWorld::hardContact},
    {"impactPower", &HelloWorld::impactPower},
    {"expGain", &HelloWorld::expGain},
    {"magnetActive", &HelloWorld::magnetActive},
    {"techRepeat", &HelloWorld::techRepeat},
    {"bossTechRepeat", &HelloWorld::bossTechRepeat},
    {"moveCount", &HelloWorld::moveCount},
    {"dragLevel", &HelloWorld::dragLevel},
    {"lockThisTouch", &HelloWorld::lockThisTouch},
    {"boostTouchDone", &HelloWorld::boostTouchDone},
    {"experience", &HelloWorld::experience},
    {"levelUpsPending", &HelloWorld::levelUpsPending},
    {"statPoints", &HelloWorld::statPoints},
    {"clearedStage", &HelloWorld::clearedStage},
    {"bestStage", &HelloWorld::bestStage},
    {"playerLevel", &HelloWorld::playerLevel},
    {"rl", &HelloWorld::rl},
    {"pl", &HelloWorld::pl},
    {"bl", &HelloWorld::bl},
    {"yl", &HelloWorld::yl},
};

// Each entry pairs the key written to the dump with a pointer to the member, which dumpState reads
// through this->*field. The table's type accepts float members alone, so an int put here does not
// compile; ints belong in kIntFields. The key is a plain string, so renaming a member leaves its
// key in the dump as it was. Members inside a struct, such as chainDensity.leader, cannot be named
// by such a pointer and are written by hand in dumpState.
constexpr FloatField kFloatFields[] = {
    {"uiScale", &HelloWorld::uiScale},
    {"scaleSmall", &HelloWorld::scaleSmall},
    {"scaleMedium", &HelloWorld::scaleMedium},
    {"scaleLarge", &HelloWorld::scaleLarge},
    {"scaleFull", &HelloWorld::scaleFull},
    {"pursuitGain", &HelloWorld::pursuitGain},
    {"playerPrevX", &HelloWorld::playerPrevX},
    {"playerPrevY", &HelloWorld::playerPrevY},
    {"boostGauge", &HelloWorld::boostGauge},
    {"boostSpeedFactor", &HelloWorld::boostSpeedFactor},
    {"spawnX", &HelloWorld::spawnX},
    {"spawnY", &HelloWorld::spawnY},
    {"attackerDensity", &HelloWorld::attackerDensity},
    {"touchStartX", &HelloWorld::touchStartX},
    {"touchStartY", &HelloWorld::touchStartY},
    {"touchEndX", &HelloWorld::touchEndX},
    {"touchEndY", &HelloWorld::touchEndY},
    {"lastTouchX", &HelloWorld::lastTouchX},
    {"lastTouchY", &HelloWorld::lastTouchY},
    {"dragLength", &HelloWorld::dragLength},
    {"launchVelX", &HelloWorld::launchVelX},
    {"launchVelY", &HelloWorld::launchVelY},
    {"cameraX", &HelloWorld::cameraX},
    {"cameraY", &HelloWorld::cameraY},
    {"buttonCameraX", &HelloWorld::buttonCameraX},
    {"buttonCameraY", &HelloWorld::buttonCameraY},
    {"chainFromX", &HelloWorld::chainFromX},
    {"chainFromY", &HelloWorld::chainFromY},
    {"chainToX", &HelloWorld::chainToX},
    {"chainToY", &HelloWorld::chainToY},
    {"chainLength", &HelloWorld::chainLength},
    {"chainAngleRad", &HelloWorld::chainAngleRad},
    {"chainAngleDeg", &HelloWorld::chainAngleDeg},
    {"hpIconScale", &HelloWorld::hpIconScale},
    {"rs", &HelloWorld::rs},
    {"ps", &HelloWorld::ps},
    {"bs", &HelloWorld::bs},
    {"ys", &HelloWorld::ys},
};
// clang-format on

using NamedNode = std::pair<std::string, const eng::Node*>;

// The pair type turns sprites, labels and particles alike into const eng::Node*, so one list can
// mix them. Entries are appended in the order given, and that order becomes the order of the keys
// under "nodes".
void addNamed(std::vector<NamedNode>& out,
              std::initializer_list<std::pair<const char*, const eng::Node*>> nodes) {
  // A null node is appended like the others, so its name still appears in the dump before the
  // object has been made.
  for (const auto& [name, node] : nodes) out.emplace_back(name, node);
}

// A numbered group of display objects, named `name1`, `name2` ... in the dump.
template <class T, size_t N>
void addNumbered(std::vector<NamedNode>& out, const char* name, const std::array<T*, N>& nodes) {
  // Counting in the names starts at 1 while the array starts at 0: comboSlots[0] is dumped as
  // "comboSlot1". N is deduced from the array, so a group that grows or shrinks needs no change
  // here.
  for (size_t k = 0; k < N; ++k) out.emplace_back(name + std::to_string(k + 1), nodes[k]);
}

// Every display object of the layer by field name (null until ready1 made it).
std::vector<NamedNode> displayNodes(const HelloWorld& b) {
  // The list holds plain pointers and owns nothing, so it must be used while the layer and its
  // nodes are alive. dumpState builds a fresh one for each dump and drops it after the loop.
  std::vector<NamedNode> out;
  addNamed(out, {
                    {"backgroundSprite", b.backgroundSprite},
                    {"flashOverlay", b.flashOverlay},
                    {"playerSprite", b.playerSprite},
                    {"boostMarker", b.boostMarker.get()},
                    {"lastPauseHpLabel", b.lastPauseHpLabel.get()},
                    {"hitSpark", b.hitSpark},
                    {"boundParticle", b.boundParticle},
                    {"boostParticle", b.boostParticle},
                    {"shieldParticle", b.shieldParticle},
                    {"defeatBurst", b.defeatBurst},
                    {"gateParticle", b.gateParticle},
                    {"guardAura", b.guardAura},
                    {"onParticle", b.onParticle},
                    {"boxParticle", b.boxParticle},
                    {"lvupParticle", b.lvupParticle},
                    {"chargeAura", b.chargeAura},
                    {"deathBurst", b.deathBurst},
                    {"pauseButton", b.pauseButton},
                    {"boostSprite", b.boostSprite},
                    {"boltSprite", b.boltSprite},
                    {"ringSprite", b.ringSprite},
                    {"chainSprite", b.chainSprite},
                    {"shieldSprite", b.shieldSprite},
                    {"boundSprite", b.boundSprite},
                    {"techBanner", b.techBanner},
                    {"bossTechBanner", b.bossTechBanner},
                    {"techLabel", b.techLabel},
                    {"bossTechLabel", b.bossTechLabel},
                });
  // The numbered groups are added between the named lists because the calls run in dump order;
  // moving a call moves its keys.
  addNumbered(out, "readySprite", b.readySprites);
  addNamed(out, {
                    {"readyBlinkSprite", b.readyBlinkSprite},
                    {"stageTitleSprite", b.stageTitleSprite},
                });
  // The two groups stay apart by their base names: the first slot gives "comboSlot1" and its label
  // "comboSlotLabel1".
  addNumbered(out, "comboSlot", b.comboSlots);
  addNumbered(out, "comboSlotLabel", b.comboSlotLabels);
  addNamed(out, {
                    {"comboBanner", b.comboBanner},
                    {"comboLabel", b.comboLabel},
                    {"boostLevelBanner", b.boostLevelBanner},
                    {"boostLevelLabel", b.boostLevelLabel},
                    {"boltLevelBanner", b.boltLevelBanner},
                    {"boltLevelLabel", b.boltLevelLabel},
                    {"boundLevelBanner", b.boundLevelBanner},
                    {"boundLevelLabel", b.boundLevelLabel},
                    {"levelUpSprite", b.levelUpSprite},
                    {"boostIcon", b.boostIcon},
                    {"boltIcon", b.boltIcon},
                    {"boundIcon", b.boundIcon},
                    {"hpIcon", b.hpIcon},
                    {"pointsLabel", b.pointsLabel},
                    {"lvupLl", b.lvupLl},
                    {"lvupLv", b.lvupLv},
                    {"lvupLu", b.lvupLu},
                    {"lvupLp", b.lvupLp},
                    {"lvupLbi", b.lvupLbi},
                });
  addNumbered(out, "clearLetter", b.clearLetters);
  // The "hud." names below are flat keys with a dot in them, not a nested object. Some are shorter
  // than the field they read: "hud.health" is healthText, and "hud.leader" is the leaderText
  // label, not the hud.leader pointer to the unit that showLeader follows.
  addNamed(out, {
                    {"stageButton", b.stageButton},
                    {"reviewButton", b.reviewButton},
                    {"shareButton", b.shareButton},
                    {"titleButton", b.titleButton},
                    {"pauseWord", b.pauseWord},
                    {"resultLine", b.resultLine},
                    {"boostChoiceFrame", b.boostChoiceFrame},
                    {"boltChoiceFrame", b.boltChoiceFrame},
                    {"boundChoiceFrame", b.boundChoiceFrame},
                    {"hpChoiceFrame", b.hpChoiceFrame},
                    {"boostChoiceCaption", b.boostChoiceCaption},
                    {"boltChoiceCaption", b.boltChoiceCaption},
                    {"boundChoiceCaption", b.boundChoiceCaption},
                    {"hpChoiceCaption", b.hpChoiceCaption},
                    // The heads-up display and the results panel (hud.cpp).
                    {"hud.health", b.hud.healthText},
                    {"hud.healthBar", b.hud.healthBar},
                    {"hud.leader", b.hud.leaderText},
                    {"hud.leaderBar", b.hud.leaderBar},
                    {"hud.enemies", b.hud.enemiesText},
                    {"hud.aim", b.hud.aim},
                    {"hud.aimCharge", b.hud.aimCharge},
                    {"hud.fallenHero", b.hud.fallenHero},
                    {"hud.results", b.hud.resultsLines},
                    {"hud.newRecord", b.hud.newRecord},
                    {"hud.retry", b.hud.retryButton},
                    {"hud.next", b.hud.nextButton},
                });
  return out;
}

// Both keys are written in either case, so a reader can tell a body at rest (0 and 0) from a node
// without a body (null and null). Units and shots share this form.
void writeVelocity(eng::JsonWriter& out, const eng::PhysicsBody* body) {
  if (body) {
    const eng::Vec2 v = body->velocity();
    out.field("vx", v.x);
    out.field("vy", v.y);
  } else {
    out.key("vx").null();
    out.key("vy").null();
  }
}

// Writes one record of "units". The hit points come in as a general Object because a slot of
// unitHp may hold something other than an Integer.
void writeUnit(eng::JsonWriter& out, const eng::Node* node, const eng::Object* hp) {
  out.beginObject();
  // An empty object keeps the place of a null unit, so position i in the dump is still index i in
  // unitArray. The return also guards the node calls below.
  if (!node) {
    out.endObject();
    return;
  }
  const eng::PhysicsBody* body = node->body();
  out.field("tag", node->tag());
  dump::texture(out, node);
  out.field("x", node->x());
  out.field("y", node->y());
  writeVelocity(out, body);
  // A boost marker stands for itself in unitHp: it has no hit points.
  const auto* hitPoints = dynamic_cast<const eng::Integer*>(hp);
  // The cast gives null both for a null hp and for an object that is not an Integer, and both are
  // dumped as null. A unit with 0 hit points has an Integer and is dumped as 0.
  if (hitPoints)
    out.field("hp", hitPoints->value);
  else
    out.key("hp").null();
  // The battle keeps state of its own in these physics values: a velocityLimit equal to
  // speedLimit::kLockedTarget marks the bolt's target, angularDamping holds the attack mark that
  // takeInitiative tests and sets, and the player's density carries the boost gauge after a
  // pickup. They therefore show more than how the body moves.
  if (body) {
    out.field("velocityLimit", body->velocityLimit());
    out.field("angularDamping", body->angularDamping());
    out.field("density", body->density());
  } else {
    out.key("velocityLimit").null();
    out.key("angularDamping").null();
    out.key("density").null();
  }
  out.field("opacity", node->opacity());
  out.field("scaleX", node->scaleX());
  out.field("scaleY", node->scaleY());
  out.endObject();
}

}  // namespace

// Writes four keys, "battle", "units", "shots" and "nodes", straight into the object the caller
// has open; it neither opens nor closes that outer object. The method is const and takes its
// values from the layer as it stands, so call it between steps, not while unitArray and unitHp are
// being changed.
void HelloWorld::dumpState(eng::JsonWriter& out) const {
  out.key("battle");
  out.beginObject();
  for (const auto& [name, field] : kIntFields) out.field(name, this->*field);
  for (const auto& [name, field] : kFloatFields) out.field(name, this->*field);
  // These two members lie inside a struct, out of reach of the field tables; the dotted names keep
  // them flat beside the other numbers.
  out.field("chainDensity.ordinary", chainDensity.ordinary);
  out.field("chainDensity.leader", chainDensity.leader);
  out.key("visibleSize");
  out.beginObject();
  out.field("width", visibleSize.width);
  out.field("height", visibleSize.height);
  out.endObject();
  // Closes "battle"; the endObject before it closed "visibleSize".
  out.endObject();

  out.key("units");
  out.beginArray();
  // Without a unitArray the key still gets an empty array, so the dump keeps its shape.
  if (unitArray) {
    for (int i = 0; i < unitArray->count(); ++i) {
      // unitHp runs parallel to unitArray, with the hero in slot 0. The bounds check covers a
      // missing or shorter unitHp: with 5 units and 4 entries, i = 4 passes null and that unit's
      // "hp" is written as null.
      const eng::Object* hp = unitHp && i < unitHp->count() ? unitHp->at(i) : nullptr;
      writeUnit(out, unitArray->atAs<eng::Node>(i), hp);
    }
  }
  out.endArray();

  out.key("shots");
  out.beginArray();
  // Shots are picked out by tag from the layer's direct children, so a shot hung under another
  // node would not be listed. They come in the order of the children, which carries no index into
  // another array.
  for (const eng::Ref<eng::Node>& child : children()) {
    const int tag = child->tag();
    // A child is skipped when it has none of the three tags; a new kind of shot with its own tag
    // has to be added here to show up.
    if (tag != tags::kEnemyShot && tag != tags::kBolt && tag != tags::kShotBurst) continue;
    out.beginObject();
    out.field("tag", tag);
    dump::texture(out, child);
    out.field("x", child->x());
    out.field("y", child->y());
    // A shot without a body still gets its record, with null for both speeds.
    writeVelocity(out, child->body());
    out.endObject();
  }
  out.endArray();

  out.key("nodes");
  out.beginObject();
  // The loop keeps the returned list alive until it ends, so the references to its names stay
  // valid throughout.
  for (const auto& [name, node] : displayNodes(*this)) {
    out.key(name);
    // Null nodes are passed on unfiltered and the key is already written, so displayNode has to
    // accept null and write exactly one value for it.
    dump::displayNode(out, node);
  }
  out.endObject();
}
