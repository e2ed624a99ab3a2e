// Rasteriser implementation: signed distances, coverage compositing, blur and image output.
#include "tools/assetgen/canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace gen {

namespace {
// Draws vector shapes into a float image by evaluating distance functions per pixel. A Shape pairs
// a signed distance, negative inside, with a box that bounds the work, and the combining operators
// wrap these functions into new ones. A Paint maps a canvas point to a colour. The fill methods
// visit the pixel centres in the clipped box, turn distance into coverage or glow strength and
// blend the paint's colour in. Pixels are stored premultiplied, four floats each, while Rgba
// values are straight; load multiplies by alpha and at() divides it out again for saving.
constexpr float kPi = 3.14159265358979f;
float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
// Starts from the first point, so the list must not be empty.
Box pointsBox(const std::vector<Vec>& pts) {
  Box b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const Vec& p : pts) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}
}  // namespace

// With y pointing down, positive angles turn clockwise on screen: (1, 0) turned by 90 degrees
// becomes (0, 1), which is downwards.
Vec rotate(Vec p, float degrees) {
  float r = degrees * kPi / 180.0f;
  float c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Vec polar(Vec centre, float radius, float degrees) {
  float r = degrees * kPi / 180.0f;
  return {centre.x + radius * std::cos(r), centre.y + radius * std::sin(r)};
}

// Takes 0xRRGGBB; 0x4a9ee8 gives 74, 158 and 232 out of 255, or about 0.29, 0.62 and 0.91.
Rgba hex(uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

// Also blends alpha and does not clamp t, so callers keep it within 0 to 1.
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba withAlpha(Rgba c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}
Rgba lighter(Rgba c, float amount) {
  return mix(c, Rgba{1, 1, 1, c.a}, amount);
}
Rgba darker(Rgba c, float amount) {
  return mix(c, Rgba{0, 0, 0, c.a}, amount);
}

Box unite(Box a, Box b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
Box grow(Box b, float by) {
  return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by};
}

Shape circle(Vec c, float r) {
  return {[c, r](Vec p) { return length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

// An estimate of the distance, exact at the outline: the scaled radius k0 is corrected by its
// slope k1. For radii 100 and 50, a point 110 to the right has k0 = 1.1 and k1 = 0.011, which
// gives 1.1 * 0.1 / 0.011 = 10.
Shape ellipse(Vec c, float rx, float ry) {
  return {[c, rx, ry](Vec p) {
            Vec q = p - c;
            float k0 = std::sqrt((q.x / rx) * (q.x / rx) + (q.y / ry) * (q.y / ry));
            float k1 = std::sqrt((q.x / (rx * rx)) * (q.x / (rx * rx)) +
                                 (q.y / (ry * ry)) * (q.y / (ry * ry)));
            // At the very centre both terms vanish and the division would be 0 / 0.
            if (k1 < 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.0f) / k1;
          },
          {c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}

Shape roundRect(Vec c, float hw, float hh, float cr) {
  // A corner radius beyond the shorter half side would turn the inner rectangle inside out.
  cr = std::min({cr, hw, hh});
  return {[c, hw, hh, cr](Vec p) {
            // Measures from a rectangle inset by the corner radius, then takes the radius off
            // again. With hw = 100 and cr = 10, a point 105 to the right has qx = 15 and ends up 5
            // outside.
            float qx = std::fabs(p.x - c.x) - (hw - cr);
            float qy = std::fabs(p.y - c.y) - (hh - cr);
            float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                                      std::max(qy, 0.0f) * std::max(qy, 0.0f));
            return outside + std::min(std::max(qx, qy), 0.0f) - cr;
          },
          {c.x - hw, c.y - hh, c.x + hw, c.y + hh}};
}

Shape polygon(std::vector<Vec> v) {
  // The box must be taken before the list is moved into the lambda.
  Box box = pointsBox(v);
  return {[v = std::move(v)](Vec p) {
            float d = dot(p - v[0], p - v[0]);
            float s = 1.0f;
            size_t n = v.size();
            // j trails i and starts at the last vertex, which closes the outline without repeating
            // the first point.
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
              Vec e = v[j] - v[i];
              Vec w = p - v[i];
              // The small floor on the divisor keeps duplicate vertices from dividing by zero.
              // Distances stay squared until the end to save a root per edge.
              float t = std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9f), 0.0f, 1.0f);
              Vec b = w - e * t;
              d = std::min(d, dot(b, b));
              // Flips the sign for each edge that a horizontal ray from p crosses, so either
              // winding direction works. One comparison includes its end and the other does not,
              // so a vertex shared by two edges is not counted twice.
              bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          box};
}

Shape capsule(Vec a, Vec b, float r) {
  return taper(a, b, r, r);
}

// The radius changes evenly along the axis from ra at a to rb at b. If both ends coincide, t is 0
// and the result is a circle of radius ra.
Shape taper(Vec a, Vec b, float ra, float rb) {
  Box box = grow(pointsBox({a, b}), std::max(ra, rb));
  return {[a, b, ra, rb](Vec p) {
            Vec ab = b - a;
            float t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-9f), 0.0f, 1.0f);
            return length(p - (a + ab * t)) - (ra + (rb - ra) * t);
          },
          box};
}

Shape ring(Vec c, float r, float th) {
  return {[c, r, th](Vec p) { return std::fabs(length(p - c) - r) - th * 0.5f; },
          grow(Box{c.x - r, c.y - r, c.x + r, c.y + r}, th * 0.5f)};
}

Shape star(Vec c, int points, float outer, float inner, float rot) {
  std::vector<Vec> v;
  for (int i = 0; i < points * 2; ++i)
    v.push_back(polar(c, (i % 2) ? inner : outer, rot - 90.0f + i * 180.0f / points));
  return polygon(std::move(v));
}

Shape arc(Vec c, float r, float th, float fromDeg, float toDeg) {
  Vec ea = polar(c, r, fromDeg), eb = polar(c, r, toDeg);
  return {[c, r, th, fromDeg, toDeg, ea, eb](Vec p) {
            Vec q = p - c;
            float ang = std::atan2(q.y, q.x) * 180.0f / kPi;
            // Angle past the start, wrapped into 0 to 360; the 720 keeps fmod's input positive.
            // For an arc from 300 to 420, a point at 30 gives 450, then 90, which is within the
            // span of 120.
            float rel = std::fmod(ang - fromDeg + 720.0f, 360.0f);
            if (rel <= toDeg - fromDeg) return std::fabs(length(q) - r) - th * 0.5f;
            // Beyond the span, the distance to the nearer end point gives the stroke round caps.
            return std::min(length(p - ea), length(p - eb)) - th * 0.5f;
          },
          grow(Box{c.x - r, c.y - r, c.x + r, c.y + r}, th * 0.5f)};
}

Shape operator|(const Shape& a, const Shape& b) {
  return {[da = a.distance, db = b.distance](Vec p) { return std::min(da(p), db(p)); },
          unite(a.box, b.box)};
}
Shape operator&(const Shape& a, const Shape& b) {
  // Only the overlap can be covered. Boxes that lie far apart give an inverted box, and the pixel
  // loops then do not run.
  Box box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1),
          std::min(a.box.y1, b.box.y1)};
  return {[da = a.distance, db = b.distance](Vec p) { return std::max(da(p), db(p)); }, box};
}
Shape operator-(const Shape& a, const Shape& b) {
  // Negating b's distance swaps its inside and outside. Cutting cannot enlarge a, so its box still
  // holds.
  return {[da = a.distance, db = b.distance](Vec p) { return std::max(da(p), -db(p)); }, a.box};
}
Shape inflate(const Shape& s, float by) {
  // A negative `by` shrinks the shape but leaves the box alone, which is merely larger than
  // needed.
  return {[d = s.distance, by](Vec p) { return d(p) - by; }, grow(s.box, std::max(by, 0.0f))};
}
Shape outlineOf(const Shape& s, float width) {
  return {[d = s.distance, width](Vec p) { return std::fabs(d(p)) - width * 0.5f; },
          grow(s.box, width * 0.5f)};
}
Shape rotated(const Shape& s, Vec pivot, float deg) {
  std::vector<Vec> corners{
      {s.box.x0, s.box.y0}, {s.box.x1, s.box.y0}, {s.box.x0, s.box.y1}, {s.box.x1, s.box.y1}};
  for (Vec& v : corners) v = pivot + rotate(v - pivot, deg);
  // The query point is turned back by the opposite angle, which looks the same as turning the
  // shape. The box encloses the four turned corners, so it may be loose.
  return {[d = s.distance, pivot, deg](Vec p) { return d(pivot + rotate(p - pivot, -deg)); },
          pointsBox(corners)};
}
Shape moved(const Shape& s, Vec by) {
  return {[d = s.distance, by](Vec p) { return d(p - by); },
          {s.box.x0 + by.x, s.box.y0 + by.y, s.box.x1 + by.x, s.box.y1 + by.y}};
}
Shape scaled(const Shape& s, Vec pivot, float f) {
  Vec a = pivot + (Vec{s.box.x0, s.box.y0} - pivot) * f;
  Vec b = pivot + (Vec{s.box.x1, s.box.y1} - pivot) * f;
  // Distances are multiplied back by f so that they stay in pixels and edges keep a one-pixel
  // ramp. f must be above zero, or the division fails or the sign flips.
  return {[d = s.distance, pivot, f](Vec p) { return d(pivot + (p - pivot) * (1.0f / f)) * f; },
          pointsBox({a, b})};
}
Shape mirroredX(const Shape& s, float axis) {
  return {[d = s.distance, axis](Vec p) {
            return d({2 * axis - p.x, p.y});
          },
          {2 * axis - s.box.x1, s.box.y0, 2 * axis - s.box.x0, s.box.y1}};
}

Paint solid(Rgba c) {
  return [c](Vec) { return c; };
}
Paint linear(Vec from, Vec to, Rgba a, Rgba b) {
  Vec d = to - from;
  float len2 = std::max(dot(d, d), 1e-6f);
  // Projects p on the line and clamps, so the end colours continue beyond both ends. If the two
  // points coincide, the result is a everywhere.
  return [=](Vec p) { return mix(a, b, clamp01(dot(p - from, d) / len2)); };
}
Paint linear3(Vec from, Vec to, Rgba a, Rgba mid, Rgba b) {
  Vec d = to - from;
  float len2 = std::max(dot(d, d), 1e-6f);
  return [=](Vec p) {
    float t = clamp01(dot(p - from, d) / len2);
    return t < 0.5f ? mix(a, mid, t * 2) : mix(mid, b, t * 2 - 1);
  };
}
Paint radial(Vec c, float r, Rgba inner, Rgba outer) {
  return [=](Vec p) { return mix(inner, outer, clamp01(length(p - c) / r)); };
}

// Unsigned arithmetic wraps in a defined way, so the values are the same on every platform. Zero
// maps to zero.
uint32_t hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

float noise(float x, float y, uint32_t seed) {
  // floor, unlike a plain cast, rounds -0.3 down to -1, so cells stay regular left of and above
  // zero.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  auto lattice = [seed](int a, int b) {
    uint32_t h = hash32(static_cast<uint32_t>(a) * 73856093u ^
                        static_cast<uint32_t>(b) * 19349663u ^ hash32(seed));
    // Keeps 24 bits, which a float holds exactly, and maps them to 0 to 1 with both ends included.
    return (h & 0xffffff) / 16777215.0f;
  };
  // Eased weights have no slope at the lattice points, which hides the creases of plain linear
  // blending.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float top = lattice(xi, yi) + (lattice(xi + 1, yi) - lattice(xi, yi)) * sx;
  float bottom = lattice(xi, yi + 1) + (lattice(xi + 1, yi + 1) - lattice(xi, yi + 1)) * sx;
  return top + (bottom - top) * sy;
}

float fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += noise(x, y, seed + i * 101u) * amp;
    total += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum / total;
}

float Dice::uniform() {
  // The constant moves a zero state on, since hash32 would return zero for it again.
  state_ = hash32(state_ + 0x9e3779b9u);
  // Dividing 24 bits by 2 to the 24th keeps the result below 1.
  return (state_ >> 8) / 16777216.0f;
}

Canvas::Canvas(int w, int h) : width_(w), height_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Canvas::clear(Rgba c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

// Takes a straight colour and a pixel index, not a float offset. Coverage scales alpha, and
// anything fully transparent returns early.
void Canvas::blendPixel(int index, Rgba c, float coverage, bool additive) {
  float a = clamp01(c.a * coverage);
  if (a <= 0) return;
  float* d = &px_[static_cast<size_t>(index) * 4];
  if (additive) {
    d[0] = std::min(1.0f, d[0] + c.r * a);
    d[1] = std::min(1.0f, d[1] + c.g * a);
    d[2] = std::min(1.0f, d[2] + c.b * a);
    d[3] = std::min(1.0f, d[3] + a);
    // Alpha may not fall below any colour channel, or at() would divide to values above 1.
    d[3] = std::max({d[3], d[0], d[1], d[2]});
    return;
  }
  // Premultiplied "over": white at a = 0.25 on opaque black leaves 0.25 in each colour and alpha
  // 1.
  float k = 1.0f - a;
  d[0] = c.r * a + d[0] * k;
  d[1] = c.g * a + d[1] * k;
  d[2] = c.b * a + d[2] * k;
  d[3] = a + d[3] * k;
}

namespace {
struct Span {
  int x0, y0, x1, y1;
};
// Pixel range with exclusive ends, widened by at least a pixel so the soft edge is not cut off. A
// side from 10.4 to 20.2 gives 9 up to, but not including, 23.
Span clip(Box b, int w, int h) {
  return {std::max(0, static_cast<int>(std::floor(b.x0)) - 1),
          std::max(0, static_cast<int>(std::floor(b.y0)) - 1),
          std::min(w, static_cast<int>(std::ceil(b.x1)) + 2),
          std::min(h, static_cast<int>(std::ceil(b.y1)) + 2)};
}
}  // namespace

void Canvas::fill(const Shape& s, const Paint& p, float opacity) {
  Span sp = clip(s.box, width_, height_);
  for (int y = sp.y0; y < sp.y1; ++y)
    for (int x = sp.x0; x < sp.x1; ++x) {
      Vec q{x + 0.5f, y + 0.5f};
      // A ramp one pixel wide across the outline: 0.5 inside is full coverage, on the line is
      // half, 0.5 outside is none.
      float cov = clamp01(0.5f - s.distance(q));
      if (cov <= 0) continue;
      blendPixel(y * width_ + x, p(q), cov * opacity, false);
    }
}

void Canvas::inked(const Shape& s, const Paint& p, float ink, Rgba inkColor) {
  // The enlarged shape goes down first and the real one on top, which leaves a rim `ink` pixels
  // wide. A translucent paint lets the ink show through.
  fill(inflate(s, ink), inkColor);
  fill(s, p);
}

void Canvas::glow(const Shape& s, float radius, Rgba c, bool additive) {
  // Five radii out the strength has dropped to about 0.7%, so the work stops there.
  Span sp = clip(grow(s.box, radius * 5), width_, height_);
  for (int y = sp.y0; y < sp.y1; ++y)
    for (int x = sp.x0; x < sp.x1; ++x) {
      Vec q{x + 0.5f, y + 0.5f};
      float d = s.distance(q);
      float k = d <= 0 ? 1.0f : std::exp(-d / radius);
      if (k < 0.004f) continue;
      blendPixel(y * width_ + x, c, k, additive);
    }
}

void Canvas::shade(const Shape& s, const Paint& p, float opacity) {
  Span sp = clip(s.box, width_, height_);
  for (int y = sp.y0; y < sp.y1; ++y)
    for (int x = sp.x0; x < sp.x1; ++x) {
      Vec q{x + 0.5f, y + 0.5f};
      float cov = clamp01(0.5f - s.distance(q));
      if (cov <= 0) continue;
      float* d = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
      if (d[3] <= 0) continue;
      Rgba c = p(q);
      float a = clamp01(c.a * cov * opacity);
      // Colours what is already there and leaves alpha alone. The extra factor d[3] keeps the
      // result premultiplied: half white on black at alpha 0.5 stores 0.25, which reads back as
      // 0.5.
      d[0] = c.r * a * d[3] + d[0] * (1 - a);
      d[1] = c.g * a * d[3] + d[1] * (1 - a);
      d[2] = c.b * a * d[3] + d[2] * (1 - a);
    }
}

void Canvas::paintAll(const Paint& p) {
  // Blends instead of replacing, so a paint may return a transparent colour to leave a pixel
  // untouched.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) blendPixel(y * width_ + x, p({x + 0.5f, y + 0.5f}), 1, false);
}

void Canvas::draw(const Canvas& src, int ox, int oy, float opacity, bool additive) {
  for (int y = 0; y < src.height_; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= height_) continue;
    for (int x = 0; x < src.width_; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= width_) continue;
      const float* s = &src.px_[(static_cast<size_t>(y) * src.width_ + x) * 4];
      if (s[3] <= 0) continue;
      float* d = &px_[(static_cast<size_t>(ty) * width_ + tx) * 4];
      if (additive) {
        for (int i = 0; i < 3; ++i) d[i] = std::min(1.0f, d[i] + s[i] * opacity);
        d[3] = std::max({std::min(1.0f, d[3] + s[3] * opacity), d[0], d[1], d[2]});
      } else {
        // The source is already premultiplied, so opacity alone scales it, and alpha follows the
        // same formula as the colours.
        float k = 1 - s[3] * opacity;
        for (int i = 0; i < 4; ++i) d[i] = s[i] * opacity + d[i] * k;
      }
    }
  }
}

