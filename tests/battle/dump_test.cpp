// The battle's part of the state dump: fields by name, units in order, shots, display objects.
#include <string>

#include "battle_fixture.h"
#include "engine/json.h"

namespace battle_test {
namespace {

std::string dumpOf(const HelloWorld& b) {
  eng::JsonWriter out;
  out.beginObject();
  b.dumpState(out);
  out.endObject();
  return out.str();
}

// The text of the value under `key` when it is an object or an array (brackets matched).
std::string section(const std::string& json, const std::string& key) {
  const std::string head = "\"" + key + "\":";
  size_t at = json.find(head);
  if (at == std::string::npos) return "";
  at += head.size();
  const char open = json[at], close = open == '{' ? '}' : ']';
  if (open != '{' && open != '[') return "";
  int depth = 0;
  for (size_t i = at; i < json.size(); ++i) {
    if (json[i] == open) ++depth;
    if (json[i] == close && --depth == 0) return json.substr(at, i - at + 1);
  }
  return "";
}

TEST_F(BattleTest, DumpWritesFieldsUnitsShotsAndNodes) {
  HelloWorld& b = startBattle(1);
  runUntil(7.0);
  b.cameraX = 12.5f;
  b.chainDensity.leader = 2.5f;
  eng::Ref<eng::Sprite> shot = eng::Sprite::createWithTexture(b.bomb2Tex);
  shot->setPosition(300, 400);
  b.addChild(shot, 0, 7);
  const std::string json = dumpOf(b);

  const std::string battle = section(json, "battle");
  for (const char* field : {"\"battlePhase\":98", "\"enemiesLeft\":20", "\"cameraX\":12.5",
                            "\"spawnCount\":1", "\"attackState\":0", "\"bl\":1", "\"ps\":0.0",
                            "\"chainDensity.leader\":2.5", "\"chainDensity.ordinary\":0.0"})
    EXPECT_NE(battle.find(field), std::string::npos) << field << " in " << battle;

  const std::string units = section(json, "units");
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.find("{\"tag\":0,"), 1u) << "the player comes first: " << units;
  EXPECT_NE(units.find("\"hp\":5000"), std::string::npos);
  EXPECT_NE(units.find("\"tag\":3"), std::string::npos) << "the first enemy follows";

  const std::string shots = section(json, "shots");
  EXPECT_NE(shots.find("{\"tag\":7,\"texture\":\"bomb2.png\",\"x\":300.0,\"y\":400.0"),
            std::string::npos)
      << shots;

  const std::string nodes = section(json, "nodes");
  const std::string pause = section(nodes, "pauseButton");
  EXPECT_NE(pause.find("\"opacity\":255"), std::string::npos) << pause;
  EXPECT_NE(pause.find("\"texture\":\"pausebutton.png\""), std::string::npos) << pause;
  EXPECT_NE(section(nodes, "techLabel").find("\"text\":\"ぶちかまし\""), std::string::npos);
  EXPECT_NE(section(nodes, "hitSpark").find("\"active\":false"), std::string::npos);
}

TEST_F(BattleTest, DumpBeforeTheSpritesExistHasNullNodes) {
  HelloWorld& b = startBattle(1);
  const std::string json = dumpOf(b);
  EXPECT_EQ(section(json, "units"), "[]");
  EXPECT_NE(section(json, "nodes").find("\"pauseButton\":null"), std::string::npos);
  EXPECT_NE(section(json, "battle").find("\"battlePhase\":101"), std::string::npos);
}

}  // namespace
}  // namespace battle_test
