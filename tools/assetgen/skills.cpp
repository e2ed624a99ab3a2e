// Skill tier pictures: boost and bound badges (120 × 120) and the bolt target ring (200 × 200),
// seven tiers each that grow grander (metal, points, gems, glow, wings), and the hit-point icon.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

// Draws the skill badges, bolt target rings and hit-point icon in one shared ink colour and hands
// each finished canvas to the output as a PNG. The tier from 1 to 7 passes from body through badge
// or targetRing, and the tier tests mostly add layers, so a higher tier keeps what the lower ones
// show. Shapes are painted back to front, so the order of calls decides what covers what. Badge
// parts scale with the canvas width, while the ring and the heart use fixed pixel distances.
const Rgba kInk = hex(0x1a0c06);

struct Metal {
  Rgba light, dark, glow;
};
// Tier 1 bronze, 2 silver, 3 gold, 4 emerald, 5 sapphire, 6 ruby, 7 radiant.
Metal tierMetal(int tier) {
  // Indexed by tier - 1, so tier must be 1 to 7; tier 7 reads m[6], the last entry.
  static const Metal m[] = {
      {hex(0xf0b080), hex(0x8a4a20), hex(0xffa060)}, {hex(0xf4f8ff), hex(0x7a8698), hex(0xd0e0ff)},
      {hex(0xfff2a0), hex(0xc88a10), hex(0xffd040)}, {hex(0xb0ffd0), hex(0x108a4a), hex(0x40ffa0)},
      {hex(0xb0d8ff), hex(0x1a40b0), hex(0x40a0ff)}, {hex(0xffb0c0), hex(0xb0102a), hex(0xff4060)},
      {hex(0xffffff), hex(0xe0a020), hex(0xfff0a0)}};
  return m[tier - 1];
}

// Badge frame: a disc whose rim gains points, gems and light with each tier.
void frame(Canvas& c, int tier, Rgba face) {
  Vec m = c.centre();
  float r = c.width() * 0.34f;
  Metal metal = tierMetal(tier);
  if (tier >= 5) c.glow(circle(m, r), c.width() * 0.05f, withAlpha(metal.glow, 0.7f));
  if (tier == 7) {
    // side mirrors three feathers left and right. Their roots lie at 0.7 r, inside the disc, so
    // the disc painted later hides them.
    for (int side = -1; side <= 1; side += 2)
      for (int k = 0; k < 3; ++k) {
        Vec a = m + Vec{side * r * 0.7f, -r * 0.1f + k * r * 0.25f};
        Vec b = m + Vec{side * r * (1.45f - k * 0.12f), -r * 0.55f + k * r * 0.35f};
        c.inked(taper(a, b, r * 0.16f, r * 0.05f), linear(a, b, hex(0xffffff), hex(0xffd040)), 2,
                kInk);
      }
  }
  if (tier >= 3) {
    // Tier 3 gets 7 points and tier 7 gets 11. The inner radius of 1.02 r lies just outside the
    // disc, so only the points show around it.
    int points = 4 + tier;
    c.inked(star(m, points, r * 1.42f, r * 1.02f, 0),
            linear({0, m.y - r}, {0, m.y + r}, metal.light, metal.dark), 2.5f, kInk);
  }
  c.inked(circle(m, r), linear({0, m.y - r}, {0, m.y + r}, metal.light, metal.dark), 3, kInk);
  c.fill(circle(m, r * 0.8f), radial(m + Vec{0, -r * 0.3f}, r * 1.1f, lighter(face, 0.35f), face));
  c.fill(outlineOf(circle(m, r * 0.8f), 2), kInk);
  if (tier >= 4)
    for (int i = 0; i < 4; ++i) {
      // A gem of radius 0.1 r centred at 0.9 r fills the rim between the face's edge at 0.8 r and
      // the disc's edge at r.
      Vec g = polar(m, r * 0.9f, 45 + i * 90.0f);
      c.inked(circle(g, r * 0.1f), radial(g, r * 0.12f, hex(0xffffff), metal.glow), 1.5f, kInk);
    }
  // Pips: one per tier along the bottom.
  for (int i = 0; i < tier; ++i) {
    // Steps of 14 degrees spread evenly about 90: tier 1 gives 90, tier 2 gives 83 and 97, tier 7
    // runs from 48 to 132. Dividing by 2.0f keeps the half step that even tiers need.
    float ang = 90 + (i - (tier - 1) / 2.0f) * 14.0f;
    Vec p = polar(m, r * 1.02f + (tier >= 3 ? r * 0.1f : 0), ang);
    c.inked(star(p, 4, r * 0.11f, r * 0.05f, 0), hex(0xffffff), 1.2f, kInk);
  }
}

