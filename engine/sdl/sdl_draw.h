// Draws the scene graph through an SDL renderer, for the window and for screenshots: textured
// quads batched into SDL_RenderGeometry calls, the design area (y up) mapped into a pixel
// rectangle (y down), and the fade overlay on top.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/backend.h"
#include "engine/quad_geometry.h"

namespace eng::sdl {

class SceneRenderer final : public Renderer {
 public:
  explicit SceneRenderer(SDL_Renderer* renderer);
  // Frees the GPU copies made for this renderer (the textures themselves live on).
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  SDL_Renderer* sdl() const { return renderer_; }

  // Clears the current target (of the given pixel size) to black and draws the scene with the
  // design area letterboxed in it, then the fade (0 clear to 1 black) over the design area.
  // Nothing is drawn outside the design area: the bars stay black.
  void drawScene(Scene* scene, Size design, int targetWidth, int targetHeight, float fade);
  // Writes what the current target holds (as drawScene left it) as a PNG.
  bool writeTarget(const std::string& pngPath, std::string* error);
  // Draws the scene at the design size into a new target and writes it as a PNG.
  bool screenshot(Scene* scene, Size design, float fade, const std::string& pngPath,
                  std::string* error);

  void drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                   int opacity) override;
  void drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                    bool additive) override;

  struct GpuCopy;

 private:
  // The texture's GPU copy, made on its first draw, when it is drawn with a texel over this many
  // target pixels: a copy at half size is made with it for a first draw at half size or less,
  // and one at double size for a soft particle's first draw enlarged 1.5 times or more.
  GpuCopy* gpuCopy(Texture* t, float pixelsPerTexel, bool particle = false);
  void batch(SDL_Texture* texture, SDL_BlendMode blend);
  void flush();
  void letDriverDropFreedCopies();
  // Adds the quad to the batch, tinted c.
  void pushQuad(const quads::Quad& q, SDL_Color c);

  SDL_Renderer* renderer_;
  std::unordered_set<GpuCopy*> copies_;
  // The bytes of the copies freed since the driver last drew; a copy this large or more is made
  // only once the driver has let them go.
  static constexpr size_t kLargeCopyBytes = 4u << 20;
  size_t freedBytes_ = 0;
  // The batch being gathered: quads of one texture and blend mode.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTexture_ = nullptr;
  SDL_BlendMode batchBlend_ = SDL_BLENDMODE_BLEND;
  quads::Target target_;
};

// Chooses the number of threads the software GL (Mesa's llvmpipe) rasterises with, unless the
// user has (LP_NUM_THREADS): twice the cores this process may run on, at most 16. With the
// driver's own choice, one a core, the scheduler now and then puts two of them on one core and
// the whole frame waits for that core. Called before the GL driver is loaded, while the program
// has no other threads (it sets an environment variable).
void chooseRasteriserThreads();

// The rectangle of a target of the given pixel size that shows the whole design area at the
// largest scale, centred (bars on two sides when the shapes differ).
SDL_FRect letterbox(Size design, int targetWidth, int targetHeight);
// The whole pixels of that rectangle, for clipping to it.
SDL_Rect letterboxPixels(Size design, int targetWidth, int targetHeight);

}  // namespace eng::sdl
