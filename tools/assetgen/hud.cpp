// Battle display pictures: pause button, technique banners, experience slots and captions,
// the level-up emblem, caption letters, the opening caption pieces and the stage titles.
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"
#include "tools/assetgen/text.h"

namespace {

using namespace gen;

const Rgba kInk = hex(0x1a0c06);

CaptionStyle goldLetters(int ink) {
  CaptionStyle st;
  st.top = hex(0xfffbe0);
  st.bottom = hex(0xffa21a);
  st.ink = hex(0x3a1206);
  st.inkPx = ink;
  st.shadowPx = ink / 2 + 1;
  st.glow = hex(0xff7a1a, 0.6f);
  st.glowPx = ink * 1.5f;
  return st;
}

Canvas pauseButton() {
  Canvas c(96, 96);
  Vec m = c.centre();
  c.inked(circle(m, 40), linear({0, 8}, {0, 88}, hex(0x5a7ad0), hex(0x1a2a6a)), 4, hex(0x0a0c20));
  c.fill(outlineOf(circle(m, 34), 2), hex(0xffffff, 0.5f));
  c.inked(roundRect({m.x - 10, m.y}, 6, 18, 3) | roundRect({m.x + 10, m.y}, 6, 18, 3),
          hex(0xffffff), 2, hex(0x0a0c20));
  c.fill(ellipse({m.x - 14, m.y - 24}, 12, 5), hex(0xffffff, 0.35f));
  return c;
}

// Technique banners: a band fading out at both ends behind the white technique name. An ordinary
// enemy's, shown at the top of the screen, is clear by its 72 outermost pixels on either side
// and fades over the 40 next to them (its longest name still on the solid band), so that it
// stays off the pause button in the top right corner.
Canvas banner(bool leader) {
  Canvas c(560, 90);
  Rgba core = leader ? hex(0x5a0a1a) : hex(0x0a1a4a);
  Rgba edge = leader ? hex(0xffc040) : hex(0x40d0ff);
  const float clear = leader ? 0.0f : 72.0f;  // pixels left empty at each end
  const float fade = leader ? 120.0f : 40.0f;
  c.paintAll([&](Vec p) {
    float fadeX = std::clamp((std::min(p.x, 560 - p.x) - clear) / fade, 0.0f, 1.0f);
    float dy = std::fabs(p.y - 45) / 32;
    if (dy > 1) return Rgba{0, 0, 0, 0};
    Rgba col = mix(lighter(core, 0.15f), core, dy);
    col.a = 0.88f * fadeX;
    return col;
  });
  for (float y : {13.0f, 77.0f}) {
    Shape line = roundRect({280, y}, 260 - clear, 2, 2);
    c.glow(line, 4, withAlpha(edge, 0.7f));
    c.fill(line, [&](Vec p) {
      return withAlpha(lighter(edge, 0.3f),
                       std::clamp((std::min(p.x, 560 - p.x) - clear) / 100.0f, 0.f, 1.f));
    });
  }
  if (leader)
    for (int side = -1; side <= 1; side += 2) {
      Vec o{280 + side * 250.0f, 45};
      c.inked(polygon({o + Vec{side * -16.0f, -14}, o + Vec{side * 14.0f, 0},
                       o + Vec{side * -16.0f, 14}}),
              hex(0xffc040), 2, kInk);
    }
  return c;
}

// Experience slot: a dark translucent bar with a green marker at its right end. It is drawn
// centred on 0.4 of the screen's width while its caption is centred on 0.15, so the bar reaches
// past the screen's left edge to hold the longest caption ("EXP+" and five digits).
Canvas expSlot() {
  Canvas c(560, 44);
  Shape bar = roundRect({226, 22}, 242, 18, 18);
  c.fill(bar, linear({0, 4}, {0, 40}, hex(0x1a2a3a, 0.85f), hex(0x060a12, 0.85f)));
  c.fill(outlineOf(bar, 2.5f), hex(0x6aff9a, 0.9f));
  c.fill(roundRect({448, 22}, 14, 10, 6), linear({0, 12}, {0, 32}, hex(0xc0ffd0), hex(0x20b050)));
  return c;
}

// Caption plate for combos and skill levels: gold-trimmed with a star at the left. It is drawn
// centred on 0.65 of the screen's width with its caption centred on 0.84 to 0.86, so the plate
// runs on past the screen's right edge to hold "10Combo!" and "LV.7".
Canvas captionPlate() {
  Canvas c(480, 44);
  Shape bar = roundRect({300, 22}, 216, 18, 6);
  c.fill(bar, linear({0, 4}, {0, 40}, hex(0x5a1a3a, 0.92f), hex(0x1a0616, 0.92f)));
  c.fill(outlineOf(bar, 3), linear({0, 4}, {0, 40}, hex(0xfff0a0), hex(0xd08a10)));
  c.inked(star({110, 22}, 5, 14, 6, 0), radial({110, 20}, 14, hex(0xffffff), hex(0xffb020)), 1.5f,
          kInk);
  return c;
}

// The frame behind each level-up choice: a dark plate in a gold ring, one size for all four.
Canvas choiceFrame() {
  Canvas c(150, 150);
  Vec m = c.centre();
  c.glow(circle(m, 62), 5, hex(0xffc040, 0.55f));
  c.inked(circle(m, 64), radial(m, 64, hex(0x2a2060, 0.82f), hex(0x0a0620, 0.9f)), 3, kInk);
  c.fill(ring(m, 62, 5), linear({0, 10}, {0, 140}, hex(0xfff0a0), hex(0xd08a10)));
  c.fill(ring(m, 55, 1.5f), hex(0xffe080, 0.5f));
  return c;
}

Canvas levelUpEmblem() {
  Canvas c(220, 220);
  Vec m{110, 104};
  c.glow(circle(m, 80), 10, hex(0xffb020, 0.6f));
  c.inked(star(m, 16, 100, 80, 0), linear({0, 4}, {0, 204}, hex(0xfff4a0), hex(0xe07a10)), 3, kInk);
  c.inked(circle(m, 70), linear({0, 34}, {0, 174}, hex(0x3a2a8a), hex(0x12083a)), 4, kInk);
  c.fill(outlineOf(circle(m, 62), 3), hex(0xffd040, 0.8f));
  // Ribbon with the words, between the points in the middle and the body choice that stands
  // below the emblem (and grows up to 45 pixels into it at its largest).
  Shape ribbon = polygon({{14, 148}, {206, 148}, {197, 161}, {206, 174}, {14, 174}, {23, 161}});
  c.inked(ribbon, linear({0, 148}, {0, 174}, hex(0xff5a4a), hex(0xa01020)), 3, kInk);
  CaptionStyle st = goldLetters(3);
  st.glowPx = 0;
  drawCaption(c, {110, 161}, Face::Latin, 20, "LEVEL UP", st, 170);
  CaptionStyle small;
  small.top = hex(0xfff0c0);
  small.bottom = hex(0xffc040);
  small.inkPx = 2;
  small.shadowPx = 0;
  drawCaption(c, {110, 62}, Face::Latin, 16, "POINTS", small, 100);
  return c;
}

Canvas letter(const std::string& glyph) {
  Canvas c(96, 96);
  drawCaption(c, {48, 48}, Face::Latin, 84, glyph, goldLetters(6), 80);
  return c;
}

// The opening caption: "GET READY" in eight pieces on full-size canvases, so that stacked
// they read as one caption.
const std::vector<std::string> kReadyLetters{"G", "E", "T", "R", "E", "A", "D", "Y"};
std::vector<float> readyPositions() {
  std::vector<float> widths;
  float total = 0;
  for (const auto& l : kReadyLetters) {
    widths.push_back(textWidth(Face::Latin, 92, l) + 4.0f);
    total += widths.back();
  }
  total += 34;  // word gap
  std::vector<float> xs;
  float x = 300 - total / 2;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i == 3) x += 34;
    xs.push_back(x + widths[i] / 2);
    x += widths[i];
  }
  return xs;
}

