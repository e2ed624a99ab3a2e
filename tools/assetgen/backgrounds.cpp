// Arena backgrounds (1920 × 1920, the whole arena; the floor's top edge 144 px above the bottom)
// and the dark translucent full-screen overlay. Each stage group has its own time of day; the
// leader and last-stage pictures turn hostile.
#include <cmath>
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

// Each picture is painted by its own function, which returns a finished canvas, and body picks the
// painters by file name and passes the results to Out for writing. The four landscapes fill in a
// Scene, let paintLandscape lay down sky and hills, add their details, then call paintFloor so the
// floor covers whatever hangs below its edge. The rift paints its own void and uses a Scene for
// the floor colours alone. Details are scattered with fixed Dice seeds, so a rebuild repeats the
// same layout. Later strokes cover earlier ones, so the order of the calls is the depth order.
constexpr int kSize = 1920;
constexpr float kFloorY = kSize - 144.0f;

// Eased step from 0 at e0 to 1 at e1, flat at both ends: a quarter of the way gives 0.156, halfway
// gives 0.5. The edges must differ, since their gap is the divisor.
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Height of a ridge line at x: `base` minus up to `amp` pixels of fractal relief.
float ridge(float x, float base, float amp, float scale, uint32_t seed, int octaves = 5) {
  // Fractal sums bunch around one half: stretch them so hills rise and dip visibly.
  float v = std::clamp((fbm(x / scale, 0.5f, octaves, seed) - 0.3f) / 0.4f, 0.0f, 1.0f);
  // y grows downwards, so subtracting raises the hill. With base 1250 and amp 420, a noise sum of
  // 0.5 gives v = 0.5 and a crest at 1040.
  return base - amp * v;
}

// The painters fill this by position, so a field added or moved here shifts the values in each of
// their initialiser lists.
struct Scene {
  Rgba skyTop, skyHorizon;
  Rgba farHills, nearHills, haze;
  float farBase, nearBase;
  Rgba cloud;
  float cloudAmount;  // 0 none .. 1 overcast
  Rgba floorTop, floorBottom, floorEdge;
  uint32_t seed;
};

// Sky, clouds and two silhouette layers, in one pass per pixel.
void paintLandscape(Canvas& c, const Scene& s) {
  // The colours are opaque, so each pixel is overwritten, and the nearer layer wins because it is
  // tested last.
  c.paintAll([&](Vec p) {
    float t = p.y / kFloorY;
    Rgba col = mix(s.skyTop, s.skyHorizon, smooth(0.0f, 1.0f, t));
    if (s.cloudAmount > 0) {
      float n = fbm(p.x / 520.0f, p.y / 260.0f, 5, s.seed);
      // More cloud lowers the noise level at which it starts: 0.45 begins at about 0.51, 0.9 at
      // about 0.40. The last factor thins the clouds to 40% at floor level.
      float k = smooth(0.62f - 0.25f * s.cloudAmount, 0.85f, n) * (1.0f - t * 0.6f);
      col = mix(col, s.cloud, k * 0.85f);
    }
    // Painters that place things on this ridge repeat the same amplitude, scale, seed offset and
    // octaves. Change them here and the sun mask and volcanoes no longer follow the hills.
    float far = ridge(p.x, s.farBase, 420, 600, s.seed + 11);
    // Haze is strongest (35%) along the crest and gone at floor level, which separates the far
    // hills from the layer in front.
    if (p.y > far) col = mix(s.farHills, s.haze, 0.35f * (1 - smooth(far, kFloorY, p.y)));
    float near = ridge(p.x, s.nearBase, 300, 380, s.seed + 23, 4);
    if (p.y > near) {
      float shade = smooth(near, kFloorY, p.y);
      col = mix(lighter(s.nearHills, 0.12f), darker(s.nearHills, 0.2f), shade);
    }
    return col;
  });
}

