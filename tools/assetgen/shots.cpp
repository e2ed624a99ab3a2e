// Projectiles and the hero's guard and chain: each shot kind has its own colour and shape so it
// reads at 15 screen points on every background. Blades vary only across their width, since the
// game stretches them forty-fold along their length.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

const Rgba kInk = hex(0x0c1026);

// A glow that fades to nothing between `inner` and `outer` from the centre, so that it ends inside
// a small picture instead of being cut square at its edges.
void halo(Canvas& c, Vec centre, float inner, float outer, Rgba col) {
  c.fill(circle(centre, outer), [=](Vec p) {
    float t = std::clamp((length(p - centre) - inner) / (outer - inner), 0.0f, 1.0f);
    return withAlpha(col, col.a * (1 - t) * (1 - t));
  });
}

// The small shots are drawn at about 15 screen points: each has a hot glow around a heavy dark
// outline around a bright core, so one of the three stands out on any background.
Canvas bomb() {  // a round bomb with a lit fuse, glowing orange-hot
  Canvas c(40, 40);
  Shape b = circle({19, 22}, 12);
  halo(c, {19, 22}, 14, 18, hex(0xffb030, 0.8f));
  c.inked(b, radial({15, 18}, 17, hex(0xd0dcf4), hex(0x3a4260)), 4, hex(0x06080e));
  c.fill(circle({19, 22}, 6), radial({18, 21}, 6.5f, hex(0xfff6c0), hex(0xff7a20)));
  c.fill(ellipse({14, 16}, 3.5f, 2.2f), hex(0xffffff, 0.85f));
  c.inked(roundRect({27, 9}, 3.5f, 3, 1), hex(0xd0d6e0), 2.5f, hex(0x06080e));
  halo(c, {32, 5}, 1, 5, hex(0xffe040));
  c.fill(star({32, 5}, 5, 5.5f, 2.2f, 0), hex(0xffffff));
  return c;
}

Canvas energyShot() {  // bomb2: the enemies' magenta energy orb in a dark rim
  Canvas c(80, 80);
  halo(c, {40, 40}, 29, 40, hex(0xff40d8, 0.7f));
  c.inked(circle({40, 40}, 24), radial({40, 40}, 24, hex(0xffffff), hex(0xff6ae0)), 6,
          hex(0x2a0620));
  for (int i = 0; i < 4; ++i)
    c.inked(arc({40, 40}, 34, 3, i * 90.0f, i * 90.0f + 40), hex(0xffd0f8), 1.5f, hex(0x2a0620));
  return c;
}

Canvas shell() {  // bombr: a steel cannon shell with a hot red band and glowing rim
  Canvas c(80, 80);
  halo(c, {40, 40}, 27, 40, hex(0xff6a20, 0.7f));
  Shape s = circle({40, 40}, 22);
  c.inked(s, radial({32, 32}, 34, hex(0xffffff), hex(0xa0b0c8)), 5, kInk);
  c.shade(roundRect({40, 40}, 24, 5, 0), solid(hex(0xff5a30)));
  c.fill(circle({40, 40}, 7), radial({40, 40}, 7, hex(0xfff0a0), hex(0xff7a20)));
  c.fill(ellipse({32, 30}, 6, 3.5f), hex(0xffffff, 0.6f));
  return c;
}

// A blade beam: across its width a white core, a band of its colour, a dark edge and a glow
// beyond it; uniform along its length.
Canvas blade(bool vertical, Rgba edge) {
  Canvas c(40, 40);
  const Rgba ink = hex(0x050a1e);
  c.paintAll([&](Vec p) {
    float across = vertical ? p.x : p.y;
    float along = vertical ? p.y : p.x;
    float d = std::fabs(across - 20) / 20;  // 0 centre .. 1 edge
    float ends = std::clamp(std::min(along, 40 - along) / 3.0f, 0.0f, 1.0f);
    Rgba col;
    if (d < 0.5f) {
      col = mix(hex(0xffffff), lighter(edge, 0.3f), std::clamp((d - 0.2f) / 0.25f, 0.0f, 1.0f));
    } else if (d < 0.74f) {
      col = mix(darker(edge, 0.3f), ink, std::clamp((d - 0.5f) / 0.05f, 0.0f, 1.0f));
    } else {
      float t = (d - 0.74f) / 0.26f;
      col = withAlpha(lighter(edge, 0.35f), 0.6f * (1 - t));
    }
    col.a *= ends;
    return col;
  });
  return c;
}

