// Particle effect definitions and the small white particle textures they name; the definitions'
// colours tint the textures. Each definition is a data file, particles/NAME.txt under assets/,
// written out as the property list NAME.plist that the game reads.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

// Draws seven small textures in code and converts each text definition in the particles directory
// into a property list. readDefinition starts from an Emitter with its defaults, splits each line
// into a key and values, and lets set store them in the matching field. Emitter::xml then writes
// all fields out, whether the definition gave them or not. Problems are thrown as DefinitionError,
// gain the file and line on the way up, and are reported by body, which carries on with the next
// definition.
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

  // The names written here are the engine's and differ from those in the definition files, for
  // instance lifespan becomes particleLifespan. A new setting therefore needs a field, an entry in
  // set and a line here.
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

// A definition file: one `key value...` line per setting, `#` starts a comment; a key not
// given keeps its default above. The keys are the Emitter's fields; colours take four numbers
// (red green blue alpha, 0 to 1), `emitter` is gravity or radial, `blend` additive or normal.
class DefinitionError {
 public:
  explicit DefinitionError(std::string m) : message(std::move(m)) {}
  std::string message;
};

// stof stops at the first character it cannot use, so the count of characters read is compared
// with the word's length: "200" passes and "200px" is refused. A failed conversion resets the
// count to 0 and ends in the same message.
float number(const std::string& word) {
  size_t used = 0;
  float value = 0;
  try {
    value = std::stof(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != word.size()) throw DefinitionError("'" + word + "' is not a number");
  return value;
}

int whole(const std::string& word) {
  const float value = number(word);
  // Converting to int drops the fraction, so 2.5 comes back as 2 and no longer matches, while 60
  // and 60.0 both pass.
  if (value != static_cast<float>(static_cast<int>(value)))
    throw DefinitionError("'" + word + "' is not a whole number");
  return static_cast<int>(value);
}

// Stores one setting. Plain numbers and colours are looked up in tables of member pointers, so
// adding such a key takes only a table row; keys with rules of their own are handled one by one
// below. An error may leave e partly changed, which does no harm as readDefinition then abandons
// it.
void set(Emitter& e, const std::string& key, const std::vector<std::string>& values) {
  struct Real {
    const char* key;
    float Emitter::*field;
  };
  static const Real reals[] = {
      {"duration", &Emitter::duration},
      {"lifespan", &Emitter::lifespan},
      {"lifespanVariance", &Emitter::lifespanVariance},
      {"speed", &Emitter::speed},
      {"speedVariance", &Emitter::speedVariance},
      {"angle", &Emitter::angle},
      {"angleVariance", &Emitter::angleVariance},
      {"gravityX", &Emitter::gravityX},
      {"gravityY", &Emitter::gravityY},
      {"startSize", &Emitter::startSize},
      {"startSizeVariance", &Emitter::startSizeVariance},
      {"finishSize", &Emitter::finishSize},
      {"sourceVarianceX", &Emitter::sourceVarianceX},
      {"sourceVarianceY", &Emitter::sourceVarianceY},
      {"maxRadius", &Emitter::maxRadius},
      {"minRadius", &Emitter::minRadius},
      {"rotatePerSecond", &Emitter::rotatePerSecond},
      {"radialAcceleration", &Emitter::radialAcceleration},
      {"tangentialAcceleration", &Emitter::tangentialAcceleration},
  };
  struct Colours {
    const char* key;
    Colour Emitter::*field;
  };
  static const Colours colours[] = {
      {"startColour", &Emitter::start},
      {"startColourVariance", &Emitter::startVariance},
      {"finishColour", &Emitter::finish},
  };
  // Checks the number of values only when a branch asks for the value, so an unknown key is
  // reported as unknown and not as having the wrong count.
  auto one = [&]() -> const std::string& {
    if (values.size() != 1) throw DefinitionError(key + " takes one value");
    return values[0];
  };
  for (const Real& r : reals)
    if (key == r.key) {
      e.*r.field = number(one());
      return;
    }
  for (const Colours& c : colours)
    if (key == c.key) {
      if (values.size() != 4)
        throw DefinitionError(key + " takes four values: red green blue alpha");
      e.*c.field = {number(values[0]), number(values[1]), number(values[2]), number(values[3])};
      return;
    }
  if (key == "maxParticles") {
    e.maxParticles = whole(one());
    if (e.maxParticles < 1) throw DefinitionError("maxParticles must be at least 1");
  } else if (key == "emitter") {
    if (one() != "gravity" && one() != "radial")
      throw DefinitionError("emitter is gravity or radial, not '" + one() + "'");
    e.emitterType = one() == "radial" ? 1 : 0;
  } else if (key == "blend") {
    if (one() != "additive" && one() != "normal")
      throw DefinitionError("blend is additive or normal, not '" + one() + "'");
    e.additive = one() == "additive";
  } else if (key == "texture") {
    // The name is stored as given, without a check against the textures that body writes.
    e.texture = one();
  } else {
    throw DefinitionError("unknown key '" + key + "'");
  }
}

// The first error ends the reading of the file. A key given twice keeps its last value.
Emitter readDefinition(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw DefinitionError("cannot read " + path.string());
  Emitter e;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    // Cuts at the first '#' wherever it stands, even inside a word. Without one, find returns npos
    // and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    try {
      set(e, key, values);
    } catch (const DefinitionError& error) {
      throw DefinitionError(path.string() + ":" + std::to_string(lineNo) + ": " + error.message);
    }
  }
  return e;
}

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
    // The factor 1.6 with the clamp gives a solid middle: alpha stays full until d = 0.375, about
    // 11 pixels out, and then falls to 0 at 30. The noise only scales this shape, making it uneven
    // like smoke without moving its border.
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
    // Distances are divided by 34 on the side of smaller y and by 20 elsewhere, which draws a
    // round base out into a tall tip. The shape spans y from 4 to 58, leaving a margin for the
    // blur.
    float d = length({q.x / 20, q.y < 0 ? q.y / 34 : q.y / 20});
    float a = std::max(0.0f, 1 - d);
    // The square root keeps most of the flame dense and drops quickly at the rim: a quarter of the
    // way in from the edge, alpha is already 0.5.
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
    // Fades linearly across the width but by the square along the length, so the beam keeps its
    // strength lengthwise. After the final squaring, halfway to the side gives 0.25 and halfway to
    // the end about 0.56.
    float a = std::max(0.0f, 1 - dx) * std::max(0.0f, 1 - dy * dy);
    return Rgba{1, 1, 1, a * a};
  });
  return c;
}

