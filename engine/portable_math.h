// Maths that gives the same bits in every build. The C libraries of the desktop and of the
// browser round some functions differently in the last place, and a value the game keeps (the
// chain's angle) then differs between a run and its replay in the other build. These are made
// only of additions, multiplications, divisions and square roots, which both round exactly alike.
#pragma once

namespace eng::portable {

// The angle of (x, y) from the positive x axis, in radians in [-pi, pi], as std::atan2 gives it
// (signed zeros, infinities and NaN included), computed in double and rounded once to float.
float atan2(float y, float x);
double atan2(double y, double x);

}  // namespace eng::portable
