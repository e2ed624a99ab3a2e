// Scene drawing with WebGL: GPU copies of textures made on first use (a picture from a file goes
// straight from the browser's decoded copy to the GPU, and its pixels are read back from there
// once, for the fill savings' decisions) and freed with the texture or with the renderer,
// whichever goes first; quads gathered into one vertex buffer per batch of one texture and blend
// mode, drawn with one shared index buffer; quads wholly off the target skipped.
#include "engine/web/web_draw.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/picture_fill.h"
#include "engine/quad_geometry.h"
#include "engine/texture.h"

namespace eng::web {

namespace {

constexpr int kMaxQuads = 16384;  // 65536 vertices: every index fits 16 bits
// How bright the scene's background is in the bars, of 255.
constexpr float kBarBrightness = 90;

// Positions arrive in target pixels with y down, and scale is 2 / target size. On a target 480
// wide, x = 0, 240 and 480 become -1, 0 and 1; y = 0 becomes 1, the top edge in GL.
const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 uv;
attribute vec4 colour;
uniform vec2 scale;
varying vec2 vUv;
varying vec4 vColour;
void main() {
  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, 0.0, 1.0);
  vUv = uv;
  vColour = colour;
}
)";

// The vertex colour multiplies the sample, so a white tint at full alpha leaves a picture as it
// is, and the white pixel gives the vertex colour alone.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
varying vec4 vColour;
void main() {
  gl_FragColor = texture2D(picture, vUv) * vColour;
}
)";

// Returns 0 on failure, with the compiler's log in *error and the shader object already deleted,
// so the caller has only non-zero results to free.
GLuint compile(GLenum kind, const char* source, std::string* error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *error = std::string("shader: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The picture of a texture read from an asset file: its decoded copy in the browser, uploaded
// into the texture bound to TEXTURE_2D once the state says it is there (2); before that its file
// has not come (0) or it is being decoded (1); 3: it cannot be decoded. Asking starts the
// decoding, and, for a picture being drawn, moves its file to the front of the downloads.
EM_JS(int, web_picture_state, (const char* path, bool drawing),
      { return Module.web.pictureState(UTF8ToString(path), drawing); });
EM_JS(bool, web_upload_picture, (const char* path),
      { return Module.web.uploadPicture(UTF8ToString(path)); });
EM_JS(void, web_drop_picture, (const char* path), { Module.web.dropPicture(UTF8ToString(path)); });
// The page asks for plain drawing (window.mirajionPlainDrawing, for the measurements): every
// picture filtered and blended over its whole quad, no copies at other sizes, no bars filled, as
// the renderer drew before it learnt to save fill.
EM_JS(bool, web_plain_drawing, (), { return !!window.mirajionPlainDrawing; });
// Counts the bars' drawings, for the tests.
EM_JS(void, web_bars_drawn, (), { Module.web.barsDrawn = (Module.web.barsDrawn || 0) + 1; });
EM_JS(void, web_show_bars, (const uint8_t* rgba, int w, int h),
      { Module.web.showBars(rgba, w, h); });
EM_JS(void, web_bars_shown, (float amount), { Module.web.barsShown(amount); });

}  // namespace

struct GlRenderer::GpuCopy {
  GLuint texture;  // 0 while the picture is being decoded (or its file has not come)
  Texture* owner;
  GlRenderer* renderer;
  // Where the picture is not clear, and whether it is opaque throughout.
  fill::Bounds bounds;
  bool opaque = false;
  // The half-size copy, or 0, and its bounds (in the whole picture's texels).
  GLuint half = 0;
  fill::Bounds halfBounds;
  // The double-size copy sampled at the nearest texel, or 0 (same bounds as the picture).
  GLuint doubled = 0;
  // The file of a picture the browser decodes, while it does.
  std::string pending;

  void destroyTextures() const {
    for (GLuint t : {texture, half, doubled})
      if (t) glDeleteTextures(1, &t);
    if (!pending.empty()) web_drop_picture(pending.c_str());
  }
  // The texture cache's destructor hook: the texture is going, so is its copy.
  static void release(void* handle) {
    auto* copy = static_cast<GpuCopy*>(handle);
    copy->renderer->copies_.erase(copy);
    copy->destroyTextures();
    delete copy;
  }
};

namespace {

// A new texture bound to TEXTURE_2D: edges clamped, filtered or at the nearest texel.
GLuint newTexture(bool nearest) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

GLuint upload(const uint8_t* rgba, int w, int h, bool nearest) {
  GLuint texture = newTexture(nearest);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return texture;
}

void setNearest(GLuint texture, bool nearest) {
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// The texels of a w x h texture, byte for byte as uploaded (row 0 at the top), through a
// framebuffer it is attached to; false when the GL cannot read it so.
bool readTexture(GLuint texture, int w, int h, std::vector<uint8_t>& out) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  return complete;
}

// An offscreen RGBA target of the given pixel size, bound for drawing while it lives; the
// framebuffer bound before is bound again when it goes.
class Offscreen {
 public:
  Offscreen(int w, int h) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~Offscreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &target_);
  }
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;
  bool complete() const { return complete_; }

 private:
  GLint previous_ = 0;
  GLuint target_ = 0, framebuffer_ = 0;
  bool complete_ = false;
};

}  // namespace

