// Particle effect definitions (property lists) and the small white particle textures they name;
// the definitions' colours tint the textures.
#include <string>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

struct Colour {
  float r, g, b, a;
};

// Every key the engine reads, with the defaults of a short gravity burst.
struct Emitter {
  int maxParticles = 60;
  float duration = 0.3f;  // seconds, -1 endless
  float lifespan = 0.5f, lifespanVariance = 0.2f;
  float speed = 200, speedVariance = 60;
  float angle = 90, angleVariance = 180;  // degrees, 90 is up
  float gravityX = 0, gravityY = 0;
  Colour start{1, 1, 1, 1}, startVariance{0, 0, 0, 0};
  Colour finish{1, 1, 1, 0};
  float startSize = 40, startSizeVariance = 10, finishSize = 10;
  float sourceVarianceX = 0, sourceVarianceY = 0;
  int emitterType = 0;  // 0 gravity, 1 radial
  float maxRadius = 0, minRadius = 0, rotatePerSecond = 0;
  float radialAcceleration = 0, tangentialAcceleration = 0;
  bool additive = true;
  std::string texture = "glow.png";

  std::string xml() const {
    Plist p;
    p.integer("maxParticles", maxParticles)
        .real("duration", duration)
        .real("particleLifespan", lifespan)
        .real("particleLifespanVariance", lifespanVariance)
        .real("speed", speed)
        .real("speedVariance", speedVariance)
        .real("angle", angle)
        .real("angleVariance", angleVariance)
        .real("gravityx", gravityX)
        .real("gravityy", gravityY)
        .real("startColorRed", start.r)
        .real("startColorGreen", start.g)
        .real("startColorBlue", start.b)
        .real("startColorAlpha", start.a)
        .real("startColorVarianceRed", startVariance.r)
        .real("startColorVarianceGreen", startVariance.g)
        .real("startColorVarianceBlue", startVariance.b)
        .real("startColorVarianceAlpha", startVariance.a)
        .real("finishColorRed", finish.r)
        .real("finishColorGreen", finish.g)
        .real("finishColorBlue", finish.b)
        .real("finishColorAlpha", finish.a)
        .real("startParticleSize", startSize)
        .real("startParticleSizeVariance", startSizeVariance)
        .real("finishParticleSize", finishSize)
        .real("sourcePositionVariancex", sourceVarianceX)
        .real("sourcePositionVariancey", sourceVarianceY)
        .integer("emitterType", emitterType)
        .real("maxRadius", maxRadius)
        .real("minRadius", minRadius)
        .real("rotatePerSecond", rotatePerSecond)
        .real("radialAcceleration", radialAcceleration)
        .real("tangentialAcceleration", tangentialAcceleration)
        .integer("blendFuncSource", 770)
        .integer("blendFuncDestination", additive ? 1 : 771)
        .string("textureFileName", texture);
    return p.xml();
  }
};

// --- textures (white; tinted by the definitions) ---

Canvas glowDot() {
  Canvas c(64, 64);
  c.paintAll([](Vec p) {
    float d = length(p - Vec{32, 32}) / 32;
    float a = std::max(0.0f, 1 - d);
    return Rgba{1, 1, 1, a * a};
  });
  return c;
}

Canvas sparkle() {
  Canvas c(32, 32);
  c.glow(circle({16, 16}, 3), 4, hex(0xffffff, 0.8f));
  c.fill(star({16, 16}, 4, 15, 2.5f, 0), hex(0xffffff));
  return c;
}

Canvas puff() {
  Canvas c(64, 64);
  c.paintAll([](Vec p) {
    float d = length(p - Vec{32, 32}) / 30;
    float n = fbm(p.x / 14, p.y / 14, 3, 5);
    float a = std::clamp((1 - d) * 1.6f, 0.0f, 1.0f) * (0.65f + 0.35f * n);
    return Rgba{1, 1, 1, a};
  });
  return c;
}

Canvas starShape() {
  Canvas c(48, 48);
  c.glow(star({24, 25}, 5, 18, 8, 0), 3, hex(0xffffff, 0.6f));
  c.fill(star({24, 25}, 5, 20, 9, 0), hex(0xffffff));
  return c;
}

Canvas ringShape() {
  Canvas c(64, 64);
  c.glow(ring({32, 32}, 24, 3), 3, hex(0xffffff, 0.7f));
  c.fill(ring({32, 32}, 24, 4), hex(0xffffff));
  return c;
}

Canvas flame() {
  Canvas c(64, 64);
  c.paintAll([](Vec p) {
    Vec q = p - Vec{32, 38};
    float d = length({q.x / 20, q.y < 0 ? q.y / 34 : q.y / 20});
    float a = std::max(0.0f, 1 - d);
    return Rgba{1, 1, 1, std::sqrt(a)};
  });
  c.blur(2);
  return c;
}

Canvas beam() {
  Canvas c(32, 64);
  c.paintAll([](Vec p) {
    float dx = std::fabs(p.x - 16) / 16;
    float dy = std::fabs(p.y - 32) / 32;
    float a = std::max(0.0f, 1 - dx) * std::max(0.0f, 1 - dy * dy);
    return Rgba{1, 1, 1, a * a};
  });
  return c;
}

