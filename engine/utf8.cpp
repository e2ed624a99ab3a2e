// UTF-8's sequences (utf8.h).
#include "engine/utf8.h"

namespace eng::utf8 {

// The byte at text[at] is read before the size is tested, so at must be below text.size().
char32_t decode(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(at);
  // Lead bytes 0x80 to 0xc1 get 0: continuation bytes cannot lead, and 0xc0 and 0xc1 could only
  // begin overlong two-byte forms. That is why the overlong test below looks at lengths 3 and 4
  // alone.
  length = c < 0x80                   ? 1
           : (c >= 0xc2 && c <= 0xdf) ? 2
           : (c >= 0xe0 && c <= 0xef) ? 3
           : (c >= 0xf0 && c <= 0xf4) ? 4
                                      : 0;
  if (length == 0 || at + length > text.size()) return length = 0;
  char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1f) : length == 3 ? (c & 0x0f) : (c & 0x07);
  // A continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
  for (size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xc0) != 0x80) return length = 0;
    cp = (cp << 6) | (byte(at + k) & 0x3f);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return length = 0;
  return cp;
}

// The ranges pick the shortest form: 0x20AC takes the three-byte branch and gives E2 82 AC.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

}  // namespace eng::utf8
