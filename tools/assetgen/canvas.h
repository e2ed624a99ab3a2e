// The asset builder's 2D rasteriser: shapes as signed distance functions, painted with
// anti-aliased coverage onto a floating-point RGBA canvas, then written as PNG or JPEG.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gen {

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, float s) {
  return {a.x * s, a.y * s};
}
inline float dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y;
}
inline float length(Vec a) {
  return std::sqrt(a.x * a.x + a.y * a.y);
}
Vec rotate(Vec p, float degrees);
// Point on a circle; 0 degrees points right, 90 points down (pixel y grows downward).
Vec polar(Vec centre, float radius, float degrees);

// Straight (not premultiplied) colour, components 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba hex(uint32_t rgb, float alpha = 1.0f);
Rgba mix(Rgba a, Rgba b, float t);
Rgba withAlpha(Rgba c, float alpha);
Rgba lighter(Rgba c, float amount);  // towards white
Rgba darker(Rgba c, float amount);   // towards black

struct Box {
  float x0, y0, x1, y1;
};
Box unite(Box a, Box b);
Box grow(Box b, float by);

// A region: negative distance inside, positive outside, in pixels; the box bounds the inside.
struct Shape {
  std::function<float(Vec)> distance;
  Box box;
};
Shape circle(Vec centre, float radius);
Shape ellipse(Vec centre, float rx, float ry);
Shape roundRect(Vec centre, float halfW, float halfH, float cornerRadius);
Shape polygon(std::vector<Vec> points);
Shape capsule(Vec a, Vec b, float radius);
// A capsule whose radius runs from ra at a to rb at b.
Shape taper(Vec a, Vec b, float ra, float rb);
Shape ring(Vec centre, float radius, float thickness);
Shape star(Vec centre, int points, float outer, float inner, float rotationDegrees);
// Band of a ring between two angles (degrees, clockwise from the right).
Shape arc(Vec centre, float radius, float thickness, float fromDeg, float toDeg);
Shape operator|(const Shape& a, const Shape& b);  // union
Shape operator&(const Shape& a, const Shape& b);  // intersection
Shape operator-(const Shape& a, const Shape& b);  // difference
Shape inflate(const Shape& s, float by);          // grows (or shrinks, negative) the region
Shape outlineOf(const Shape& s, float width);     // a band of the given width on the edge
Shape rotated(const Shape& s, Vec pivot, float degrees);
Shape moved(const Shape& s, Vec by);
Shape scaled(const Shape& s, Vec pivot, float factor);
Shape mirroredX(const Shape& s, float axisX);

using Paint = std::function<Rgba(Vec)>;
Paint solid(Rgba c);
Paint linear(Vec from, Vec to, Rgba a, Rgba b);
Paint linear3(Vec from, Vec to, Rgba a, Rgba mid, Rgba b);
Paint radial(Vec centre, float radius, Rgba inner, Rgba outer);

// Smooth value noise and its fractal sum, in [0, 1].
float noise(float x, float y, uint32_t seed);
float fbm(float x, float y, int octaves, uint32_t seed);
uint32_t hash32(uint32_t x);
// Deterministic random source for placing details.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  float uniform();  // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint32_t state_;
};

class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  Vec centre() const { return {width_ * 0.5f, height_ * 0.5f}; }

  void clear(Rgba c);
  // Composites paint over the canvas with the shape's anti-aliased coverage.
  void fill(const Shape& s, const Paint& p, float opacity = 1.0f);
  void fill(const Shape& s, Rgba c, float opacity = 1.0f) { fill(s, solid(c), opacity); }
  // Bold outlined fill: the shape grown by `ink` in the ink colour, then the paint on top.
  void inked(const Shape& s, const Paint& p, float ink, Rgba inkColor);
  void inked(const Shape& s, Rgba c, float ink, Rgba inkColor) {
    inked(s, solid(c), ink, inkColor);
  }
  // Soft light falling off outside the shape over `radius` pixels.
  void glow(const Shape& s, float radius, Rgba c, bool additive = false);
  // Paint only where the canvas already has ink (keeps the existing alpha): shading and highlights.
  void shade(const Shape& s, const Paint& p, float opacity = 1.0f);
  // Per-pixel paint over the whole canvas (backgrounds).
  void paintAll(const Paint& p);
  void draw(const Canvas& src, int x, int y, float opacity = 1.0f, bool additive = false);
  // Alpha mask composite (text): mask values 0..1, row-major maskW × maskH, placed at (x, y).
  void fillMask(const std::vector<float>& mask, int maskW, int maskH, float x, float y,
                const Paint& p, float opacity = 1.0f);
  void blur(float radius);
  void flipHorizontal();
  // Multiplies every pixel's alpha (translucent overlays).
  void fade(float factor);

  Rgba at(int x, int y) const;  // straight colour
  // Draws src scaled into the rectangle (x, y, w, h), averaging the source pixels each target
  // pixel covers.
  void drawScaled(const Canvas& src, float x, float y, float w, float h);
  // Reads a PNG or JPEG; an empty (0 × 0) canvas when it cannot be read.
  static Canvas load(const std::string& path);
  bool savePng(const std::string& path) const;
  bool saveJpg(const std::string& path, int quality) const;

 private:
  void blendPixel(int index, Rgba c, float coverage, bool additive);
  int width_, height_;
  std::vector<float> px_;  // premultiplied r, g, b, a
};

}  // namespace gen
