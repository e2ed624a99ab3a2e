// Particle systems: the property-list definition (read once per file and cached), emission and
// simulation one frame at a time, and drawing as blended point sprites. Particles draw their
// randomness from a generator of their own, so that effects never shift the game's random draws.
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>

#include "engine/backend.h"
#include "engine/decimal_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {

// Turns a property-list particle definition into moving, fading sprites. create() with a file name
// goes through the cached definition() to load() and parse(), and systems made from the same file
// share that one read-only Definition. What changes while a system runs lives in its own State.
// stepContent() first ages and moves the live particles, then emits new ones from the Definition's
// value and variance pairs; draw() maps them from the emitter's parent space to the screen. The
// systems share g_random, so the order in which they step decides which numbers each one gets.
struct ParticleSystem::Definition {
  int maxParticles = 60;
  float duration = -1;
  float life = 1, lifeVar = 0.25f;
  float speed = 60, speedVar = 20;
  float angle = 90, angleVar = 180;
  Vec2 gravity{0, 0};
  Vec2 positionVar{0, 0};
  float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
  float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {0, 0, 0, 0};
  float finishColor[4] = {1, 1, 1, 0}, finishColorVar[4] = {0, 0, 0, 0};
  float startSize = 16, startSizeVar = 0, finishSize = 4, finishSizeVar = 0;
  float rotationStart = 0, rotationStartVar = 0, rotationEnd = 0, rotationEndVar = 0;
  int emitterType = 0;  // 0 gravity, 1 radial
  float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
  float rotatePerSecond = 0, rotatePerSecondVar = 0;
  int blendSource = 770, blendDestination = 1;  // GL enums: source alpha, one (additive)
  std::string textureFileName;
};

namespace {

// A definition asking for more than this is read as this many: a damaged number must not
// allocate without bound.
constexpr int kMaxParticlesCap = 10000;
constexpr int kGlOne = 1;

// One live particle. Positions are in the space of the emitter's parent, and the delta fields are
// changes per second, worked out at emission so that each value reaches its end as timeToLive runs
// out. Both angle and degreesPerSecond hold radians here, since emission converts them.
struct Particle {
  Vec2 pos, start, velocity;
  float radialAccel = 0, tangentialAccel = 0;
  float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radial mode
  float color[4] = {1, 1, 1, 1}, deltaColor[4] = {0, 0, 0, 0};
  float size = 0, deltaSize = 0, rotation = 0, deltaRotation = 0;
  float timeToLive = 0;
};

// The particles' own PCG32 stream.
struct ParticleRandom {
  // The seed is fixed, so the same sequence of steps gives the same particles on each run.
  uint64_t state = 0x853c49e6748fea9bULL;
  uint32_t next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    // The output is made from the state before the step: its high bits are folded down into 32
    // bits, and the top five bits choose how far to rotate them.
    auto x = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask keeps the left shift in range: with rot at 0 the shift would be 32, which is
    // undefined for a 32-bit value, and the mask makes it 0.
    return (x >> rot) | (x << ((32 - rot) & 31));
  }
  // Uniform in [-1, 1].
  float signedUnit() { return static_cast<float>(next()) / 4294967295.0f * 2.0f - 1.0f; }
};
ParticleRandom g_random;

