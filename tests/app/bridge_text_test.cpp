// Text for the JNI string constructor: UTF-8 turned into modified UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "engine/jni.h"

namespace {

// Checks the converter against byte tables, valid input in the first test and malformed input in
// the second. Modified UTF-8 differs from UTF-8 in two places: NUL becomes the two bytes C0 80,
// and a character above U+FFFF becomes two surrogates of three bytes each.
TEST(ModifiedUtf8, KeepsTheBasicPlaneAndSplitsTheRestIntoSurrogates) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // For U+1F3AE, taking off 0x10000 leaves 0xF3AE; its upper bits give D83C (ED A0 BC) and its low
  // ten bits DFAE (ED BE AE).
  const Case cases[] = {
      {"ASCII with a line break", "ab\nc", "ab\nc"},
      {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"three-byte", "ミラジオン", "ミラジオン"},
      {"U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"U+10000", "\xF0\x90\x80\x80", "\xED\xA0\x80\xED\xB0\x80"},
      {"U+1F3AE", "\xF0\x9F\x8E\xAE", "\xED\xA0\xBC\xED\xBE\xAE"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
      {"NUL", std::string("a\0b", 3),
       "a\xC0\x80"
       "b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::jni::toModifiedUtf8(c.in), c.out) << c.what;
}

TEST(ModifiedUtf8, ReplacesWhatIsNotUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // A valid sequence cut short costs one replacement, so E3 83 gives one. Bytes that can begin no
  // valid sequence are replaced singly, so E0 80 AF gives three.
  const Case cases[] = {
      {"stray continuation byte",
       "a\x80"
       "b",
       "a" + fffd + "b"},
      {"invalid lead byte", "\xFF", fffd},
      {"cut short at the end", "ok\xE3\x83", "ok" + fffd},
      {"cut short by ASCII", "\xE3\x83z", fffd + "z"},
      {"overlong slash", "\xC0\xAF", fffd + fffd},
      {"overlong three-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::jni::toModifiedUtf8(c.in), c.out) << c.what;
}

}  // namespace
