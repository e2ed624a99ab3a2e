// The scene renderer draws a quad only over the part of its picture that is not wholly clear,
// copies a wholly opaque picture without blending at full opacity, and samples a picture without
// edges at the nearest texel: each must leave the drawing as it would be otherwise. The reference
// for the first is the same picture with its clear texels made black at the least alpha there is,
// which the renderer cannot cut away and which changes no pixel of a black background; for the
// last, the picture drawn by SDL itself, filtered.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/picture_fill.h"
#include "engine/sdl/sdl_draw.h"
#include "engine/texture.h"

namespace eng::sdl {
namespace {

constexpr int kSide = 64;

// A 20 x 16 picture (times `k` across and down) clear but for a coloured block with a soft edge,
// off centre; `faint` gives the clear texels alpha 1 instead.
Ref<Texture> blockPicture(bool faint, int k = 1) {
  const int w = 20 * k, h = 16 * k;
  std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
      const bool inside = x >= 9 * k && x < 17 * k && y >= 3 * k && y < 12 * k;
      const bool edge = x == 9 * k || x == 17 * k - 1 || y == 3 * k || y == 12 * k - 1;
      if (inside) {
        p[0] = static_cast<uint8_t>(60 + x * 9 / k), p[1] = static_cast<uint8_t>(40 + y * 12 / k),
        p[2] = 200;
        p[3] = edge ? 120 : 255;
      } else if (faint) {
        p[3] = 1;
      }
    }
  return make<Texture>("block", w, h, std::move(px), false);
}

class Particle : public Node {
 public:
  Particle(Texture* t, float rotation) : texture_(t), rotation_(rotation) {}
  void draw(Renderer& r, const Transform&, int) override {
    r.drawParticle(texture_, {30, 34}, 40, rotation_, {255, 230, 200, 180}, true);
  }

 private:
  Texture* texture_;
  float rotation_;
};

class SceneDrawTest : public ::testing::Test {
 protected:
  // The window's own renderer, on SDL's offscreen video driver: GL, filtering linearly.
  void SetUp() override {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_LoadLibrary(nullptr);  // kept loaded, as the window's backend does: it leaks unloaded
    window = SDL_CreateWindow("test", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    drawer.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
  std::vector<uint8_t> draw(Node* node) {
    Ref<Scene> scene = Scene::create();
    scene->addChild(node);
    if (!drawer) drawer = std::make_unique<SceneRenderer>(renderer);
    drawer->drawScene(scene.get(), {kSide, kSide}, kSide, kSide, 0);
    std::vector<uint8_t> out(kSide * kSide * 4);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), kSide * 4), 0);
    scene->removeAllChildren(true);
    return out;
  }
  static int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  }
  // The pixels SDL itself draws of an RGBA picture, filtered, into `dst` (target pixels, y down)
  // on black, blended as `blend` asks, tinted and faded as `tint` asks.
  std::vector<uint8_t> drawnBySdl(const uint8_t* rgba, int w, int h, SDL_FRect dst,
                                  SDL_BlendMode blend, SDL_Color tint = {255, 255, 255, 255}) {
    std::vector<uint8_t> out(kSide * kSide * 4);
    SDL_Texture* plain =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    EXPECT_NE(plain, nullptr) << SDL_GetError();
    if (!plain) return out;
    SDL_UpdateTexture(plain, nullptr, rgba, w * 4);
    SDL_SetTextureBlendMode(plain, blend);
    SDL_SetTextureScaleMode(plain, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(plain, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(plain, tint.a);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopyF(renderer, plain, nullptr, &dst);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), kSide * 4), 0);
    SDL_DestroyTexture(plain);
    return out;
  }
  static int lit(const std::vector<uint8_t>& a) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] + a[i + 1] + a[i + 2] > 30;
    return n;
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> drawer;
};

