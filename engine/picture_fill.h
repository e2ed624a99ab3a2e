// What a renderer can leave out when it draws a picture, decided once from the picture's pixels
// when its GPU copy is made. On a software rasteriser every pixel a quad covers costs, so both
// renderers (the window's and the browser's) draw the same way:
// - a quad only over the part of its picture that is not wholly clear (the clear rest would leave
//   the target as it is), with a texel to spare for the filtering's reach;
// - a wholly opaque picture at full opacity without blending (the same pixels);
// - a picture without an edge anywhere (neighbouring texels a level apart at most, such as a soft
//   gradient) at the nearest texel, within a level or two of the filtered sample;
// - a picture first drawn at half its size or less also from a copy at half its size (each texel
//   the mean of four, as a mipmap level is made): a quarter of the texels to reach through;
// - a soft particle picture (neighbouring texels at most kSoftLevels apart once weighed by their
//   alpha) first drawn enlarged half as much again or more from a copy at twice its size, filtered
//   once and sampled at the nearest texel: every sample a quarter of a texel from one the filter
//   would take, within half of kSoftLevels times the particle's opacity.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"

namespace eng::fill {

// The texels (x0 <= x < x1, y0 <= y < y1) outside which a picture is wholly clear; empty for a
// picture clear everywhere.
struct Bounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct Facts {
  Bounds bounds;         // widened by a texel on each side
  bool opaque = true;    // every texel
  bool nearest = false;  // no edges: sampled at the nearest texel
};

// The bounds and opacity of a w x h RGBA picture (straight alpha, row 0 at the top), and whether
// it has edges when `edges` is asked for (the longer scan).
Facts factsOf(const uint8_t* rgba, int w, int h, bool edges = true);

// Target pixels a texel of src spans, across and down (the larger of the two), for a quad of
// `size` design points through `tr` at the renderer's scale (target pixels a design point).
float pixelsPerTexel(const Transform& tr, float scaleX, float scaleY, Size size, Rect src);

// Whether a picture first drawn at this many target pixels a texel gets a half-size copy, and
// whether a draw at this many uses it.
bool wantsHalf(float pixelsPerTexel, int w, int h);
inline bool drawsHalf(float pixelsPerTexel) {
  return pixelsPerTexel <= 0.5f;
}
// Whether a particle picture first drawn at this many target pixels a texel gets a double-size
// copy (only a soft one does), and whether a draw at this many uses it.
bool wantsDouble(float pixelsPerTexel, const uint8_t* rgba, int w, int h);
inline bool drawsDouble(float pixelsPerTexel) {
  return pixelsPerTexel >= 1;
}

// The part of the source rectangle `src` (in texels) of a quad of `size` design points that is not
// clear: `texels` in the whole picture's texels, and where that lies in the node's space (y up,
// the source's top row at size.height). False when nothing but clear texels would be drawn.
struct Cut {
  Rect texels;
  Rect shown;
};
bool cut(Rect src, Size size, const Bounds& bounds, Cut& out);

// Bounds of a copy at 1/k of the picture's size in the whole picture's texels.
inline Bounds scaled(Bounds b, int k) {
  return {k * b.x0, k * b.y0, k * b.x1, k * b.y1};
}

// The RGBA pixels of a w x h picture (w and h even) at half its size, each texel the mean of the
// four it stands for.
std::vector<uint8_t> halvedPixels(const uint8_t* rgba, int w, int h);
// True when no two neighbouring texels (across or down) differ by more than `levels`, their
// colour weighed by their alpha (what a texel adds to a drawing), nor in their alpha.
bool softPicture(const uint8_t* rgba, int w, int h, int levels);
// How soft a particle's picture must be to be drawn enlarged from its double-size copy.
constexpr int kSoftLevels = 32;
// The RGBA pixels of a w x h picture at twice its size, each texel the filtered sample (bilinear,
// edges clamped) of the picture at its centre.
std::vector<uint8_t> doubledPixels(const uint8_t* rgba, int w, int h);

}  // namespace eng::fill