void paintFloor(Canvas& c, const Scene& s) {
  // roundRect takes half sizes, so this slab starts exactly at kFloorY and runs past the other
  // three sides of the canvas, where its soft edges cannot show.
  Shape floor = roundRect({kSize / 2.0f, kFloorY + 100}, kSize, 100, 0);
  c.fill(floor, linear({0, kFloorY}, {0, kSize}, s.floorTop, s.floorBottom));
  // Tiles give the floor scale and motion when the camera pans.
  for (int x = 0; x < kSize; x += 120)
    c.fill(capsule({x + 0.0f, kFloorY + 22}, {x - 40.0f, kSize + 0.0f}, 3),
           withAlpha(darker(s.floorBottom, 0.4f), 0.5f));
  c.fill(roundRect({kSize / 2.0f, kFloorY + 40}, kSize, 2, 0), withAlpha(s.floorEdge, 0.35f));
  // The glow goes under the solid strip that follows, which keeps the edge itself crisp.
  c.glow(roundRect({kSize / 2.0f, kFloorY + 4}, kSize, 4, 0), 10, withAlpha(s.floorEdge, 0.6f));
  c.fill(roundRect({kSize / 2.0f, kFloorY + 4}, kSize, 5, 0), s.floorEdge);
}

void stars(Canvas& c, uint32_t seed, int count, float maxY, Rgba col) {
  Dice d(seed);
  for (int i = 0; i < count; ++i) {
    Vec p{d.range(0, kSize), d.range(0, maxY)};
    float r = d.range(1.2f, 3.2f);
    float a = d.range(0.4f, 1.0f);
    // The larger stars also get a halo and four thin spikes; at r = 3 the spikes reach 12 pixels
    // from the centre.
    if (r > 2.8f) {
      c.glow(circle(p, r), 4, withAlpha(col, 0.5f * a));
      c.fill(star(p, 4, r * 4, r * 0.7f, 0), withAlpha(col, a));
    }
    c.fill(circle(p, r), withAlpha(col, a));
  }
}

void cloudPuff(Canvas& c, Vec at, float w, Rgba top, Rgba bottom, float opacity) {
  Shape s = ellipse(at, w * 0.5f, w * 0.16f);
  // The lobes are joined into one shape before filling. Filled one by one, a translucent puff
  // would be denser wherever they overlap.
  s = s | circle(at + Vec{-w * 0.2f, -w * 0.08f}, w * 0.17f) |
      circle(at + Vec{w * 0.08f, -w * 0.14f}, w * 0.22f) |
      circle(at + Vec{w * 0.3f, -w * 0.05f}, w * 0.14f);
  c.fill(s, linear(at + Vec{0, -w * 0.35f}, at + Vec{0, w * 0.16f}, top, bottom), opacity);
}

Canvas day() {
  Canvas c(kSize, kSize);
  Scene s{hex(0x4a9ee8), hex(0xcdeefa), hex(0x8cc0d8), hex(0x4c9a6a), hex(0xd8f0ff), 1250, 1560,
          hex(0xffffff), 0.45f,         hex(0x7ac25a), hex(0x4a7a32), hex(0xeaffc0), 3};
  paintLandscape(c, s);
  // Sun and big friendly clouds.
  c.glow(circle({1480, 300}, 90), 120, hex(0xfff6c0, 0.6f));
  c.fill(circle({1480, 300}, 90), hex(0xfffbe8));
  Dice d(5);
  for (int i = 0; i < 7; ++i)
    cloudPuff(c, {d.range(100, 1820), d.range(200, 900)}, d.range(260, 480), hex(0xffffff),
              hex(0xcfe4f4), 0.92f);
  // Trees along the near hills.
  for (int i = 0; i < 26; ++i) {
    float x = d.range(0, kSize);
    // Same arguments as the near ridge in paintLandscape, so the trees follow its crest. The extra
    // 20 pixels sink the trunks into the hill.
    float y = ridge(x, s.nearBase, 300, 380, s.seed + 23, 4) + 20;
    float h = d.range(60, 120);
    c.fill(roundRect({x, y - h * 0.2f}, 6, h * 0.3f, 3), hex(0x3a5a2a));
    c.fill(circle({x, y - h * 0.6f}, h * 0.38f), hex(0x2f7a46));
    c.fill(circle({x - h * 0.12f, y - h * 0.72f}, h * 0.18f), hex(0x4a9a5e));
  }
  paintFloor(c, s);
  return c;
}