int lineAt(std::string_view text, ptrdiff_t offset) {
  if (offset < 0) return 0;
  auto end = text.begin() + std::min<ptrdiff_t>(offset, static_cast<ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

// Accepts surrounding white space and one leading plus, and refuses infinities and NaN. On failure
// out is left as it was, so the caller's default stands.
bool parseNumber(const char* s, double& out) {
  std::string_view v(s);
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  double value = 0;
  if (!readDecimal(v, value) || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// Reads the definition's bytes; on any problem says so once (file and line where there is one)
// and returns what could be read over the defaults.
std::shared_ptr<ParticleSystem::Definition> parse(std::string_view text,
                                                  const std::string& fileName) {
  // The result starts out as the defaults and is filled in place. Each return hands back this
  // object, so callers get a usable definition and not null, even from a broken file.
  auto def = std::make_shared<ParticleSystem::Definition>();
  pugi::xml_document doc;
  // No DOCTYPE processing and no entities beyond the five predefined ones: nothing outside the
  // file is ever read.
  pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype);
  if (!parsed) {
    eng::log::report("particle definition %s line %d: %s; using defaults",
                     eng::log::quoted(fileName).c_str(), lineAt(text, parsed.offset),
                     parsed.description());
    return def;
  }
  // The dictionary may sit inside a plist element or be the root itself.
  pugi::xml_node dict = doc.child("plist").child("dict");
  if (!dict) dict = doc.child("dict");
  if (!dict) {
    eng::log::report(
        "particle definition %s line 1: no property-list dictionary; using "
        "defaults",
        eng::log::quoted(fileName).c_str());
    return def;
  }

  // Maps each key to the field it fills. The pointers lead into the heap object held by def, which
  // stays put while the map is in use.
  std::map<std::string, float*> floats = {
      {"duration", &def->duration},
      {"particleLifespan", &def->life},
      {"particleLifespanVariance", &def->lifeVar},
      {"speed", &def->speed},
      {"speedVariance", &def->speedVar},
      {"angle", &def->angle},
      {"angleVariance", &def->angleVar},
      {"gravityx", &def->gravity.x},
      {"gravityy", &def->gravity.y},
      {"sourcePositionVariancex", &def->positionVar.x},
      {"sourcePositionVariancey", &def->positionVar.y},
      {"radialAcceleration", &def->radialAccel},
      {"radialAccelVariance", &def->radialAccelVar},
      {"tangentialAcceleration", &def->tangentialAccel},
      {"tangentialAccelVariance", &def->tangentialAccelVar},
      {"startParticleSize", &def->startSize},
      {"startParticleSizeVariance", &def->startSizeVar},
      {"finishParticleSize", &def->finishSize},
      {"finishParticleSizeVariance", &def->finishSizeVar},
      {"rotationStart", &def->rotationStart},
      {"rotationStartVariance", &def->rotationStartVar},
      {"rotationEnd", &def->rotationEnd},
      {"rotationEndVariance", &def->rotationEndVar},
      {"maxRadius", &def->maxRadius},
      {"maxRadiusVariance", &def->maxRadiusVar},
      {"minRadius", &def->minRadius},
      {"minRadiusVariance", &def->minRadiusVar},
      {"rotatePerSecond", &def->rotatePerSecond},
      {"rotatePerSecondVariance", &def->rotatePerSecondVar},
  };
  const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
  // Builds the sixteen colour keys, such as startColorRed for startColor[0] and
  // finishColorVarianceAlpha for finishColorVar[3].
  for (int i = 0; i < 4; ++i) {
    floats[std::string("startColor") + channels[i]] = &def->startColor[i];
    floats[std::string("startColorVariance") + channels[i]] = &def->startColorVar[i];
    floats[std::string("finishColor") + channels[i]] = &def->finishColor[i];
    floats[std::string("finishColorVariance") + channels[i]] = &def->finishColorVar[i];
  }
  std::map<std::string, int*> ints = {{"maxParticles", &def->maxParticles},
                                      {"emitterType", &def->emitterType},
                                      {"blendFuncSource", &def->blendSource},
                                      {"blendFuncDestination", &def->blendDestination}};

  bool reported = false;
  // Keys and values are siblings, so a key's value is the node right after it. The loop moves from
  // key to key, so if a value is left out, the following key is taken for it, fails as a number,
  // and is still visited in its own turn. When a key is repeated, the last readable value wins.
  for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
    pugi::xml_node value = key.next_sibling();
    std::string name = key.child_value();
    if (!value) break;
    if (name == "textureFileName") {
      def->textureFileName = value.child_value();
      continue;
    }
    auto f = floats.find(name);
    auto i = ints.find(name);
    // Unknown keys are passed over without a report.
    if (f == floats.end() && i == ints.end()) continue;
    double number = 0;
    bool ok = parseNumber(value.child_value(), number);
    if (!ok) {
      // One report per definition is enough; later bad values keep their defaults in silence.
      if (!reported)
        eng::log::report(
            "particle definition %s line %d: %s is not a number; using "
            "its default",
            eng::log::quoted(fileName).c_str(), lineAt(text, value.offset_debug()),
            eng::log::quoted(name).c_str());
      reported = true;
      continue;
    }
    // Whole numbers are clamped before the cast because converting a double outside int's range is
    // undefined. The cast drops the fraction, so 2.9 becomes 2.
    if (f != floats.end())
      *f->second = static_cast<float>(number);
    else
      *i->second = static_cast<int>(std::clamp(number, -1e9, 1e9));
  }
  // A negative count becomes 0, which makes the emission rate 0, so such a system emits nothing.
  def->maxParticles = std::clamp(def->maxParticles, 0, kMaxParticlesCap);
  return def;
}

std::shared_ptr<const ParticleSystem::Definition> load(const std::string& fileName) {
  std::ifstream in(engine::assetPath(fileName), std::ios::binary);
  if (!in) {
    eng::log::report("cannot load particle definition %s: not found; using defaults",
                     eng::log::quoted(fileName).c_str());
    return std::make_shared<ParticleSystem::Definition>();
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The temporary string lives until parse returns, and the definition keeps copies, not views
  // into it.
  return parse(ss.str(), fileName);
}

// Results are cached by file name, fallbacks included, so a missing or damaged file is reported on
// the first request and not on later ones. A file changed on disk is not read again.
std::shared_ptr<const ParticleSystem::Definition> definition(const std::string& fileName) {
  static std::map<std::string, std::shared_ptr<const ParticleSystem::Definition>> cache;
  auto it = cache.find(fileName);
  if (it != cache.end()) return it->second;
  auto def = load(fileName);
  cache.emplace(fileName, def);
  return def;
}

// The picture of a definition that names none: a soft white dot, made once.
Ref<Texture> makeDefaultParticleTexture() {
  constexpr int kSize = 32;
  std::vector<uint8_t> px(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Pixel centres are mapped to -1..1 and alpha falls off linearly with distance from the
      // middle. Pixel (16, 16) lies at 0.03125 on both axes, about 0.044 from the centre, and gets
      // alpha 243; the corners lie beyond distance 1 and clamp to 0.
      float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
      float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
      float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &px[static_cast<size_t>((y * kSize + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * 255);
    }
  return make<Texture>("particle", kSize, kSize, std::move(px), false);
}

Texture* defaultParticleTexture() {
  static Texture* dot = [] {
    Ref<Texture> t = makeDefaultParticleTexture();
    t->retain();  // kept for the program's life, like the cached textures
    return t.get();
  }();
  return dot;
}

Transform inverse(const Transform& t) {
  float det = t.a * t.d - t.b * t.c;
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  Transform r{t.d / det, -t.b / det, -t.c / det, t.a / det, 0, 0};
  r.tx = -(r.a * t.tx + r.c * t.ty);
  r.ty = -(r.b * t.tx + r.d * t.ty);
  return r;
}

float radians(float deg) {
  return deg * std::numbers::pi_v<float> / 180.0f;
}

}  // namespace

// What belongs to one system. The duration is a copy, so that setDuration() does not touch the
// shared definition. The order of particles means nothing: removal reshuffles them.
struct ParticleSystem::State {
  std::shared_ptr<const Definition> def;
  Ref<Texture> texture;
  float duration = -1;
  bool active = true;
  float elapsed = 0, emitCounter = 0;
  std::vector<Particle> particles;
};

ParticleSystem::ParticleSystem() : state_(new State) {
  // A default definition keeps def non-null for a system made without create(), as stepContent()
  // and draw() dereference it unchecked.
  state_->def = std::make_shared<Definition>();
}

ParticleSystem::~ParticleSystem() {
  delete state_;
}

Ref<ParticleSystem> ParticleSystem::create(const std::string& fileName) {
  return create(definition(fileName));
}

std::shared_ptr<const ParticleSystem::Definition> ParticleSystem::readDefinition(
    std::string_view text, const std::string& fileName) {
  return parse(text, fileName);
}

// The definition must not be null, as it is read at once.
Ref<ParticleSystem> ParticleSystem::create(std::shared_ptr<const Definition> definition) {
  Ref<ParticleSystem> ps = make<ParticleSystem>();
  State& s = *ps->state_;
  s.def = std::move(definition);
  s.duration = s.def->duration;
  if (!s.def->textureFileName.empty())
    s.texture = textures::get(s.def->textureFileName);
  else
    s.texture = defaultParticleTexture();
  return ps;
}

float ParticleSystem::duration() const {
  return state_->duration;
}
// A negative duration means no end. The value is compared after each active step, so one already
// exceeded stops the system at the end of its next step; a longer one does not revive a stopped
// system.
void ParticleSystem::setDuration(float seconds) {
  state_->duration = seconds;
}

// Drops the live particles at once but keeps the duration as last set. The random stream runs on,
// so a restarted effect does not repeat itself exactly.
void ParticleSystem::restart() {
  state_->particles.clear();
  state_->elapsed = 0;
  state_->emitCounter = 0;
  state_->active = true;
}

// Ends emission only: particles already out keep moving until their time runs out.
void ParticleSystem::stop() {
  state_->active = false;
  state_->emitCounter = 0;
}

bool ParticleSystem::active() const {
  return state_->active;
}
int ParticleSystem::particleCount() const {
  return static_cast<int>(state_->particles.size());
}

// Frame step 3, while the system is in the running scene and not paused.
void ParticleSystem::stepContent(float dt) {
  State& s = *state_;
  const Definition& d = *s.def;
  auto& ps = s.particles;

  for (size_t i = 0; i < ps.size();) {
    Particle& p = ps[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) {
      // The last particle fills the gap, which avoids shifting the rest. The index stays put so
      // that the moved particle gets its own step in this frame.
      ps[i] = ps.back();
      ps.pop_back();
      continue;
    }
    if (d.emitterType == 1) {
      // Radial mode recomputes the position from angle and radius around the starting point, so
      // velocity and gravity play no part.
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.pos = p.start + Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    } else {
      Vec2 offset = p.pos - p.start;
      float len = offset.length();
      // A particle still exactly at its starting point has no outward direction; zero avoids
      // dividing by a zero length, and gravity and its velocity still move it.
      Vec2 radial = len > 0 ? offset / len : Vec2{};
      Vec2 tangential{-radial.y, radial.x};
      Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
      // Velocity is updated before position, so this step's acceleration already counts in this
      // step's movement.
      p.velocity = p.velocity + accel * dt;
      p.pos = p.pos + p.velocity * dt;
    }
    for (int c = 0; c < 4; ++c) p.color[c] += p.deltaColor[c] * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }

  // A stopped system leaves here, after its remaining particles have moved, and its elapsed time
  // stands still.
  if (!s.active) return;
  // This rate keeps the system about full: 60 particles living 2 seconds need 30 a second, one
  // every 1/30 second. A step of 0.05 then emits one and carries about 0.017 over to the next.
  float rate = d.life > 0 ? static_cast<float>(d.maxParticles) / d.life : 0;
  if (rate > 0) {
    float interval = 1 / rate;
    s.emitCounter += dt;
    while (s.emitCounter >= interval && static_cast<int>(ps.size()) < d.maxParticles) {
      s.emitCounter -= interval;
      Particle p;
      p.timeToLive = d.life + d.lifeVar * g_random.signedUnit();
      // Variance larger than the life can give zero or less. Such a particle is dropped, as the
      // deltas below divide by its life; its interval is already spent, so the loop still
      // advances.
      if (p.timeToLive <= 0) continue;
      p.start = position();
      p.pos = p.start + Vec2{d.positionVar.x * g_random.signedUnit(),
                             d.positionVar.y * g_random.signedUnit()};
      for (int c = 0; c < 4; ++c) {
        // Both ends are clamped before the delta is taken, so the fade runs between displayable
        // values.
        float from =
            std::clamp(d.startColor[c] + d.startColorVar[c] * g_random.signedUnit(), 0.f, 1.f);
        float to =
            std::clamp(d.finishColor[c] + d.finishColorVar[c] * g_random.signedUnit(), 0.f, 1.f);
        p.color[c] = from;
        p.deltaColor[c] = (to - from) / p.timeToLive;
      }
      p.size = std::max(0.0f, d.startSize + d.startSizeVar * g_random.signedUnit());
      // A finish size of exactly -1 means the particle keeps its starting size; no random number
      // is drawn for it.
      float endSize = d.finishSize == -1
                          ? p.size
                          : std::max(0.0f, d.finishSize + d.finishSizeVar * g_random.signedUnit());
      p.deltaSize = (endSize - p.size) / p.timeToLive;
      p.rotation = d.rotationStart + d.rotationStartVar * g_random.signedUnit();
      float endRotation = d.rotationEnd + d.rotationEndVar * g_random.signedUnit();
      p.deltaRotation = (endRotation - p.rotation) / p.timeToLive;
      // The launch direction in gravity mode, and the starting angle on the circle in radial mode.
      float a = radians(d.angle + d.angleVar * g_random.signedUnit());
      if (d.emitterType == 1) {
        p.angle = a;
        p.radius = d.maxRadius + d.maxRadiusVar * g_random.signedUnit();
        float endRadius = d.minRadius + d.minRadiusVar * g_random.signedUnit();
        p.deltaRadius = (endRadius - p.radius) / p.timeToLive;
        p.degreesPerSecond =
            radians(d.rotatePerSecond + d.rotatePerSecondVar * g_random.signedUnit());
        // Replaces the position set above, so the source position variance has no effect in radial
        // mode.
        p.pos = p.start + Vec2{std::cos(a), std::sin(a)} * p.radius;
      } else {
        float speed = d.speed + d.speedVar * g_random.signedUnit();
        p.velocity = Vec2{std::cos(a), std::sin(a)} * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVar * g_random.signedUnit();
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * g_random.signedUnit();
      }
      ps.push_back(p);
    }
    // A full system does not bank emissions for a burst later.
    if (static_cast<int>(ps.size()) >= d.maxParticles)
      s.emitCounter = std::min(s.emitCounter, interval);
  }
  s.elapsed += dt;
  // Checked after emission, so a duration of 0 still allows one step's worth of particles.
  if (s.duration >= 0 && s.elapsed >= s.duration) stop();
}

// A particle moves in its emitter's frame: its offset from the point it was emitted at turns and
// scales with the emitter, as a child's position does, while that point stays where it was in the
// parent's space (an emitter that moves on leaves its particles behind). Its size follows the
// emitter's scale (the smaller axis's when they differ, so that a stretched emitter spreads its
// particles along the stretch without swelling them) and its picture turns with the emitter.
void ParticleSystem::draw(Renderer& r, const Transform& t, int opacity) {
  const State& s = *state_;
  if (s.particles.empty()) return;
  const float ownScale = std::min(std::fabs(scaleX()), std::fabs(scaleY()));
  // A scale of zero on either axis leaves nothing to draw, and the emitter's transform could not
  // be inverted below.
  if (ownScale == 0) return;
  // t includes the emitter's own transform; undoing that part leaves the map from the parent's
  // space, where the starting points are kept.
  const Transform parentToScreen = t * inverse(toParentTransform());
  // The square root of the determinant is the mean scale: a parent stretched 2 by 8 counts as 4.
  const float parentScale = std::sqrt(
      std::fabs(parentToScreen.a * parentToScreen.d - parentToScreen.b * parentToScreen.c));
  const float size = parentScale * ownScale;
  const bool additive = s.def->blendDestination == kGlOne;
  for (const Particle& p : s.particles) {
    auto channel = [](float v) {
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
    };
    // Opacity scales alpha out of 255: alpha 200 at opacity 128 gives 100. Particles that come out
    // at 0 are skipped.
    Color4 c{channel(p.color[0]), channel(p.color[1]), channel(p.color[2]),
             static_cast<uint8_t>(channel(p.color[3]) * opacity / 255)};
    if (c.a == 0) continue;
    // The offset goes through t without its translation, since the starting point already supplies
    // the place on screen.
    const Vec2 o = p.pos - p.start;
    const Vec2 at =
        parentToScreen.apply(p.start) + Vec2{t.a * o.x + t.c * o.y, t.b * o.x + t.d * o.y};
    r.drawParticle(s.texture.get(), at, p.size * size, p.rotation + rotation(), c, additive);
  }
}

}  // namespace eng
