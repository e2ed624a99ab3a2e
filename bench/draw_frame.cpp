// One drawn frame of 300 rotated translucent sprites and 2,000 particles at 480 x 720 through SDL's
// GL renderer on the offscreen video driver: the engine's scene renderer beside the same list
// drawn with plain SDL calls, one per quad. Each frame ends by reading a pixel back, so the GL
// work is finished inside the timing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/gl_surface.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/texture.h"

namespace {

constexpr int kSprites = 300, kParticles = 2000;
using bench::kHeight;
using bench::kWidth;
// The GL driver warms up over its first frames (threads, compiled shaders): keep them untimed.
constexpr int kWarmUpFrames = 30;

struct Quad {
  float x, y, size, angle;
  uint8_t alpha;
};

std::vector<Quad> quads(int n, float size, uint8_t alpha) {
  std::vector<Quad> out;
  for (int i = 0; i < n; ++i)
    out.push_back({static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 53) % kHeight),
                   size, static_cast<float>((i * 29) % 360), alpha});
  return out;
}

eng::Ref<eng::Texture> roundPicture(int side) {
  std::vector<uint8_t> px(static_cast<size_t>(side * side) * 4);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float dx = static_cast<float>(x - side / 2), dy = static_cast<float>(y - side / 2);
      uint8_t* p = &px[static_cast<size_t>(y * side + x) * 4];
      p[0] = 255, p[1] = static_cast<uint8_t>(x * 4), p[2] = static_cast<uint8_t>(y * 4);
      p[3] = dx * dx + dy * dy < static_cast<float>(side * side) / 4 ? 255 : 0;
    }
  return eng::make<eng::Texture>("bench", side, side, std::move(px), false);
}

// A node that hands the renderer a fixed list of particles, as a particle system does.
class ParticleField : public eng::Node {
 public:
  ParticleField(eng::Texture* t, std::vector<Quad> list) : texture_(t), list_(std::move(list)) {}
  void draw(eng::Renderer& r, const eng::Transform&, int) override {
    for (const Quad& q : list_)
      r.drawParticle(texture_, {q.x, q.y}, q.size, q.angle, {255, 200, 120, q.alpha}, true);
  }

 private:
  eng::Texture* texture_;
  std::vector<Quad> list_;
};

using bench::Surface;
using bench::surface;

void BM_EngineDrawFrame(benchmark::State& state) {
  Surface& s = surface();
  if (!s.renderer) return state.SkipWithError("no offscreen GL renderer");
  eng::Ref<eng::Texture> sprite = roundPicture(64), spark = roundPicture(16);
  eng::Ref<eng::Scene> scene = eng::Scene::create();
  for (const Quad& q : quads(kSprites, 64, 160)) {
    eng::Ref<eng::Sprite> n = eng::Sprite::createWithTexture(sprite);
    n->setPosition(q.x, q.y);
    n->setRotation(q.angle);
    n->setOpacity(q.alpha);
    scene->addChild(n);
  }
  scene->addChild(eng::make<ParticleField>(spark.get(), quads(kParticles, 16, 200)));
  {
    eng::sdl::SceneRenderer drawer(s.renderer);
    auto frame = [&] {
      drawer.drawScene(scene, {kWidth, kHeight}, kWidth, kHeight, 0);
      s.finish();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
  }
  scene->removeAllChildren();
}
BENCHMARK(BM_EngineDrawFrame)->Unit(benchmark::kMicrosecond);

// The same quads with one SDL_RenderCopyExF each (SDL's own batching on).
void BM_PlainSdlDrawFrame(benchmark::State& state) {
  Surface& s = surface();
  if (!s.renderer) return state.SkipWithError("no offscreen GL renderer");
  auto upload = [&](eng::Texture* t) {
    SDL_Texture* tex = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_STATIC, t->width(), t->height());
    SDL_UpdateTexture(tex, nullptr, t->pixels().data(), t->width() * 4);
    return tex;
  };
  eng::Ref<eng::Texture> spritePicture = roundPicture(64), sparkPicture = roundPicture(16);
  SDL_Texture* sprite = upload(spritePicture);
  SDL_Texture* spark = upload(sparkPicture);
  SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
  SDL_SetTextureBlendMode(spark, SDL_BLENDMODE_ADD);
  SDL_SetTextureColorMod(spark, 255, 200, 120);
  const std::vector<Quad> sprites = quads(kSprites, 64, 160), sparks = quads(kParticles, 16, 200);
  auto draw = [&](SDL_Texture* tex, const Quad& q) {
    SDL_FRect dst{q.x - q.size / 2, static_cast<float>(kHeight) - q.y - q.size / 2, q.size, q.size};
    SDL_SetTextureAlphaMod(tex, q.alpha);
    SDL_RenderCopyExF(s.renderer, tex, nullptr, &dst, q.angle, nullptr, SDL_FLIP_NONE);
  };
  auto frame = [&] {
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    for (const Quad& q : sprites) draw(sprite, q);
    for (const Quad& q : sparks) draw(spark, q);
    s.finish();
  };
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  for (auto _ : state) frame();
  SDL_DestroyTexture(sprite);
  SDL_DestroyTexture(spark);
}
BENCHMARK(BM_PlainSdlDrawFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
