// Scene drawing through an SDL renderer: GPU copies of textures made on first use and freed with
// the texture (or with the renderer, whichever goes first), quads gathered into batches of one
// texture and blend mode, and quads wholly off the target skipped. On a software GL every pixel
// a quad covers costs, so a quad is cut down to the part of its picture that is not wholly clear
// (what it draws is the same: the clear rest would leave the target as it is), a wholly opaque
// picture drawn at full opacity is copied without blending (which gives the same pixels), and a
// picture without an edge anywhere (neighbouring texels a level apart at most, such as a soft
// gradient) is sampled at the nearest texel, which costs the rasteriser about half of what
// filtering does and leaves every pixel within a level or two of the filtered one. A picture
// first drawn at half its size or less also gets a copy at half its size (each texel the mean of
// four, as a GL mipmap level is made) that the draws at half size or less sample: a quarter of
// the texels to reach through, and less of the shimmer of skipping texels. A soft particle
// picture (a glow, a flame: neighbouring texels at most 32 levels apart once weighed by their
// alpha) first drawn enlarged half as much again or more gets a copy at twice its size, filtered
// once, that its enlarged draws sample at the nearest texel: every sample is then a quarter of a
// texel from one the filter would take, within half of 32 levels times the particle's opacity.
#include "engine/sdl/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/sdl/sdl_media.h"
#include "engine/texture.h"

namespace eng::sdl {

struct SceneRenderer::GpuCopy {
  SDL_Texture* texture;
  Texture* owner;
  SceneRenderer* renderer;
  // The texels (x0 <= x < x1, y0 <= y < y1) outside which the picture is wholly clear, with a
  // texel to spare for the filtering's reach; empty for a picture clear everywhere.
  int x0, y0, x1, y1;
  bool opaque;  // every texel
  // The half-size copy, or null, and the same bounds for it (in the whole picture's texels).
  SDL_Texture* half = nullptr;
  int halfX0 = 0, halfY0 = 0, halfX1 = 0, halfY1 = 0;
  // The double-size copy sampled at the nearest texel, or null (same bounds as the picture).
  SDL_Texture* doubled = nullptr;