PixelRect designPixels(Size design, int w, int h) {
  const Rect a = letterbox(design, static_cast<float>(w), static_cast<float>(h));
  const auto x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
  const auto x1 = static_cast<int>(std::ceil(a.x + a.width));
  const auto y1 = static_cast<int>(std::ceil(a.y + a.height));
  return {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
}

// A 480 x 720 design on a 1000 x 720 target has scale min(2.08, 1) = 1, giving {260, 0, 480, 720}:
// bars of 260 at each side. A design without a positive size gets the whole target.
Rect letterbox(Size design, float w, float h) {
  if (design.width <= 0 || design.height <= 0) return {0, 0, w, h};
  float scale = std::min(w / design.width, h / design.height);
  float aw = design.width * scale, ah = design.height * scale;
  return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

GlRenderer::GlRenderer() : plain_(web_plain_drawing()) {
  textures::releaseGpuHandle = &GpuCopy::release;
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, &error_);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, &error_) : 0;
  if (vs && fs) {
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glBindAttribLocation(program_, 0, "position");
    glBindAttribLocation(program_, 1, "uv");
    glBindAttribLocation(program_, 2, "colour");
    glLinkProgram(program_);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
      error_ = "shader program does not link";
      glDeleteProgram(program_);
      program_ = 0;
    }
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!program_) return;
  glUseProgram(program_);
  scaleUniform_ = glGetUniformLocation(program_, "scale");
  glUniform1i(glGetUniformLocation(program_, "picture"), 0);

  std::vector<uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (int q = 0; q < kMaxQuads; ++q)
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(q * 4 + i));
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &vertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, u)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, r)));

  // Untextured quads (the fade) sample one white pixel.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  vertices_.reserve(4096);
}

