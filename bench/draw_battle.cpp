// Drawing the heaviest battle (stage 12, twenty enemies, 300 shots in flight) through SDL's GL
// renderer: the engine's scene renderer, and beside it the same visible sprites, labels and
// particles drawn by plain SDL calls from a list prepared once. Each frame ends by reading a pixel
// back and presenting, so the GL work is finished inside the timing. The software GL rasterises
// with as many threads as the window's backend chooses.
//
// The surface is a hidden window on SDL's offscreen video driver unless SDL_VIDEODRIVER names
// another driver (x11 under Xvfb: a shown window).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/gl_surface.h"
#include "bench/scenes.h"
#include "engine/picture_fill.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/sdl/sdl_media.h"

namespace {

using bench::kHeight;
using bench::kWidth;
using bench::Surface;
using bench::surface;

// One quad as plain SDL draws it.
struct Quad {
  eng::Texture* texture;
  SDL_Rect src;  // empty: the whole texture
  SDL_FRect dst;
  double angle;
  SDL_RendererFlip flip;
  SDL_Color colour;
  SDL_BlendMode blend;
  bool particle;
};

// Walks the scene as the scene renderer does and keeps every quad it would draw on the target
// (opacity above zero, not wholly off the target), as plain SDL's rectangle, angle and flip.
class QuadList final : public eng::Renderer {
 public:
  std::vector<Quad> quads;
  int sprites = 0, particles = 0;

  void drawTexture(eng::Texture* t, eng::Rect src, eng::Size size, const eng::Transform& tr,
                   eng::Color3 tint, int opacity) override {
    if (!t || opacity <= 0 || size.width == 0 || size.height == 0) return;
    const eng::Vec2 corners[4] = {tr.apply({0, size.height}), tr.apply({size.width, size.height}),
                                  tr.apply({size.width, 0}), tr.apply({0, 0})};
    if (offTarget(corners)) return;
    // The texture's right and down edges in y-down pixels.
    const float rx = tr.a * size.width, ry = -tr.b * size.width;
    const float dx = -tr.c * size.height, dy = tr.d * size.height;
    const float w = std::hypot(rx, ry), h = std::hypot(dx, dy);
    const eng::Vec2 c = pixels(tr.apply({size.width / 2, size.height / 2}));
    const bool mirrored = rx * dy - ry * dx < 0;
    quads.push_back({t,
                     {static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.width),
                      static_cast<int>(src.height)},
                     {c.x - w / 2, c.y - h / 2, w, h},
                     std::atan2(ry, rx) * 180 / 3.14159265358979,
                     mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE,
                     {tint.r, tint.g, tint.b, static_cast<uint8_t>(std::min(opacity, 255))},
                     SDL_BLENDMODE_BLEND,
                     false});
    ++sprites;
  }

  void drawParticle(eng::Texture* t, eng::Vec2 centre, float size, float rotation,
                    eng::Color4 color, bool additive) override {
    if (!t || color.a == 0 || size <= 0) return;
    const eng::Vec2 c = pixels(centre);
    const float half = size / 2, rad = rotation * 3.14159265f / 180;
    const float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
    // In pixels already: back to y-up for the shared test.
    const eng::Vec2 box[4] = {
        pixels({c.x - cs + sn, c.y - sn - cs}), pixels({c.x + cs + sn, c.y + sn - cs}),
        pixels({c.x + cs - sn, c.y + sn + cs}), pixels({c.x - cs - sn, c.y - sn + cs})};
    if (offTarget(box)) return;
    quads.push_back({t,
                     {0, 0, 0, 0},
                     {c.x - size / 2, c.y - size / 2, size, size},
                     rotation,
                     SDL_FLIP_NONE,
                     {color.r, color.g, color.b, color.a},
                     additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND,
                     true});
    ++particles;
  }

 private:
  static eng::Vec2 pixels(eng::Vec2 p) { return {p.x, static_cast<float>(kHeight) - p.y}; }
  static bool offTarget(const eng::Vec2 (&p)[4]) {
    auto all = [&](auto beyond) {
      return beyond(p[0]) && beyond(p[1]) && beyond(p[2]) && beyond(p[3]);
    };
    return all([](eng::Vec2 q) { return q.x < 0; }) ||
           all([](eng::Vec2 q) { return q.x > static_cast<float>(kWidth); }) ||
           all([](eng::Vec2 q) { return q.y < 0; }) ||
           all([](eng::Vec2 q) { return q.y > static_cast<float>(kHeight); });
  }
};