  void destroyTextures() const {
    SDL_DestroyTexture(texture);
    if (half) SDL_DestroyTexture(half);
    if (doubled) SDL_DestroyTexture(doubled);
  }
  // The texture cache's destructor hook: the texture is going, so is its copy.
  static void release(void* handle) {
    auto* copy = static_cast<GpuCopy*>(handle);
    copy->renderer->copies_.erase(copy);
    copy->destroyTextures();
    delete copy;
  }
};

void chooseRasteriserThreads() {
  const char* chosen = std::getenv("LP_NUM_THREADS");
  if (chosen && *chosen) return;
  const unsigned threads = std::min(16u, 2 * textures::usableCores());
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}

SDL_FRect letterbox(Size design, int targetWidth, int targetHeight) {
  float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  if (design.width <= 0 || design.height <= 0) return {0, 0, w, h};
  float scale = std::min(w / design.width, h / design.height);
  float aw = design.width * scale, ah = design.height * scale;
  return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

SDL_Rect letterboxPixels(Size design, int targetWidth, int targetHeight) {
  const SDL_FRect area = letterbox(design, targetWidth, targetHeight);
  const int x0 = static_cast<int>(std::lround(area.x)), y0 = static_cast<int>(std::lround(area.y));
  const int x1 = static_cast<int>(std::lround(area.x + area.w));
  const int y1 = static_cast<int>(std::lround(area.y + area.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

struct Coverage {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool opaque = true;
};

// Where the picture is not wholly clear, widened by a texel on each side (a filtered sample within
// half a texel of a texel reads it), and whether it is opaque throughout.
Coverage coverage(const uint8_t* rgba, int w, int h) {
  Coverage c;
  int minX = w, maxX = -1, minY = h, maxY = -1;
  unsigned all = 255;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(w) * 4 + 3;
    unsigned any = 0, every = 255;
    for (int x = 0; x < w; ++x) {
      any |= row[4 * x];
      every &= row[4 * x];
    }
    all &= every;
    if (!any) continue;
    minY = std::min(minY, y);
    maxY = y;
    int first = 0, last = w - 1;
    while (!row[4 * first]) ++first;
    while (!row[4 * last]) --last;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
  }
  c.opaque = all == 255;
  if (maxY < 0) return c;  // clear everywhere
  c.x0 = std::max(0, minX - 1);
  c.x1 = std::min(w, maxX + 2);
  c.y0 = std::max(0, minY - 1);
  c.y1 = std::min(h, maxY + 2);
  return c;
}

// The largest difference between a[i] and b[i] for i < n, gathered in blocks of a fixed length
// so that the compiler makes vector code of it (a smooth background is two million texels).
uint8_t largestDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  constexpr size_t kBlock = 32;
  uint8_t most[kBlock] = {};
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t k = 0; k < kBlock; ++k) {
      const uint8_t x = a[i + k], y = b[i + k];
      most[k] = std::max<uint8_t>(most[k], x > y ? x - y : y - x);
    }
  uint8_t all = *std::max_element(most, most + kBlock);
  for (; i < n; ++i) all = std::max<uint8_t>(all, a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
  return all;
}

// True when no two neighbouring texels (across or down) differ by more than a level in any
// channel: then the nearest texel is within a level or two of the filtered sample everywhere.
bool withoutEdges(const uint8_t* rgba, int w, int h) {
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
    if (largestDifference(row, row + 4, stride - 4) > 1) return false;
    if (y + 1 < h && largestDifference(row, row + stride, stride) > 1) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> halvedPixels(const uint8_t* rgba, int w, int h) {
  const int hw = w / 2, hh = h / 2;
  const size_t stride = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> out(static_cast<size_t>(hw) * static_cast<size_t>(hh) * 4);
  for (int y = 0; y < hh; ++y) {
    const uint8_t* top = rgba + static_cast<size_t>(2 * y) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* to = &out[static_cast<size_t>(y) * static_cast<size_t>(hw) * 4];
    for (int x = 0; x < hw; ++x)
      for (int k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(8 * x + k);
        to[4 * x + k] =
            static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4] + 2) / 4);
      }
  }
  return out;
}

std::vector<uint8_t> doubledPixels(const uint8_t* rgba, int w, int h) {
  const int dw = 2 * w, dh = 2 * h;
  std::vector<uint8_t> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  // Output texel 2i sits a quarter texel before source texel i, 2i + 1 a quarter after: weights
  // 1 and 3 (of 4) of the two nearest, along each axis, the edges held as a filter clamps them.
  auto pair = [](int o, int n, int& near, int& far) {
    near = o / 2;
    far = std::clamp(o % 2 ? near + 1 : near - 1, 0, n - 1);
  };
  for (int y = 0; y < dh; ++y) {
    int ny, fy;
    pair(y, h, ny, fy);
    const uint8_t* rowNear = rgba + static_cast<size_t>(ny) * static_cast<size_t>(w) * 4;
    const uint8_t* rowFar = rgba + static_cast<size_t>(fy) * static_cast<size_t>(w) * 4;
    uint8_t* to = &out[static_cast<size_t>(y) * static_cast<size_t>(dw) * 4];
    for (int x = 0; x < dw; ++x) {
      int nx, fx;
      pair(x, w, nx, fx);
      for (int k = 0; k < 4; ++k) {
        const int v = 9 * rowNear[4 * nx + k] + 3 * rowNear[4 * fx + k] + 3 * rowFar[4 * nx + k] +
                      rowFar[4 * fx + k];
        to[4 * x + k] = static_cast<uint8_t>((v + 8) / 16);
      }
    }
  }
  return out;
}

bool softPicture(const uint8_t* rgba, int w, int h, int levels) {
  auto weighed = [&](int x, int y, int k) {
    const uint8_t* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4;
    return k == 3 ? p[3] : p[k] * p[3] / 255;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) {
        const int v = weighed(x, y, k);
        if (x + 1 < w && std::abs(v - weighed(x + 1, y, k)) > levels) return false;
        if (y + 1 < h && std::abs(v - weighed(x, y + 1, k)) > levels) return false;
      }
  return true;
}

namespace {

// A GPU copy of the pixels, sampled at the nearest texel when the picture has no edges.
SDL_Texture* upload(SDL_Renderer* renderer, const uint8_t* rgba, int w, int h) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, rgba, w * 4);
  if (withoutEdges(rgba, w, h)) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  textures::releaseGpuHandle = &GpuCopy::release;
  vertices_.reserve(4096);
  indices_.reserve(6144);
}

