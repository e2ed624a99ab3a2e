// Sound synthesis for the asset builder: oscillators, noise, envelopes, filters, and MP3 output
// through libmp3lame with a gapless (encoder delay and padding) header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

constexpr int kSampleRate = 44100;
constexpr float kTau = 6.28318530718f;

float sine(float phase);  // phase in cycles
float saw(float phase);   // naive, for low notes and noise-like timbres
float square(float phase, float duty = 0.5f);
float triangle(float phase);
// Band-limited saw and square (polyBLEP), for bright notes without aliasing.
float sawBlep(float phase, float phaseStep);
float squareBlep(float phase, float phaseStep, float duty = 0.5f);

// White noise in [-1, 1] from a deterministic generator.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed | 1u) {}
  float next();

 private:
  uint32_t state_;
};

// Two-pole filter (RBJ biquad). Parameters may change every sample.
class Biquad {
 public:
  void lowpass(float hz, float q);
  void highpass(float hz, float q);
  void bandpass(float hz, float q);
  float run(float x);

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Attack-decay-sustain-release amplitude at time t of a note held for `hold` seconds.
float adsr(float t, float attack, float decay, float sustain, float release, float hold);
// Exponential decay from 1 at t = 0, after an attack of `attack` seconds.
float pluck(float t, float attack, float decayTime);
float midiHz(float note);

// Peak-normalises to `peak` and fades the last `fadeSeconds` to silence (effects).
void finishEffect(std::vector<float>& s, float peak, float fadeSeconds);
// Soft saturation that keeps peaks under 1 without a hard clip.
void softLimit(std::vector<float>& s, float drive);

// Writes an MP3 file; `right` empty for mono. Returns false (with a message) on failure.
bool writeMp3(const std::string& path, const std::vector<float>& left,
              const std::vector<float>& right, int kbps);

}  // namespace gen
