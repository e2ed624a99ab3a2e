// Scene drawing with WebGL: GPU copies of textures made on first use (a picture from a file goes
// straight from the browser's decoded copy to the GPU) and freed with the texture or with the
// renderer, whichever goes first; quads gathered into one vertex buffer per batch of one texture
// and blend mode, drawn with one shared index buffer; quads wholly off the target skipped.
#include "engine/web/web_draw.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng::web {

namespace {

constexpr int kMaxQuads = 16384;  // 65536 vertices: every index fits 16 bits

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

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec2 vUv;
varying vec4 vColour;
void main() {
  gl_FragColor = texture2D(picture, vUv) * vColour;
}
)";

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

// The picture of a texture read from an asset file: its decoded copy in the browser.
EM_JS(bool, web_upload_picture, (const char* path),
      { return Module.web.uploadPicture(UTF8ToString(path)); });

// True when all four corners lie beyond one edge of the target.
bool offTarget(const Vec2 (&p)[4], int w, int h) {
  auto all = [&](auto beyond) {
    return beyond(p[0]) && beyond(p[1]) && beyond(p[2]) && beyond(p[3]);
  };
  return all([](Vec2 q) { return q.x < 0; }) ||
         all([w](Vec2 q) { return q.x > static_cast<float>(w); }) ||
         all([](Vec2 q) { return q.y < 0; }) ||
         all([h](Vec2 q) { return q.y > static_cast<float>(h); });
}

}  // namespace

struct GlRenderer::GpuCopy {
  GLuint texture;
  Texture* owner;
  GlRenderer* renderer;

  // The texture cache's destructor hook: the texture is going, so is its copy.
  static void release(void* handle) {
    auto* copy = static_cast<GpuCopy*>(handle);
    copy->renderer->copies_.erase(copy);
    glDeleteTextures(1, &copy->texture);
    delete copy;
  }
};

Rect letterbox(Size design, float w, float h) {
  if (design.width <= 0 || design.height <= 0) return {0, 0, w, h};
  float scale = std::min(w / design.width, h / design.height);
  float aw = design.width * scale, ah = design.height * scale;
  return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

GlRenderer::GlRenderer() {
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
    glDeleteTextures(1, &copy->texture);
    delete copy;
  }
  if (white_) glDeleteTextures(1, &white_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (program_) glDeleteProgram(program_);
}

bool GlRenderer::ready(std::string* error) const {
  if (!program_ && error) *error = error_;
  return program_ != 0;
}

GLuint GlRenderer::gpuCopy(Texture* t) {
  if (!t || t->width() <= 0 || t->height() <= 0) return 0;
  if (auto* copy = static_cast<GpuCopy*>(t->gpuHandle)) {
    if (copy->renderer == this) return copy->texture;
    GpuCopy::release(copy);  // made for another renderer
    t->gpuHandle = nullptr;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Any size of picture: no mipmaps, edges clamped.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const std::string path = engine::assetPath(t->fileName());
  int w = 0, h = 0;
  Backend* b = engine::backend();
  const bool fromFile = !t->placeholder() && b && b->readImageSize(path, w, h) && w == t->width() &&
                        h == t->height() && web_upload_picture(path.c_str());
  if (!fromFile) {
    // Pixels that no longer decode leave the copy clear (WebGL clears a texture given none).
    const std::vector<uint8_t>& pixels = t->pixels();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.empty() ? nullptr : pixels.data());
  }
  // The GPU copy is the one drawn from now on; a picture from a file can be read again if needed.
  t->releasePixels();
  auto* copy = new GpuCopy{texture, t, this};
  copies_.insert(copy);
  t->gpuHandle = copy;
  return texture;
}

Vec2 GlRenderer::toPixels(Vec2 p) const {
  return {originX_ + p.x * scaleX_, originY_ + (designHeight_ - p.y) * scaleY_};
}

void GlRenderer::batch(GLuint texture, bool additive) {
  if (texture != batchTexture_ || additive != batchAdditive_ ||
      vertices_.size() + 4 > static_cast<size_t>(kMaxQuads) * 4) {
    flush();
    batchTexture_ = texture;
    batchAdditive_ = additive;
  }
}

void GlRenderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : white_);
  // Straight-alpha pictures: normal blending, or light added for additive particles; the
  // canvas is opaque, so its alpha is left as it is.
  if (batchAdditive_)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                 nullptr);
  vertices_.clear();
}

