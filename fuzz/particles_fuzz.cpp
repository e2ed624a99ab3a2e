// Fuzz target for the particle definition reader: any bytes give a definition, and a system made
// from it emits, moves and draws for a second of frames within its particle cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/backend.h"
#include "engine/node.h"
#include "engine/texture.h"
#include "fuzz/check.h"

using fuzz::require;

namespace {

class CountingRenderer final : public eng::Renderer {
 public:
  void drawTexture(eng::Texture*, eng::Rect, eng::Size, const eng::Transform&, eng::Color3,
                   int) override {}
  void drawParticle(eng::Texture* t, eng::Vec2, float size, float, eng::Color4,
                    bool) override {
    require(t != nullptr, "a particle has a picture");
    require(!(size < 0), "a particle's size is never negative");
    ++drawn;
  }
  int drawn = 0;
};

constexpr int kParticleCap = 10000;
constexpr int kFrames = 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto definition = eng::ParticleSystem::readDefinition(text, "fuzz.plist");
  require(definition != nullptr, "a definition always comes back");
  {
    eng::Ref<eng::ParticleSystem> system = eng::ParticleSystem::create(definition);
    system->setPosition(240, 360);
    CountingRenderer renderer;
    for (int frame = 0; frame < kFrames; ++frame) {
      system->stepContent(1.0f / 60.0f);
      require(system->particleCount() <= kParticleCap, "particles stay under the cap");
      if (frame % 20 == 19) system->draw(renderer, eng::Transform{}, 255);
    }
    system->restart();
    require(system->particleCount() == 0, "a restart clears the particles");
  }
  eng::textures::clear();  // the definition's picture name is the fuzzer's; forget it
  return 0;
}
