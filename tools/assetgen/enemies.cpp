// Enemy and leader pictures. Every enemy's body is a circle that fills its square picture, so the
// creature is drawn inside that circle; the first file of a pair faces right, the second is its
// mirror. Leaders ("boss" files) are the same kinds made grander: crown, gold trim, aura.
#include <functional>
#include <map>
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

// Paints each creature facing right as layered shapes, then saves that picture, its mirror image
// or both. The table in body() pairs file names with a picture size and a drawing function; body()
// makes a canvas, wraps it in a Frame and calls the function, which builds the figure from shared
// parts such as orb(), eye() and mouth(). Positions and sizes are design units until Frame turns
// them into pixels. Later calls paint over earlier ones, so statement order is depth order: parts
// at the back first, then the body that hides their roots, then the face, then any leader trim.
const Rgba kInk = hex(0x0c1026);

// Drawing in a 100 × 100 design box scaled to the picture.
struct Frame {
  // Borrowed, so the canvas must outlive the Frame; body() creates both in the same loop pass.
  Canvas& c;
  // Picture size divided by 100: a 520 px picture gives 5.2, a 133 px one gives 1.33.
  float s;  // pixels per design unit
  // Positions go through v() and lengths through l() exactly once. polar() called with scaled
  // input already returns pixels, so its result must not be scaled again.
  Vec v(float x, float y) const { return {x * s, y * s}; }
  float l(float x) const { return x * s; }
  // Outline width follows the picture size, about 11.4 px at 520 px. The 1.5 px floor takes over
  // below roughly 68 px, where a scaled line would become too thin to read.
  float ink() const { return std::max(1.5f, 2.2f * s); }
  void inked(const Shape& sh, const Paint& p) { c.inked(sh, p, ink(), kInk); }
  void inked(const Shape& sh, Rgba col) { c.inked(sh, solid(col), ink(), kInk); }
};

struct Palette {
  Rgba light, dark, accent;
};

// Body disc with a top-left shine and a rim shadow.
void orb(Frame& f, Vec centre, float r, const Palette& p) {
  // The centre and r arrive in design units and are scaled here, so callers pass plain numbers.
  Shape body = circle(f.v(centre.x, centre.y), f.l(r));
  f.inked(body,
          radial(f.v(centre.x - r * 0.35f, centre.y - r * 0.4f), f.l(r * 1.5f), p.light, p.dark));
  // Subtracting a slightly smaller circle shifted up and left leaves a crescent at the lower
  // right. For r = 40 the cut-out has radius 39.2 and moves by (-4.8, -5.6), so the crescent is
  // about 8 units thick at its widest. shade() keeps existing alpha, so the disc must be painted
  // first.
  f.c.shade(body - circle(f.v(centre.x - r * 0.12f, centre.y - r * 0.14f), f.l(r * 0.98f)),
            solid(darker(p.dark, 0.45f)), 0.55f);
  f.c.fill(ellipse(f.v(centre.x - r * 0.42f, centre.y - r * 0.5f), f.l(r * 0.22f), f.l(r * 0.13f)),
           hex(0xffffff, 0.55f));
}

// An eye looking right: white, iris, pupil, highlight, and an angry brow.
void eye(Frame& f, Vec at, float r, Rgba iris, bool brow = true, float browTilt = 22) {
  f.inked(ellipse(f.v(at.x, at.y), f.l(r), f.l(r * 1.1f)), hex(0xffffff));
  // The iris sits right of centre to give the gaze its direction. Its right edge reaches 0.35r +
  // 0.62r = 0.97r, just inside the white, so a larger iris or offset would spill over the outline.
  f.c.fill(circle(f.v(at.x + r * 0.35f, at.y + r * 0.1f), f.l(r * 0.62f)), iris);
  f.c.fill(circle(f.v(at.x + r * 0.45f, at.y + r * 0.1f), f.l(r * 0.3f)), kInk);
  f.c.fill(circle(f.v(at.x + r * 0.2f, at.y - r * 0.3f), f.l(r * 0.2f)), hex(0xffffff));
  // The brow turns about the eye's centre, not its own, so browTilt also swings it around the eye
  // as it slants.
  if (brow)
    f.c.fill(rotated(roundRect(f.v(at.x, at.y - r * 1.25f), f.l(r * 1.2f), f.l(r * 0.28f),
                               f.l(r * 0.2f)),
                     f.v(at.x, at.y), browTilt),
             kInk);
}

