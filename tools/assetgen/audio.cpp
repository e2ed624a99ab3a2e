// Synthesis primitives and the MP3 writer.
#include "tools/assetgen/audio.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace gen {

float sine(float phase) {
  return std::sin(kTau * phase);
}
// Phase counts cycles and only its fraction matters, so it may run on without bound or go
// negative. Phase 0.25 gives -0.5, and each whole phase drops from 1 to -1.
float saw(float phase) {
  return 2.0f * (phase - std::floor(phase)) - 1.0f;
}
float square(float phase, float duty) {
  return (phase - std::floor(phase)) < duty ? 1.0f : -1.0f;
}
// Starts each cycle at -1, crosses 0 at phase 0.25, peaks at 1 at 0.5 and falls back.
float triangle(float phase) {
  float p = phase - std::floor(phase);
  return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

namespace {
// Correction that rounds off a step of height 2 at phase 0, over one sample either side. dt is the
// phase advance per sample and must stay below 0.5, or the two windows overlap. It runs from 0 up
// to 1 before the edge, then from -1 back to 0 after it, so adding it to a rising edge makes both
// sides meet at 0; a falling edge subtracts it.
float blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}
}  // namespace

float sawBlep(float phase, float dt) {
  float p = phase - std::floor(phase);
  return 2.0f * p - 1.0f - blep(p, dt);
}

float squareBlep(float phase, float dt, float duty) {
  float p = phase - std::floor(phase);
  float v = p < duty ? 1.0f : -1.0f;
  v += blep(p, dt);
  // Shifts and rewraps the phase so the falling edge at duty sits at 0, where blep expects it.
  float q = p - duty;
  q -= std::floor(q);
  v -= blep(q, dt);
  return v;
}

// Xorshift step: a zero state would stay zero and return -1 forever. The low 24 bits, 0 to
// 16777215, scale to -1 to 1.
float Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return (state_ & 0xffffff) / 8388607.5f - 1.0f;
}

namespace {
struct Coeffs {
  float b0, b1, b2, a1, a2;
};
// Kind 0 is low-pass, 1 high-pass, anything else band-pass. The clamp keeps the cutoff under half
// the sample rate, and q must not be zero. Dividing by a0 here spares run() that division on every
// sample.
Coeffs design(int kind, float hz, float q) {
  hz = std::clamp(hz, 10.0f, kSampleRate * 0.45f);
  float w = kTau * hz / kSampleRate;
  float cw = std::cos(w), sw = std::sin(w);
  float alpha = sw / (2.0f * q);
  float a0 = 1 + alpha;
  Coeffs c{};
  if (kind == 0) {
    c = {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, -2 * cw, 1 - alpha};
  } else if (kind == 1) {
    c = {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, -2 * cw, 1 - alpha};
  } else {
    c = {alpha, 0, -alpha, -2 * cw, 1 - alpha};
  }
  return {c.b0 / a0, c.b1 / a0, c.b2 / a0, c.a1 / a0, c.a2 / a0};
}
}  // namespace

// Replaces the coefficients but not the sample history, so a sweep can retune between samples.
void Biquad::lowpass(float hz, float q) {
  Coeffs c = design(0, hz, q);
  b0_ = c.b0, b1_ = c.b1, b2_ = c.b2, a1_ = c.a1, a2_ = c.a2;
}
void Biquad::highpass(float hz, float q) {
  Coeffs c = design(1, hz, q);
  b0_ = c.b0, b1_ = c.b1, b2_ = c.b2, a1_ = c.a1, a2_ = c.a2;
}
void Biquad::bandpass(float hz, float q) {
  Coeffs c = design(2, hz, q);
  b0_ = c.b0, b1_ = c.b1, b2_ = c.b2, a1_ = c.a1, a2_ = c.a2;
}
float Biquad::run(float x) {
  float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

// The release starts from the level reached at hold, not from s: with a = 0.1 and hold = 0.05 it
// fades from 0.5. Zero a, d or r skips its stage without dividing by zero.
float adsr(float t, float a, float d, float s, float r, float hold) {
  auto held = [&](float u) {
    if (u < 0) return 0.0f;
    if (u < a) return u / a;
    if (u < a + d) return 1.0f - (1.0f - s) * (u - a) / d;
    return s;
  };
  if (t < hold) return held(t);
  float level = held(hold);
  float u = t - hold;
  return u >= r ? 0.0f : level * (1.0f - u / r);
}

float pluck(float t, float attack, float decayTime) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decayTime);
}