void Canvas::fillMask(const std::vector<float>& mask, int mw, int mh, float fx, float fy,
                      const Paint& p, float opacity) {
  // Whole-pixel placement uses the mask values as they are, without resampling. The paint is still
  // asked in canvas coordinates, so a gradient is positioned on the canvas and not on the mask.
  int ox = static_cast<int>(std::lround(fx)), oy = static_cast<int>(std::lround(fy));
  for (int y = 0; y < mh; ++y) {
    int ty = y + oy;
    if (ty < 0 || ty >= height_) continue;
    for (int x = 0; x < mw; ++x) {
      int tx = x + ox;
      if (tx < 0 || tx >= width_) continue;
      float m = mask[static_cast<size_t>(y) * mw + x];
      if (m <= 0) continue;
      blendPixel(ty * width_ + tx, p({tx + 0.5f, ty + 0.5f}), m * opacity, false);
    }
  }
}

void Canvas::blur(float radius) {
  // Half width of the averaging window: radius 10 gives 5, a window of 11 pixels. Three rounds of
  // this box blur come close to a Gaussian.
  int r = std::max(1, static_cast<int>(radius / 1.7f));
  std::vector<float> tmp(px_.size());
  auto pass = [&](bool horizontal) {
    int n = horizontal ? width_ : height_, lines = horizontal ? height_ : width_;
    for (int l = 0; l < lines; ++l) {
      auto idx = [&](int i) {
        // Indices past the border repeat the edge pixel, so the window always has 2r + 1 samples.
        i = std::clamp(i, 0, n - 1);
        return horizontal ? (static_cast<size_t>(l) * width_ + i) * 4
                          : (static_cast<size_t>(i) * width_ + l) * 4;
      };
      float acc[4] = {0, 0, 0, 0};
      for (int i = -r; i <= r; ++i)
        for (int c = 0; c < 4; ++c) acc[c] += px_[idx(i) + c];
      for (int i = 0; i < n; ++i) {
        size_t o = idx(i);
        for (int c = 0; c < 4; ++c) tmp[o + c] = acc[c] / (2 * r + 1);
        // The sum slides by one pixel, adding one and dropping one, so the cost does not grow with
        // the radius. Output goes to tmp because the dropped pixel must still have its unblurred
        // value.
        size_t add = idx(i + r + 1), sub = idx(i - r);
        for (int c = 0; c < 4; ++c) acc[c] += px_[add + c] - px_[sub + c];
      }
    }
    px_.swap(tmp);
  };
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
}