// Hangs n triangular teeth from the line at.y, centred on at.x. Each tooth takes 0.8 of its slot's
// width and 0.9 of it in height, so the gaps scale with the teeth: w = 19.2 and n = 4 give slots
// of 4.8 and teeth 3.84 wide and 4.32 tall.
void fangs(Frame& f, Vec at, float w, int n) {
  float step = w / n;
  for (int i = 0; i < n; ++i) {
    float x = at.x - w / 2 + step * (i + 0.5f);
    f.inked(polygon({f.v(x - step * 0.4f, at.y), f.v(x + step * 0.4f, at.y),
                     f.v(x, at.y + step * 0.9f)}),
            hex(0xffffff));
  }
}

// Draws a half-moon whose flat top lies at at.y. The rectangle starts at that line and cuts away
// the ellipse's upper half, so the visible mouth is only h / 2 tall: h = 12 opens 6 units down.
// The fangs hang from the same line and cover 0.8 of the width, keeping them off the narrowing
// corners.
void mouth(Frame& f, Vec at, float w, float h) {
  Shape m = ellipse(f.v(at.x, at.y), f.l(w / 2), f.l(h / 2)) &
            roundRect(f.v(at.x, at.y + h / 2), f.l(w), f.l(h / 2), 0);
  f.inked(m, hex(0x3a0a1a));
  fangs(f, {at.x, at.y}, w * 0.8f, 4);
}

// Leader trim: aura behind (drawn first), crown on top (drawn last).
void aura(Frame& f, Rgba col) {
  // The glow comes before the spikes so that they stand out in front of it.
  f.c.glow(circle(f.v(50, 52), f.l(38)), f.l(5), withAlpha(col, 0.7f));
  // A mane of gold-tipped spikes behind the body.
  for (int i = 0; i < 9; ++i) {
    // Angles run from 150 to 390 in steps of 30, which is from the lower left over the top to the
    // lower right. 270 points straight up and is the one value the gap below skips, leaving eight
    // spikes and a bare underside.
    float a = 150 + i * 30.0f;
    if (a > 250 && a < 290) continue;  // leave the crown room
    Vec b1 = polar(f.v(50, 54), f.l(34), a - 9), b2 = polar(f.v(50, 54), f.l(34), a + 9);
    Vec tip = polar(f.v(50, 54), f.l(48), a);
    f.inked(polygon({b1, tip, b2}), linear(tip, b1, hex(0xfff0a0), hex(0x6a3a10)));
  }
}
// Here at is the middle of the base and the crown rises from it. The centre point reaches the full
// height h, the outer points 0.6h and the notches 0.3h. With w = 22, h is 12.1, so a base at y =
// 24 puts the centre point at y = 11.9.
void crown(Frame& f, Vec at, float w) {
  float h = w * 0.55f;
  std::vector<Vec> pts{f.v(at.x - w / 2, at.y),
                       f.v(at.x - w / 2, at.y - h * 0.6f),
                       f.v(at.x - w / 4, at.y - h * 0.3f),
                       f.v(at.x, at.y - h),
                       f.v(at.x + w / 4, at.y - h * 0.3f),
                       f.v(at.x + w / 2, at.y - h * 0.6f),
                       f.v(at.x + w / 2, at.y)};
  // Both gradient ends share the same x, so the colour changes only with height.
  f.inked(polygon(pts), linear(f.v(0, at.y - h), f.v(0, at.y), hex(0xfff2a0), hex(0xe09a1a)));
  f.c.fill(circle(f.v(at.x, at.y - h * 0.35f), f.l(w * 0.09f)), hex(0xff3a6a));
  f.c.fill(circle(f.v(at.x - w * 0.3f, at.y - h * 0.18f), f.l(w * 0.06f)), hex(0x3adcff));
  f.c.fill(circle(f.v(at.x + w * 0.3f, at.y - h * 0.18f), f.l(w * 0.06f)), hex(0x3adcff));
}
// Tints a ring just inside the rim of a body of radius r. Because shade() colours whatever is
// already painted there, calling this after the face also gilds any feature that reaches the rim.
void goldBand(Frame& f, Vec centre, float r) {
  f.c.shade(ring(f.v(centre.x, centre.y), f.l(r * 0.92f), f.l(r * 0.1f)), solid(hex(0xffc940)),
            0.9f);
}