TEST_F(SceneDrawTest, CuttingAwayClearTexelsLeavesTheDrawingAsItWas) {
  Ref<Texture> cut = blockPicture(false), whole = blockPicture(true);
  struct Case {
    const char* what;
    float scale, rotation;
    bool flipped;
  };
  const Case cases[] = {{"as it is", 1, 0, false},
                        {"enlarged", 2.5f, 0, false},
                        {"turned", 2, 33, false},
                        {"mirrored", 2, 0, true},
                        {"shrunk, turned", 0.7f, -70, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sprite = [&](Texture* t) {
      Ref<Sprite> s = Sprite::createWithTexture(t);
      s->setPosition({33, 30});
      s->setScale(c.scale);
      s->setRotation(c.rotation);
      s->setFlippedX(c.flipped);
      return s;
    };
    const std::vector<uint8_t> reference = draw(sprite(whole.get()));
    EXPECT_GT(lit(reference), 20);
    EXPECT_LE(largestDifference(draw(sprite(cut.get())), reference), 2);
    Ref<Particle> a = make<Particle>(cut.get(), c.rotation),
                  b = make<Particle>(whole.get(), c.rotation);
    const std::vector<uint8_t> particleReference = draw(b.get());
    EXPECT_GT(lit(particleReference), 20);
    EXPECT_LE(largestDifference(draw(a.get()), particleReference), 2);
  }
}

// A picture whose pixels turn out not to decode when first drawn (its file went, or memory ran
// out) has no pixels: neither it as a sprite nor as a particle draws anything, twice over.
TEST_F(SceneDrawTest, PicturesWithoutPixelsDrawNothing) {
  Ref<Texture> gone = make<Texture>("gone.png", 20, 16, std::vector<uint8_t>{}, false);
  gone->setPixelsUnread();
  ::testing::internal::CaptureStderr();
  for (int pass = 0; pass < 2; ++pass) {
    Ref<Sprite> s = Sprite::createWithTexture(gone.get());
    s->setPosition({33, 30});
    s->setScale(2);
    EXPECT_EQ(lit(draw(s.get())), 0);
    Ref<Particle> p = make<Particle>(gone.get(), 10);
    EXPECT_EQ(lit(draw(p.get())), 0);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("gone.png"), err.rfind("gone.png")) << err;  // said once
  EXPECT_NE(err.find("gone.png"), std::string::npos) << err;
}

// A soft gradient, a level a texel across and down, translucent: no edge anywhere.
Ref<Texture> gradientPicture() {
  const int w = 16, h = 16;
  std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
      p[0] = static_cast<uint8_t>(120 + x), p[1] = static_cast<uint8_t>(90 + y);
      p[2] = static_cast<uint8_t>(150 + (x + y) / 2), p[3] = static_cast<uint8_t>(200 + x / 2);
    }
  return make<Texture>("gradient", w, h, std::move(px), false);
}

TEST_F(SceneDrawTest, PicturesEnlargedLookAsSdlFiltersThem) {
  struct Case {
    const char* what;
    Ref<Texture> picture;
  };
  const Case cases[] = {{"soft gradient", gradientPicture()},
                        {"block with edges", blockPicture(false)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture* t = c.picture.get();
    const float scale = 2.75f;
    Ref<Sprite> sprite = Sprite::createWithTexture(t);
    sprite->setPosition({32, 32});
    sprite->setScale(scale);
    const std::vector<uint8_t> ours = draw(sprite.get());
    EXPECT_GT(lit(ours), 200);

    const float w = static_cast<float>(t->width()) * scale,
                h = static_cast<float>(t->height()) * scale;
    const std::vector<uint8_t> reference =
        drawnBySdl(t->pixels().data(), t->width(), t->height(), {32 - w / 2, 32 - h / 2, w, h},
                   SDL_BLENDMODE_BLEND);
    EXPECT_LE(largestDifference(ours, reference), 2);
  }
}

// A picture first drawn at half its size or less is drawn from its half-size copy, cut down to
// where that copy is not clear, as SDL draws the same copy.
TEST_F(SceneDrawTest, PicturesDrawnSmallComeFromTheirHalfSizeCopy) {
  const float scale = 0.45f;
  Ref<Texture> cut = blockPicture(false, 4), whole = blockPicture(true, 4);
  auto sprite = [&](Texture* t) {
    Ref<Sprite> s = Sprite::createWithTexture(t);
    s->setPosition({31, 33});
    s->setScale(scale);
    return s;
  };
  const std::vector<uint8_t> ours = draw(sprite(cut.get()));
  EXPECT_GT(lit(ours), 200);
  EXPECT_LE(largestDifference(ours, draw(sprite(whole.get()))), 2);

  const int w = cut->width() / 2, h = cut->height() / 2;
  const std::vector<uint8_t> half =
      fill::halvedPixels(blockPicture(false, 4)->pixels().data(), cut->width(), cut->height());
  const float dw = static_cast<float>(cut->width()) * scale;
  const float dh = static_cast<float>(cut->height()) * scale;
  const std::vector<uint8_t> reference = drawnBySdl(
      half.data(), w, h, {31 - dw / 2, (kSide - 33) - dh / 2, dw, dh}, SDL_BLENDMODE_BLEND);
  EXPECT_LE(largestDifference(ours, reference), 2);
}

// A large opaque picture read from a file, every texel unlike its neighbours, 1100 x 1000
// (4.4 MB), and its pixels.
Ref<Texture> largePicture(int seed, std::vector<uint8_t>* pixels) {
  const int w = 1100, h = 1000;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + y * 3 + seed), p[1] = static_cast<uint8_t>(y * 5 + seed);
      p[2] = static_cast<uint8_t>((x ^ y) + seed), p[3] = 255;
    }
  *pixels = px;
  Ref<Texture> t = make<Texture>("large", w, h, std::move(px), false);
  t->setReadFromFile();
  return t;
}