CaptionStyle readyStyle() {
  CaptionStyle st;
  st.top = hex(0xffffff);
  st.bottom = hex(0xffb030);
  st.ink = hex(0x3a0a06);
  st.inkPx = 7;
  st.shadowPx = 5;
  return st;
}

Canvas readyPiece(int index) {
  Canvas c(600, 120);
  drawCaption(c, {readyPositions()[index], 62}, Face::Latin, 92, kReadyLetters[index],
              readyStyle());
  return c;
}

// The blinking ninth piece sits behind the letters: a flash band and a halo around them.
Canvas readyBlink() {
  Canvas c(600, 120);
  c.paintAll([](Vec p) {
    float fx = std::clamp(std::min(p.x, 600 - p.x) / 160.0f, 0.0f, 1.0f);
    float dy = std::fabs(p.y - 62) / 46;
    if (dy > 1) return Rgba{0, 0, 0, 0};
    return Rgba{1.0f, 0.85f, 0.45f, 0.75f * fx * (1 - dy * dy)};
  });
  Canvas halo(600, 120);
  CaptionStyle st;
  st.top = st.bottom = hex(0xffffff);
  st.inkPx = 12;
  st.ink = hex(0xfff6d0);
  st.shadowPx = 0;
  auto xs = readyPositions();
  for (size_t i = 0; i < kReadyLetters.size(); ++i)
    drawCaption(halo, {xs[i], 62}, Face::Latin, 92, kReadyLetters[i], st);
  halo.blur(6);
  c.draw(halo, 0, 0);
  c.fill(roundRect({300, 112}, 250, 3, 3), hex(0xffffff, 0.9f));
  c.fill(roundRect({300, 10}, 250, 3, 3), hex(0xffffff, 0.9f));
  return c;
}