// --- kinds ---

void slime(Frame& f, bool boss) {  // enemy1: round blue blob, the basic drifting kind
  // The leader variant swaps in a deeper palette before anything is drawn, because the feet, body
  // and drip all read from p.
  Palette p{hex(0x8fd4ff), hex(0x1f4fc8), hex(0x0a2a7a)};
  if (boss) {
    p = {hex(0x7ab8ff), hex(0x16309a), {}};
    aura(f, hex(0x4aa0ff));
  }
  // Little stubby feet and a drip.
  f.inked(ellipse(f.v(34, 88), f.l(10), f.l(7)) | ellipse(f.v(66, 88), f.l(10), f.l(7)), p.dark);
  // The body covers the upper part of the feet: they span y 81 to 95 and the disc ends at y 92.
  orb(f, {50, 52}, 40, p);
  f.inked(ellipse(f.v(26, 70), f.l(4), f.l(6)), lighter(p.light, 0.1f));
  eye(f, {60, 46}, 10, hex(0xff4a3a));
  eye(f, {80, 48}, 7, hex(0xff4a3a));
  mouth(f, {70, 68}, 24, 12);
  if (boss) {
    goldBand(f, {50, 52}, 40);
    crown(f, {48, 18}, 34);
  }
}

void bat(Frame& f, bool boss) {  // enemy2: violet winged bomber that chases
  Palette p{hex(0xd2a6ff), hex(0x5a22b0), {}};
  if (boss) {
    p = {hex(0xe0a0ff), hex(0x4a0e8a), {}};
    aura(f, hex(0xc070ff));
  }
  Rgba wing = boss ? hex(0x3a0c6a) : hex(0x4a2a8a);
  for (int side = 0; side < 2; ++side) {
    // Wing points are offsets from x = 50 multiplied by dir, so one outline serves both sides. The
    // widest offset, 49, puts the tips at x = 1 and x = 99; a larger one would leave the picture.
    float dir = side ? 1.0f : -1.0f;
    std::vector<Vec> w{f.v(50 + dir * 14, 34), f.v(50 + dir * 40, 16), f.v(50 + dir * 49, 44),
                       f.v(50 + dir * 42, 46), f.v(50 + dir * 44, 64), f.v(50 + dir * 32, 62),
                       f.v(50 + dir * 26, 78)};
    f.inked(polygon(w), linear(f.v(50, 20), f.v(50, 66), lighter(wing, 0.3f), wing));
  }
  // Painted after the wings to hide where they join. Their upper inner corners lie about 24 units
  // from the body centre, well within its radius of 34.
  orb(f, {50, 54}, 34, p);
  eye(f, {60, 46}, 13, hex(0xffd23a));
  mouth(f, {58, 70}, 20, 10);
  // Fuse on top: it carries bombs.
  f.inked(capsule(f.v(42, 22), f.v(36, 10), f.l(2.2f)), hex(0x8a6a4a));
  f.c.glow(circle(f.v(35, 8), f.l(2.5f)), f.l(2.5f), hex(0xffb030));
  f.c.fill(star(f.v(35, 8), 6, f.l(5), f.l(2), 0), hex(0xfff0a0));
  if (boss) {
    goldBand(f, {50, 54}, 34);
    // Set right of centre to make room for the fuse: a width of 22 at x = 56 spans 45 to 67, while
    // the fuse runs from x = 42 to 36.
    crown(f, {56, 24}, 22);
  }
}

