// Text drawn into pictures: fonts found through fontconfig, glyphs rasterised by SDL_ttf into
// alpha masks that the canvas paints with gradients, outlines and shadows.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace gen {

enum class Face {
  Latin,     // bold sans for captions and buttons
  Japanese,  // gothic with full kana and kanji coverage
};

struct TextMask {
  int width = 0, height = 0;
  std::vector<float> alpha;
};

// The text's mask at a pixel size, grown by `outline` pixels on every side when outline > 0.
TextMask renderText(Face face, int sizePx, const std::string& utf8, int outline = 0);
int textWidth(Face face, int sizePx, const std::string& utf8);
// Largest size up to sizePx at which the text fits in maxWidth pixels.
int fitSize(Face face, int sizePx, const std::string& utf8, float maxWidth);

struct CaptionStyle {
  Rgba top = hex(0xffffff), bottom = hex(0xffd34d);  // vertical fill gradient
  Rgba ink = hex(0x2a1408);                          // outline colour
  int inkPx = 4;
  Rgba shadow = hex(0x000000, 0.45f);
  int shadowPx = 3;  // drop-shadow offset, 0 for none
  Rgba glow = hex(0x000000, 0.0f);
  float glowPx = 0;
};
// Draws text centred on `centre`, shrunk to fit maxWidth when that is positive.
void drawCaption(Canvas& c, Vec centre, Face face, int sizePx, const std::string& utf8,
                 const CaptionStyle& style, float maxWidth = 0);

}  // namespace gen
