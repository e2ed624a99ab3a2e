// The hero's ten pose pictures (240 × 200). The cloak fills the body outline the physics uses:
// 70 px wide 35 px above the centre, 180 px wide 70 px below it. Second facings are mirrors.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

const Rgba kInk = hex(0x2a120a);
const Rgba kCloakLight = hex(0xff6a3d);
const Rgba kCloakDark = hex(0xb1221c);
const Rgba kTrim = hex(0xffc53a);
const Rgba kSkin = hex(0xffdcb5);
const Rgba kHairLight = hex(0xffd54a);
const Rgba kHairDark = hex(0xf2801c);
const Rgba kBand = hex(0xfff3d6);
const Rgba kBoot = hex(0x5a2a16);
const float kInkPx = 5.0f;

enum class Look { Calm, Fierce, Hurt };

struct Pose {
  float lean = 0;           // degrees, positive leans forward (towards the facing side)
  Vec hemShift{0, 0};       // how far the cloak's hem trails (negative x: behind)
  float hemLift = 0;        // hem corners raised (cloak billowing up when falling)
  Vec frontHand{150, 118};  // hand of the arm on the facing side
  Vec backHand{88, 120};
  Vec tails{-40, 18};  // headband tails direction
  Look look = Look::Calm;
  int speedLines = 0;   // 0 none, else direction: 1 behind (left), 2 below, 3 above
  bool impact = false;  // stars on the struck side
};

void drawHero(Canvas& c, const Pose& pose) {
  const Vec pivot{120, 112};
  auto T = [&](const Shape& s) { return rotated(s, pivot, pose.lean); };
  auto P = [&](Vec p) { return pivot + rotate(p - pivot, pose.lean); };

  // Motion streaks sit behind the figure.
  if (pose.speedLines) {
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
  Vec tipB = knot + rotate(pose.tails, 18) * 0.8f;
  c.inked(taper(knot, tipA, 6, 3) | taper(knot, tipB, 6, 3), kBand, kInkPx - 1, kInk);

  // Back arm, behind the cloak.
  Vec backShoulder = P({102, 80});
  c.inked(capsule(backShoulder, pose.backHand, 8), kCloakDark, kInkPx, kInk);
  c.inked(circle(pose.backHand, 9), kSkin, kInkPx, kInk);

  // Boots under the hem.
  Shape boots = T(ellipse({98, 176}, 17, 11) | ellipse({144, 176}, 17, 11));
  c.inked(boots, linear({0, 166}, {0, 188}, hex(0x7a3c1e), kBoot), kInkPx, kInk);

  // Cloak: the body outline, flaring from the shoulders to the hem.
  Vec hs = pose.hemShift;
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
  // Hair: spikes sweeping back over the crown.
  std::vector<Vec> spikes{P({90, 44}),  P({80, 20}),  P({102, 24}), P({100, 2}),
                          P({120, 16}), P({132, 0}),  P({140, 20}), P({156, 16}),
                          P({150, 34}), P({132, 30}), P({112, 36}), P({100, 52})};
  c.inked(inflate(polygon(spikes), 2), linear(P({120, 0}), P({120, 48}), kHairLight, kHairDark),
          kInkPx - 1, kInk);
  // Headband across the brow.
  c.inked(T(arc({120, 58}, 34, 7, 200, 340)), kBand, 3, kInk);

  // Face on the facing side.
  Vec eye = P({134, 48});
  if (pose.look == Look::Hurt) {
    c.fill(capsule(eye + Vec{-6, -6}, eye + Vec{4, 0}, 2.5f) |
               capsule(eye + Vec{4, 0}, eye + Vec{-6, 6}, 2.5f),
           kInk);
    c.inked(ellipse(P({140, 62}), 5, 4), hex(0x8a2a1a), 2, kInk);
    c.inked(ellipse(P({96, 30}), 4, 7), hex(0x9fe3ff), 2, hex(0x1a5a8a));
  } else {
    c.fill(ellipse(eye, 4.5f, 7), kInk);
    c.fill(circle(eye + Vec{1.5f, -3}, 1.8f), hex(0xffffff));
    if (pose.look == Look::Fierce) c.fill(T(capsule({126, 36}, {142, 40}, 2.5f)), kInk);
    c.fill(T(capsule({138, 63}, {145, 61}, 1.8f)), kInk);
  }
  c.fill(circle(P({146, 56}), 4), hex(0xff8a7a, 0.6f));

  // Front arm over the cloak.
  Vec frontShoulder = P({138, 80});
  c.inked(capsule(frontShoulder, pose.frontHand, 8), kCloakLight, kInkPx, kInk);
  c.inked(circle(pose.frontHand, 10), kSkin, kInkPx, kInk);

  if (pose.impact) {
    c.inked(star({214, 60}, 4, 16, 5, 10), hex(0xfff3a0), 3, kInk);
    c.inked(star({200, 96}, 4, 10, 4, 30), hex(0xfff3a0), 3, kInk);
  }
}

void body(Out& out, const std::string&) {
  struct Entry {
    const char* right;
    const char* left;
    Pose pose;
  };
  Pose stand;
  Pose hurt;
  hurt.lean = -16;
  hurt.look = Look::Hurt;
  hurt.frontHand = {176, 70};
  hurt.backHand = {70, 74};
  hurt.tails = {30, -34};
  hurt.hemShift = {16, 0};
  hurt.impact = true;
  Pose dash;
  dash.lean = 18;
  dash.look = Look::Fierce;
  dash.hemShift = {-26, -6};
  dash.frontHand = {196, 92};
  dash.backHand = {66, 118};
  dash.tails = {-56, 4};
  dash.speedLines = 1;
  Pose rise;
  rise.lean = 8;
  rise.look = Look::Fierce;
  rise.frontHand = {172, 20};
  rise.backHand = {84, 122};
  rise.tails = {-30, 40};
  rise.hemShift = {-6, 6};
  rise.speedLines = 2;
  Pose fall;
  fall.lean = 10;
  fall.look = Look::Fierce;
  fall.hemLift = 30;
  fall.hemShift = {0, -4};
  fall.frontHand = {182, 64};
  fall.backHand = {60, 60};
  fall.tails = {-22, -44};
  fall.speedLines = 3;
  Entry entries[] = {{"run1.png", "run12.png", stand},
                     {"run2.png", "run22.png", hurt},
                     {"run3.png", "run32.png", dash},
                     {"run4.png", "run42.png", rise},
                     {"run5.png", "run52.png", fall}};
  for (const Entry& e : entries) {
    Canvas c(240, 200);
    drawHero(c, e.pose);
    out.png(c, e.right);
    c.flipHorizontal();
    out.png(c, e.left);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
