// Sound effects, each synthesised from oscillators, noise, envelopes and filters and kept under
// 1.5 s: defeat pops, chimes, spawns, charges, explosions, clangs, hits, blips and zaps.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/audio.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

using Samples = std::vector<float>;

Samples make(float seconds, const std::function<float(float t, size_t i)>& f) {
  Samples s(static_cast<size_t>(seconds * kSampleRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = f(static_cast<float>(i) / kSampleRate, i);
  return s;
}

// Phase accumulator so that pitch sweeps stay continuous.
struct Phase {
  float p = 0;
  float step(float hz) {
    p += hz / kSampleRate;
    p -= std::floor(p);
    return p;
  }
};

Samples gekiha() {  // enemy defeated: a bright pop over a falling burst and a thump
  Noise n(11);
  Biquad lp;
  Phase a, b;
  return make(0.8f, [&](float t, size_t) {
    lp.lowpass(6000 * std::exp(-t * 5) + 200, 0.9f);
    float burst = lp.run(n.next()) * pluck(t, 0.002f, 0.18f);
    float pop = squareBlep(a.step(900 * std::exp(-t * 9) + 120), 0.02f) * pluck(t, 0.001f, 0.08f);
    float thump = sine(b.step(110 * std::exp(-t * 6) + 40)) * pluck(t, 0.002f, 0.15f);
    return burst * 0.9f + pop * 0.35f + thump * 0.9f;
  });
}

float bellTone(float t, float hz, float decay) {
  float mod = std::sin(kTau * hz * 3.5f * t) * 2.0f * std::exp(-t * 6);
  return std::sin(kTau * hz * t + mod) * pluck(t, 0.003f, decay);
}

Samples zenkeshi() {  // bright confirmation chime: a quick rising arpeggio of bells
  const float notes[] = {84, 88, 91, 96};
  return make(1.3f, [&](float t, size_t) {
    float v = 0;
    for (int k = 0; k < 4; ++k) {
      float start = k * 0.07f;
      if (t >= start)
        v += bellTone(t - start, midiHz(notes[k]), 0.35f + k * 0.1f) * (k == 3 ? 1.0f : 0.7f);
    }
    return v;
  });
}

Samples appear() {  // spawn: a rising whoosh with shimmer
  Noise n(23);
  Biquad bp;
  Phase a;
  return make(0.55f, [&](float t, size_t) {
    float env = std::sin(3.14159f * std::min(1.0f, t / 0.55f));
    bp.bandpass(500 + 4000 * t / 0.55f, 2.5f);
    float whoosh = bp.run(n.next()) * env * 1.6f;
    float shimmer = sine(a.step(midiHz(72 + t * 40))) * env * 0.35f * (0.6f + 0.4f * sine(t * 30));
    return whoosh + shimmer;
  });
}

Samples dark() {  // ominous charge: low detuned saws rising under an opening filter
  Biquad lp;
  Phase a, b, c;
  return make(1.3f, [&](float t, size_t) {
    float hz = 55 * std::pow(2.0f, t * 1.2f);
    lp.lowpass(200 + 1800 * t, 4);
    float v = saw(a.step(hz)) + saw(b.step(hz * 1.012f)) + 0.6f * saw(c.step(hz * 0.5f));
    float trem = 0.7f + 0.3f * std::sin(kTau * (6 + t * 10) * t);
    return lp.run(v) * adsr(t, 0.25f, 0.1f, 1, 0.2f, 1.1f) * trem;
  });
}

Samples bomb() {  // explosion: a crack, a rumbling burst and a sub thump
  Noise n(31);
  Biquad lp, lp2;
  Phase a;
  return make(1.3f, [&](float t, size_t) {
    lp.lowpass(3000 * std::exp(-t * 4) + 120, 0.7f);
    lp2.lowpass(400, 0.7f);
    float x = n.next();
    float rumble = lp.run(x) * pluck(t, 0.003f, 0.35f);
    float low = lp2.run(x) * pluck(t, 0.01f, 0.5f) * 2.0f;
    float sub = sine(a.step(70 * std::exp(-t * 3) + 30)) * pluck(t, 0.002f, 0.25f);
    return rumble + low + sub * 1.2f;
  });
}

Samples guard() {  // shield clang: inharmonic metal partials with a fast strike
  const float partials[] = {1.0f, 2.76f, 5.4f, 8.93f, 13.3f};
  Noise n(41);
  return make(0.9f, [&](float t, size_t) {
    float v = 0;
    for (int k = 0; k < 5; ++k)
      v += std::sin(kTau * 620 * partials[k] * t) * pluck(t, 0.001f, 0.35f / (1 + k * 0.6f)) /
           (1 + k * 0.4f);
    v += n.next() * pluck(t, 0.0005f, 0.01f) * 0.8f;
    return v;
  });
}

Samples receive() {  // hit taken: a crunchy low thud
  Noise n(53);
  Biquad lp;
  Phase a;
  return make(0.4f, [&](float t, size_t) {
    lp.lowpass(1800 * std::exp(-t * 10) + 150, 1.2f);
    float crunch = lp.run(n.next()) * pluck(t, 0.001f, 0.07f);
    float body = std::tanh(3 * sine(a.step(180 * std::exp(-t * 8) + 50))) * pluck(t, 0.001f, 0.1f);
    return crunch * 1.2f + body;
  });
}

Samples target() {  // UI blip: two short rising sine pips
  return make(0.16f, [&](float t, size_t) {
    float v = 0;
    if (t < 0.06f) v += sine(1320 * t) * pluck(t, 0.002f, 0.02f);
    if (t >= 0.07f) v += sine(1980 * (t - 0.07f)) * pluck(t - 0.07f, 0.002f, 0.025f);
    return v;
  });
}

Samples bombe() {  // blade: a sharp high swish with a thin metallic ring
  Noise n(61);
  Biquad bp;
  return make(0.5f, [&](float t, size_t) {
    float sweep = 2500 + 7000 * std::sin(3.14159f * std::min(1.0f, t / 0.3f));
    bp.bandpass(sweep, 4);
    float swish = bp.run(n.next()) * std::sin(3.14159f * std::min(1.0f, t / 0.32f)) * 2.5f;
    float ring = std::sin(kTau * 3400 * t) * pluck(t - 0.05f, 0.005f, 0.12f) * 0.25f;
    return swish + ring;
  });
}

Samples shoot() {  // launch: an upward "fwip" with air
  Noise n(71);
  Biquad hp;
  Phase a;
  hp.highpass(2500, 0.8f);
  return make(0.42f, [&](float t, size_t) {
    float hz = 180 * std::pow(2.0f, t * 12);
    float tone =
        squareBlep(a.step(std::min(hz, 4000.0f)), hz / kSampleRate, 0.3f) * pluck(t, 0.004f, 0.12f);
    float air = hp.run(n.next()) * pluck(t, 0.01f, 0.1f);
    return tone * 0.5f + air * 0.6f;
  });
}

Samples pass() {  // caption click: a tiny wooden tick
  Noise n(83);
  Biquad bp;
  bp.bandpass(3200, 3);
  return make(0.09f, [&](float t, size_t) {
    return bp.run(n.next()) * pluck(t, 0.0005f, 0.012f) * 2 +
           sine(2100 * t) * pluck(t, 0.001f, 0.02f) * 0.5f;
  });
}

Samples bombr() {  // cannon: a deep boom with a crack
  Noise n(97);
  Biquad lp;
  Phase a;
  return make(0.9f, [&](float t, size_t) {
    lp.lowpass(2500 * std::exp(-t * 12) + 100, 0.8f);
    float crack = lp.run(n.next()) * pluck(t, 0.001f, 0.09f) * 1.5f;
    float boom = std::tanh(2 * sine(a.step(90 * std::exp(-t * 5) + 35))) * pluck(t, 0.002f, 0.22f);
    return crack + boom * 1.2f;
  });
}

Samples just() {  // zap: a buzzing saw diving fast, ring-modulated
  Phase a;
  Biquad lp;
  return make(0.36f, [&](float t, size_t) {
    float hz = 2400 * std::exp(-t * 9) + 120;
    lp.lowpass(5000, 1);
    float v = sawBlep(a.step(hz), hz / kSampleRate) * std::sin(kTau * 60 * t);
    return lp.run(v) * pluck(t, 0.002f, 0.12f);
  });
}

Samples lvupsound() {  // short tick for an arriving tile
  return make(0.11f, [&](float t, size_t) {
    return (sine(1760 * t) + 0.5f * sine(3520 * t)) * pluck(t, 0.001f, 0.025f);
  });
}

void body(Out& out, const std::string& only) {
  const std::pair<const char*, Samples (*)()> effects[] = {
      {"gekiha.mp3", gekiha},   {"zenkeshi.mp3", zenkeshi},  {"appear.mp3", appear},
      {"dark.mp3", dark},       {"bomb.mp3", bomb},          {"guard.mp3", guard},
      {"receive.mp3", receive}, {"target.mp3", target},      {"bombe.mp3", bombe},
      {"shoot.mp3", shoot},     {"pass.mp3", pass},          {"bombr.mp3", bombr},
      {"just.mp3", just},       {"lvupsound.mp3", lvupsound}};
  bool found = false;
  for (const auto& [name, make] : effects) {
    if (!only.empty() && only != name) continue;
    found = true;
    Samples s = make();
    finishEffect(s, 0.89f, 0.01f);
    out.mp3(name, s, {}, 96);
  }
  if (!found) out.fail("no sound named '" + only + "'");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
