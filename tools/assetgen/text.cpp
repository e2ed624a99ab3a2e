// Font lookup (fontconfig) and glyph masks (SDL_ttf) for captions drawn into pictures.
#include "tools/assetgen/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace gen {

namespace {

// Turns text into alpha masks and paints them as captions with glow, shadow, outline and gradient.
// A face is resolved to a font file once, opened once for each size and outline, and then shared
// by measuring and rendering through font(). drawCaption ties these together: it fits the size,
// renders the plain glyphs to find their inked rows, then paints the layers from back to front. A
// missing font or a failed render ends the program with status 1.
std::string findFontFile(Face face) {
  const char* query = face == Face::Latin ? "Liberation Sans:bold" : "IPAGothic";
  const char* expectFamily = face == Face::Latin ? "Liberation Sans" : "IPAGothic";
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // Fontconfig answers with the nearest font it has, even when the wanted one is absent, which is
  // why the family name is compared below.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file, family;
  FcChar8* value = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    file = reinterpret_cast<char*>(value);
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
    family = reinterpret_cast<char*>(value);
  // The strings returned by fontconfig belong to the match, so they had to be copied into file and
  // family before this.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (file.empty() || family != expectFamily) {
    std::fprintf(stderr,
                 "assetgen: font '%s' not installed (got '%s'); see tools/install-deps.sh\n", query,
                 family.c_str());
    std::exit(1);
  }
  return file;
}

TTF_Font* font(Face face, int size, int outline) {
  // The outline is a setting of the opened font, so it is part of the key; otherwise a later call
  // could change the outline of a handle already in use. Handles stay open until the program ends.
  static std::map<std::tuple<int, int, int>, TTF_Font*> fonts;
  static std::map<int, std::string> files;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    std::fprintf(stderr, "assetgen: SDL_ttf: %s\n", TTF_GetError());
    std::exit(1);
  }
  auto key = std::make_tuple(static_cast<int>(face), size, outline);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  auto& file = files[static_cast<int>(face)];
  // Empty means not looked up yet: findFontFile exits rather than return an empty path.
  if (file.empty()) file = findFontFile(face);
  TTF_Font* f = TTF_OpenFont(file.c_str(), size);
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
    std::exit(1);
  }
  TTF_SetFontOutline(f, outline);
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  fonts[key] = f;
  return f;
}

}  // namespace

TextMask renderText(Face face, int sizePx, const std::string& utf8, int outline) {
  TextMask m;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font(face, sizePx, outline), utf8.c_str(),
                                          SDL_Color{255, 255, 255, 255});
  if (!s) {
    std::fprintf(stderr, "assetgen: cannot render '%s': %s\n", utf8.c_str(), TTF_GetError());
    std::exit(1);
  }
  // RGBA32 fixes the byte order in memory on any platform, so the alpha is byte 3 of each pixel.
  // Rows advance by pitch, which may be larger than four times the width.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  m.width = rgba->w;
  m.height = rgba->h;
  m.alpha.resize(static_cast<size_t>(m.width) * m.height);
  auto* row = static_cast<uint8_t*>(rgba->pixels);
  for (int y = 0; y < m.height; ++y, row += rgba->pitch)
    for (int x = 0; x < m.width; ++x)
      m.alpha[static_cast<size_t>(y) * m.width + x] = row[x * 4 + 3] / 255.0f;
  SDL_FreeSurface(rgba);
  return m;
}

int textWidth(Face face, int sizePx, const std::string& utf8) {
  int w = 0, h = 0;
  TTF_SizeUTF8(font(face, sizePx, 0), utf8.c_str(), &w, &h);
  return w;
}

// Steps down one pixel at a time and stops at 6, so very long text can still be wider than
// maxWidth.
int fitSize(Face face, int sizePx, const std::string& utf8, float maxWidth) {
  while (sizePx > 6 && textWidth(face, sizePx, utf8) > maxWidth) --sizePx;
  return sizePx;
}

void drawCaption(Canvas& c, Vec centre, Face face, int sizePx, const std::string& utf8,
                 const CaptionStyle& st, float maxWidth) {
  // The measured width has no outline, so room for it is taken off both sides: 100 px with a 4 px
  // outline leaves 92 for the glyphs.
  if (maxWidth > 0) sizePx = fitSize(face, sizePx, utf8, maxWidth - 2 * st.inkPx);
  TextMask body = renderText(face, sizePx, utf8);
  // Glyph boxes include the line's ascent and descent; centre on the ink, not the box.
  int top = body.height, bottom = 0;
  for (int y = 0; y < body.height; ++y)
    for (int x = 0; x < body.width; ++x)
      if (body.alpha[static_cast<size_t>(y) * body.width + x] > 0.05f) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // top starts at the full height and bottom at 0, so text without visible pixels, such as spaces,
  // ends here.
  if (bottom < top) return;
  float x0 = centre.x - body.width * 0.5f;
  // Ink on rows 10 to 40 with centre.y 100 gives y0 = 75, which puts the ink at 85 to 115.
  float y0 = centre.y - (top + bottom) * 0.5f;
  Paint fill = linear({0, y0 + top}, {0, y0 + bottom}, st.top, st.bottom);
  if (st.glowPx > 0 && st.glow.a > 0) {
    // The margin of three blur radii gives the glow room to fade out inside the layer. Margin and
    // outline are both taken off the position below, so the glow stays lined up with the glyphs.
    int pad = static_cast<int>(st.glowPx * 3);
    TextMask wide = renderText(face, sizePx, utf8, st.inkPx);
    Canvas layer(wide.width + 2 * pad, wide.height + 2 * pad);
    layer.fillMask(wide.alpha, wide.width, wide.height, pad, pad, solid(st.glow));
    layer.blur(st.glowPx);
    c.draw(layer, static_cast<int>(std::lround(x0 - st.inkPx - pad)),
           static_cast<int>(std::lround(y0 - st.inkPx - pad)));
  }
  if (st.inkPx > 0) {
    // The outlined mask is larger by inkPx on each side, hence the shift by -inkPx. The shadow
    // uses this mask too, so it matches the outlined shape.
    TextMask ink = renderText(face, sizePx, utf8, st.inkPx);
    if (st.shadowPx > 0)
      c.fillMask(ink.alpha, ink.width, ink.height, x0 - st.inkPx + st.shadowPx,
                 y0 - st.inkPx + st.shadowPx, solid(st.shadow));
    c.fillMask(ink.alpha, ink.width, ink.height, x0 - st.inkPx, y0 - st.inkPx, solid(st.ink));
  } else if (st.shadowPx > 0) {
    c.fillMask(body.alpha, body.width, body.height, x0 + st.shadowPx, y0 + st.shadowPx,
               solid(st.shadow));
  }
  c.fillMask(body.alpha, body.width, body.height, x0, y0, fill);
}

}  // namespace gen
