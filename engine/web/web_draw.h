// Draws the scene graph with WebGL (through Emscripten's GL layer): textured quads gathered into
// batches of one texture and blend mode (none for opaque pictures, normal, or additive for
// particles), the design area (y up) mapped into a letterboxed pixel rectangle (y down), and the
// fade on top. The fill savings are the window's renderer's (engine/picture_fill.h). Pictures
// from files are decoded by the browser when first asked for and draw nothing until they are.
#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/backend.h"
#include "engine/quad_geometry.h"

namespace eng::web {

class GlRenderer final : public Renderer {
 public:
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // False when the shaders would not build (the reason in *error).
  bool ready(std::string* error) const;

  // Clears the bound framebuffer (of the given pixel size) and draws the scene with the design
  // area letterboxed in it, then the fade (0 clear to 1 black) over the design area.
  void drawScene(Scene* scene, Size design, int targetWidth, int targetHeight, float fade);
  // The bars beside the game, on the page's own canvas behind the game's (of the page's pixel
  // size): the background picture of the scene drawScene drew last, the whole of it as large as
  // it takes to fill the page, dimmed (and faded with the scene), or black; nothing of the game
  // beyond the design area. Their picture is drawn again only when it changes (their canvas
  // keeps it).
  void showBars(int pageWidth, int pageHeight, float fade);
  // Draws the scene at the design size into an offscreen target and reads it back (rows top
  // first, opaque).
  bool capture(Scene* scene, Size design, float fade, Image& out);
  // Reads back the bound framebuffer of the given pixel size (rows top first, opaque).
  static void readBack(int width, int height, Image& out);

  // Starts the browser decoding a picture from a file ahead of its first draw (fetching its file
  // first when it has not come). Until it is decoded, its draws draw nothing.
  void prepare(Texture* t);
  // The pictures the last drawScene drew nothing of because their files have not come yet, and
  // how many it drew nothing of in all (those and the ones being decoded).
  const std::vector<std::string>& missing() const { return missing_; }
  int undrawn() const { return undrawn_; }

  void drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                   int opacity) override;
  void drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                    bool additive) override;

  struct GpuCopy;
  enum class Blend { None, Normal, Additive };

 private:
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };
  // The texture's GPU copy, made on its first draw, when it is drawn with a texel over this many
  // target pixels (which decides its half- and double-size copies, as the window's renderer does).
  GpuCopy* gpuCopy(Texture* t, float pixelsPerTexel, bool particle = false);
  // The copy waiting for a picture from a file to be decoded (made on the first ask).
  GpuCopy* pendingCopy(Texture* t, const std::string& path);
  void batch(GLuint texture, Blend blend);
  void flush();
  void quad(const Vec2 (&corners)[4], float u0, float v0, float u1, float v1, Color4 c);

  bool plain_;  // no fill savings (the page's measurements compare both)
  GLuint program_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, white_ = 0;
  GLint scaleUniform_ = -1;
  std::string error_;
  std::unordered_set<GpuCopy*> copies_;
  std::vector<std::string> missing_;
  int undrawn_ = 0;
  // The scene's background, for the bars: the picture of the first quad of the scene drawn
  // upright at full opacity over the whole design area.
  struct Backdrop {
    bool seeking = false;
    GLuint texture = 0;
    int width = 0, height = 0;
  } backdrop_;
  // What the bars show now: the picture, the page's size, their brightness.
  struct Bars {
    GLuint texture = 0;
    int targetWidth = 0, targetHeight = 0, level = -1;
    bool operator==(const Bars&) const = default;
  } bars_;
  Rect area_;
  void noteBackdrop(GpuCopy& copy, const Vec2 (&corners)[4]);
  // The bars as they should be now.
  Bars barsWanted(int pageWidth, int pageHeight, float fade) const;
  void paintBars(const Bars& wanted);
  std::vector<Vertex> vertices_;
  GLuint batchTexture_ = 0;
  Blend batchBlend_ = Blend::Normal;
  quads::Target target_;
};

// The rectangle of a target of the given pixel size that shows the whole design area at the
// largest scale, centred: {x, y, width, height}.
Rect letterbox(Size design, float targetWidth, float targetHeight);
// That rectangle in whole pixels, rounded outwards.
struct PixelRect {
  int x, y, width, height;
};
PixelRect designPixels(Size design, int targetWidth, int targetHeight);

}  // namespace eng::web