Canvas dusk() {
  Canvas c(kSize, kSize);
  Scene s{hex(0x3a2a6a), hex(0xffa05a), hex(0x9a4a6a), hex(0x4a2040), hex(0xffb080), 1350, 1600,
          hex(0xffc08a), 0.35f,         hex(0xc8804a), hex(0x6a3a22), hex(0xffe0a0), 17};
  // Setting sun sits behind the ridges.
  paintLandscape(c, s);
  // The sun is built on its own transparent canvas so that its glow, disc and bands can be cut
  // along the ridge together.
  Canvas sun(kSize, kSize);
  sun.glow(circle({640, 1180}, 200), 160, hex(0xffb050, 0.7f));
  sun.fill(circle({640, 1180}, 200), linear({0, 980}, {0, 1380}, hex(0xfff0b0), hex(0xff7040)));
  // The bands get thicker towards the horizon, from 5 to 13 pixels of half height.
  for (int i = 0; i < 5; ++i)
    sun.fill(roundRect({640, 1110.0f + i * 46}, 230, 5.0f + i * 2, 0), hex(0xff9050, 0.9f));
  // Re-draw the ridges over the sun by masking it above the far ridge only.
  c.paintAll([&](Vec p) {
    float far = ridge(p.x, s.farBase, 420, 600, s.seed + 11);
    // A fully transparent colour leaves the landscape pixel as it was, so the hill stays in front
    // of the sun.
    if (p.y > far) return Rgba{0, 0, 0, 0};
    // Points arrive at pixel centres, such as 640.5, and truncation turns them back into pixel
    // indices. at() returns the straight colour that blending expects.
    return sun.at(static_cast<int>(p.x), static_cast<int>(p.y));
  });
  // Mesas: flat-topped rock towers.
  Dice d(9);
  for (int i = 0; i < 6; ++i) {
    // Here w is half the width of the base; the flat top is 0.7 of that. The regular 340 pixel
    // step spreads the towers over the arena, and the random shift hides it.
    float x = 120 + i * 340 + d.range(-90, 90), w = d.range(70, 200), top = d.range(980, 1420);
    Shape mesa =
        polygon({{x - w, kFloorY}, {x - w * 0.7f, top}, {x + w * 0.7f, top}, {x + w, kFloorY}});
    c.fill(mesa, linear({0, top}, {0, kFloorY}, hex(0x6a2a3a), hex(0x2a1020)));
    c.fill(polygon({{x - w * 0.7f, top},
                    {x + w * 0.7f, top},
                    {x + w * 0.75f, top + 14},
                    {x - w * 0.75f, top + 14}}),
           hex(0xff9a6a, 0.8f));
  }
  // The limit of 500 keeps the stars above the far ridge, which peaks no higher than 1350 - 420 =
  // 930.
  stars(c, 21, 60, 500, hex(0xfff0e0));
  for (int i = 0; i < 5; ++i)
    cloudPuff(c, {d.range(100, 1820), d.range(250, 800)}, d.range(300, 520), hex(0xffc8a0),
              hex(0xa05a7a), 0.7f);
  paintFloor(c, s);
  return c;
}

Canvas night() {
  Canvas c(kSize, kSize);
  Scene s{hex(0x060a22), hex(0x24346a), hex(0x1e2850), hex(0x101630), hex(0x3a4a8a), 1300, 1620,
          hex(0x3a4a7a), 0.3f,          hex(0x4a5270), hex(0x1a1e30), hex(0x9ad8ff), 29};
  paintLandscape(c, s);
  stars(c, 31, 420, 1300, hex(0xe8f0ff));
  // Crescent moon.
  c.glow(circle({420, 380}, 130), 90, hex(0xc0d8ff, 0.5f));
  // A second disc, shifted up and right, is cut out of the moon and leaves a crescent open on that
  // side. The cut-out keeps showing the sky and glow already painted there.
  c.fill(circle({420, 380}, 130) - circle({480, 340}, 120), hex(0xf4f6ff));
  // Ruined city skyline with lit windows.
  Dice d(33);
  // The step is at the end of the body, because it depends on the width drawn for this building.
  // The last building may run off the right side, where it is clipped.
  for (float x = 0; x < kSize;) {
    float w = d.range(70, 150), h = d.range(200, 520);
    float top = kFloorY - h;
    c.fill(roundRect({x + w / 2, kFloorY - h / 2}, w / 2, h / 2, 0),
           linear({0, top}, {0, kFloorY}, hex(0x1a2244), hex(0x0a0e1e)));
    // About four in ten roofs get a darker triangle at the upper right, which reads as a broken or
    // slanted corner.
    if (d.uniform() < 0.4f)
      c.fill(polygon({{x + w * 0.6f, top}, {x + w, top}, {x + w, top + h * 0.3f}}), hex(0x141a36));
    for (float wy = top + 24; wy < kFloorY - 30; wy += 34)
      for (float wx = x + 14; wx < x + w - 14; wx += 26)
        if (d.uniform() < 0.22f) c.fill(roundRect({wx, wy}, 5, 8, 1), hex(0xffd870, 0.85f));
    x += w + d.range(4, 30);
  }
  paintFloor(c, s);
  return c;
}

