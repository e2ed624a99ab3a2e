// The rules of names and player ids, in UTF-8.
#include "app/board_names.h"

#include "engine/utf8.h"

namespace board_names {

// The ranges hold single code points, so half-width katakana, full-width letters and accented
// letters are refused.
bool nameCharacter(char32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) return true;
  if (cp == '-' || cp == '_' || cp == '.' || cp == ' ') return true;
  return (cp >= 0x3041 && cp <= 0x3096)      // hiragana
         || (cp >= 0x30a1 && cp <= 0x30fa)   // katakana
         || cp == 0x30fc                     // the long vowel mark
         || (cp >= 0x4e00 && cp <= 0x9fff);  // kanji
}

std::optional<std::string> nameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  size_t count = 0;
  // Starting as if after a space lets the test for two spaces also refuse a leading one.
  char32_t previous = ' ';
  for (size_t i = 0; i < name.size();) {
    size_t length = 0;
    // Decoding sets `length` to the bytes used, while `count` below counts characters: twelve
    // kanji are 36 bytes and still pass.
    const char32_t cp = eng::utf8::decode(name, i, length);
    if (length == 0) return "the name is not UTF-8";
    if (!nameCharacter(cp))
      return "the name may hold letters, digits, single spaces, '-', '_' and '.'";
    if (cp == ' ' && previous == ' ')
      return "the name may not start with a space or hold two in a row";
    previous = cp;
    ++count;
    i += length;
  }
  if (previous == ' ') return "the name may not end with a space";
  if (count > kMaxNameLength)
    return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
  return std::nullopt;
}

// Capitals are refused, so one id has one spelling; a new id is made of the same lowercase digits.
bool validPlayerId(std::string_view id) {
  if (id.size() != kPlayerIdLength) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace board_names