float midiHz(float note) {
  return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

void finishEffect(std::vector<float>& s, float peak, float fadeSeconds) {
  // The tiny floor keeps an all-zero buffer from dividing by zero.
  float m = 1e-9f;
  for (float v : s) m = std::max(m, std::fabs(v));
  for (float& v : s) v *= peak / m;
  size_t fade = std::min(s.size(), static_cast<size_t>(fadeSeconds * kSampleRate));
  // The last sample lands on exactly 0; a fade of 4 samples scales by 0.75, 0.5, 0.25, 0.
  for (size_t i = 0; i < fade; ++i) s[s.size() - fade + i] *= 1.0f - (i + 1.0f) / fade;
}

void softLimit(std::vector<float>& s, float drive) {
  float norm = std::tanh(drive);
  for (float& v : s) v = std::tanh(v * drive) / norm;
}

// An empty right channel means mono; otherwise it needs at least as many samples as left, whose
// size sets the count.
bool writeMp3(const std::string& path, const std::vector<float>& left,
              const std::vector<float>& right, int kbps) {
  bool stereo = !right.empty();
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> gf(lame_init(), lame_close);
  lame_set_in_samplerate(gf.get(), kSampleRate);
  lame_set_out_samplerate(gf.get(), kSampleRate);
  lame_set_num_channels(gf.get(), stereo ? 2 : 1);
  lame_set_mode(gf.get(), stereo ? JOINT_STEREO : MONO);
  lame_set_VBR(gf.get(), vbr_off);
  lame_set_brate(gf.get(), kbps);
  lame_set_quality(gf.get(), 5);
  // The Info frame carries encoder delay and padding so decoders can trim them: loops stay
  // sample-exact.
  lame_set_bWriteVbrTag(gf.get(), 1);
  if (lame_init_params(gf.get()) < 0) {
    std::fprintf(stderr, "assetgen: lame rejected the settings for %s\n", path.c_str());
    return false;
  }
  // LAME's worst case for the encode call, 1.25 bytes per sample plus 7200, with extra room for
  // the flush.
  std::vector<unsigned char> out(left.size() * 5 / 4 + 7200 + 16384);
  int n = lame_encode_buffer_ieee_float(gf.get(), left.data(), stereo ? right.data() : left.data(),
                                        static_cast<int>(left.size()), out.data(),
                                        static_cast<int>(out.size()));
  if (n < 0) {
    std::fprintf(stderr, "assetgen: lame failed (%d) on %s\n", n, path.c_str());
    return false;
  }
  int tail = lame_encode_flush(gf.get(), out.data() + n, static_cast<int>(out.size()) - n);
  if (tail < 0) {
    std::fprintf(stderr, "assetgen: lame flush failed on %s\n", path.c_str());
    return false;
  }
  size_t total = static_cast<size_t>(n) + tail;
  unsigned char tag[8192];
  // Must follow the flush, when the totals are known; the tag then overwrites the placeholder
  // frame at the start of the stream.
  size_t tagSize = lame_get_lametag_frame(gf.get(), tag, sizeof tag);
  if (tagSize > 0 && tagSize <= total) std::copy(tag, tag + tagSize, out.begin());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(out.data(), 1, total, f) == total;
  // Closing comes first in the test so it happens even after a short write, and its own failure
  // counts too.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "assetgen: short write on %s\n", path.c_str());
  return ok;
}

}  // namespace gen