// Both drawings of the same frame in turn, A B A B ..., so that the ratio of each pair holds
// while the machine's speed drifts.
void BM_DrawBattle(benchmark::State& state) {
  Surface& s = surface();
  if (!s.renderer) return state.SkipWithError("no GL renderer");
  scenes::Session session;
  scenes::HeavyBattle heavy(12, 300);
  if (!heavy.ready()) return state.SkipWithError("the battle did not reach play");
  eng::Scene* scene = heavy.scene();

  eng::sdl::SceneRenderer drawer(s.renderer);
  auto ours = [&] {
    drawer.drawScene(scene, {kWidth, kHeight}, kWidth, kHeight, 0);
    s.finish();
  };
  ours();  // labels rasterise and textures are copied to the GPU on their first draw

  QuadList list;
  eng::drawTree(scene, list);
  // As a careful user of SDL would, a sprite's picture drawn at half its size or less is drawn
  // from a copy at half its size, made as the engine makes it.
  auto small = [](const Quad& q) {
    const int w = q.texture->width(), h = q.texture->height();
    const float sw = q.src.w > 0 ? static_cast<float>(q.src.w) : static_cast<float>(w);
    const float sh = q.src.h > 0 ? static_cast<float>(q.src.h) : static_cast<float>(h);
    return !q.particle && w % 2 == 0 && h % 2 == 0 && w >= 8 && h >= 8 &&
           std::max(q.dst.w / sw, q.dst.h / sh) <= 0.5f;
  };
  // And a soft particle's picture drawn enlarged 1.5 times or more from a copy at twice its size,
  // sampled at the nearest texel.
  auto large = [](const Quad& q) {
    const int w = q.texture->width(), h = q.texture->height();
    return q.particle && w <= 256 && h <= 256 &&
           q.dst.w / static_cast<float>(std::max(w, h)) >= 1.5f &&
           eng::fill::softPicture(q.texture->pixels().data(), w, h, eng::fill::kSoftLevels);
  };
  enum class Size { Same, Half, Double };
  auto sizeFor = [&](const Quad& q) {
    return small(q) ? Size::Half : large(q) ? Size::Double : Size::Same;
  };
  std::map<std::pair<eng::Texture*, Size>, SDL_Texture*> uploaded;
  for (const Quad& q : list.quads) {
    const auto key = std::make_pair(q.texture, sizeFor(q));
    if (uploaded.count(key)) continue;
    int w = q.texture->width(), h = q.texture->height();
    std::vector<uint8_t> pixels = q.texture->pixels();
    if (key.second == Size::Half) pixels = eng::fill::halvedPixels(pixels.data(), w, h);
    if (key.second == Size::Double) pixels = eng::fill::doubledPixels(pixels.data(), w, h);
    if (key.second == Size::Half) w /= 2, h /= 2;
    if (key.second == Size::Double) w *= 2, h *= 2;
    SDL_Texture* tex =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4);
    if (key.second == Size::Double) SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    uploaded[key] = tex;
  }
  std::vector<Quad> drawn = list.quads;
  std::vector<std::pair<SDL_Texture*, const Quad*>> calls;
  for (Quad& q : drawn) {
    const Size size = sizeFor(q);
    calls.emplace_back(uploaded[{q.texture, size}], &q);
    if (size == Size::Half) q.src = {q.src.x / 2, q.src.y / 2, q.src.w / 2, q.src.h / 2};
  }
  auto plainDraw = [&] {
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    for (const auto& [texture, q] : calls) {
      SDL_SetTextureBlendMode(texture, q->blend);
      SDL_SetTextureColorMod(texture, q->colour.r, q->colour.g, q->colour.b);
      SDL_SetTextureAlphaMod(texture, q->colour.a);
      SDL_RenderCopyExF(s.renderer, texture, q->src.w > 0 ? &q->src : nullptr, &q->dst, q->angle,
                        nullptr, q->flip);
    }
  };
  auto plain = [&] {
    plainDraw();
    s.finish();
  };
  for (int warm = 0; warm < 3; ++warm) ours(), plain();
  // The two drawings must show the same picture for the ratio to mean anything.
  auto readBack = [&](auto draw) {
    std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
    draw();
    SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), kWidth * 4);
    return px;
  };
  const std::vector<uint8_t> a = readBack([&] {
    drawer.drawScene(scene, {kWidth, kHeight}, kWidth, kHeight, 0);
  });
  const std::vector<uint8_t> b = readBack([&] { plainDraw(); });
  long differing = 0, changed = 0;
  int largest = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[i + k]) - int(b[i + k])));
    differing += d > 24;
    changed += d > 0;
    largest = std::max(largest, d);
  }
  SDL_RenderPresent(s.renderer);
  if (const char* dump = std::getenv("MIRAJION_BENCH_SHOT")) {
    std::string error;
    eng::Image image{kWidth, kHeight, a};
    eng::sdl::writePng(image, std::string(dump) + "-engine.png", &error);
    image.rgba = b;
    eng::sdl::writePng(image, std::string(dump) + "-plain.png", &error);
  }

  scenes::FrameTimes ourTimes, plainTimes, ratios;
  for (auto _ : state) {
    auto start = scenes::Clock::now();
    ours();
    const double a = scenes::secondsSince(start);
    start = scenes::Clock::now();
    plain();
    const double b = scenes::secondsSince(start);
    state.SetIterationTime(a);
    ourTimes.add(a);
    plainTimes.add(b);
    ratios.add(a / b);
  }
  ourTimes.report(state);
  plainTimes.report(state, "plain_");
  state.counters["ratio_median"] = ratios.quantile(0.5);
  state.counters["sprites"] = list.sprites;
  state.counters["particles"] = list.particles;
  state.counters["differing_pixels"] = static_cast<double>(differing);
  // Pixels that differ at all, and by how many levels at most (the engine samples a picture
  // without edges at the nearest texel, where plain SDL filters it).
  state.counters["changed_pixels"] = static_cast<double>(changed);
  state.counters["largest_difference"] = largest;
  state.SetLabel(s.driver);
  for (auto& [texture, copy] : uploaded) SDL_DestroyTexture(copy);
}
BENCHMARK(BM_DrawBattle)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