void turret(Frame& f, bool boss) {  // enemyr1: teal armoured pod with a shell cannon
  Palette p{hex(0x8af0dc), hex(0x0f7a78), {}};
  if (boss) {
    p = {hex(0x7ae8e0), hex(0x085a66), {}};
    aura(f, hex(0x40e0d0));
  }
  // Cannon barrel on the facing side.
  f.inked(roundRect(f.v(82, 56), f.l(14), f.l(8), f.l(2)),
          linear(f.v(0, 48), f.v(0, 64), hex(0x9aa8b8), hex(0x3a4658)));
  f.inked(roundRect(f.v(95, 56), f.l(3.5f), f.l(10), f.l(1.5f)), hex(0x5a6678));
  // The body is centred at x = 46 rather than 50 to leave room for the cannon. It ends at x = 84
  // and so covers the root of the barrel, which starts at x = 68.
  orb(f, {46, 52}, 38, p);
  // Armour plates.
  for (int i = 0; i < 3; ++i)
    f.c.shade(outlineOf(circle(f.v(46, 52), f.l(38 - 12.0f * i)), f.l(1.6f)),
              solid(darker(p.dark, 0.4f)), 0.6f);
  // Visor slit.
  f.inked(roundRect(f.v(58, 42), f.l(18), f.l(6), f.l(5)), hex(0x12263a));
  f.c.fill(roundRect(f.v(64, 42), f.l(7), f.l(3), f.l(2)), hex(0xffe14a));
  f.c.glow(roundRect(f.v(64, 42), f.l(7), f.l(3), f.l(2)), f.l(2), hex(0xffb020, 0.8f));
  // Rivets.
  for (int i = 0; i < 6; ++i)
    f.c.fill(circle(polar(f.v(46, 52), f.l(31), 100 + i * 30), f.l(1.8f)), hex(0xd8fff6));
  if (boss) {
    goldBand(f, {46, 52}, 38);
    crown(f, {44, 20}, 30);
  }
}

void magnet(Frame& f, bool boss) {  // enemyh1: green creature with a horseshoe magnet horn
  Palette p{hex(0xb6f48a), hex(0x1f8a3a), {}};
  if (boss) {
    p = {hex(0xa8f070), hex(0x0e6a2a), {}};
    aura(f, hex(0x7aff7a));
  }
  // Horseshoe magnet on the head: a thick red U with silver poles, open upward.
  Vec mc = f.v(50, 16);
  // Angles 0 to 180 trace the lower half of the ring, since 90 points down, which leaves the
  // opening at the top. The rectangles extend both ends upward; their half-width of 5.5 matches
  // half the band's thickness of 11. mc is already in pixels, so offsets added to it need l().
  // Joining the parts before inking gives one outline with no lines across the joints.
  Shape u = arc(mc, f.l(17), f.l(11), 0, 180) |
            roundRect(mc + Vec{-f.l(17), -f.l(1)}, f.l(5.5f), f.l(3), 0) |
            roundRect(mc + Vec{f.l(17), -f.l(1)}, f.l(5.5f), f.l(3), 0);
  f.inked(u, linear(f.v(0, 10), f.v(0, 38), hex(0xff6a5a), hex(0xb01020)));
  f.inked(roundRect(mc + Vec{-f.l(17), -f.l(6)}, f.l(5.5f), f.l(3.5f), f.l(1)), hex(0xe8eef8));
  f.inked(roundRect(mc + Vec{f.l(17), -f.l(6)}, f.l(5.5f), f.l(3.5f), f.l(1)), hex(0xe8eef8));
  // Covers the bend of the magnet, which reaches below the top of the body at y = 22, so the arms
  // seem to grow from the head.
  orb(f, {50, 58}, 36, p);
  // A spark arcing between the poles.
  Shape zap = capsule(f.v(36, 8), f.v(44, 4), f.l(1)) | capsule(f.v(44, 4), f.v(52, 10), f.l(1)) |
              capsule(f.v(52, 10), f.v(58, 3), f.l(1)) | capsule(f.v(58, 3), f.v(64, 8), f.l(1));
  f.c.glow(zap, f.l(1.5f), hex(0xfff060, 0.9f));
  f.c.fill(zap, hex(0xffffd0));
  eye(f, {64, 52}, 11, hex(0xff3ad0));
  mouth(f, {66, 74}, 22, 10);
  if (boss) {
    goldBand(f, {50, 58}, 36);
    // Small enough to fit between the magnet's arms: a width of 18 spans x 41 to 59, and the arms'
    // inner edges are at 38.5 and 61.5.
    crown(f, {50, 27}, 18);
  }
}

