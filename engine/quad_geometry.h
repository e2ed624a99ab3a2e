// Where the renderers' quads land on their target, worked out once for both (the window's and the
// browser's): the design area (y up) mapped into target pixels (y down), pictures and particles
// cut down to where their pictures are not clear (engine/picture_fill.h), and quads wholly off the
// target left out. Each renderer only hands the corners and texture coordinates to its own API.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/geometry.h"
#include "engine/picture_fill.h"
#include "engine/texture.h"

namespace eng::quads {

// A target of width x height pixels and where the design area lies on it.
struct Target {
  int width = 0, height = 0;
  // Design points to target pixels.
  float scaleX = 1, scaleY = 1, originX = 0, originY = 0, designHeight = 0;

  Vec2 toPixels(Vec2 p) const {
    return {originX + p.x * scaleX, originY + (designHeight - p.y) * scaleY};
  }
  // True when all four corners lie beyond one edge of the target.
  bool off(const Vec2 (&p)[4]) const {
    auto all = [&](auto beyond) {
      return beyond(p[0]) && beyond(p[1]) && beyond(p[2]) && beyond(p[3]);
    };
    const int w = width, h = height;
    return all([](Vec2 q) { return q.x < 0; }) ||
           all([w](Vec2 q) { return q.x > static_cast<float>(w); }) ||
           all([](Vec2 q) { return q.y < 0; }) ||
           all([h](Vec2 q) { return q.y > static_cast<float>(h); });
  }
};

// A quad to draw: its corners in target pixels (the picture's top left, top right, bottom right,
// bottom left) and the texture coordinates of its top left (u0, v0) and bottom right (u1, v1).
struct Quad {
  Vec2 corners[4];
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Whether any of a picture of `size` design points through `tr` may reach the target (a picture
// wholly off it is not even made a GPU copy of).
inline bool reaches(const Target& target, Size size, const Transform& tr) {
  const Vec2 whole[4] = {target.toPixels(tr.apply({0, size.height})),
                         target.toPixels(tr.apply({size.width, size.height})),
                         target.toPixels(tr.apply({size.width, 0})),
                         target.toPixels(tr.apply({0, 0}))};
  return !target.off(whole);
}

// The quad of the part of the source rectangle `src` (in texels) of a w x h picture of `size`
// design points through `tr` that is not clear (`bounds`); false when nothing of it would be drawn.
inline bool cutQuad(const Target& target, Rect src, Size size, const Transform& tr,
                    const fill::Bounds& bounds, int w, int h, Quad& out) {
  fill::Cut cut;
  if (!fill::cut(src, size, bounds, cut)) return false;
  const Rect& shown = cut.shown;
  const float l = shown.x, r = shown.x + shown.width, b = shown.y, tp = shown.y + shown.height;
  out.corners[0] = target.toPixels(tr.apply({l, tp}));
  out.corners[1] = target.toPixels(tr.apply({r, tp}));
  out.corners[2] = target.toPixels(tr.apply({r, b}));
  out.corners[3] = target.toPixels(tr.apply({l, b}));
  if (target.off(out.corners)) return false;
  const float tw = static_cast<float>(w), th = static_cast<float>(h);
  out.u0 = cut.texels.x / tw;
  out.u1 = (cut.texels.x + cut.texels.width) / tw;
  out.v0 = cut.texels.y / th;
  out.v1 = (cut.texels.y + cut.texels.height) / th;
  return true;
}

// A particle's square on the target: `size` design points across about `centre`, turned by
// `rotation` degrees clockwise on screen (a positive turn in the target's y-down pixels).
struct Square {
  Vec2 centre;
  float half = 0;        // target pixels from the centre to an edge
  float cs = 0, sn = 0;  // the turn's cosine and sine, times half

  Square(const Target& target, Vec2 centreAt, float size, float rotation)
      : centre(target.toPixels(centreAt)), half(size / 2 * target.scaleX) {
    const float rad = rotation * std::numbers::pi_v<float> / 180;
    cs = std::cos(rad) * half;
    sn = std::sin(rad) * half;
  }
  // The point at (u, v) of the square, 0 to 1 across and down its picture.
  Vec2 at(float u, float v) const {
    const float lx = 2 * u - 1, ly = 2 * v - 1;
    return {centre.x + lx * cs - ly * sn, centre.y + lx * sn + ly * cs};
  }
  bool reaches(const Target& target) const {
    const Vec2 whole[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
    return !target.off(whole);
  }
  // Target pixels a texel of its picture `t` (if any) spans (the fewer of across and down).
  float pixelsPerTexel(const Texture* t) const {
    return t ? 2 * half / static_cast<float>(std::max({t->width(), t->height(), 1})) : 1;
  }
  // The quad over the part of its picture `t` that is not clear (`bounds`), or over the whole
  // square when there are no bounds (no picture); false when nothing of it would be drawn.
  bool quad(const Target& target, const Texture* t, const fill::Bounds* bounds, Quad& out) const {
    out.u0 = 0, out.u1 = 1, out.v0 = 0, out.v1 = 1;
    if (bounds) {
      if (bounds->empty()) return false;  // clear everywhere
      const float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
      out.u0 = static_cast<float>(bounds->x0) / tw;
      out.u1 = static_cast<float>(bounds->x1) / tw;
      out.v0 = static_cast<float>(bounds->y0) / th;
      out.v1 = static_cast<float>(bounds->y1) / th;
    }
    out.corners[0] = at(out.u0, out.v0);
    out.corners[1] = at(out.u1, out.v0);
    out.corners[2] = at(out.u1, out.v1);
    out.corners[3] = at(out.u0, out.v1);
    return !target.off(out.corners);
  }
};

// What a draw comes to: the renderer's GPU copy it is drawn from (null for a particle without a
// picture), whether from that copy's half-size (a picture) or double-size (a particle) copy, and
// the quad.
template <class Copy>
struct Drawn {
  Copy* copy = nullptr;
  bool scaled = false;
  Quad quad;
};

// A picture's draw, the source rectangle `src` of `t` at `size` design points through `tr`:
// `gpuCopy(pixelsPerTexel)` gives the renderer's copy of `t` (the picture's `bounds`, its `half`
// copy, if any, and `halfBounds`) or null. False when nothing is drawn.
template <class Copy, class MakeCopy>
bool picture(const Target& target, const Texture* t, Rect src, Size size, const Transform& tr,
             MakeCopy&& gpuCopy, Drawn<Copy>& out) {
  if (!reaches(target, size, tr)) return false;
  const float pixelsPerTexel = fill::pixelsPerTexel(tr, target.scaleX, target.scaleY, size, src);
  out.copy = gpuCopy(pixelsPerTexel);
  if (!out.copy) return false;
  out.scaled = out.copy->half && fill::drawsHalf(pixelsPerTexel);
  return cutQuad(target, src, size, tr, out.scaled ? out.copy->halfBounds : out.copy->bounds,
                 t->width(), t->height(), out.quad);
}

// A particle's draw (its Square), its picture `t` if any: `gpuCopy(pixelsPerTexel)` gives the
// renderer's copy of `t` (the picture's `bounds` and its `doubled` copy, if any) or null. False
// when nothing is drawn.
template <class Copy, class MakeCopy>
bool particle(const Target& target, const Texture* t, Vec2 centre, float size, float rotation,
              MakeCopy&& gpuCopy, Drawn<Copy>& out) {
  const Square square(target, centre, size, rotation);
  if (!square.reaches(target)) return false;
  const float pixelsPerTexel = square.pixelsPerTexel(t);
  out.copy = gpuCopy(pixelsPerTexel);
  out.scaled = out.copy && out.copy->doubled && fill::drawsDouble(pixelsPerTexel);
  return square.quad(target, t, out.copy ? &out.copy->bounds : nullptr, out.quad);
}

}  // namespace eng::quads
