// Decimal text of floats and doubles, written and read the same way by every build, so that the
// desktop program and the browser build write the same bytes for the same values and accept
// the same numbers (the browser's C++ library has no floating-point std::to_chars and
// std::from_chars).
//
// Writing: the shortest text that reads back as the same value, in "%f" or "%e" style, whichever
// is shorter (fixed on a tie), e.g. 0.5, 1e-05, 123456792, -0.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// Appends the text of a finite value.
void appendShortest(std::string& out, float v);
void appendShortest(std::string& out, double v);

// Reading: the whole text is one number, [-]DIGITS[.DIGITS][(e|E)[+|-]DIGITS] (a point needs a
// digit on one side), or inf, infinity or nan in any case. No leading '+', no spaces, no
// hexadecimal. False (out untouched) for anything else, and for a finite number too large for
// the type or one that is not zero but would read as zero.
bool readDecimal(std::string_view text, double& out);
bool readDecimal(std::string_view text, float& out);

}  // namespace eng