Canvas magnet() {  // bombh: green orb holding a red-and-silver horseshoe magnet
  Canvas c(60, 60);
  halo(c, {30, 30}, 24, 30, hex(0xe0ff50, 0.7f));
  c.inked(circle({30, 30}, 19.5f), radial({25, 23}, 24, hex(0xf0ffe0), hex(0x78f060)), 6, kInk);
  // A horseshoe magnet standing upright: red arms joined at the bottom, silver poles on top.
  Shape arms = roundRect({24, 30}, 2.8f, 6, 0) | roundRect({36, 30}, 2.8f, 6, 0) |
               (ring({30, 35}, 6, 5.6f) & roundRect({30, 40}, 10, 5, 0));
  c.inked(arms, hex(0xff3a3a), 2.2f, kInk);
  c.inked(roundRect({24, 22}, 2.8f, 2.5f, 0.5f) | roundRect({36, 22}, 2.8f, 2.5f, 0.5f),
          hex(0xffffff), 2.2f, kInk);
  return c;
}

Canvas heroBolt() {  // bolt: the hero's golden star shot
  Canvas c(40, 40);
  halo(c, {20, 20}, 10, 20, hex(0xffc030, 0.55f));
  c.inked(star({20, 20}, 5, 16.5f, 8.5f, 0), radial({20, 18}, 16, hex(0xffffff), hex(0xffd050)),
          3.5f, hex(0x4a1a04));
  return c;
}

Canvas shield() {  // translucent golden guard bubble
  Canvas c(260, 260);
  Vec m = c.centre();
  c.fill(circle(m, 124), radial(m, 124, hex(0xfff4c0, 0.08f), hex(0xffd060, 0.4f)));
  // Faint hexagon cells.
  for (int q = -6; q <= 6; ++q)
    for (int r = -6; r <= 6; ++r) {
      Vec p = m + Vec{q * 34.0f + r * 17.0f, r * 29.5f};
      if (length(p - m) > 112) continue;
      std::vector<Vec> hexPts;
      for (int i = 0; i < 6; ++i) hexPts.push_back(polar(p, 17, 30 + i * 60.0f));
      c.fill(outlineOf(polygon(hexPts), 1.5f), hex(0xfff0b0, 0.35f));
    }
  c.glow(ring(m, 122, 4), 5, hex(0xffc030, 0.6f));
  c.fill(ring(m, 122, 6), hex(0xfff2b0, 0.95f));
  c.fill(arc(m, 104, 10, 200, 250), hex(0xffffff, 0.75f));
  c.fill(arc(m, 104, 6, 262, 272), hex(0xffffff, 0.75f));
  return c;
}

Canvas chain() {  // chain2: nine-slice golden energy strip; the 48 px middle repeats evenly
  Canvas c(64, 16);
  Shape strip = roundRect({32, 8}, 31, 6, 6);
  c.glow(strip, 1.5f, hex(0xffb020, 0.8f));
  c.fill(strip, linear3({0, 2}, {0, 14}, hex(0xffb02a), hex(0xfffbe0), hex(0xffb02a)));
  c.fill(roundRect({32, 8}, 31, 1.2f, 1.2f), hex(0xffffff));
  return c;
}

void body(Out& out, const std::string&) {
  out.png(bomb(), "bomb.png");
  out.png(energyShot(), "bomb2.png");
  out.png(shell(), "bombr.png");
  out.png(blade(true, hex(0x2ac8ff)), "bombe.png");
  out.png(blade(true, hex(0x6a8aff)), "bombe2.png");
  out.png(blade(false, hex(0x2ac8ff)), "bombe3.png");
  out.png(blade(false, hex(0x6a8aff)), "bombe4.png");
  out.png(magnet(), "bombh.png");
  out.png(heroBolt(), "bolt.png");
  out.png(shield(), "shield.png");
  out.png(chain(), "chain2.png");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