SceneRenderer::~SceneRenderer() {
  for (GpuCopy* copy : copies_) {
    copy->owner->gpuHandle = nullptr;
    copy->destroyTextures();
    delete copy;
  }
}

SceneRenderer::GpuCopy* SceneRenderer::gpuCopy(Texture* t, float pixelsPerTexel, bool particle) {
  if (!t || t->width() <= 0 || t->height() <= 0) return nullptr;
  if (auto* copy = static_cast<GpuCopy*>(t->gpuHandle)) {
    if (copy->renderer == this) return copy;
    GpuCopy::release(copy);  // made for another renderer
    t->gpuHandle = nullptr;
  }
  const int w = t->width(), h = t->height();
  const std::vector<uint8_t>& pixels = t->pixels();
  if (pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
    // A picture that no longer decodes: a copy with nothing to show, so that nothing of it is
    // drawn and its file is not read again on every frame.
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    SDL_Texture* texture = upload(renderer_, kClear, 1, 1);
    if (!texture) return nullptr;
    auto* copy = new GpuCopy{texture, t, this, 0, 0, 0, 0, false};
    copies_.insert(copy);
    t->gpuHandle = copy;
    return copy;
  }
  SDL_Texture* texture = upload(renderer_, pixels.data(), w, h);
  if (!texture) return nullptr;
  const Coverage c = coverage(pixels.data(), w, h);
  auto* copy = new GpuCopy{texture, t, this, c.x0, c.y0, c.x1, c.y1, c.opaque};
  if (pixelsPerTexel <= 0.5f && w % 2 == 0 && h % 2 == 0 && w >= 8 && h >= 8) {
    const std::vector<uint8_t> small = halvedPixels(pixels.data(), w, h);
    copy->half = upload(renderer_, small.data(), w / 2, h / 2);
    const Coverage hc = coverage(small.data(), w / 2, h / 2);
    copy->halfX0 = 2 * hc.x0;
    copy->halfY0 = 2 * hc.y0;
    copy->halfX1 = 2 * hc.x1;
    copy->halfY1 = 2 * hc.y1;
  }
  if (particle && pixelsPerTexel >= 1.5f && w <= 256 && h <= 256 &&
      softPicture(pixels.data(), w, h, kSoftLevels)) {
    const std::vector<uint8_t> large = doubledPixels(pixels.data(), w, h);
    copy->doubled = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      2 * w, 2 * h);
    if (copy->doubled) {
      SDL_UpdateTexture(copy->doubled, nullptr, large.data(), 2 * w * 4);
      SDL_SetTextureScaleMode(copy->doubled, SDL_ScaleModeNearest);
    }
  }
  // The GPU copy is the one drawn from now on; a picture from a file can be read again if needed.
  t->releasePixels();
  copies_.insert(copy);
  t->gpuHandle = copy;
  return copy;
}

SDL_FPoint SceneRenderer::toPixels(Vec2 p) const {
  return {originX_ + p.x * scaleX_, originY_ + (designHeight_ - p.y) * scaleY_};
}

void SceneRenderer::batch(SDL_Texture* texture, SDL_BlendMode blend) {
  if (texture != batchTexture_ || blend != batchBlend_ || vertices_.size() + 4 > 65536) {
    flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
  }
}

void SceneRenderer::flush() {
  if (indices_.empty()) return;
  if (batchTexture_)
    SDL_SetTextureBlendMode(batchTexture_, batchBlend_);
  else
    SDL_SetRenderDrawBlendMode(renderer_, batchBlend_);
  SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
  vertices_.clear();
  indices_.clear();
}

