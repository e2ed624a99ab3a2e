// The frame-time overlay: a ring of the recent pass times and its drawing in rectangles, with a
// small built-in pixel font for its numbers (no font file, so it shows whatever else fails).
#include "engine/sdl/frame_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace eng::sdl {

namespace {

constexpr float kBudgetMs = 1000.0f / 60.0f;
// At scale 1, in pixels: the panel's corner, the text's pixel size, the graph's height for the
// budget and its most.
constexpr int kMargin = 4, kPad = 4, kDot = 2, kBudgetHeight = 24, kGraphHeight = 32;

// Three columns by five rows, the top row first; bit 2 is the left column.
struct Glyph {
  char c;
  unsigned char rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'m', {0, 0, 7, 7, 5}},
    {'s', {0, 3, 6, 3, 6}}, {'a', {0, 3, 5, 5, 3}}, {'x', {0, 0, 5, 2, 5}}, {'c', {0, 3, 4, 4, 3}},
    {'e', {0, 3, 7, 4, 3}}, {'h', {4, 4, 6, 5, 5}}, {'i', {2, 0, 2, 2, 2}}, {'n', {0, 6, 5, 5, 5}},
    {'o', {0, 2, 5, 5, 2}}, {'p', {0, 6, 5, 6, 4}}, {'r', {0, 5, 6, 4, 4}}, {'t', {2, 7, 2, 2, 1}},
    {'v', {0, 5, 5, 5, 2}}, {'w', {0, 5, 5, 7, 5}}, {'y', {0, 5, 5, 3, 6}}, {'-', {0, 0, 7, 0, 0}},
    {',', {0, 0, 0, 2, 4}},
};

// Draws the text with its top-left corner at (x, y); returns the x after it.
int drawText(SDL_Renderer* r, const char* text, int x, int y, int dot) {
  std::vector<SDL_Rect> dots;
  for (const char* p = text; *p; ++p, x += 4 * dot) {
    const Glyph* g = nullptr;
    for (const Glyph& candidate : kGlyphs)
      if (candidate.c == *p) g = &candidate;
    if (!g) continue;  // a space
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g->rows[row] & (4 >> col)) dots.push_back({x + col * dot, y + row * dot, dot, dot});
  }
  if (!dots.empty()) SDL_RenderFillRects(r, dots.data(), static_cast<int>(dots.size()));
  return x;
}

}  // namespace

void FrameOverlay::record(double seconds) {
  ms_[static_cast<size_t>(next_)] = static_cast<float>(seconds * 1000.0);
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);
}

float FrameOverlay::at(int age) const {
  return ms_[static_cast<size_t>((next_ - 1 - age + 2 * kHistory) % kHistory)];
}

double FrameOverlay::meanMs() const {
  if (count_ == 0) return 0;
  double sum = 0;
  for (int i = 0; i < count_; ++i) sum += at(i);
  return sum / count_;
}

double FrameOverlay::longestMs() const {
  float most = 0;
  for (int i = 0; i < count_; ++i) most = std::max(most, at(i));
  return most;
}

void FrameOverlay::draw(SDL_Renderer* r, int scale) const {
  if (!shown_ || !r) return;
  scale = std::max(1, scale);
  const int s = scale, left = kMargin * s, top = kMargin * s, pad = kPad * s;
  const int textHeight = 5 * kDot * s;
  const int graphBottom = top + pad + textHeight + pad + kGraphHeight * s;
  char mean[16], longest[24];
  std::snprintf(mean, sizeof mean, "%.1f ms", meanMs());
  std::snprintf(longest, sizeof longest, "max %.1f", longestMs());
  // What the figures hold: with vsync the present's wait for the display is left out.
  const char* note = vsync_ ? "with present, no vsync wait" : "with present";
  const int textWidth =
      static_cast<int>(std::strlen(mean) + 1 + std::strlen(longest) + 1 + std::strlen(note)) * 4 *
      kDot * s;
  const SDL_Rect panel{left, top, 2 * pad + std::max(kHistory * s, textWidth),
                       graphBottom + pad - top};

  SDL_BlendMode saved;
  SDL_GetRenderDrawBlendMode(r, &saved);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 170);
  SDL_RenderFillRect(r, &panel);

  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  const int x = drawText(r, mean, left + pad, top + pad, kDot * s);
  const int after = drawText(r, longest, x + 4 * kDot * s, top + pad, kDot * s);
  SDL_SetRenderDrawColor(r, 170, 170, 170, 255);
  drawText(r, note, after + 4 * kDot * s, top + pad, kDot * s);

  // Oldest on the left, the newest at the right edge; colour by share of the budget.
  std::vector<SDL_Rect> quick, slow, over;
  for (int age = 0; age < count_; ++age) {
    const float ms = at(age);
    const int h = std::clamp(static_cast<int>(ms / kBudgetMs * kBudgetHeight * s + 0.5f), 1,
                             kGraphHeight * s);
    const SDL_Rect bar{left + pad + (kHistory - 1 - age) * s, graphBottom - h, s, h};
    (ms < kBudgetMs / 2 ? quick : ms < kBudgetMs ? slow : over).push_back(bar);
  }
  auto fill = [r](const std::vector<SDL_Rect>& bars, Uint8 red, Uint8 green, Uint8 blue) {
    if (bars.empty()) return;
    SDL_SetRenderDrawColor(r, red, green, blue, 255);
    SDL_RenderFillRects(r, bars.data(), static_cast<int>(bars.size()));
  };
  fill(quick, 60, 220, 90);
  fill(slow, 240, 200, 40);
  fill(over, 240, 60, 50);
  // The budget: a frame's 1/60 s.
  SDL_SetRenderDrawColor(r, 255, 255, 255, 120);
  const SDL_Rect budget{left + pad, graphBottom - kBudgetHeight * s, kHistory * s, s};
  SDL_RenderFillRect(r, &budget);
  SDL_SetRenderDrawBlendMode(r, saved);
}

}  // namespace eng::sdl