void blade(Frame& f, bool boss) {  // enemye1: icy creature with blade fins
  Palette p{hex(0xe6fbff), hex(0x2a86d0), {}};
  if (boss) {
    p = {hex(0xd8f6ff), hex(0x1a5ab0), {}};
    aura(f, hex(0x9ae8ff));
  }
  Rgba finA = hex(0xf4feff), finB = hex(0x5ab8f0);
  for (int i = 0; i < 3; ++i) {
    // Gives 200, 235 and 270, from the back of the body up to the top. Each tip is turned 12
    // degrees back from its base and the third corner 22 degrees forward, so the fins sweep away
    // from the facing side.
    float ang = 200 + i * 35.0f;
    Vec base = polar(f.v(50, 54), f.l(28), ang);
    Vec tip = polar(f.v(50, 54), f.l(48), ang - 12);
    Vec side = polar(f.v(50, 54), f.l(30), ang + 22);
    f.inked(polygon({base, tip, side}), linear(tip, base, finA, finB));
  }
  f.inked(polygon({f.v(20, 70), f.v(4, 62), f.v(14, 80)}),
          linear(f.v(4, 62), f.v(20, 70), finA, finB));
  // Hides the inner corners of the fins, which were placed at radius 28 to 30.
  orb(f, {52, 56}, 34, p);
  // Narrow, sharp eyes.
  f.inked(polygon({f.v(56, 46), f.v(78, 40), f.v(74, 52)}), hex(0xffffff));
  f.c.fill(circle(f.v(72, 46), f.l(3.2f)), hex(0x1a2a6a));
  f.inked(polygon({f.v(46, 48), f.v(56, 46), f.v(56, 54)}), hex(0xffffff));
  f.c.fill(rotated(roundRect(f.v(64, 70), f.l(12), f.l(2), f.l(2)), f.v(64, 70), -8), kInk);
  if (boss) {
    goldBand(f, {52, 56}, 34);
    crown(f, {52, 26}, 24);
  }
}

