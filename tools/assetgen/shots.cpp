// Projectiles and the hero's guard and chain: each shot kind has its own colour and shape so it
// reads at 15 screen points. Blades vary only across their width, since the game stretches them
// forty-fold along their length.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

const Rgba kInk = hex(0x0c1026);

Canvas bomb() {  // a round black bomb with a lit fuse
  Canvas c(40, 40);
  Shape b = circle({19, 23}, 14);
  c.inked(b, radial({14, 18}, 22, hex(0x5a6070), hex(0x0e1018)), 2.5f, kInk);
  c.fill(ellipse({14, 17}, 4, 2.5f), hex(0xffffff, 0.6f));
  c.inked(roundRect({26, 10}, 4, 3, 1), hex(0x8a8f9a), 1.5f, kInk);
  c.glow(circle({31, 6}, 2), 3, hex(0xffa020));
  c.fill(star({31, 6}, 5, 5, 2, 0), hex(0xfff2a0));
  return c;
}

Canvas energyShot() {  // bomb2: the enemies' magenta energy orb
  Canvas c(80, 80);
  c.glow(circle({40, 40}, 22), 6, hex(0xff2ad0, 0.85f));
  c.fill(circle({40, 40}, 24), radial({40, 40}, 24, hex(0xffffff), hex(0xff40d8)));
  c.fill(outlineOf(circle({40, 40}, 30), 3), hex(0xffa0f0, 0.8f));
  for (int i = 0; i < 4; ++i)
    c.fill(arc({40, 40}, 34, 3, i * 90.0f, i * 90.0f + 40), hex(0xffd0f8, 0.9f));
  return c;
}

Canvas shell() {  // bombr: a steel cannon shell with a hot red band and glowing rim
  Canvas c(80, 80);
  c.glow(circle({40, 40}, 20), 8, hex(0xff6a20, 0.7f));
  Shape s = circle({40, 40}, 22);
  c.inked(s, radial({32, 32}, 34, hex(0xe8eef8), hex(0x4a5670)), 4, kInk);
  c.shade(roundRect({40, 40}, 24, 5, 0), solid(hex(0xff3a1a)));
  c.fill(circle({40, 40}, 7), radial({40, 40}, 7, hex(0xfff0a0), hex(0xff7a20)));
  c.fill(ellipse({32, 30}, 6, 3.5f), hex(0xffffff, 0.6f));
  return c;
}

// A blade beam: across its width a white core inside an icy glow, uniform along its length.
Canvas blade(bool vertical, Rgba edge) {
  Canvas c(40, 40);
  c.paintAll([&](Vec p) {
    float across = vertical ? p.x : p.y;
    float along = vertical ? p.y : p.x;
    float d = std::fabs(across - 20) / 20;  // 0 centre .. 1 edge
    float ends = std::clamp(std::min(along, 40 - along) / 3.0f, 0.0f, 1.0f);
    Rgba col = mix(hex(0xffffff), edge, std::clamp(d * 2.2f, 0.0f, 1.0f));
    float alpha = d < 0.3f ? 1.0f : std::max(0.0f, 1 - (d - 0.3f) / 0.7f);
    col.a = alpha * alpha * ends;
    return col;
  });
  return c;
}

Canvas magnet() {  // bombh: green orb holding a red-and-silver horseshoe magnet
  Canvas c(60, 60);
  c.glow(circle({30, 30}, 22), 3, hex(0x60ff60, 0.8f));
  c.inked(circle({30, 30}, 25), radial({24, 22}, 34, hex(0xc8ff9a), hex(0x1a8a2a)), 3, kInk);
  c.inked(arc({30, 28}, 10, 7, 0, 180), hex(0xd02020), 2, kInk);
  c.inked(roundRect({20, 22}, 3.5f, 5, 1) | roundRect({40, 22}, 3.5f, 5, 1), hex(0xf0f4ff), 2,
          kInk);
  return c;
}

Canvas heroBolt() {  // bolt: the hero's golden star shot
  Canvas c(40, 40);
  c.glow(circle({20, 20}, 10), 4, hex(0xffb020, 0.9f));
  c.inked(star({20, 20}, 5, 17, 8, 0), radial({20, 18}, 17, hex(0xffffff), hex(0xffb82a)), 2,
          hex(0x7a3a08));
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