void Canvas::flipHorizontal() {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_ / 2; ++x) {
      float* a = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
      float* b = &px_[(static_cast<size_t>(y) * width_ + (width_ - 1 - x)) * 4];
      for (int c = 0; c < 4; ++c) std::swap(a[c], b[c]);
    }
}

void Canvas::fade(float factor) {
  // Scaling alpha and colour together changes only the opacity; the straight colour stays the
  // same.
  for (float& v : px_) v *= factor;
}

// x and y must lie inside the canvas. Empty pixels return clear black, which avoids dividing by
// zero.
Rgba Canvas::at(int x, int y) const {
  const float* d = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
  if (d[3] <= 0) return {0, 0, 0, 0};
  return {d[0] / d[3], d[1] / d[3], d[2] / d[3], d[3]};
}

void Canvas::drawScaled(const Canvas& src, float x, float y, float w, float h) {
  if (src.width_ == 0 || src.height_ == 0 || w <= 0 || h <= 0) return;
  float sx = src.width_ / w, sy = src.height_ / h;
  int tx0 = std::max(0, static_cast<int>(x)), ty0 = std::max(0, static_cast<int>(y));
  int tx1 = std::min(width_, static_cast<int>(std::ceil(x + w)));
  int ty1 = std::min(height_, static_cast<int>(std::ceil(y + h)));
  for (int ty = ty0; ty < ty1; ++ty)
    for (int tx = tx0; tx < tx1; ++tx) {
      // A target pixel only partly covered at the left or top edge starts at the source's edge.
      int u0 = std::max(0, static_cast<int>((tx - x) * sx));
      int v0 = std::max(0, static_cast<int>((ty - y) * sy));
      // Averages a block of source pixels, at least one wide, so enlarging repeats pixels.
      // Shrinking 100 pixels to 25 gives sx = 4, and target pixel 3 averages source columns 12 to
      // 15.
      int u1 = std::max(u0 + 1, static_cast<int>((tx + 1 - x) * sx));
      int v1 = std::max(v0 + 1, static_cast<int>((ty + 1 - y) * sy));
      u1 = std::min(u1, src.width_);
      v1 = std::min(v1, src.height_);
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u, ++n) {
          const float* p = &src.px_[(static_cast<size_t>(v) * src.width_ + u) * 4];
          for (int c = 0; c < 4; ++c) acc[c] += p[c];
        }
      if (n == 0 || acc[3] <= 0) continue;
      float* d = &px_[(static_cast<size_t>(ty) * width_ + tx) * 4];
      // The averages are premultiplied, so transparent source pixels do not tint the edges.
      float k = 1 - acc[3] / n;
      for (int c = 0; c < 4; ++c) d[c] = acc[c] / n + d[c] * k;
    }
}