GlRenderer::~GlRenderer() {
  for (GpuCopy* copy : copies_) {
    copy->owner->gpuHandle = nullptr;
    copy->destroyTextures();
    delete copy;
  }
  if (white_) glDeleteTextures(1, &white_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (program_) glDeleteProgram(program_);
}

// On success *error is left untouched; a null error is accepted.
bool GlRenderer::ready(std::string* error) const {
  if (!program_ && error) *error = error_;
  return program_ != 0;
}

namespace {
// True for a texture whose pixels are a picture file's, which the browser decodes.
bool fromFile(const Texture* t) {
  return t->readFromFile() && !t->placeholder();
}

bool isJpeg(const std::string& path) {
  auto ends = [&](const char* ext) {
    const std::string e(ext);
    return path.size() > e.size() &&
           std::equal(e.rbegin(), e.rend(), path.rbegin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  };
  return ends(".jpg") || ends(".jpeg");
}
}  // namespace

GlRenderer::GpuCopy* GlRenderer::pendingCopy(Texture* t, const std::string& path) {
  if (auto* copy = static_cast<GpuCopy*>(t->gpuHandle)) {
    if (copy->renderer == this) return copy;
    GpuCopy::release(copy);  // made for another renderer
    t->gpuHandle = nullptr;
  }
  auto* copy = new GpuCopy{0, t, this, {}, false, 0, {}, 0, path};
  copies_.insert(copy);
  t->gpuHandle = copy;
  return copy;
}

void GlRenderer::prepare(Texture* t) {
  if (!t || !fromFile(t) || t->gpuHandle) return;
  const std::string path = engine::assetPath(t->fileName());
  pendingCopy(t, path);
  web_picture_state(path.c_str(), false);
}

GlRenderer::GpuCopy* GlRenderer::gpuCopy(Texture* t, float pixelsPerTexel, bool particle) {
  if (!t || t->width() <= 0 || t->height() <= 0) return nullptr;
  GpuCopy* copy = static_cast<GpuCopy*>(t->gpuHandle);
  if (copy && copy->renderer != this) {
    GpuCopy::release(copy);  // made for another renderer
    t->gpuHandle = copy = nullptr;
  }
  if (copy && copy->texture) return copy;
  const int w = t->width(), h = t->height();
  // A picture from a file: drawn once the browser has decoded it; its decoded copy goes to the GPU
  // as it is, and is read back from there for the decisions below.
  std::vector<uint8_t> read;
  const uint8_t* pixels = nullptr;
  GLuint texture = 0;
  std::string path;
  bool jpeg = false;
  if (fromFile(t)) {
    path = engine::assetPath(t->fileName());
    copy = pendingCopy(t, path);
    switch (web_picture_state(path.c_str(), true)) {
      case 0:
        missing_.push_back(path);
        ++undrawn_;
        return nullptr;
      case 1:
        ++undrawn_;
        return nullptr;
      case 2:
        texture = newTexture(false);
        // A JPEG is opaque everywhere, which is all the savings would learn from its pixels unless
        // it gets copies at other sizes: its (large) pixels are not read back then.
        jpeg = isJpeg(path) && !fill::wantsHalf(pixelsPerTexel, w, h) && !particle;
        if (web_upload_picture(path.c_str()) &&
            (plain_ || jpeg || readTexture(texture, w, h, read))) {
          pixels = read.data();
        } else {
          glDeleteTextures(1, &texture);
          texture = 0;
        }
        break;
      default:
        break;  // it does not decode: the texture says so and draws clear
    }
    copy->pending.clear();
  }
  if (!copy) {
    copy = new GpuCopy{0, t, this, {}, false, 0, {}, 0, {}};
    copies_.insert(copy);
    t->gpuHandle = copy;
  }
  if (!texture) {
    const std::vector<uint8_t>& own = t->pixels();
    if (own.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
      // Pixels that no longer decode: a clear copy, of which nothing is drawn, so that the file is
      // not read again on every frame.
      static const uint8_t kClear[4] = {0, 0, 0, 0};
      copy->texture = upload(kClear, 1, 1, false);
      if (!path.empty()) web_drop_picture(path.c_str());
      return copy;
    }
    pixels = own.data();
    texture = upload(pixels, w, h, false);
  }
  copy->texture = texture;
  if (plain_) {
    copy->bounds = {0, 0, w, h};
    copy->opaque = false;
    t->releasePixels();
    if (!path.empty()) web_drop_picture(path.c_str());
    return copy;
  }
  const fill::Facts facts =
      jpeg ? fill::Facts{{0, 0, w, h}, true, false} : fill::factsOf(pixels, w, h);
  if (facts.nearest) setNearest(texture, true);
  copy->bounds = facts.bounds;
  copy->opaque = facts.opaque;
  if (fill::wantsHalf(pixelsPerTexel, w, h)) {
    const std::vector<uint8_t> small = fill::halvedPixels(pixels, w, h);
    const fill::Facts half = fill::factsOf(small.data(), w / 2, h / 2);
    copy->half = upload(small.data(), w / 2, h / 2, half.nearest);
    copy->halfBounds = fill::scaled(half.bounds, 2);
  }
  if (particle && fill::wantsDouble(pixelsPerTexel, pixels, w, h)) {
    const std::vector<uint8_t> large = fill::doubledPixels(pixels, w, h);
    copy->doubled = upload(large.data(), 2 * w, 2 * h, true);
  }
  // The GPU copy is the one drawn from now on; a picture from a file can be read again if needed.
  t->releasePixels();
  if (!path.empty()) web_drop_picture(path.c_str());  // the browser's decoded copy
  return copy;
}

void GlRenderer::batch(GLuint texture, Blend blend) {
  if (texture != batchTexture_ || blend != batchBlend_ ||
      vertices_.size() + 4 > static_cast<size_t>(kMaxQuads) * 4) {
    flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
  }
}

void GlRenderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : white_);
  // Straight-alpha pictures: copied (opaque ones), normal blending, or light added for additive
  // particles; the canvas is opaque, so its alpha is left as it is.
  switch (batchBlend_) {
    case Blend::None:
      glDisable(GL_BLEND);
      break;
    case Blend::Normal:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case Blend::Additive:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                 nullptr);
  vertices_.clear();
}