// Ignores the boss flag: the horns and glow are part of the figure itself, so aura() and crown()
// are not used.
void voidLord(Frame& f, bool) {  // enemy3: the last leader, a void crowned with horns
  f.c.glow(circle(f.v(50, 54), f.l(34)), f.l(6), hex(0xff2ad0, 0.55f));
  // Horn crown: five great horns over the brow, two curling from the sides.
  const float horns[][2] = {{210, 42}, {240, 47}, {270, 50}, {300, 47}, {330, 42}};
  for (const auto& h : horns) {
    Vec base1 = polar(f.v(50, 58), f.l(26), h[0] - 11),
        base2 = polar(f.v(50, 58), f.l(26), h[0] + 11);
    Vec tip = polar(f.v(50, 58), f.l(h[1]), h[0]);
    f.inked(polygon({base1, tip, base2}), linear(tip, base1, hex(0xffe0ff), hex(0x6a1a7a)));
  }
  for (int side = -1; side <= 1; side += 2) {
    Vec a = f.v(50 + side * 28.0f, 60), b = f.v(50 + side * 44.0f, 44),
        c = f.v(50 + side * 40.0f, 24);
    // Both tapers have radius 4 at b, so the bend has no step.
    f.inked(taper(a, b, f.l(7), f.l(4)) | taper(b, c, f.l(4), f.l(1.2f)),
            linear(c, a, hex(0xffe0ff), hex(0x6a1a7a)));
  }
  Palette p{hex(0x5a3a8a), hex(0x0a0418), {}};
  orb(f, {50, 58}, 34, p);
  // Rune ring.
  f.c.shade(ring(f.v(50, 58), f.l(26), f.l(1.5f)), solid(hex(0xff5ae0)), 0.7f);
  for (int i = 0; i < 8; ++i)
    f.c.fill(star(polar(f.v(50, 58), f.l(26), i * 45.0f), 4, f.l(3), f.l(1), 0), hex(0xffa0f0));
  // Three glowing eyes.
  Vec eyes[] = {{62, 50}, {76, 56}, {68, 66}};
  for (Vec e : eyes) {
    Shape s = ellipse(f.v(e.x, e.y), f.l(5), f.l(3.4f));
    // Glow first, then the solid eye, so the light stays around a crisp shape; the pupil is moved
    // 1.5 units to the facing side.
    f.c.glow(s, f.l(2.5f), hex(0xff30c0));
    f.c.fill(s, hex(0xffe0fa));
    f.c.fill(circle(f.v(e.x + 1.5f, e.y), f.l(1.6f)), hex(0x9a0060));
  }
  f.c.fill(capsule(f.v(58, 80), f.v(78, 76), f.l(1.5f)), hex(0xff5ae0));
}

void dragon(Frame& f, bool) {  // ryu: jade dragon head with gold horns, coiled body behind
  Rgba jadeL = hex(0x7cf0b0), jadeD = hex(0x0b7048);
  // Coil of the body behind the head.
  f.inked(ring(f.v(44, 56), f.l(30), f.l(16)), linear(f.v(0, 20), f.v(0, 90), jadeL, jadeD));
  for (int i = 0; i < 10; ++i)
    f.c.fill(star(polar(f.v(44, 56), f.l(38), 150 + i * 24.0f), 3, f.l(5), f.l(2), 60 + i * 24.0f),
             hex(0xffcf4a));
  // Head: a snout pointing right.
  Shape head =
      ellipse(f.v(54, 48), f.l(24), f.l(20)) | roundRect(f.v(78, 54), f.l(16), f.l(10), f.l(8));
  f.inked(head, radial(f.v(48, 36), f.l(46), jadeL, jadeD));
  // Horns sweeping back.
  f.inked(taper(f.v(42, 32), f.v(14, 8), f.l(5), f.l(1.5f)), hex(0xffd85a));
  f.inked(taper(f.v(52, 30), f.v(34, 4), f.l(4), f.l(1.2f)), hex(0xffd85a));
  // Whiskers and jaw.
  f.c.fill(taper(f.v(88, 60), f.v(98, 80), f.l(1.4f), f.l(0.6f)), hex(0xfff3c0));
  f.c.fill(taper(f.v(84, 46), f.v(98, 34), f.l(1.4f), f.l(0.6f)), hex(0xfff3c0));
  f.inked(roundRect(f.v(76, 66), f.l(14), f.l(4), f.l(3)), hex(0xfff0d0));
  // Follows the lower jaw so that the teeth lie over it: they run from y = 63 to about 68, and the
  // jaw spans 62 to 70.
  fangs(f, {78, 63}, 18, 3);
  f.c.fill(circle(f.v(90, 50), f.l(1.8f)), kInk);
  eye(f, {62, 42}, 7, hex(0xffb01a), true, 28);
}