void body(Out& out, const std::string&) {
  out.png(glowDot(), "glow.png");
  out.png(sparkle(), "spark.png");
  out.png(puff(), "puff.png");
  out.png(starShape(), "star.png");
  out.png(ringShape(), "ring.png");
  out.png(flame(), "flame.png");
  out.png(beam(), "beam.png");

  // Hit spark: a quick white-gold splash of sparkles.
  Emitter collision;
  collision.maxParticles = 40;
  collision.duration = 0.25f;
  collision.lifespan = 0.35f;
  collision.lifespanVariance = 0.1f;
  collision.speed = 420;
  collision.speedVariance = 140;
  collision.start = {1, 0.95f, 0.6f, 1};
  collision.finish = {1, 0.5f, 0.1f, 0};
  collision.startSize = 46;
  collision.finishSize = 6;
  collision.texture = "spark.png";
  out.text("collision.plist", collision.xml());

  // Bounce: a ring of dust puffs thrown outward at launch.
  Emitter bound;
  bound.maxParticles = 40;
  bound.duration = 0.25f;
  bound.lifespan = 0.5f;
  bound.speed = 260;
  bound.speedVariance = 50;
  bound.start = {0.75f, 0.95f, 1, 0.9f};
  bound.finish = {0.4f, 0.7f, 1, 0};
  bound.startSize = 50;
  bound.finishSize = 90;
  bound.additive = false;
  bound.texture = "puff.png";
  out.text("bound.plist", bound.xml());

  // Boost aura: endless orange flames licking upward around the badge.
  Emitter boost;
  boost.maxParticles = 80;
  boost.duration = -1;
  boost.lifespan = 0.6f;
  boost.lifespanVariance = 0.2f;
  boost.speed = 90;
  boost.speedVariance = 30;
  boost.angleVariance = 20;
  boost.sourceVarianceX = 40;
  boost.sourceVarianceY = 20;
  boost.start = {1, 0.7f, 0.2f, 0.9f};
  boost.finish = {1, 0.2f, 0.05f, 0};
  boost.startSize = 60;
  boost.startSizeVariance = 20;
  boost.finishSize = 20;
  boost.texture = "flame.png";
  out.text("boost.plist", boost.xml());

  // Guard pop: golden sparkles spinning round the hero.
  Emitter shield;
  shield.maxParticles = 60;
  shield.duration = 0.45f;
  shield.emitterType = 1;
  shield.maxRadius = 130;
  shield.minRadius = 60;
  shield.rotatePerSecond = 360;
  shield.lifespan = 0.45f;
  shield.lifespanVariance = 0.1f;
  shield.start = {1, 0.9f, 0.5f, 1};
  shield.finish = {1, 0.8f, 0.3f, 0};
  shield.startSize = 36;
  shield.finishSize = 10;
  shield.texture = "spark.png";
  out.text("shield.plist", shield.xml());

  // After a guard: a lasting white-gold halo circling the hero.
  Emitter shield24s;
  shield24s.maxParticles = 80;
  shield24s.duration = 3.0f;
  shield24s.emitterType = 1;
  shield24s.maxRadius = 120;
  shield24s.minRadius = 110;
  shield24s.rotatePerSecond = 180;
  shield24s.lifespan = 0.8f;
  shield24s.lifespanVariance = 0.2f;
  shield24s.start = {1, 0.95f, 0.7f, 0.8f};
  shield24s.finish = {1, 0.7f, 0.2f, 0};
  shield24s.startSize = 40;
  shield24s.finishSize = 16;
  shield24s.texture = "glow.png";
  out.text("shield24s.plist", shield24s.xml());

  // An enemy's aura as it winds up an attack: dark violet smoke drawn inward.
  Emitter dark;
  dark.maxParticles = 80;
  dark.duration = 1.0f;
  dark.lifespan = 0.7f;
  dark.lifespanVariance = 0.2f;
  dark.speed = 60;
  dark.sourceVarianceX = 90;
  dark.sourceVarianceY = 90;
  dark.radialAcceleration = -300;
  dark.start = {0.5f, 0.1f, 0.7f, 0.9f};
  dark.finish = {0.1f, 0, 0.2f, 0};
  dark.startSize = 70;
  dark.startSizeVariance = 20;
  dark.finishSize = 20;
  dark.additive = false;
  dark.texture = "puff.png";
  out.text("dark.plist", dark.xml());

  // Enemy defeat: a cool-blue shockwave and sparks.
  Emitter gekiha;
  gekiha.maxParticles = 120;
  gekiha.duration = 1.0f;
  gekiha.lifespan = 0.6f;
  gekiha.lifespanVariance = 0.25f;
  gekiha.speed = 380;
  gekiha.speedVariance = 160;
  gekiha.start = {0.7f, 0.95f, 1, 1};
  gekiha.startVariance = {0.3f, 0.05f, 0, 0};
  gekiha.finish = {0.3f, 0.4f, 1, 0};
  gekiha.startSize = 56;
  gekiha.startSizeVariance = 20;
  gekiha.finishSize = 8;
  gekiha.texture = "spark.png";
  out.text("gekiha4s.plist", gekiha.xml());

  // Spawn gate: a spinning violet portal ring.
  Emitter gate;
  gate.maxParticles = 100;
  gate.duration = 1.0f;
  gate.emitterType = 1;
  gate.maxRadius = 150;
  gate.minRadius = 20;
  gate.rotatePerSecond = 420;
  gate.lifespan = 0.8f;
  gate.lifespanVariance = 0.2f;
  gate.start = {0.7f, 0.4f, 1, 1};
  gate.finish = {0.3f, 0.9f, 1, 0};
  gate.startSize = 44;
  gate.finishSize = 12;
  gate.texture = "ring.png";
  out.text("gate4s.plist", gate.xml());

  // Column of light: a tall narrow pillar the game stretches vertically.
  Emitter on;
  on.maxParticles = 160;
  on.duration = 1.5f;
  on.lifespan = 0.5f;
  on.lifespanVariance = 0.2f;
  on.speed = 30;
  on.speedVariance = 10;
  on.angleVariance = 0;
  on.sourceVarianceX = 14;
  on.sourceVarianceY = 48;
  on.start = {1, 0.95f, 0.7f, 1};
  on.finish = {1, 0.6f, 0.2f, 0};
  on.startSize = 40;
  on.startSizeVariance = 10;
  on.finishSize = 20;
  on.texture = "beam.png";
  out.text("on4s.plist", on.xml());

  // Celebration: confetti stars in warm and cool colours raining out.
  Emitter box;
  box.maxParticles = 150;
  box.duration = 3.0f;
  box.lifespan = 1.6f;
  box.lifespanVariance = 0.5f;
  box.speed = 420;
  box.speedVariance = 160;
  box.angleVariance = 60;
  box.gravityY = -400;
  box.sourceVarianceX = 200;
  box.start = {0.9f, 0.8f, 0.4f, 1};
  box.startVariance = {0.1f, 0.2f, 0.6f, 0};
  box.finish = {1, 1, 1, 0};
  box.startSize = 40;
  box.startSizeVariance = 14;
  box.finishSize = 24;
  box.additive = false;
  box.texture = "star.png";
  out.text("box.plist", box.xml());

  // Level-up choice taken: golden stars bursting from the icon.
  Emitter lvup;
  lvup.maxParticles = 80;
  lvup.duration = 1.0f;
  lvup.lifespan = 0.8f;
  lvup.lifespanVariance = 0.2f;
  lvup.speed = 300;
  lvup.speedVariance = 80;
  lvup.gravityY = -200;
  lvup.start = {1, 0.85f, 0.3f, 1};
  lvup.finish = {1, 1, 0.8f, 0};
  lvup.startSize = 44;
  lvup.finishSize = 10;
  lvup.texture = "star.png";
  out.text("lvup.plist", lvup.xml());

  // The hero falls: a large warm burst with rings of fire.
  Emitter dead;
  dead.maxParticles = 200;
  dead.duration = 2.0f;
  dead.lifespan = 1.0f;
  dead.lifespanVariance = 0.4f;
  dead.speed = 320;
  dead.speedVariance = 200;
  dead.start = {1, 0.55f, 0.2f, 1};
  dead.startVariance = {0, 0.3f, 0.1f, 0};
  dead.finish = {0.6f, 0.1f, 0.1f, 0};
  dead.startSize = 80;
  dead.startSizeVariance = 30;
  dead.finishSize = 30;
  dead.texture = "flame.png";
  out.text("dead.plist", dead.xml());

  // Bomb blast: an orange fireball.
  Emitter bomb;
  bomb.maxParticles = 60;
  bomb.duration = 0.3f;
  bomb.lifespan = 0.5f;
  bomb.lifespanVariance = 0.15f;
  bomb.speed = 160;
  bomb.speedVariance = 60;
  bomb.start = {1, 0.6f, 0.15f, 1};
  bomb.finish = {0.4f, 0.1f, 0.05f, 0};
  bomb.startSize = 70;
  bomb.startSizeVariance = 20;
  bomb.finishSize = 110;
  bomb.texture = "flame.png";
  out.text("bomb.plist", bomb.xml());

  // Shell burst: a sharp steel-and-red ring of shrapnel.
  Emitter bombr;
  bombr.maxParticles = 50;
  bombr.duration = 0.2f;
  bombr.lifespan = 0.4f;
  bombr.lifespanVariance = 0.1f;
  bombr.speed = 300;
  bombr.speedVariance = 40;
  bombr.start = {1, 0.35f, 0.25f, 1};
  bombr.startVariance = {0, 0.3f, 0.3f, 0};
  bombr.finish = {0.8f, 0.8f, 1, 0};
  bombr.startSize = 36;
  bombr.finishSize = 8;
  bombr.texture = "spark.png";
  out.text("bombr.plist", bombr.xml());
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