// Corners go round from the one that takes (u0, v0): top left, top right, bottom right, bottom
// left for an unturned quad.
void GlRenderer::quad(const Vec2 (&p)[4], float u0, float v0, float u1, float v1, Color4 c) {
  vertices_.push_back({p[0].x, p[0].y, u0, v0, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[1].x, p[1].y, u1, v0, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[2].x, p[2].y, u1, v1, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[3].x, p[3].y, u0, v1, c.r, c.g, c.b, c.a});
}

void GlRenderer::drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                             int opacity) {
  if (opacity <= 0 || size.width == 0 || size.height == 0) return;
  quads::Drawn<GpuCopy> d;
  if (!quads::picture(
          target_, t, src, size, tr, [&](float ppt) { return gpuCopy(t, ppt); }, d))
    return;
  const auto alpha = static_cast<uint8_t>(std::min(opacity, 255));
  const quads::Quad& q = d.quad;
  if (backdrop_.seeking && alpha == 255 && tint.r == 255 && tint.g == 255 && tint.b == 255)
    noteBackdrop(*d.copy, q.corners);
  batch(d.scaled ? d.copy->half : d.copy->texture,
        d.copy->opaque && alpha == 255 ? Blend::None : Blend::Normal);
  quad(q.corners, q.u0, q.v0, q.u1, q.v1, {tint.r, tint.g, tint.b, alpha});
}

void GlRenderer::noteBackdrop(GpuCopy& copy, const Vec2 (&p)[4]) {
  // Upright (corners 0-1 and 3-2 across, 0-3 and 1-2 down) and over the whole design area.
  constexpr float kSlack = 0.5f;
  const bool upright = std::fabs(p[0].y - p[1].y) < kSlack && std::fabs(p[3].y - p[2].y) < kSlack &&
                       std::fabs(p[0].x - p[3].x) < kSlack && std::fabs(p[1].x - p[2].x) < kSlack;
  if (!upright) return;
  const float x0 = std::min(p[0].x, p[1].x), x1 = std::max(p[0].x, p[1].x);
  const float y0 = std::min(p[0].y, p[3].y), y1 = std::max(p[0].y, p[3].y);
  if (x0 > area_.x + kSlack || x1 < area_.x + area_.width - kSlack || y0 > area_.y + kSlack ||
      y1 < area_.y + area_.height - kSlack)
    return;
  backdrop_.seeking = false;
  backdrop_.texture = copy.texture;
  backdrop_.width = copy.owner->width();
  backdrop_.height = copy.owner->height();
}

GlRenderer::Bars GlRenderer::barsWanted(int pageWidth, int pageHeight, float fade) const {
  Bars b{0, pageWidth, pageHeight, 0};
  if (plain_ || !backdrop_.texture) return b;
  b.texture = backdrop_.texture;
  // Dimmed to well under the game's own brightness, and faded with it.
  b.level = static_cast<int>(std::lround(kBarBrightness * (1 - std::clamp(fade, 0.0f, 1.0f))));
  return b;
}

void GlRenderer::showBars(int pageWidth, int pageHeight, float fade) {
  if (!program_) return;
  const Bars wanted = barsWanted(pageWidth, pageHeight, fade);
  if (wanted.texture != bars_.texture || wanted.targetWidth != bars_.targetWidth ||
      wanted.targetHeight != bars_.targetHeight)
    paintBars(wanted);
  // The fade is the bars' canvas showing less of its picture over the page's black.
  if (wanted.level != bars_.level)
    web_bars_shown(wanted.texture ? static_cast<float>(wanted.level) / kBarBrightness : 1);
  bars_ = wanted;
}

void GlRenderer::paintBars(const Bars& wanted) {
  web_bars_drawn();
  const GLint tw = wanted.targetWidth, th = wanted.targetHeight;
  if (!wanted.texture || tw <= 0 || th <= 0) {
    web_show_bars(nullptr, std::max(tw, 1), std::max(th, 1));
    return;
  }
  // Drawn once offscreen at the page's size and handed to the bars' canvas.
  const Offscreen target(tw, th);
  if (target.complete()) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, tw, th);
    glUseProgram(program_);
    glUniform2f(scaleUniform_, 2.0f / static_cast<float>(tw), 2.0f / static_cast<float>(th));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glActiveTexture(GL_TEXTURE0);
    // The whole picture, as large as it takes to cover the page, about its middle.
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const float pw = static_cast<float>(std::max(backdrop_.width, 1));
    const float ph = static_cast<float>(std::max(backdrop_.height, 1));
    const float k = std::max(w / pw, h / ph);
    const float x0 = (w - pw * k) / 2, y0 = (h - ph * k) / 2, x1 = x0 + pw * k, y1 = y0 + ph * k;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const auto level = static_cast<uint8_t>(kBarBrightness);
    batchTexture_ = 0;
    batch(wanted.texture, Blend::None);
    quad(corners, 0, 0, 1, 1, {level, level, level, 255});
    flush();
    batchTexture_ = 0;
    Image image;
    readBack(tw, th, image);
    web_show_bars(image.rgba.data(), tw, th);
  } else {
    web_show_bars(nullptr, tw, th);
  }
}