// Boost: a triple chevron pointing up-right, the speed the marker gives.
void boostIcon(Canvas& c, int tier) {
  Vec m = c.centre();
  float r = c.width() * 0.34f;
  Rgba top = hex(0xffffa0), bottom = tier == 7 ? hex(0xff4a10) : hex(0xff8a10);
  for (int k = 0; k < 3; ++k) {
    Vec o = m + Vec{-r * 0.28f + k * r * 0.28f, r * 0.2f - k * r * 0.2f};
    Shape chev = polygon({o + Vec{-r * 0.35f, -r * 0.35f}, o + Vec{-r * 0.05f, -r * 0.35f},
                          o + Vec{r * 0.3f, 0}, o + Vec{-r * 0.05f, r * 0.35f},
                          o + Vec{-r * 0.35f, r * 0.35f}, o + Vec{0, 0}});
    // The chevron is built pointing right with its notch at o, then turned about o so that its
    // place in the row stays put. The gradient uses unturned points, so it still runs from top to
    // bottom.
    chev = rotated(chev, o, -40);
    c.inked(chev, linear(o + Vec{0, -r * 0.4f}, o + Vec{0, r * 0.4f}, top, bottom), 2, kInk);
  }
}

// Bound: a coiled spring under a ball, the launch charge.
void boundIcon(Canvas& c, int tier) {
  Vec m = c.centre();
  float r = c.width() * 0.34f;
  Rgba coil = tier == 7 ? hex(0xff5ad0) : hex(0x40e0ff);
  for (int k = 0; k < 4; ++k) {
    // Coils go from the bottom up, from 0.55 r below the centre to 0.05 r above it; the ball is
    // painted after them and covers the top of the spring.
    float y = m.y + r * 0.55f - k * r * 0.2f;
    // The cut-out sits 0.03 r higher than the coil, which leaves the near, lower side thicker than
    // the far side.
    c.inked(ellipse({m.x, y}, r * 0.42f, r * 0.09f) -
                ellipse({m.x, y - r * 0.03f}, r * 0.3f, r * 0.05f),
            coil, 1.5f, kInk);
  }
  c.inked(circle({m.x, m.y - r * 0.25f}, r * 0.3f),
          radial({m.x - r * 0.1f, m.y - r * 0.35f}, r * 0.4f, hex(0xffffff), hex(0xff6a2a)), 2,
          kInk);
  c.fill(arc({m.x, m.y - r * 0.25f}, r * 0.45f, r * 0.06f, 200, 250), hex(0xffffff, 0.9f));
  c.fill(arc({m.x, m.y - r * 0.25f}, r * 0.45f, r * 0.06f, 290, 340), hex(0xffffff, 0.9f));
}

Canvas badge(int tier, bool boost) {
  Canvas c(120, 120);
  // The frame must come first, since its face disc would cover the icon.
  frame(c, tier, boost ? hex(0x8a2a10) : hex(0x103a6a));
  if (boost)
    boostIcon(c, tier);
  else
    boundIcon(c, tier);
  return c;
}

