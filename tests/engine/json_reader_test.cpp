// The JSON reader for what comes from outside: strict, bounded in depth, and saying where a
// document goes wrong.
#include <gtest/gtest.h>

#include "engine/json_reader.h"

namespace eng {
namespace {

// Reads one valid document value by value, then checks that malformed texts and nesting one level
// past the limit are refused with a message.
TEST(JsonReader, ReadsStrictJsonAndSaysWhereItIsNot) {
  std::string error;
  auto v = json::parse(R"({"a":[1,-2.5e+2,true,null,0.5],"s":"\u00e9\ud83d\ude00\n"})", &error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ(v->find("a")->items[1].number, -250);
  // The surrogate pair d83d de00 joins into U+1F600, four bytes of UTF-8.
  EXPECT_EQ(v->find("s")->text, "\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_EQ(v->find("a")->items[0].wholeNumber(0, 10), 1);
  EXPECT_EQ(v->find("a")->items[1].wholeNumber(-1000, 1000), -250);
  // -250 is whole but below -100; 0.5 is within range but not whole.
  EXPECT_FALSE(v->find("a")->items[1].wholeNumber(-100, 100));
  EXPECT_FALSE(v->find("a")->items[4].wholeNumber(0, 1));

  for (const char* bad : {"", "{", "[1,]", "{\"a\":1,\"a\":2}", "01", "1.", "\"\\ud800\"",
                          "\"\xc0\xaf\"", "\"a\nb\"", "[1] x", "1e999", "tru"}) {
    EXPECT_FALSE(json::parse(bad, &error)) << bad;
    EXPECT_NE(error.find("at byte"), std::string::npos);
  }
  const std::string deep(json::kMaxDepth + 1, '['), shallow(json::kMaxDepth, '[');
  // The brackets balance, so depth is the only fault.
  EXPECT_FALSE(json::parse(deep + std::string(json::kMaxDepth + 1, ']'), &error));
  EXPECT_EQ(error.rfind("nested too deep", 0), 0u);
  EXPECT_TRUE(json::parse(shallow + std::string(json::kMaxDepth, ']'), &error));
}

}  // namespace
}  // namespace eng
