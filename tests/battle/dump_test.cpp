// The battle's part of the state dump: fields by name, units in order, shots, display objects.
#include <string>
#include <utility>
#include <vector>

#include "battle_fixture.h"
#include "engine/json.h"
#include "tests/common/json_reader.h"

namespace battle_test {
namespace {

using testjson::Json;

// Checks the battle's state dump by writing it to JSON, parsing the text back and reading the
// result. dumpOf opens and closes the outer object itself, because dumpState only adds members to
// one that is already open. keysOf keeps the written order, so comparing its result fixes the
// order of the keys as well as their names. One test dumps a battle with units, a shot and display
// objects in place; the other dumps one whose sprites have not been made.
Json dumpOf(const HelloWorld& b) {
  eng::JsonWriter out;
  out.beginObject();
  b.dumpState(out);
  out.endObject();
  return testjson::parseJson(out.str());
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.members) keys.push_back(key);
  return keys;
}

TEST_F(BattleTest, DumpWritesFieldsUnitsShotsAndNodes) {
  HelloWorld& b = startBattle(1);
  runUntil(7.0);
  // 12.5 and 2.5 are exact in binary, so the values survive the trip through text and can be
  // compared with EXPECT_EQ.
  b.cameraX = 12.5f;
  b.chainDensity.leader = 2.5f;
  eng::Ref<eng::Sprite> shot = eng::Sprite::createWithTexture(b.bomb2Tex);
  shot->setPosition(300, 400);
  b.addChild(shot, 0, 7);
  const Json dump = dumpOf(b);

  const Json& battle = dump["battle"];
  const std::pair<const char*, double> fields[] = {
      {"battlePhase", 98}, {"enemiesLeft", 20},          {"cameraX", 12.5},
      {"spawnCount", 1},   {"attackState", 0},           {"bl", 1},
      {"ps", 0.0},         {"chainDensity.leader", 2.5}, {"chainDensity.ordinary", 0.0}};
  for (const auto& [field, value] : fields) {
    // Several expected values are 0, so the kind is asserted first; a zero read from an entry that
    // is no number cannot pass.
    ASSERT_EQ(battle[field].kind, Json::Kind::Number) << field;
    EXPECT_EQ(battle[field].number, value) << field;
  }

  const Json& units = dump["units"];
  ASSERT_GE(units.items.size(), 2u);
  EXPECT_EQ(units[0]["tag"].asInt(), 0) << "the player comes first";
  EXPECT_EQ(units[0]["hp"].asInt(), 5000);
  EXPECT_EQ(units[1]["tag"].asInt(), 3) << "the first enemy follows";
  EXPECT_EQ(keysOf(units[0]),
            (std::vector<std::string>{"tag", "texture", "x", "y", "vx", "vy", "hp", "velocityLimit",
                                      "angularDamping", "density", "opacity", "scaleX", "scaleY"}));

  // The battle may have shots of its own, so the placed one is found by picture and x together.
  const Json* placed = nullptr;
  for (const Json& s : dump["shots"].items)
    if (s["texture"].text == "bomb2.png" && s["x"].number == 300.0) placed = &s;
  ASSERT_NE(placed, nullptr) << "the shot placed by the test";
  EXPECT_EQ(keysOf(*placed), (std::vector<std::string>{"tag", "texture", "x", "y", "vx", "vy"}));
  EXPECT_EQ((*placed)["tag"].asInt(), 7);
  EXPECT_EQ((*placed)["y"].number, 400.0);

  const Json& nodes = dump["nodes"];
  EXPECT_EQ(nodes["pauseButton"]["opacity"].asInt(), 255);
  EXPECT_EQ(nodes["pauseButton"]["texture"].text, "pausebutton.png");
  EXPECT_EQ(nodes["techLabel"]["text"].text, "ぶちかまし");
  // The kind is checked as well because false alone could also come from an entry that is no
  // boolean.
  EXPECT_EQ(nodes["hitSpark"]["active"].kind, Json::Kind::Bool);
  EXPECT_FALSE(nodes["hitSpark"]["active"].boolean);
  // The numbered display objects keep their numbered names.
  EXPECT_EQ(nodes["readySprite8"]["texture"].text, "ready8.png");
  EXPECT_EQ(nodes["clearLetter10"]["texture"].text, "r.png");
  EXPECT_TRUE(nodes.has("comboSlotLabel10"));
}

TEST_F(BattleTest, DumpBeforeTheSpritesExistHasNullNodes) {
  HelloWorld& b = startBattle(1);
  const Json dump = dumpOf(b);
  // Without units the list is still written, as an empty array, while a missing display object
  // keeps its key with a null value.
  EXPECT_EQ(dump["units"].kind, Json::Kind::Array);
  EXPECT_TRUE(dump["units"].items.empty());
  EXPECT_TRUE(dump["nodes"].has("pauseButton"));
  EXPECT_TRUE(dump["nodes"]["pauseButton"].isNull());
  EXPECT_EQ(dump["battle"]["battlePhase"].asInt(), 101);
}

}  // namespace
}  // namespace battle_test
