// Menu pictures: the title screen, the manual page in both languages (its words come from
// assets/text/manual.txt and manual_en.txt), the stage-select background, and the buttons of the
// title and of the end of a battle.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/hero_art.h"
#include "tools/assetgen/kit.h"
#include "tools/assetgen/text.h"

namespace {

using namespace gen;

const Rgba kInk = hex(0x140a06);

// Eases from 0 at e0 to 1 at e1 with no slope at either end: a quarter of the way gives 0.156,
// halfway 0.5. The edges must differ, as their distance is the divisor.
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Each star takes its x, y, radius and opacity from the dice in that order, so adding or
// reordering draws changes the sky of the pictures that use this. Positions follow the canvas, but
// radii are in pixels whatever its size.
void starfield(Canvas& c, uint32_t seed, int count, float maxY) {
  Dice d(seed);
  for (int i = 0; i < count; ++i) {
    Vec p{d.range(0, c.width()), d.range(0, maxY)};
    float r = d.range(0.8f, 2.4f);
    c.fill(circle(p, r), hex(0xf0f4ff, d.range(0.3f, 0.9f)));
    if (r > 2.1f) c.fill(star(p, 4, r * 4, r * 0.6f, 0), hex(0xffffff, 0.8f));
  }
}

// --- buttons ---

struct ButtonLook {
  const char* file;
  const char* words;
  Rgba light, dark;
};

Canvas button(const ButtonLook& b) {
  Canvas c(300, 56);
  // Sizes are half-extents: the pill covers x 6 to 294 and y 5 to 51, the span of its gradient,
  // which leaves room for the outline and for the shadow 3 pixels lower. A corner radius equal to
  // the half-height makes the ends round.
  Shape pill = roundRect({150, 28}, 144, 23, 23);
  c.fill(moved(pill, {0, 3}), hex(0x000000, 0.4f));
  c.inked(pill, linear({0, 5}, {0, 51}, b.light, b.dark), 3, kInk);
  c.fill(outlineOf(roundRect({150, 28}, 138, 17, 17), 2), hex(0xfff2c0, 0.85f));
  c.fill(roundRect({150, 16}, 128, 7, 7), hex(0xffffff, 0.28f));
  CaptionStyle st;
  st.top = hex(0xffffff);
  st.bottom = hex(0xfff0c8);
  st.ink = darker(b.dark, 0.6f);
  st.inkPx = 3;
  st.shadowPx = 2;
  drawCaption(c, {150, 29}, Face::Latin, 30, b.words, st, 250);
  return c;
}

const ButtonLook kButtons[] = {
    {"playb.png", "PLAY", hex(0xffa050), hex(0xd02a10)},
    {"rankb.png", "RANKING", hex(0xffe070), hex(0xc07a08)},
    {"manualb.png", "MANUAL", hex(0x70f0d0), hex(0x0a7a70)},
    {"otherb.png", "OTHER", hex(0xd0a0ff), hex(0x5a2aa8)},
    {"stageb.png", "STAGE SELECT", hex(0xffa050), hex(0xd02a10)},
    {"reviewb.png", "REVIEW", hex(0xa0f070), hex(0x2a8a1a)},
    {"tweetb.png", "SHARE", hex(0x80d0ff), hex(0x1a5ac0)},
    {"titleb.png", "TITLE", hex(0xd0a0ff), hex(0x5a2aa8)},
};

// --- title ---

Canvas title() {
  Canvas c(640, 960);
  c.paintAll([](Vec p) {
    float t = p.y / 960;
    Rgba top = hex(0x0a0a2e), mid = hex(0x3a1a6a), low = hex(0xff7a4a);
    // The two blends meet at 62% of the height, where both give mid, so there is no seam.
    return t < 0.62f ? mix(top, mid, smooth(0, 0.62f, t)) : mix(mid, low, smooth(0.62f, 1, t));
  });
  starfield(c, 3, 160, 600);
  // Light rays from behind the title.
  Vec sun{320, 250};
  // Sixteen rays 22.5 degrees apart close the circle, each 8 degrees wide. Their ends, 700 pixels
  // out, fall outside the canvas or behind the floor painted later.
  for (int i = 0; i < 16; ++i) {
    float a = i * 22.5f;
    c.fill(polygon({sun, polar(sun, 700, a - 4), polar(sun, 700, a + 4)}), hex(0xffe0a0, 0.08f));
  }
  c.glow(circle(sun, 90), 70, hex(0xffb060, 0.5f));
  // Horizon arena silhouette and floor where the buttons sit.
  c.fill(polygon({{0, 700},
                  {120, 640},
                  {220, 680},
                  {330, 610},
                  {450, 670},
                  {560, 630},
                  {640, 660},
                  {640, 960},
                  {0, 960}}),
         linear({0, 610}, {0, 960}, hex(0x3a1a4a), hex(0x12061a)));
  // Enemies drifting at the sides, the hero dashing at them.
  struct Blob {
    Vec at;
    float r;
    Rgba light, dark;
  };
  const Blob blobs[] = {{{84, 418}, 34, hex(0x8fd4ff), hex(0x1f4fc8)},
                        {{566, 392}, 28, hex(0xd2a6ff), hex(0x5a22b0)},
                        {{586, 800}, 40, hex(0xb6f48a), hex(0x1f8a3a)},
                        {{40, 560}, 18, hex(0x8af0dc), hex(0x0f7a78)}};
  for (const Blob& b : blobs) {
    // The highlight sits half a radius from the centre (0.3 r left, 0.4 r up), so the far rim is
    // 1.5 r from it, just where the gradient reaches its dark end.
    c.inked(circle(b.at, b.r),
            radial(b.at + Vec{-b.r * 0.3f, -b.r * 0.4f}, b.r * 1.5f, b.light, b.dark), 3,
            hex(0x0c1026));
    // The eye is moved towards the middle of the screen and the pupil 2 pixels further: the blob
    // at x 84 with radius 34 has its eye at x 95.9.
    Vec e = b.at + Vec{b.r * (b.at.x < 320 ? 0.35f : -0.35f), -b.r * 0.1f};
    c.fill(ellipse(e, b.r * 0.25f, b.r * 0.3f), hex(0xffffff));
    c.fill(circle(e + Vec{b.at.x < 320 ? 2.0f : -2.0f, 0}, b.r * 0.13f), hex(0x0c1026));
  }
  c.glow(circle({90, 830}, 50), 40, hex(0xffb040, 0.4f));
  hero::draw(c, hero::dashing(), {-6, 762}, 0.72f);
  // The game's name.
  CaptionStyle big;
  big.top = hex(0xffffff);
  big.bottom = hex(0xffa020);
  big.ink = hex(0x2a0a1a);
  big.inkPx = 10;
  big.shadowPx = 8;
  big.glow = hex(0xff5a2a, 0.8f);
  big.glowPx = 16;
  drawCaption(c, {320, 250}, Face::Japanese, 130, "ミラジオン", big, 600);
  CaptionStyle sub;
  sub.top = hex(0xd0f0ff);
  sub.bottom = hex(0x60b0ff);
  sub.ink = hex(0x0a0a2e);
  sub.inkPx = 4;
  sub.shadowPx = 0;
  drawCaption(c, {320, 360}, Face::Latin, 34, "M I R A J I O N", sub, 500);
  // Panel under the profile labels (39-51 % of the height, from the bottom).
  Shape panel = roundRect({320, 960 * (1 - 0.45f)}, 190, 82, 16);
  // The panel covers y 446 to 610, which is about 36 to 54 % of the height from the bottom, so it
  // leaves a margin around the labels.
  c.fill(panel, hex(0x06041a, 0.6f));
  c.fill(outlineOf(panel, 2), hex(0xffd080, 0.6f));
  return c;
}

// --- manual ---

struct ManualEntry {
  // The icon is a keyword that manualIcon() compares; one it does not know leaves a bare disc.
  std::string icon, headline, body;
};

// Stops at the first malformed line and reports it through out, so the caller need only return on
// false. A repeated title or close replaces the earlier one, and a missing one leaves the caller's
// string as it was.
bool readManual(const std::string& path, std::string& heading, std::vector<ManualEntry>& entries,
                std::string& closing, Out& out) {
  std::ifstream in(path);
  if (!in) {
    out.fail("cannot read " + path);
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before blank and # lines are skipped, so that the number in an error matches the
    // text file.
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    size_t start = 0, bar;
    // Splits at each bar and keeps empty fields. The text after the last bar is added below the
    // loop, so parts has at least one element and parts[0] can be read.
    while ((bar = line.find('|', start)) != std::string::npos) {
      parts.push_back(line.substr(start, bar - start));
      start = bar + 1;
    }
    parts.push_back(line.substr(start));
    if (parts[0] == "title" && parts.size() == 2) {
      heading = parts[1];
    } else if (parts[0] == "close" && parts.size() == 2) {
      closing = parts[1];
    } else if (parts.size() == 3) {
      entries.push_back({parts[0], parts[1], parts[2]});
    } else {
      out.fail(path + ":" + std::to_string(n) + ": expected icon|headline|explanation");
      return false;
    }
  }
  return true;
}

// Draws the disc, then the drawing for the keyword in coordinates relative to the centre m. Where
// there is a finger it comes last, to lie over the rest.
void manualIcon(Canvas& c, const std::string& icon, Vec m) {
  c.inked(circle(m, 44), linear({0, m.y - 44}, {0, m.y + 44}, hex(0x3a4a8a), hex(0x141a40)), 3,
          kInk);
  auto finger = [&](Vec tip) {
    c.inked(capsule(tip, tip + Vec{10, 26}, 7) | roundRect(tip + Vec{16, 36}, 13, 12, 6),
            hex(0xffe0c0), 2, kInk);
  };
  auto hero = [&](Vec at, float s) {
    c.inked(polygon({at + Vec{-8 * s, -6 * s}, at + Vec{8 * s, -6 * s}, at + Vec{18 * s, 14 * s},
                     at + Vec{-18 * s, 14 * s}}),
            hex(0xe8452c), 2, kInk);
    c.inked(circle(at + Vec{0, -14 * s}, 9 * s), hex(0xffdcb5), 2, kInk);
    c.fill(star(at + Vec{0, -22 * s}, 5, 8 * s, 4 * s, 0), hex(0xff9a1f));
  };
  auto enemy = [&](Vec at, float r) {
    c.inked(circle(at, r),
            radial(at + Vec{-r * 0.3f, -r * 0.3f}, r * 1.4f, hex(0x8fd4ff), hex(0x1f4fc8)), 2,
            kInk);
    c.fill(ellipse(at + Vec{-r * 0.3f, -r * 0.1f}, r * 0.25f, r * 0.3f), hex(0xffffff));
    c.fill(circle(at + Vec{-r * 0.36f, -r * 0.1f}, r * 0.12f), kInk);
  };
  if (icon == "drag") {
    hero(m + Vec{14, -8}, 0.9f);
    c.fill(capsule(m + Vec{-30, 24}, m + Vec{0, 4}, 2.5f), hex(0xffffff, 0.7f));
    c.fill(polygon({m + Vec{-4, 0}, m + Vec{8, -2}, m + Vec{2, 10}}), hex(0xffffff));
    finger(m + Vec{-30, 18});
  } else if (icon == "charge") {
    // Seven bars grow from 6 to 33 pixels. Centring a bar half its height above m.y + 26 gives
    // them one baseline, and i / 6 runs the colour from blue to red over the same steps.
    for (int i = 0; i < 7; ++i) {
      float h = 6 + i * 4.5f;
      Rgba col = mix(hex(0x40e0ff), hex(0xff4a2a), i / 6.0f);
      c.inked(roundRect({m.x - 27 + i * 9.0f, m.y + 26 - h / 2}, 3, h / 2, 1.5f), col, 1.5f, kInk);
    }
  } else if (icon == "lock") {
    enemy(m, 22);
    c.fill(ring(m, 30, 4), hex(0xffd040));
    for (int i = 0; i < 4; ++i)
      c.fill(capsule(polar(m, 24, i * 90.0f), polar(m, 38, i * 90.0f), 2.5f), hex(0xffd040));
    finger(m + Vec{6, 8});
  } else if (icon == "fire") {
    hero(m + Vec{-14, 8}, 0.8f);
    for (int i = 0; i < 3; ++i)
      c.inked(star(m + Vec{6 + i * 12.0f, -8 - i * 8.0f}, 5, 7, 3, 0), hex(0xffd040), 1.5f, kInk);
    finger(m + Vec{-10, 16});
  } else if (icon == "boost") {
    c.fill(roundRect({m.x, m.y + 30}, 36, 3, 2), hex(0x9aff7a));
    c.inked(circle(m + Vec{0, -4}, 18),
            linear({0, m.y - 22}, {0, m.y + 14}, hex(0xf0b080), hex(0x8a4a20)), 2, kInk);
    // Both chevrons turn about the ball's centre, 4 pixels above m, so they keep their spacing and
    // stay on it.
    for (int k = 0; k < 2; ++k)
      c.inked(rotated(polygon({m + Vec{-8.0f + k * 8, -12}, m + Vec{-2.0f + k * 8, -12},
                               m + Vec{6.0f + k * 8, -4}, m + Vec{-2.0f + k * 8, 4},
                               m + Vec{-8.0f + k * 8, 4}, m + Vec{0.0f + k * 8, -4}}),
                      m + Vec{0, -4}, -40),
              hex(0xffd040), 1.2f, kInk);
    finger(m + Vec{10, 12});
  } else if (icon == "pause") {
    // The colours repeat those of the battle's pause button in hud.cpp; change them together.
    c.inked(circle(m, 24), linear({0, m.y - 24}, {0, m.y + 24}, hex(0x5a7ad0), hex(0x1a2a6a)), 2,
            kInk);
    c.fill(roundRect(m + Vec{-6, 0}, 3.5f, 11, 2) | roundRect(m + Vec{6, 0}, 3.5f, 11, 2),
           hex(0xffffff));
  }
}

// The manual page in one language: its words from `textFile`, written as `fileName`.
void manual(Out& out, const std::string& textFile, const std::string& fileName, Face face) {
  std::string heading, closing;
  std::vector<ManualEntry> entries;
  if (!readManual(textFile, heading, entries, closing, out)) return;
  Canvas c(640, 960);
  c.paintAll([](Vec p) { return mix(hex(0x161a44), hex(0x070818), p.y / 960); });
  starfield(c, 11, 80, 960);
  Shape card = roundRect({320, 480}, 300, 450, 26);
  c.fill(card, hex(0x0c0e2a, 0.85f));
  c.fill(outlineOf(card, 4), linear({0, 30}, {0, 930}, hex(0xfff0a0), hex(0xd08a10)));
  CaptionStyle head;
  head.top = hex(0xffffff);
  head.bottom = hex(0xffb030);
  head.ink = hex(0x2a0a06);
  head.inkPx = 5;
  head.shadowPx = 3;
  drawCaption(c, {320, 90}, face, 56, heading, head, 520);
  float y = 190;
  // The rows share 640 pixels from y 190, which keeps them above the closing line at 890: six
  // entries stand about 107 apart. The discs are 88 pixels high, so eight entries, 80 apart, would
  // overlap. The test avoids dividing by zero.
  float step = entries.empty() ? 0 : 640.0f / entries.size();
  for (const ManualEntry& e : entries) {
    manualIcon(c, e.icon, {96, y + 20});
    CaptionStyle h;
    h.top = hex(0xfff4c0);
    h.bottom = hex(0xffc040);
    h.ink = hex(0x1a0a04);
    h.inkPx = 3;
    h.shadowPx = 0;
    // Captions are centred on the given point, so half the measured width is added to start the
    // text at x 160: a width of 200 is centred on 260. The limit of 450 is the room up to x 610,
    // just inside the card's edge at 620.
    int hs = fitSize(face, 30, e.headline, 450);
    int hw = textWidth(face, hs, e.headline);
    drawCaption(c, {160 + hw / 2.0f, y + 2}, face, hs, e.headline, h);
    CaptionStyle b;
    b.top = b.bottom = hex(0xe8ecff);
    b.inkPx = 0;
    b.shadowPx = 0;
    int bs = fitSize(face, 22, e.body, 450);
    int bw = textWidth(face, bs, e.body);
    drawCaption(c, {160 + bw / 2.0f, y + 42}, face, bs, e.body, b);
    // Lies 14 pixels above the next row's disc, whose top is at y + step - 24.
    c.fill(roundRect({340, y + step - 38}, 250, 1, 1), hex(0xffffff, 0.15f));
    y += step;
  }
  CaptionStyle tail;
  tail.top = tail.bottom = hex(0xa0e8ff);
  tail.inkPx = 0;
  tail.shadowPx = 0;
  drawCaption(c, {320, 890}, face, 26, closing, tail, 520);
  out.png(c, fileName);
}

// --- stage select ---

Canvas stageSelect() {
  Canvas c(640, 960);
  c.paintAll([](Vec p) {
    float n = fbm(p.x / 160, p.y / 160, 4, 71);
    Rgba col = mix(hex(0x12204a), hex(0x050816), p.y / 960);
    // Noise below 0.55 leaves the plain gradient; from there to 0.8 the violet rises to at most
    // half.
    return mix(col, hex(0x3a2a7a), smooth(0.55f, 0.8f, n) * 0.5f);
  });
  starfield(c, 13, 120, 960);
  // A glowing path up the middle, behind the tiles.
  c.glow(roundRect({320, 480}, 60, 480, 0), 80, hex(0x4a6aff, 0.35f));
  c.fill(roundRect({320, 480}, 210, 480, 0), hex(0x0a1030, 0.45f));
  for (int side = -1; side <= 1; side += 2) {
    Shape rail = roundRect({320 + side * 214.0f, 480}, 4, 480, 0);
    c.glow(rail, 8, hex(0x60a0ff, 0.6f));
    c.fill(rail, hex(0xc0e0ff));
  }
  // Hex lattice at the sides.
  for (int q = 0; q < 12; ++q)
    for (int r = 0; r < 22; ++r) {
      // Odd rows are shifted by half the 60 pixel spacing, and 52 is close to 60 times 0.866, the
      // row height that puts neighbours at equal distances.
      Vec p{q * 60.0f + (r % 2) * 30.0f, r * 52.0f};
      if (std::fabs(p.x - 320) < 230) continue;
      std::vector<Vec> pts;
      for (int i = 0; i < 6; ++i) pts.push_back(polar(p, 28, 30 + i * 60.0f));
      c.fill(outlineOf(polygon(pts), 1.5f), hex(0x6a8aff, 0.25f));
    }
  return c;
}

// The desktop icon: the hero dashing across a night-sky tile; drawn at other sizes for the
// browser's home-screen icons.
Canvas icon(int size = 256) {
  // Measures are given for a 256 pixel tile and scaled by k, so a size of 512 doubles them.
  const float k = static_cast<float>(size) / 256;
  Canvas c(size, size);
  Shape tile = roundRect({128 * k, 128 * k}, 120 * k, 120 * k, 40 * k);
  c.fill(tile, linear({0, 0}, {0, 256 * k}, hex(0x3a2a8a), hex(0x120a30)));
  Canvas sky(size, size);
  starfield(sky, 5, 40, 256 * k);
  c.draw(sky, 0, 0, 0.8f);
  // The offset plus 120 across and 84 down gives 128, 128, so the hero is centred; maskableIcon()
  // uses the same two numbers.
  hero::draw(c, hero::dashing(), {8 * k, 44 * k}, k);
  c.inked(outlineOf(tile, 6 * k), hex(0xffd060), 0, hex(0xffd060));
  return c;
}

// The browser's maskable home-screen icon: the night sky to every edge and the hero within the
// middle four-fifths, the circle every mask shape keeps.
Canvas maskableIcon(int size) {
  const float k = static_cast<float>(size) / 256;
  Canvas c(size, size);
  c.fill(roundRect({128 * k, 128 * k}, 128 * k, 128 * k, 0),
         linear({0, 0}, {0, 256 * k}, hex(0x3a2a8a), hex(0x120a30)));
  Canvas sky(size, size);
  starfield(sky, 5, 40, 256 * k);
  c.draw(sky, 0, 0, 0.8f);
  // At 0.7 the hero's half-size of 120 by 84 becomes 84 by 58.8, whose corner is 102.5 from the
  // centre, against a radius of 102.4 for the middle four-fifths. A larger scale would push the
  // corners further out of that circle.
  const float scale = 0.7f;
  hero::draw(c, hero::dashing(), {128 * k - scale * 120 * k, 128 * k - scale * 84 * k}, scale * k);
  return c;
}

// An empty only draws the game's assets; otherwise it must equal one output name, and found tells
// an unknown name from one that was handled.
void body(Out& out, const std::string& only) {
  bool all = only.empty();
  bool found = false;
  if (all || only == "title.png") {
    found = true;
    out.png(title(), "title.png");
  }
  if (all || only == "manual1.png") {
    found = true;
    // The path is relative to the working directory, so the program has to be started where text/
    // lies.
    manual(out, "text/manual.txt", "manual1.png", Face::Japanese);
  }
  if (all || only == "manual1_en.png") {
    found = true;
    manual(out, "text/manual_en.txt", "manual1_en.png", Face::Latin);
  }
  if (all || only == "stage.png") {
    found = true;
    out.png(stageSelect(), "stage.png");
  }
  if (all || only == "mirajion-icon.png") {
    found = true;
    out.png(icon(), "mirajion-icon.png");
  }
  // The desktop's and the browser build's icons at each size they ask for, by name only (they
  // are not game assets).
  for (int size : {16, 24, 32, 48, 64, 128, 192, 256, 512})
    if (only == "icon-" + std::to_string(size) + ".png") {
      found = true;
      out.png(icon(size), only);
    }
  if (only == "icon-maskable-512.png") {
    found = true;
    out.png(maskableIcon(512), only);
  }
  for (const ButtonLook& b : kButtons)
    if (all || only == b.file) {
      found = true;
      out.png(button(b), b.file);
    }
  if (!found) out.fail("no menu picture named '" + only + "'");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