// A large picture let go and another made in its place in the same frame (a boss's background
// replacing the arena's): the driver is made to drop the first before the second is made, and
// the drawing is as it would be otherwise, also of what was drawn before it in that frame.
TEST_F(SceneDrawTest, LargePictureMadeInPlaceOfOneLetGoDrawsAsItIs) {
  std::vector<uint8_t> beforePixels, afterPixels;
  Ref<Texture> before = largePicture(0, &beforePixels), after = largePicture(90, &afterPixels);
  Ref<Texture> block = blockPicture(false);
  // The large picture's last 32 columns and rows 100 to 163 on the target's left half, a texel a
  // pixel; the block on the right half, drawn first.
  auto scene = [&](Texture* large) {
    Ref<Node> root = Node::create();
    Ref<Sprite> small = Sprite::createWithTexture(block.get());
    small->setPosition({48, 32});
    root->addChild(small.get());
    Ref<Sprite> s = Sprite::createWithTexture(large);
    s->setPosition({kSide / 2 - 550, kSide + 100 - 500});
    root->addChild(s.get());
    return root;
  };
  const SDL_FRect placed{kSide / 2 - 1100, -100, 1100, 1000};
  auto halves = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool left) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (i % 4 != 3 && (i / 4 % kSide < kSide / 2) == left)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  };
  Ref<Sprite> alone = Sprite::createWithTexture(block.get());
  alone->setPosition({48, 32});
  const std::vector<uint8_t> blockAlone = draw(alone.get());
  EXPECT_GT(lit(blockAlone), 20);
  const std::vector<uint8_t> first = draw(scene(before.get()));
  before->releaseCopies();
  const std::vector<uint8_t> second = draw(scene(after.get()));
  EXPECT_FALSE(after->hasPixels());
  for (const auto& [drawn, pixels] : {std::pair{&first, &beforePixels}, {&second, &afterPixels}}) {
    const std::vector<uint8_t> reference =
        drawnBySdl(pixels->data(), 1100, 1000, placed, SDL_BLENDMODE_NONE);
    EXPECT_EQ(halves(*drawn, reference, true), 0);
    EXPECT_EQ(halves(*drawn, blockAlone, false), 0);
  }
}

// A glow, soft all over: weighed by its alpha, neighbouring texels at most 16 levels apart.
Ref<Texture> glowPicture() {
  const int w = 16, h = 16;
  std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
      const float fall = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) / 8);
      uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
      p[0] = 255, p[1] = static_cast<uint8_t>(120 + 2 * x), p[2] = 60;
      p[3] = static_cast<uint8_t>(std::lround(110 * fall));
    }
  return make<Texture>("glow", w, h, std::move(px), false);
}

// An enlarged particle looks as SDL filters its picture: a soft one, drawn from its double-size
// copy at the nearest texel, within half its softness at the particle's opacity (16 / 2 levels
// at 180 of 255); one with edges exactly.
TEST_F(SceneDrawTest, ParticlesEnlargedLookAsSdlFiltersThem) {
  struct Case {
    const char* what;
    Ref<Texture> picture;
    int within;
  };
  const Case cases[] = {{"soft glow", glowPicture(), 6},
                        {"block with edges", blockPicture(false), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture* t = c.picture.get();
    ASSERT_EQ(fill::softPicture(t->pixels().data(), t->width(), t->height(), 16), c.within > 2);
    Ref<Particle> particle = make<Particle>(t, 0.0f);
    const std::vector<uint8_t> ours = draw(particle.get());
    EXPECT_GT(lit(ours), 200);

    const std::vector<uint8_t> reference =
        drawnBySdl(t->pixels().data(), t->width(), t->height(),
                   {30 - 20, (kSide - 34) - 20, 40, 40}, SDL_BLENDMODE_ADD, {255, 230, 200, 180});
    EXPECT_LE(largestDifference(ours, reference), c.within);
  }
}

TEST_F(SceneDrawTest, OpaquePicturesStillBlendWhenTranslucent) {
  std::vector<uint8_t> white(8 * 8 * 4, 255), red(8 * 8 * 4, 0);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  Ref<Texture> back = make<Texture>("white", 8, 8, white, false);
  Ref<Texture> front = make<Texture>("red", 8, 8, red, false);
  for (int opacity : {255, 128}) {
    SCOPED_TRACE(opacity);
    Ref<Node> group = make<Node>();
    Ref<Sprite> under = Sprite::createWithTexture(back.get());
    under->setPosition({32, 32});
    under->setScale(8);
    Ref<Sprite> over = Sprite::createWithTexture(front.get());
    over->setPosition({32, 32});
    over->setScale(4);
    over->setOpacity(opacity);
    group->addChild(under);
    group->addChild(over);
    const std::vector<uint8_t> px = draw(group.get());
    const uint8_t* centre = &px[(32 * kSide + 32) * 4];
    EXPECT_EQ(centre[0], 255);
    EXPECT_NEAR(centre[1], 255 - opacity, 2);  // white shows through as much as it should
  }
}

TEST(RasteriserThreads, TwiceTheUsableCoresUnlessTheUserChose) {
  const char* before = std::getenv("LP_NUM_THREADS");
  const std::string saved = before ? before : "";
  unsetenv("LP_NUM_THREADS");
  chooseRasteriserThreads();
  const unsigned expected = std::min(16u, 2 * textures::usableCores());
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), std::to_string(expected).c_str());
  setenv("LP_NUM_THREADS", "3", 1);
  chooseRasteriserThreads();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
  if (before)
    setenv("LP_NUM_THREADS", saved.c_str(), 1);
  else
    unsetenv("LP_NUM_THREADS");
}

}  // namespace
}  // namespace eng::sdl
