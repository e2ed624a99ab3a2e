/*
 * Draws rounded plates pixel by pixel into RGBA bytes and hands them to a new texture. Each
 * pixel's distance from the rounded outline picks the rim or the body colour and softens the edge.
 * The body colours come from bodyOf, which callers can also ask, so a change there alters both.
 */
#include "app/plate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plate {

Body bodyOf(Style style) {
  return style == Style::Button ? Body{46, 40, 112, 240} : Body{14, 12, 40, 244};
}

eng::Ref<eng::Texture> make(int w, int h, Style style) {
  const bool button = style == Style::Button;
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Capped at half the shorter side: a button 20 pixels high gets corners of 10 instead of 14.
  const float radius = std::min(button ? 14.0f : 22.0f, std::min(w, h) / 2.0f);
  const float rim = button ? 3.0f : 2.0f;
  const Body body = bodyOf(style);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance outside the rounded rectangle (negative inside).
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      const float qx = std::max(std::fabs(fx - w / 2.0f) - (w / 2.0f - radius), 0.0f);
      const float qy = std::max(std::fabs(fy - h / 2.0f) - (h / 2.0f - radius), 0.0f);
      const float d = std::sqrt(qx * qx + qy * qy) - radius;
      // A pixel whose centre lies on the outline is half covered, one half a pixel inside fully,
      // one half a pixel outside not at all.
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      const float t = fy / static_cast<float>(h);
      float r, g, b, a;
      if (d > -rim) {
        r = button ? 255 : 170, g = button ? 208 - 60 * t : 180, b = button ? 96 : 230, a = 255;
      } else {
        r = button ? body.r - 20 * t : body.r, g = button ? body.g - 18 * t : body.g,
        b = button ? body.b - 40 * t : body.b, a = static_cast<float>(body.alpha);
      }
      uint8_t* p =
          &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
      p[3] = static_cast<uint8_t>(std::lround(a * cover));
    }
  return eng::make<eng::Texture>(button ? "(button plate)" : "(panel plate)", w, h, std::move(px),
                                 false);
}

}  // namespace plate
