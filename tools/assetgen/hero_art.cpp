// The hero figure: geometry in its 240 × 200 frame, drawn through a pen that places and scales it.
#include "tools/assetgen/hero_art.h"

#include <vector>

namespace gen::hero {

namespace {

// Turns a Pose into a finished hero figure. The pose functions fill in lean, hands, hem, tails,
// face and effects; draw() reads them and paints from back to front through a Pen, which converts
// frame coordinates to canvas pixels. Body parts lean around a shared pivot, while hands, streaks
// and impact stars are placed directly in the frame. The order of the paint calls decides what
// covers what, so moving a block changes the figure's depth.
const Rgba kInk = hex(0x2a120a);
const Rgba kCloakLight = hex(0xff6a3d);
const Rgba kCloakDark = hex(0xb1221c);
const Rgba kTrim = hex(0xffc53a);
const Rgba kSkin = hex(0xffdcb5);
const Rgba kHairLight = hex(0xb8522a);
const Rgba kHairDark = hex(0x4a160c);
const Rgba kBand = hex(0xfff3d6);
const Rgba kBoot = hex(0x5a2a16);
// Measured in frame units; Pen multiplies it by the scale, so at 0.5 the line is 2.5 canvas pixels
// wide.
const float kInkPx = 5.0f;

// Maps frame coordinates to the canvas: shapes, paints and ink widths alike.
struct Pen {
  Canvas& canvas;
  Vec offset;
  float scale;
  // Scales about the origin first and then moves; the other order would scale the offset as well.
  Shape map(const Shape& s) const { return moved(scaled(s, {0, 0}, scale), offset); }
  Paint map(const Paint& p) const {
    // A paint is asked for a canvas point, so this applies the inverse of the shape mapping. With
    // offset (10, 0) and scale 2, frame point (5, 5) lands on (20, 10) and maps back to (5, 5).
    // The scale must not be zero. Captures are copies, so the paint does not depend on the Pen's
    // lifetime.
    return [p, o = offset, k = scale](Vec q) { return p((q - o) * (1.0f / k)); };
  }
  void fill(const Shape& s, Rgba col) { canvas.fill(map(s), col); }
  void fill(const Shape& s, const Paint& p) { canvas.fill(map(s), map(p)); }
  void inked(const Shape& s, Rgba col, float ink, Rgba inkColor) {
    canvas.inked(map(s), solid(col), ink * scale, inkColor);
  }
  void inked(const Shape& s, const Paint& p, float ink, Rgba inkColor) {
    canvas.inked(map(s), map(p), ink * scale, inkColor);
  }
  void shade(const Shape& s, const Paint& p, float opacity = 1.0f) {
    canvas.shade(map(s), map(p), opacity);
  }
};

}  // namespace

Pose standing() {
  return {};
}

// The lean has the opposite sign to the moving poses, and the tails and hem shift towards the
// facing side instead of trailing.
Pose knockedBack() {
  Pose p;
  p.lean = -16;
  p.look = Look::Hurt;
  p.frontHand = {176, 70};
  p.backHand = {70, 74};
  p.tails = {30, -34};
  p.hemShift = {16, 0};
  p.impact = true;
  return p;
}

// Tails and hem trail to the left, and speedLines = 1 selects horizontal streaks behind the
// figure.
Pose dashing() {
  Pose p;
  p.lean = 18;
  p.look = Look::Fierce;
  p.hemShift = {-26, -6};
  p.frontHand = {196, 92};
  p.backHand = {66, 118};
  p.tails = {-56, 4};
  p.speedLines = 1;
  return p;
}

// The front hand reaches up to y = 20, and speedLines = 2 puts upright streaks near the bottom of
// the frame.
Pose rising() {
  Pose p;
  p.lean = 8;
  p.look = Look::Fierce;
  p.frontHand = {172, 20};
  p.backHand = {84, 122};
  p.tails = {-30, 40};
  p.hemShift = {-6, 6};
  p.speedLines = 2;
  return p;
}

// hemLift raises only the outer hem corners: 160 - 4 - 30 = 126, while the middle stays at 170 - 4
// = 166, so the cloak billows. speedLines = 3 puts the streaks at the top.
Pose falling() {
  Pose p;
  p.lean = 10;
  p.look = Look::Fierce;
  p.hemLift = 30;
  p.hemShift = {0, -4};
  p.frontHand = {182, 64};
  p.backHand = {60, 60};
  p.tails = {-22, -44};
  p.speedLines = 3;
  return p;
}

void draw(Canvas& canvas, const Pose& pose, Vec offset, float scale) {
  Pen c{canvas, offset, scale};
  const Vec pivot{120, 112};
  // T leans a whole shape and P a single point, both about the pivot. Use one or the other: a
  // shape built from P points and passed to T would lean twice.
  auto T = [&](const Shape& s) { return rotated(s, pivot, pose.lean); };
  auto P = [&](Vec p) { return pivot + rotate(p - pivot, pose.lean); };

  // Motion streaks sit behind the figure.
  if (pose.speedLines) {
    // The seed depends only on the streak style, so a pose gets the same streaks on every run.
    Dice dice(7 + pose.speedLines);
    for (int i = 0; i < 6; ++i) {
      float t = dice.range(0, 1);
      Shape line = pose.speedLines == 1
                       ? capsule({4 + t * 10, 70.0f + i * 18}, {40 + t * 20, 70.0f + i * 18}, 2.5f)
                   : pose.speedLines == 2
                       ? capsule({70.0f + i * 20, 184 - t * 8}, {70.0f + i * 20, 196}, 2.5f)
                       : capsule({70.0f + i * 20, 4}, {70.0f + i * 20, 16 + t * 10}, 2.5f);
      c.fill(line, hex(0xfff6e0, 0.85f));
    }
  }

  // Headband tails flutter behind the head.
  Vec knot = P({100, 40});
  Vec tipA = knot + pose.tails;
  // The second tail is the first turned by 18 degrees and cut to 0.8 of its length.
  Vec tipB = knot + rotate(pose.tails, 18) * 0.8f;
  c.inked(taper(knot, tipA, 6, 3) | taper(knot, tipB, 6, 3), kBand, kInkPx - 1, kInk);

  // Back arm, behind the cloak.
  Vec backShoulder = P({102, 80});
  // The shoulder leans with the body but the hand is a fixed frame position, so changing lean
  // stretches or shortens the arm.
  c.inked(capsule(backShoulder, pose.backHand, 8), kCloakDark, kInkPx, kInk);
  c.inked(circle(pose.backHand, 9), kSkin, kInkPx, kInk);

  // Boots under the hem.
  Shape boots = T(ellipse({98, 176}, 17, 11) | ellipse({144, 176}, 17, 11));
  c.inked(boots, linear({0, 166}, {0, 188}, hex(0x7a3c1e), kBoot), kInkPx, kInk);

  // Cloak: the body outline, flaring from the shoulders to the hem.
  Vec hs = pose.hemShift;
  // The middle of the hem follows only 0.7 of the sideways shift, which bends the hem. When
  // dashing, the shift of (-26, -6) puts the corners at x = 174 and 14 and the middle at (101.8,
  // 164).
  Shape cloak = inflate(polygon({{98, 66},
                                 {142, 66},
                                 {200 + hs.x, 160 + hs.y - pose.hemLift},
                                 {120 + hs.x * 0.7f, 170 + hs.y},
                                 {40 + hs.x, 160 + hs.y - pose.hemLift}}),
                        6);
  cloak = T(cloak);
  c.inked(cloak, linear(P({120, 60}), P({120, 175}), kCloakLight, kCloakDark), kInkPx, kInk);
  // Fold shading on the back half and a gold hem.
  c.shade(T(polygon({{60, 120}, {108, 70}, {112, 170}, {40, 170}})), solid(hex(0x7a1010)), 0.25f);
  // The hem triangle minus a copy raised by 9 leaves a strip along its lower edges. When falling,
  // the middle spans y 126 to 166 and the copy ends at 157, so 157 to 166 turns gold. The shift
  // happens before the lean, keeping the strip even on a tilted figure.
  c.shade(T(inflate(polygon({{40 + hs.x, 160 + hs.y - pose.hemLift},
                             {120 + hs.x * 0.7f, 170 + hs.y},
                             {200 + hs.x, 160 + hs.y - pose.hemLift}}),
                    0)) -
              T(moved(inflate(polygon({{40 + hs.x, 160 + hs.y - pose.hemLift},
                                       {120 + hs.x * 0.7f, 170 + hs.y},
                                       {200 + hs.x, 160 + hs.y - pose.hemLift}}),
                              0),
                      {0, -9})),
          solid(kTrim));
  // Belt and chest emblem.
  c.shade(T(roundRect({120, 104}, 70, 6, 3)), solid(kTrim));
  c.inked(T(star({128, 86}, 5, 11, 5, 0)), kTrim, 3, kInk);

  // Head.
  Vec head = P({120, 42});
  c.inked(circle(head, 28), kSkin, kInkPx, kInk);
  // Hair: dark auburn spikes swept back from the brow.
  std::vector<Vec> spikes{P({150, 40}), P({154, 22}), P({140, 12}), P({128, 8}),  P({118, 16}),
                          P({100, 8}),  P({100, 20}), P({76, 16}),  P({88, 30}),  P({68, 36}),
                          P({90, 44}),  P({96, 58}),  P({110, 42}), P({126, 34}), P({140, 40})};
  c.inked(inflate(polygon(spikes), 2), linear(P({120, 0}), P({120, 56}), kHairLight, kHairDark),
          kInkPx - 1, kInk);
  c.fill(T(capsule({108, 18}, {132, 14}, 2.5f)), hex(0xffb070, 0.7f));
  // Headband across the brow.
  c.inked(T(arc({120, 58}, 34, 7, 200, 340)), kBand, 3, kInk);

  // Face on the facing side.
  Vec eye = P({134, 48});
  if (pose.look == Look::Hurt) {
    // Two strokes meet at the right, squeezing the eye shut in a > shape.
    c.fill(capsule(eye + Vec{-6, -6}, eye + Vec{4, 0}, 2.5f) |
               capsule(eye + Vec{4, 0}, eye + Vec{-6, 6}, 2.5f),
           kInk);
    c.inked(ellipse(P({140, 62}), 5, 4), hex(0x8a2a1a), 2, kInk);
    c.inked(ellipse(P({96, 30}), 4, 7), hex(0x9fe3ff), 2, hex(0x1a5a8a));
  } else {
    c.fill(ellipse(eye, 5.5f, 8.5f), kInk);
    c.fill(circle(eye + Vec{2, -3.5f}, 2.2f), hex(0xffffff));
    // The fierce brow drops from y = 35 to 40 towards the facing side; any other look here gets a
    // level one.
    if (pose.look == Look::Fierce)
      c.fill(T(capsule({126, 35}, {143, 40}, 2.8f)), kInk);
    else
      c.fill(T(capsule({128, 37}, {143, 37}, 2.2f)), kInk);
    c.fill(T(capsule({138, 63}, {145, 61}, 1.8f)), kInk);
  }
  c.fill(circle(P({146, 56}), 4), hex(0xff8a7a, 0.6f));

  // Front arm over the cloak.
  Vec frontShoulder = P({138, 80});
  // Painted after the cloak and head so the arm passes in front, with the hand last to cover the
  // arm's end.
  c.inked(capsule(frontShoulder, pose.frontHand, 8), kCloakLight, kInkPx, kInk);
  c.inked(circle(pose.frontHand, 10), kSkin, kInkPx, kInk);

  if (pose.impact) {
    c.inked(star({214, 60}, 4, 16, 5, 10), hex(0xfff3a0), 3, kInk);
    c.inked(star({200, 96}, 4, 10, 4, 30), hex(0xfff3a0), 3, kInk);
  }
}

}  // namespace gen::hero