void fortress(Frame& f, bool) {  // tarquell: armoured cannon fortress
  Palette p{hex(0xa6bde8), hex(0x23335e), {}};
  // Three barrels fanning out on the facing side.
  for (int i = -1; i <= 1; ++i) {
    // The three barrels are one shape turned by -28, 0 and 28 degrees about a point inside the
    // body, so their roots stay hidden. The gradient is not turned with them and follows picture
    // height.
    Shape barrel =
        rotated(roundRect(f.v(80, 54), f.l(16), f.l(5.5f), f.l(2)), f.v(56, 54), i * 28.0f);
    f.inked(barrel, linear(f.v(0, 44), f.v(0, 64), hex(0xc8d2e0), hex(0x4a5670)));
  }
  orb(f, {46, 54}, 38, p);
  // Plating: a cross of bolted bands.
  Shape body = circle(f.v(46, 54), f.l(38));
  // The band is cut to the body circle because shade() would colour the middle barrel too: the
  // rectangle reaches x = 86 and the body ends at 84.
  f.c.shade(body & roundRect(f.v(46, 54), f.l(40), f.l(5), 0), solid(hex(0x39486e)), 0.9f);
  f.c.shade(body & roundRect(f.v(46, 54), f.l(5), f.l(40), 0), solid(hex(0x39486e)), 0.9f);
  // The 22.5 degree offset puts the bolts between the bands. The nearest lies about 12.6 units off
  // a band's centre line, while the band is only 5 wide on each side.
  for (int i = 0; i < 8; ++i)
    f.c.fill(circle(polar(f.v(46, 54), f.l(33), i * 45.0f + 22.5f), f.l(2)), hex(0xe0ecff));
  // Glowing visor.
  Shape visor = roundRect(f.v(60, 40), f.l(16), f.l(5), f.l(4));
  f.inked(visor, hex(0x0a1630));
  f.c.glow(roundRect(f.v(64, 40), f.l(9), f.l(2), f.l(2)), f.l(2.5f), hex(0x40f0ff));
  f.c.fill(roundRect(f.v(64, 40), f.l(9), f.l(2), f.l(2)), hex(0xd0ffff));
}

void squid(Frame& f, bool) {  // vesk: magnetic jelly with orbiting orbs and tendrils
  Rgba tent = hex(0x4a2aa8);
  for (int i = 0; i < 5; ++i) {
    float x = 28 + i * 11.0f;
    // Tips shift by -6 for even i and +4 for odd i, so neighbours bend opposite ways. The tops
    // start at y = 66 and vanish under the bell, which ends at y = 70.
    f.inked(taper(f.v(x, 66), f.v(x - 6 + (i % 2) * 10.0f, 94), f.l(4.5f), f.l(1.5f)), tent);
  }
  Palette p{hex(0xb6a2ff), hex(0x2e157a), {}};
  Shape bell =
      ellipse(f.v(50, 46), f.l(36), f.l(30)) | roundRect(f.v(50, 62), f.l(36), f.l(8), f.l(6));
  f.c.glow(bell, f.l(3), hex(0x9a7aff, 0.6f));
  f.inked(bell, radial(f.v(38, 30), f.l(56), p.light, p.dark));
  f.c.fill(ellipse(f.v(34, 26), f.l(8), f.l(4)), hex(0xffffff, 0.5f));
  // Orbiting magnet orbs.
  Vec orbs[] = {{12, 30}, {88, 22}, {90, 76}};
  for (Vec o : orbs) {
    f.c.glow(circle(f.v(o.x, o.y), f.l(5)), f.l(2.5f), hex(0xff5ad0));
    f.inked(circle(f.v(o.x, o.y), f.l(5)),
            radial(f.v(o.x - 2, o.y - 2), f.l(7), hex(0xffd0f4), hex(0xd0208a)));
  }
  f.c.fill(outlineOf(ellipse(f.v(50, 50), f.l(44), f.l(22)), f.l(0.8f)), hex(0xff9ae8, 0.7f));
  eye(f, {60, 44}, 9, hex(0x40ffd0));
  eye(f, {78, 46}, 6, hex(0x40ffd0));
}

