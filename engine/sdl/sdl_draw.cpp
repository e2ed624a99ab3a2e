// Scene drawing through an SDL renderer: GPU copies of textures made on first use and freed with
// the texture (or with the renderer, whichever goes first), quads gathered into batches of one
// texture and blend mode, and quads wholly off the target skipped. On a software GL every pixel
// a quad covers costs: the quads are cut down, copied without blending, sampled at the nearest
// texel and drawn from half- and double-size copies as engine/picture_fill.h decides.
#include "engine/sdl/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/picture_fill.h"
#include "engine/quad_geometry.h"
#include "engine/sdl/sdl_media.h"
#include "engine/texture.h"

namespace eng::sdl {

struct SceneRenderer::GpuCopy {
  SDL_Texture* texture;
  Texture* owner;
  SceneRenderer* renderer;
  // Where the picture is not clear, and whether it is opaque throughout.
  fill::Bounds bounds;
  bool opaque;
  // The half-size copy, or null, and its bounds (in the whole picture's texels).
  SDL_Texture* half = nullptr;
  fill::Bounds halfBounds;
  // The double-size copy sampled at the nearest texel, or null (same bounds as the picture).
  SDL_Texture* doubled = nullptr;
  // The bytes of the whole picture's copy, for the renderer's count of copies freed.
  size_t bytes = 0;

  void destroyTextures() const {
    SDL_DestroyTexture(texture);
    if (half) SDL_DestroyTexture(half);
    if (doubled) SDL_DestroyTexture(doubled);
  }
  // The texture cache's destructor hook: the texture is going, so is its copy.
  static void release(void* handle) {
    auto* copy = static_cast<GpuCopy*>(handle);
    copy->renderer->copies_.erase(copy);
    copy->renderer->freedBytes_ += copy->bytes;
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

// A GPU copy of the pixels, sampled at the nearest texel when asked.
SDL_Texture* upload(SDL_Renderer* renderer, const uint8_t* rgba, int w, int h, bool nearest) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, rgba, w * 4);
  if (nearest) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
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
    SDL_Texture* texture = upload(renderer_, kClear, 1, 1, false);
    if (!texture) return nullptr;
    auto* copy = new GpuCopy{texture, t, this, {}, false, nullptr, {}, nullptr};
    copies_.insert(copy);
    t->gpuHandle = copy;
    return copy;
  }
  const fill::Facts facts = fill::factsOf(pixels.data(), w, h);
  // What the driver still holds of the copies freed since it last drew goes before a large copy
  // is made: a boss's background is not made while the arena's freed copy is still there.
  const size_t bytes = pixels.size();
  if (bytes >= kLargeCopyBytes && freedBytes_ >= kLargeCopyBytes) letDriverDropFreedCopies();
  SDL_Texture* texture = upload(renderer_, pixels.data(), w, h, facts.nearest);
  if (!texture) return nullptr;
  auto* copy =
      new GpuCopy{texture, t, this, facts.bounds, facts.opaque, nullptr, {}, nullptr, bytes};
  if (fill::wantsHalf(pixelsPerTexel, w, h)) {
    const std::vector<uint8_t> small = fill::halvedPixels(pixels.data(), w, h);
    const fill::Facts half = fill::factsOf(small.data(), w / 2, h / 2);
    copy->half = upload(renderer_, small.data(), w / 2, h / 2, half.nearest);
    copy->halfBounds = fill::scaled(half.bounds, 2);
  }
  if (particle && fill::wantsDouble(pixelsPerTexel, pixels.data(), w, h)) {
    const std::vector<uint8_t> large = fill::doubledPixels(pixels.data(), w, h);
    copy->doubled = upload(renderer_, large.data(), 2 * w, 2 * h, true);
  }
  // The GPU copy is the one drawn from now on; a picture from a file can be read again if needed.
  t->releasePixels();
  copies_.insert(copy);
  t->gpuHandle = copy;
  return copy;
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

void SceneRenderer::letDriverDropFreedCopies() {
  // The driver lets a freed texture's storage go only once a draw no longer samples it: the
  // drawing so far is sent, then a point that samples nothing, off the target and clear.
  flush();
  Uint8 r = 0, g = 0, b = 0, a = 0;
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
  SDL_GetRenderDrawBlendMode(renderer_, &mode);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderDrawPointF(renderer_, -16, -16);
  SDL_RenderFlush(renderer_);
  SDL_SetRenderDrawColor(renderer_, r, g, b, a);
  SDL_SetRenderDrawBlendMode(renderer_, mode);
  freedBytes_ = 0;
}

namespace {

SDL_FPoint point(Vec2 p) {
  return {p.x, p.y};
}

}  // namespace

void SceneRenderer::pushQuad(const quads::Quad& q, SDL_Color c) {
  const int base = static_cast<int>(vertices_.size());
  vertices_.push_back({point(q.corners[0]), c, {q.u0, q.v0}});
  vertices_.push_back({point(q.corners[1]), c, {q.u1, q.v0}});
  vertices_.push_back({point(q.corners[2]), c, {q.u1, q.v1}});
  vertices_.push_back({point(q.corners[3]), c, {q.u0, q.v1}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SceneRenderer::drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                                int opacity) {
  if (opacity <= 0 || size.width == 0 || size.height == 0) return;
  quads::Drawn<GpuCopy> d;
  if (!quads::picture(
          target_, t, src, size, tr, [&](float ppt) { return gpuCopy(t, ppt); }, d))
    return;
  const SDL_Color c{tint.r, tint.g, tint.b, static_cast<uint8_t>(std::min(opacity, 255))};
  batch(d.scaled ? d.copy->half : d.copy->texture,
        d.copy->opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  pushQuad(d.quad, c);
}

void SceneRenderer::drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                                 bool additive) {
  if (color.a == 0 || size <= 0) return;
  quads::Drawn<GpuCopy> d;
  auto make = [&](float ppt) { return gpuCopy(t, ppt, true); };
  if (!quads::particle(target_, t, centre, size, rotation, make, d)) return;
  SDL_Texture* texture = !d.copy ? nullptr : d.scaled ? d.copy->doubled : d.copy->texture;
  batch(texture, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  pushQuad(d.quad, {color.r, color.g, color.b, color.a});
}

void SceneRenderer::drawScene(Scene* scene, Size design, int targetWidth, int targetHeight,
                              float fade) {
  SDL_FRect area = letterbox(design, targetWidth, targetHeight);
  target_.width = targetWidth;
  target_.height = targetHeight;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The scene's nodes reach past the design area (the arena, plates, overlays): what lies in
  // the bars is not shown.
  const SDL_Rect shown = letterboxPixels(design, targetWidth, targetHeight);
  SDL_RenderSetClipRect(renderer_, &shown);
  target_.scaleX = design.width > 0 ? area.w / design.width : 1;
  target_.scaleY = design.height > 0 ? area.h / design.height : 1;
  target_.originX = area.x;
  target_.originY = area.y;
  target_.designHeight = design.height;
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
  freedBytes_ = 0;  // the frame's draws let the driver drop them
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
