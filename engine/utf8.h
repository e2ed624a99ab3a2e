// UTF-8, read and written in one place: the code point a sequence holds, and the sequence of a
// code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

// The code point of the sequence at text[at], its length in `length`; 0 with `length` 0 when the
// bytes there are not a well-formed sequence (cut short, an overlong form, a surrogate, above
// U+10FFFF).
char32_t decode(std::string_view text, size_t at, size_t& length);

// Appends the sequence of a code point (at most U+10FFFF).
void append(std::string& out, char32_t cp);

}  // namespace eng::utf8
