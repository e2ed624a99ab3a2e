// The rules of names and player ids, in UTF-8.
#include "app/board_names.h"

namespace board_names {

namespace {

// The code point at s[i] and its length; 0 for a byte that does not start a well-formed
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF).
char32_t decode(std::string_view s, size_t i, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  length = c < 0x80                   ? 1
           : (c >= 0xc2 && c <= 0xdf) ? 2
           : (c >= 0xe0 && c <= 0xef) ? 3
           : (c >= 0xf0 && c <= 0xf4) ? 4
                                      : 0;
  if (length == 0 || i + length > s.size()) return length = 0;
  char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1f) : length == 3 ? (c & 0x0f) : (c & 0x07);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return length = 0;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return length = 0;
  return cp;
}

}  // namespace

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
  char32_t previous = ' ';
  for (size_t i = 0; i < name.size();) {
    size_t length = 0;
    const char32_t cp = decode(name, i, length);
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

bool validPlayerId(std::string_view id) {
  if (id.size() != kPlayerIdLength) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace board_names