Canvas storm() {
  Canvas c(kSize, kSize);
  Scene s{hex(0x12020a), hex(0x8a1a1a), hex(0x3a0a12), hex(0x1a0408), hex(0xff4a2a), 1250, 1580,
          hex(0x4a0a14), 0.9f,          hex(0x4a1a14), hex(0x1a0604), hex(0xff6a2a), 41};
  paintLandscape(c, s);
  // Volcano glow and lava rivers on the ridges.
  Dice d(43);
  for (int i = 0; i < 3; ++i) {
    float x = 300 + i * 650 + d.range(-80, 80);
    // Uses the far ridge's own arguments so that each glow and lava stream starts on the crest.
    float top = ridge(x, s.farBase, 420, 600, s.seed + 11);
    c.glow(circle({x, top}, 40), 120, hex(0xff5a1a, 0.6f));
    c.fill(taper({x, top}, {x - d.range(40, 120), top + 380}, 10, 3), hex(0xff7a2a, 0.9f));
  }
  // Lightning.
  for (int b = 0; b < 3; ++b) {
    Vec p{d.range(200, 1700), 0};
    // A tiny circle gives the loop a first shape to join the segments to.
    Shape bolt = circle(p, 1);
    for (int i = 0; i < 9; ++i) {
      Vec q = p + Vec{d.range(-90, 90), d.range(70, 130)};
      // Segments narrow from a radius of 6 to 2.8. Joining them first gives one even glow, where
      // separate glows would build up at the joints.
      bolt = bolt | capsule(p, q, 6 - i * 0.4f);
      p = q;
    }
    c.glow(bolt, 24, hex(0xff9aa0, 0.7f));
    c.fill(bolt, hex(0xfff0f4));
  }
  // Embers.
  for (int i = 0; i < 160; ++i)
    c.fill(circle({d.range(0, kSize), d.range(300, kFloorY)}, d.range(1.5f, 4)),
           hex(0xff9a40, d.range(0.4f, 0.9f)));
  paintFloor(c, s);
  // The cracks have to follow paintFloor, which would otherwise cover them. They start 20 pixels
  // down, below the bright edge strip.
  for (int i = 0; i < 14; ++i) {
    float x = d.range(0, kSize);
    Shape crack = capsule({x, kFloorY + 20}, {x + d.range(-60, 60), kSize}, 4);
    c.glow(crack, 10, hex(0xff5a1a, 0.7f));
    c.fill(crack, hex(0xffc060));
  }
  return c;
}

