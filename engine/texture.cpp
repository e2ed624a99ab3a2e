// The texture cache: one texture per file name for the program's life, loaded through the
// backend; a picture that cannot be loaded becomes a magenta and black checker that keeps its name.
#include "engine/texture.h"

#include <cstdio>
#include <map>

#include "engine/backend.h"
#include "engine/engine.h"

namespace eng {

Texture::Texture(std::string fileName, int width, int height, std::vector<uint8_t> rgba,
                 bool placeholder)
    : fileName_(std::move(fileName)),
      width_(width),
      height_(height),
      rgba_(std::move(rgba)),
      placeholder_(placeholder) {}

Texture::~Texture() {
  if (gpuHandle && textures::releaseGpuHandle) textures::releaseGpuHandle(gpuHandle);
}

namespace textures {

namespace {
// Never destroyed: freeing GPU copies after the backend has gone at exit would crash.
std::map<std::string, Ref<Texture>>& cache() {
  static auto* c = new std::map<std::string, Ref<Texture>>;
  return *c;
}

constexpr int kPlaceholderSize = 64, kPlaceholderCell = 8;

Ref<Texture> placeholder(const std::string& fileName) {
  std::vector<uint8_t> px(static_cast<size_t>(kPlaceholderSize * kPlaceholderSize * 4));
  for (int y = 0; y < kPlaceholderSize; ++y)
    for (int x = 0; x < kPlaceholderSize; ++x) {
      bool magenta = ((x / kPlaceholderCell) + (y / kPlaceholderCell)) % 2 == 0;
      uint8_t* p = &px[static_cast<size_t>((y * kPlaceholderSize + x) * 4)];
      p[0] = magenta ? 255 : 0;
      p[1] = 0;
      p[2] = magenta ? 255 : 0;
      p[3] = 255;
    }
  return make<Texture>(fileName, kPlaceholderSize, kPlaceholderSize, std::move(px), true);
}
}  // namespace

Texture* get(const std::string& fileName) {
  auto& c = cache();
  if (auto it = c.find(fileName); it != c.end()) return it->second.get();
  Ref<Texture> t;
  // With no backend (engine tests) nothing can be decoded: a quiet stand-in.
  if (Backend* b = engine::backend()) {
    Image img;
    size_t expected = 0;
    bool ok = b->loadImage(engine::assetPath(fileName), img);
    if (ok) expected = static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4;
    if (ok && img.width > 0 && img.height > 0 && img.rgba.size() == expected) {
      t = make<Texture>(fileName, img.width, img.height, std::move(img.rgba), false);
    } else {
      std::fprintf(stderr, "mirajion: cannot load picture '%s': %s\n", fileName.c_str(),
                   ok ? "the decoded picture is empty or malformed" : "not found or not readable");
    }
  }
  if (!t) t = placeholder(fileName);
  Texture* raw = t.get();
  c.emplace(fileName, std::move(t));
  return raw;
}

void clear() {
  cache().clear();
}

}  // namespace textures
}  // namespace eng