struct StageLook {
  Rgba light, dark, trim;
};
StageLook stageLook(int stage) {
  if (stage <= 2) return {hex(0x5ad08a), hex(0x0e5a3a), hex(0xe0ffe0)};
  if (stage <= 6) return {hex(0xffa05a), hex(0x8a2a1a), hex(0xfff0c0)};
  if (stage <= 9) return {hex(0x7a8aff), hex(0x1a1a6a), hex(0xd0e0ff)};
  if (stage == 10) return {hex(0xff4a5a), hex(0x5a0614), hex(0xffd040)};
  return {hex(0xd05aff), hex(0x1a0630), hex(0xffa0f8)};
}

Canvas stageTitle(int stage) {
  Canvas c(400, 72);
  StageLook look = stageLook(stage);
  Shape plate = roundRect({200, 36}, 194, 31, 14);
  c.inked(plate, linear({0, 5}, {0, 67}, look.light, look.dark), 3, kInk);
  c.fill(outlineOf(roundRect({200, 36}, 186, 24, 10), 2), withAlpha(look.trim, 0.8f));
  c.fill(roundRect({200, 20}, 180, 9, 8), hex(0xffffff, 0.22f));
  std::string words = stage <= 10 ? "STAGE " + std::to_string(stage) : "EXTRA STAGE";
  CaptionStyle st;
  st.top = hex(0xffffff);
  st.bottom = look.trim;
  st.ink = hex(0x10060a);
  st.inkPx = 4;
  st.shadowPx = 3;
  drawCaption(c, {200, 37}, Face::Latin, 44, words, st, 340);
  if (stage > 10)
    for (int side = -1; side <= 1; side += 2)
      c.inked(star({200 + side * 172.0f, 36}, 5, 14, 6, 0), hex(0xffe0ff), 2, kInk);
  return c;
}

void body(Out& out, const std::string&) {
  out.png(pauseButton(), "pausebutton.png");
  out.png(banner(false), "waza.png");
  out.png(banner(true), "waza2.png");
  out.png(expSlot(), "expbar.png");
  out.png(captionPlate(), "expbar2.png");
  out.png(levelUpEmblem(), "levelup.png");
  out.png(choiceFrame(), "choiceframe.png");
  const std::pair<const char*, const char*> letters[] = {
      {"s.png", "S"},  {"t.png", "T"},  {"a.png", "A"},  {"g.png", "G"},
      {"e.png", "E"},  {"c.png", "C"},  {"ll.png", "L"}, {"r.png", "R"},
      {"lv.png", "V"}, {"lu.png", "U"}, {"lp.png", "P"}, {"lbi.png", "!"}};
  for (const auto& [file, glyph] : letters) out.png(letter(glyph), file);
  for (int i = 0; i < 8; ++i) out.png(readyPiece(i), "ready" + std::to_string(i + 1) + ".png");
  out.png(readyBlink(), "ready9.png");
  for (int s = 1; s <= 10; ++s) out.png(stageTitle(s), "st" + std::to_string(s) + ".png");
  out.png(stageTitle(11), "stx.png");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