void golem(Frame& f, bool) {  // gorlith: stone golem studded with crystal blades
  Rgba crystalA = hex(0xf0e0ff), crystalB = hex(0x8a5ae0);
  // Crystal blades bursting from the back.
  float angs[] = {160, 188, 214, 240, 300};
  for (float a : angs) {
    Vec base1 = polar(f.v(48, 56), f.l(24), a - 11), base2 = polar(f.v(48, 56), f.l(24), a + 11);
    Vec tip = polar(f.v(48, 56), f.l(52), a);
    f.inked(polygon({base1, tip, base2}), linear(tip, base1, crystalA, crystalB));
  }
  Palette p{hex(0xc2ccd8), hex(0x3a4456), {}};
  // Blocky stone body.
  Shape body = inflate(polygon({f.v(22, 40), f.v(44, 22), f.v(74, 26), f.v(86, 52), f.v(76, 82),
                                f.v(44, 88), f.v(18, 70)}),
                       f.l(3));
  f.inked(body, radial(f.v(40, 34), f.l(64), p.light, p.dark));
  // Cracks.
  f.c.fill(capsule(f.v(30, 50), f.v(40, 60), f.l(1)) | capsule(f.v(40, 60), f.v(36, 74), f.l(1)),
           hex(0x1a2030));
  f.c.fill(capsule(f.v(70, 72), f.v(60, 80), f.l(1)), hex(0x1a2030));
  // Glowing eye slit and jaw.
  Shape slit = roundRect(f.v(66, 44), f.l(12), f.l(3.5f), f.l(3));
  f.inked(slit, hex(0x10142a));
  f.c.glow(roundRect(f.v(70, 44), f.l(6), f.l(1.6f), f.l(1.5f)), f.l(2.5f), hex(0xb06aff));
  f.c.fill(roundRect(f.v(70, 44), f.l(6), f.l(1.6f), f.l(1.5f)), hex(0xf4e0ff));
  f.inked(roundRect(f.v(64, 66), f.l(14), f.l(5), f.l(2)), hex(0x2a3040));
  fangs(f, {64, 62}, 22, 4);
}

// One picture pair: right and left are output file names, size is the square's side in pixels, and
// boss is handed to draw, where some functions ignore it.
struct Kind {
  const char* right;
  const char* left;
  int size;
  std::function<void(Frame&, bool)> draw;
  bool boss;
};

// Writes every picture when only is empty, otherwise just the file whose full name matches,
// extension included. Asking for a left-facing name still draws the figure facing right and then
// flips it.
void body(Out& out, const std::string& only) {
  std::vector<Kind> kinds{
      {"enemy1.png", "enemy12.png", 520, slime, false},
      {"enemy2.png", "enemy22.png", 267, bat, false},
      {"enemy3.png", "enemy32.png", 520, voidLord, false},
      {"enemyr1.png", "enemyr12.png", 520, turret, false},
      {"enemyh1.png", "enemyh12.png", 520, magnet, false},
      {"enemye1.png", "enemye12.png", 520, blade, false},
      {"ryu1.png", "ryu12.png", 133, dragon, false},
      {"tarquell1.png", "tarquell2.png", 520, fortress, false},
      {"vesk1.png", "vesk2.png", 520, squid, false},
      {"gorlith1.png", "gorlith2.png", 520, golem, false},
      {"enemy1boss.png", "enemy12boss.png", 400, slime, true},
      {"enemy2boss.png", "enemy22boss.png", 267, bat, true},
      {"enemyr1boss.png", "enemyr12boss.png", 400, turret, true},
      {"enemyh1boss.png", "enemyh12boss.png", 400, magnet, true},
      {"enemye1boss.png", "enemye12boss.png", 400, blade, true},
  };
  // Starts true for a full run, so the failure below can only be reported for a requested name
  // that matches no entry.
  bool found = only.empty();
  for (const Kind& k : kinds) {
    bool right = only.empty() || only == k.right;
    bool left = only.empty() || only == k.left;
    if (!right && !left) continue;
    found = true;
    Canvas c(k.size, k.size);
    Frame f{c, k.size / 100.0f};
    k.draw(f, k.boss);
    // Must come before the flip, which changes the canvas in place; afterwards the right-facing
    // file would hold the mirrored picture.
    if (right) out.png(c, k.right);
    if (left) {
      c.flipHorizontal();
      out.png(c, k.left);
    }
  }
  if (!found) out.fail("no enemy picture named '" + only + "'");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