void GlRenderer::drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                              bool additive) {
  if (color.a == 0 || size <= 0) return;
  quads::Drawn<GpuCopy> d;
  auto make = [&](float ppt) { return gpuCopy(t, ppt, true); };
  if (!quads::particle(target_, t, centre, size, rotation, make, d)) return;
  const GLuint texture = !d.copy ? 0 : d.scaled ? d.copy->doubled : d.copy->texture;
  const quads::Quad& q = d.quad;
  batch(texture, additive ? Blend::Additive : Blend::Normal);
  quad(q.corners, q.u0, q.v0, q.u1, q.v1, color);
}

void GlRenderer::drawScene(Scene* scene, Size design, int targetWidth, int targetHeight,
                           float fade) {
  if (!program_) return;
  missing_.clear();
  undrawn_ = 0;
  const Rect area =
      letterbox(design, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
  target_.width = targetWidth;
  target_.height = targetHeight;
  glViewport(0, 0, targetWidth, targetHeight);
  glClearColor(0, 0, 0, 1);
  glUseProgram(program_);
  glUniform2f(scaleUniform_, 2.0f / static_cast<float>(targetWidth),
              2.0f / static_cast<float>(targetHeight));
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glActiveTexture(GL_TEXTURE0);
  target_.scaleX = design.width > 0 ? area.width / design.width : 1;
  target_.scaleY = design.height > 0 ? area.height / design.height : 1;
  target_.originX = area.x;
  target_.originY = area.y;
  target_.designHeight = design.height;
  // One clear of the whole target (the browser clears the page's canvas after showing it anyway,
  // and takes a clear of all of it for that one); nothing of the scene reaches beyond the design
  // area: the arena is wider than the screen.
  area_ = area;
  const auto left = static_cast<GLint>(std::floor(area.x));
  const auto top = static_cast<GLint>(std::floor(area.y));
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(left, targetHeight - top - static_cast<GLint>(std::ceil(area.height)),
            static_cast<GLsizei>(std::ceil(area.width)),
            static_cast<GLsizei>(std::ceil(area.height)));
  backdrop_ = {};
  backdrop_.seeking = true;
  if (scene) drawTree(scene, *this);
  backdrop_.seeking = false;
  flush();
  if (fade > 0) {
    const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255));
    const Vec2 corners[4] = {{area.x, area.y},
                             {area.x + area.width, area.y},
                             {area.x + area.width, area.y + area.height},
                             {area.x, area.y + area.height}};
    batch(0, Blend::Normal);
    quad(corners, 0, 0, 1, 1, {0, 0, 0, alpha});
    flush();
  }
  // What the player is told over every scene, above the fade.
  if (Node* overlay = engine::overlay()) {
    drawTree(overlay, *this);
    flush();
  }
  glDisable(GL_SCISSOR_TEST);
  batchTexture_ = 0;
}

bool GlRenderer::capture(Scene* scene, Size design, float fade, Image& out) {
  if (!program_) return false;
  const int w = static_cast<int>(std::lround(design.width)),
            h = static_cast<int>(std::lround(design.height));
  const Offscreen target(w, h);
  if (!target.complete()) return false;
  drawScene(scene, design, w, h, fade);
  readBack(w, h, out);
  return true;
}

void GlRenderer::readBack(int w, int h, Image& out) {
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  std::vector<uint8_t> rows(out.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom row first.
  const size_t row = static_cast<size_t>(w) * 4;
  // In a picture 3 rows high, output row 0 comes from GL row 2 and row 2 from GL row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * row, row,
                out.rgba.data() + static_cast<size_t>(y) * row);
  // Every fourth byte is alpha; it is set to 255 whatever the framebuffer held.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

}  // namespace eng::web