namespace {

// True when all four corners lie beyond one edge of the target.
bool offTarget(const SDL_FPoint (&p)[4], int w, int h) {
  auto all = [&](auto beyond) {
    return beyond(p[0]) && beyond(p[1]) && beyond(p[2]) && beyond(p[3]);
  };
  return all([](SDL_FPoint q) { return q.x < 0; }) ||
         all([w](SDL_FPoint q) { return q.x > static_cast<float>(w); }) ||
         all([](SDL_FPoint q) { return q.y < 0; }) ||
         all([h](SDL_FPoint q) { return q.y > static_cast<float>(h); });
}

}  // namespace

void SceneRenderer::drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                                int opacity) {
  if (opacity <= 0 || size.width == 0 || size.height == 0) return;
  {
    // A picture wholly off the target is not even made a GPU copy of.
    const SDL_FPoint whole[4] = {toPixels(tr.apply({0, size.height})),
                                 toPixels(tr.apply({size.width, size.height})),
                                 toPixels(tr.apply({size.width, 0})), toPixels(tr.apply({0, 0}))};
    if (offTarget(whole, targetWidth_, targetHeight_)) return;
  }
  // Target pixels a texel of the source spans, across and down (the larger of the two).
  float pixelsPerTexel = 1;
  if (src.width > 0 && src.height > 0)
    pixelsPerTexel = std::max(std::hypot(tr.a, tr.b) * scaleX_ * size.width / src.width,
                              std::hypot(tr.c, tr.d) * scaleY_ * size.height / src.height);
  GpuCopy* copy = gpuCopy(t, pixelsPerTexel);
  if (!copy) return;
  const bool small = copy->half && pixelsPerTexel <= 0.5f;
  // The part of the source rectangle the picture is not clear in, and where that lies in the
  // node's space (y up, the source's top row at size.height).
  float tx0 = src.x, tx1 = src.x + src.width, ty0 = src.y, ty1 = src.y + src.height;
  Rect shown{0, 0, size.width, size.height};
  if (src.width > 0 && src.height > 0) {
    tx0 = std::max(tx0, static_cast<float>(small ? copy->halfX0 : copy->x0));
    tx1 = std::min(tx1, static_cast<float>(small ? copy->halfX1 : copy->x1));
    ty0 = std::max(ty0, static_cast<float>(small ? copy->halfY0 : copy->y0));
    ty1 = std::min(ty1, static_cast<float>(small ? copy->halfY1 : copy->y1));
    if (tx0 >= tx1 || ty0 >= ty1) return;  // nothing but clear texels
    const float left = (tx0 - src.x) / src.width * size.width;
    const float right = (tx1 - src.x) / src.width * size.width;
    const float top = size.height - (ty0 - src.y) / src.height * size.height;
    const float bottom = size.height - (ty1 - src.y) / src.height * size.height;
    shown = {left, bottom, right - left, top - bottom};
  }
  const float l = shown.x, r = shown.x + shown.width, b = shown.y, tp = shown.y + shown.height;
  SDL_FPoint corners[4] = {toPixels(tr.apply({l, tp})), toPixels(tr.apply({r, tp})),
                           toPixels(tr.apply({r, b})), toPixels(tr.apply({l, b}))};
  if (offTarget(corners, targetWidth_, targetHeight_)) return;
  float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
  float u0 = tx0 / tw, u1 = tx1 / tw;
  float v0 = ty0 / th, v1 = ty1 / th;
  const SDL_Color c{tint.r, tint.g, tint.b, static_cast<uint8_t>(std::min(opacity, 255))};
  batch(small ? copy->half : copy->texture,
        copy->opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  int base = static_cast<int>(vertices_.size());
  vertices_.push_back({corners[0], c, {u0, v0}});
  vertices_.push_back({corners[1], c, {u1, v0}});
  vertices_.push_back({corners[2], c, {u1, v1}});
  vertices_.push_back({corners[3], c, {u0, v1}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SceneRenderer::drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                                 bool additive) {
  if (color.a == 0 || size <= 0) return;
  SDL_FPoint c = toPixels(centre);
  float half = size / 2 * scaleX_;
  // Clockwise on screen: a positive turn in the target's y-down pixels.
  float rad = rotation * std::numbers::pi_v<float> / 180;
  float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
  auto at = [&](float u, float v) {
    const float lx = 2 * u - 1, ly = 2 * v - 1;
    return SDL_FPoint{c.x + lx * cs - ly * sn, c.y + lx * sn + ly * cs};
  };
  {
    const SDL_FPoint whole[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
    if (offTarget(whole, targetWidth_, targetHeight_)) return;
  }
  // Target pixels a texel spans (the fewer of across and down).
  const float pixelsPerTexel =
      t ? 2 * half / static_cast<float>(std::max({t->width(), t->height(), 1})) : 1;
  GpuCopy* copy = gpuCopy(t, pixelsPerTexel, true);
  SDL_Texture* texture = copy ? copy->texture : nullptr;
  if (copy && copy->doubled && pixelsPerTexel >= 1) texture = copy->doubled;
  // The part of the picture that is not clear, as texture coordinates and as the particle's own
  // coordinates (-1 to 1 across).
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (copy) {
    if (copy->x0 >= copy->x1) return;  // clear everywhere
    const float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
    u0 = static_cast<float>(copy->x0) / tw;
    u1 = static_cast<float>(copy->x1) / tw;
    v0 = static_cast<float>(copy->y0) / th;
    v1 = static_cast<float>(copy->y1) / th;
  }
  SDL_FPoint corners[4] = {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
  if (offTarget(corners, targetWidth_, targetHeight_)) return;
  const SDL_Color col{color.r, color.g, color.b, color.a};
  batch(texture, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  int base = static_cast<int>(vertices_.size());
  vertices_.push_back({corners[0], col, {u0, v0}});
  vertices_.push_back({corners[1], col, {u1, v0}});
  vertices_.push_back({corners[2], col, {u1, v1}});
  vertices_.push_back({corners[3], col, {u0, v1}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SceneRenderer::drawScene(Scene* scene, Size design, int targetWidth, int targetHeight,
                              float fade) {
  SDL_FRect area = letterbox(design, targetWidth, targetHeight);
  targetWidth_ = targetWidth;
  targetHeight_ = targetHeight;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The scene's nodes reach past the design area (the arena, plates, overlays): what lies in
  // the bars is not shown.
  const SDL_Rect shown = letterboxPixels(design, targetWidth, targetHeight);
  SDL_RenderSetClipRect(renderer_, &shown);
  scaleX_ = design.width > 0 ? area.w / design.width : 1;
  scaleY_ = design.height > 0 ? area.h / design.height : 1;
  originX_ = area.x;
  originY_ = area.y;
  designHeight_ = design.height;
  if (scene) drawTree(scene, *this);
  flush();
  if (fade > 0) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0,
                           static_cast<uint8_t>(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255)));
    SDL_RenderFillRectF(renderer_, &area);
  }
  // What the player is told over every scene, above the fade.
  if (Node* overlay = engine::overlay()) {
    drawTree(overlay, *this);
    flush();
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

bool SceneRenderer::writeTarget(const std::string& pngPath, std::string* error) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    if (error) *error = std::string("no drawing surface: ") + SDL_GetError();
    return false;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) !=
      0) {
    if (error) *error = std::string("cannot read the drawing back: ") + SDL_GetError();
    return false;
  }
  // A window is opaque, whatever its buffer keeps as alpha.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return writePng(image, pngPath, error);
}

bool SceneRenderer::screenshot(Scene* scene, Size design, float fade, const std::string& pngPath,
                               std::string* error) {
  int w = static_cast<int>(std::lround(design.width)),
      h = static_cast<int>(std::lround(design.height));
  SDL_Texture* target =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!target || SDL_SetRenderTarget(renderer_, target) != 0) {
    if (error) *error = std::string("cannot make a drawing surface: ") + SDL_GetError();
    if (target) SDL_DestroyTexture(target);
    return false;
  }
  drawScene(scene, design, w, h, fade);
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  int rc =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_DestroyTexture(target);
  if (rc != 0) {
    if (error) *error = std::string("cannot read the drawing back: ") + SDL_GetError();
    return false;
  }
  return writePng(image, pngPath, error);
}

}  // namespace eng::sdl