Canvas rift() {
  Canvas c(kSize, kSize);
  // A swirling void with a glowing rift at its heart.
  c.paintAll([](Vec p) {
    Vec q = p - Vec{960, 760};
    float r = length(q);
    float ang = std::atan2(q.y, q.x);
    // Sampling the noise through sine and cosine hides the jump in atan2 between -180 and 180
    // degrees. The factor 3 makes three arms and must stay whole for that; r / 300 twists them
    // with distance.
    float swirl = fbm(std::cos(ang * 3 + r / 300.0f) * 2 + r / 400.0f,
                      std::sin(ang * 3 + r / 300.0f) * 2, 5, 51);
    Rgba col = mix(hex(0x1a0630), hex(0x020108), smooth(0, 1100, r));
    col = mix(col, hex(0x7a1aa0), smooth(0.55f, 0.85f, swirl) * (1 - smooth(200, 1100, r)) * 0.8f);
    col = mix(col, hex(0x1ad0c0), smooth(0.7f, 0.95f, swirl) * 0.35f);
    return col;
  });
  stars(c, 53, 300, kFloorY, hex(0xf0d8ff));
  c.glow(ellipse({960, 760}, 60, 260), 120, hex(0xff40e0, 0.7f));
  c.fill(ellipse({960, 760}, 40, 240), linear({0, 520}, {0, 1000}, hex(0xffe0ff), hex(0xff70f0)));
  // Floating crystal shards.
  Dice d(57);
  for (int i = 0; i < 16; ++i) {
    Vec p{d.range(80, 1840), d.range(200, 1500)};
    // Shards too close to the rift are dropped, not moved, so fewer than 16 may appear.
    if (length(p - Vec{960, 760}) < 300) continue;
    float h = d.range(40, 110);
    Shape shard = rotated(polygon({p + Vec{0, -h}, p + Vec{h * 0.3f, 0}, p + Vec{0, h * 0.6f},
                                   p + Vec{-h * 0.3f, 0}}),
                          p, d.range(-30, 30));
    c.glow(shard, 14, hex(0x40ffe0, 0.45f));
    c.fill(shard, linear(p + Vec{0, -h}, p + Vec{0, h}, hex(0xc0fff4), hex(0x2a8aa0)));
  }
  // paintFloor reads only the three floor colours, so the other fields can stay zero.
  Scene s{};
  s.floorTop = hex(0x2a0a44);
  s.floorBottom = hex(0x08020e);
  s.floorEdge = hex(0xff60f0);
  paintFloor(c, s);
  // A glowing grid on the floor.
  for (int x = -960; x < kSize + 960; x += 160)
    c.fill(capsule({x + 0.0f, kFloorY + 8}, {960 + (x - 960) * 2.2f, kSize + 0.0f}, 2),
           hex(0xff60f0, 0.45f));
  // The gaps between the cross lines grow from 45 to 50 pixels, which suggests a floor coming
  // towards the viewer.
  for (float y : {kFloorY + 40, kFloorY + 85, kFloorY + 135})
    c.fill(roundRect({kSize / 2.0f, y}, kSize, 1.5f, 0), hex(0xff60f0, 0.4f));
  return c;
}

// The screen-wide dimming overlay. It follows the camera a frame late and is also drawn at 1.1
// times its scale, so it reaches well past the screen on every side (the camera moves at most
// about 135 points a frame); the screen-sized middle is darkest at its corners.
Canvas overlay() {
  Canvas c(1280, 1440);
  c.paintAll([](Vec p) {
    // Distance from the centre in units of 577 pixels, capped at 1.25, so darkness stops growing
    // about 721 pixels out.
    float r = std::min(length(p - Vec{640, 720}) / 577.0f, 1.25f);
    // Opacity runs from 0.62 in the centre through 0.82 at r = 1 to about 0.93 at the cap.
    return Rgba{0.02f, 0.03f, 0.09f, 0.62f + 0.2f * r * r};
  });
  return c;
}

void body(Out& out, const std::string& only) {
  // Holding a function instead of a canvas means that only the requested pictures are painted.
  struct Entry {
    const char* name;
    Canvas (*make)();
  };
  const Entry entries[] = {{"back.jpg", day},       {"backlv2.jpg", dusk},
                           {"backlv3.jpg", night},  {"back1boss.jpg", storm},
                           {"laststage.jpg", rift}, {"back2.png", overlay}};
  bool found = false;
  for (const Entry& e : entries) {
    // An empty filter selects everything; otherwise the whole name must match, extension included,
    // as in "back2.png".
    if (!only.empty() && only != e.name) continue;
    found = true;
    Canvas c = e.make();
    std::string name = e.name;
    // The overlay depends on its alpha, which JPEG cannot store, so it goes out as PNG.
    if (name.ends_with(".jpg"))
      out.jpg(c, name);
    else
      out.png(c, name);
  }
  if (!found) out.fail("no background named '" + only + "'");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