void GlRenderer::quad(const Vec2 (&p)[4], float u0, float v0, float u1, float v1, Color4 c) {
  vertices_.push_back({p[0].x, p[0].y, u0, v0, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[1].x, p[1].y, u1, v0, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[2].x, p[2].y, u1, v1, c.r, c.g, c.b, c.a});
  vertices_.push_back({p[3].x, p[3].y, u0, v1, c.r, c.g, c.b, c.a});
}

void GlRenderer::drawTexture(Texture* t, Rect src, Size size, const Transform& tr, Color3 tint,
                             int opacity) {
  if (opacity <= 0 || size.width == 0 || size.height == 0) return;
  const Vec2 corners[4] = {toPixels(tr.apply({0, size.height})),
                           toPixels(tr.apply({size.width, size.height})),
                           toPixels(tr.apply({size.width, 0})), toPixels(tr.apply({0, 0}))};
  if (offTarget(corners, targetWidth_, targetHeight_)) return;
  GLuint texture = gpuCopy(t);
  if (!texture) return;
  float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
  batch(texture, false);
  quad(corners, src.x / tw, src.y / th, (src.x + src.width) / tw, (src.y + src.height) / th,
       {tint.r, tint.g, tint.b, static_cast<uint8_t>(std::min(opacity, 255))});
}

void GlRenderer::drawParticle(Texture* t, Vec2 centre, float size, float rotation, Color4 color,
                              bool additive) {
  if (color.a == 0 || size <= 0) return;
  Vec2 c = toPixels(centre);
  float half = size / 2 * scaleX_;
  // Clockwise on screen: a positive turn in the target's y-down pixels.
  float rad = rotation * std::numbers::pi_v<float> / 180;
  float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
  const Vec2 corners[4] = {{c.x - cs + sn, c.y - sn - cs},
                           {c.x + cs + sn, c.y + sn - cs},
                           {c.x + cs - sn, c.y + sn + cs},
                           {c.x - cs - sn, c.y - sn + cs}};
  if (offTarget(corners, targetWidth_, targetHeight_)) return;
  batch(gpuCopy(t), additive);
  quad(corners, 0, 0, 1, 1, color);
}

void GlRenderer::drawScene(Scene* scene, Size design, int targetWidth, int targetHeight,
                           float fade) {
  if (!program_) return;
  const Rect area =
      letterbox(design, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
  targetWidth_ = targetWidth;
  targetHeight_ = targetHeight;
  glViewport(0, 0, targetWidth, targetHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program_);
  glUniform2f(scaleUniform_, 2.0f / static_cast<float>(targetWidth),
              2.0f / static_cast<float>(targetHeight));
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glActiveTexture(GL_TEXTURE0);
  scaleX_ = design.width > 0 ? area.width / design.width : 1;
  scaleY_ = design.height > 0 ? area.height / design.height : 1;
  originX_ = area.x;
  originY_ = area.y;
  designHeight_ = design.height;
  // Nothing reaches the bars: the arena is wider than the screen.
  glEnable(GL_SCISSOR_TEST);
  const auto left = static_cast<GLint>(std::floor(area.x));
  const auto top = static_cast<GLint>(std::floor(area.y));
  glScissor(left, targetHeight - top - static_cast<GLint>(std::ceil(area.height)),
            static_cast<GLsizei>(std::ceil(area.width)),
            static_cast<GLsizei>(std::ceil(area.height)));
  if (scene) drawTree(scene, *this);
  flush();
  if (fade > 0) {
    const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255));
    const Vec2 corners[4] = {{area.x, area.y},
                             {area.x + area.width, area.y},
                             {area.x + area.width, area.y + area.height},
                             {area.x, area.y + area.height}};
    batch(0, false);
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
  GLuint target = 0, framebuffer = 0;
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    drawScene(scene, design, w, h, fade);
    readBack(w, h, out);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &target);
  return complete;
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
  for (int y = 0; y < h; ++y)
    std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * row, row,
                out.rgba.data() + static_cast<size_t>(y) * row);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

}  // namespace eng::web