Canvas Canvas::load(const std::string& path) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  // Failure is reported as a 0 by 0 canvas, without a message.
  if (!raw) return Canvas(0, 0);
  // RGBA32 fixes the byte order as R, G, B, A on any machine, whatever format the file had.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return Canvas(0, 0);
  Canvas c(s->w, s->h);
  auto* row = static_cast<uint8_t*>(s->pixels);
  // Steps by pitch because a surface row may be padded beyond w * 4 bytes.
  for (int y = 0; y < s->h; ++y, row += s->pitch)
    for (int x = 0; x < s->w; ++x) {
      float a = row[x * 4 + 3] / 255.0f;
      float* d = &c.px_[(static_cast<size_t>(y) * c.width_ + x) * 4];
      for (int k = 0; k < 3; ++k) d[k] = row[x * 4 + k] / 255.0f * a;
      d[3] = a;
    }
  SDL_FreeSurface(s);
  return c;
}

namespace {
struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// Converts to 8-bit straight colour, rounding to the nearest level. The result is null if SDL
// cannot create the surface, and the save methods check for that.
std::unique_ptr<SDL_Surface, SurfaceFree> toSurface(const Canvas& c) {
  std::unique_ptr<SDL_Surface, SurfaceFree> s(
      SDL_CreateRGBSurfaceWithFormat(0, c.width(), c.height(), 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) return s;
  auto* row = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < c.height(); ++y, row += s->pitch)
    for (int x = 0; x < c.width(); ++x) {
      Rgba p = c.at(x, y);
      auto q = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); };
      row[x * 4 + 0] = q(p.r);
      row[x * 4 + 1] = q(p.g);
      row[x * 4 + 2] = q(p.b);
      row[x * 4 + 3] = q(p.a);
    }
  return s;
}
}  // namespace

bool Canvas::savePng(const std::string& path) const {
  auto s = toSurface(*this);
  // The null test comes first, so the save call never sees a missing surface. SDL_image returns 0
  // on success and reports its errors through SDL.
  if (!s || IMG_SavePNG(s.get(), path.c_str()) != 0) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  return true;
}

bool Canvas::saveJpg(const std::string& path, int quality) const {
  auto s = toSurface(*this);
  // JPEG has no alpha, so translucent pixels come out in their full straight colour.
  if (!s || IMG_SaveJPG(s.get(), path.c_str(), quality) != 0) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace gen