// The second argument is ignored, so each call draws the full set of textures and reads every
// definition.
void body(Out& out, const std::string&) {
  out.png(glowDot(), "glow.png");
  out.png(sparkle(), "spark.png");
  out.png(puff(), "puff.png");
  out.png(starShape(), "star.png");
  out.png(ringShape(), "ring.png");
  out.png(flame(), "flame.png");
  out.png(beam(), "beam.png");

  std::error_code ec;
  std::vector<std::filesystem::path> definitions;
  // With an error code, a directory that cannot be opened yields an empty range instead of an
  // exception, and the failure is reported after the loop.
  for (const auto& entry : std::filesystem::directory_iterator("particles", ec))
    if (entry.path().extension() == ".txt") definitions.push_back(entry.path());
  if (ec) out.fail("cannot list the particle definitions in particles/: " + ec.message());
  // Directory order is unspecified, so sorting makes the output and error order the same on every
  // machine.
  std::sort(definitions.begin(), definitions.end());
  for (const std::filesystem::path& path : definitions) {
    try {
      // The name comes from the file's stem: burst.txt becomes burst.plist. If the definition is
      // bad, readDefinition throws before anything is written for it.
      out.text(path.stem().string() + ".plist", readDefinition(path).xml());
    } catch (const DefinitionError& error) {
      out.fail(error.message);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