// Bolt tier: target ring with ticks and arrows; open in the middle to show the target.
Canvas targetRing(int tier) {
  Canvas c(200, 200);
  Vec m = c.centre();
  Metal metal = tierMetal(tier);
  Rgba main = tier == 1 ? hex(0xffd040) : metal.glow;
  float r = 78;
  c.glow(ring(m, r, 6), 5 + tier, withAlpha(main, 0.6f));
  c.inked(ring(m, r, 7), lighter(main, 0.4f), 2, kInk);
  // Arrowheads pointing inward, more with each tier; their asymmetry shows the spin.
  int arrows = 2 + tier;
  for (int i = 0; i < arrows; ++i) {
    float a = i * 360.0f / arrows;
    // The tip lies 60 px from the centre and the base 86 px; base corners at -8 and +4 degrees
    // make the arrow lean.
    Vec tip = polar(m, r - 18, a), l = polar(m, r + 8, a - 8), rr = polar(m, r + 8, a + 4);
    c.inked(polygon({tip, rr, l}), lighter(main, 0.2f), 2, kInk);
  }
  if (tier >= 2) c.fill(ring(m, r - 26, 3), withAlpha(lighter(main, 0.5f), 0.85f));
  if (tier >= 3)
    for (int i = 0; i < 24; ++i)
      c.fill(arc(m, r + 15, 4, i * 15.0f, i * 15.0f + 6), withAlpha(main, 0.9f));
  if (tier >= 4)
    for (int i = 0; i < 4; ++i)
      c.inked(capsule(polar(m, 18, i * 90.0f + 45), polar(m, 40, i * 90.0f + 45), 3),
              lighter(main, 0.5f), 1.5f, kInk);
  if (tier >= 5) c.inked(ring(m, r + 22, 3), main, 1.5f, kInk);
  if (tier >= 6)
    for (int i = 0; i < 6; ++i)
      c.inked(star(polar(m, r + 22, i * 60.0f), 4, 9, 3, i * 60.0f), hex(0xffffff), 1.5f, kInk);
  if (tier == 7) c.glow(ring(m, r + 22, 2), 6, hex(0xffffff, 0.7f));
  // Crosshair gap at the centre.
  for (int i = 0; i < 4; ++i)
    c.fill(capsule(polar(m, 8, i * 90.0f), polar(m, 20, i * 90.0f), 2), hex(0xffffff, 0.9f));
  return c;
}

Canvas hitPoints() {  // hpl: a heart with a plus on a ruby disc
  Canvas c(120, 120);
  Vec m = c.centre();
  c.glow(circle(m, 40), 6, hex(0xff5a7a, 0.6f));
  c.inked(circle(m, 44), linear({0, 16}, {0, 104}, hex(0xffe0e6), hex(0xd02a4a)), 3, kInk);
  // The parts are joined before inking so that one outline runs around the whole heart, without
  // lines where they overlap.
  Shape heart = circle({m.x - 14, m.y - 6}, 17) | circle({m.x + 14, m.y - 6}, 17) |
                polygon({{m.x - 29, m.y}, {m.x + 29, m.y}, {m.x, m.y + 32}});
  c.inked(heart, radial({m.x - 10, m.y - 14}, 40, hex(0xff9aaa), hex(0xe0102a)), 3, kInk);
  c.fill(ellipse({m.x - 16, m.y - 12}, 6, 4), hex(0xffffff, 0.7f));
  c.inked(roundRect({m.x, m.y + 2}, 12, 4, 1.5f) | roundRect({m.x, m.y + 2}, 4, 12, 1.5f),
          hex(0xffffff), 2, kInk);
  return c;
}

// The string argument is ignored, so a run writes the whole group: three pictures for each of
// seven tiers, and the heart.
void body(Out& out, const std::string&) {
  for (int t = 1; t <= 7; ++t) {
    // Tier 1 badges carry no number (boost.png, then boost2.png), while the bolt names start at
    // bolt1.png.
    std::string suffix = t == 1 ? "" : std::to_string(t);
    out.png(targetRing(t), "bolt" + std::to_string(t) + ".png");
    out.png(badge(t, true), "boost" + suffix + ".png");
    out.png(badge(t, false), "bound" + suffix + ".png");
  }
  out.png(hitPoints(), "hpl.png");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
