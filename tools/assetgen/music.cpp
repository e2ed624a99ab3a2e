// Music tracks rendered from the scores in assets/music/*.txt. A looping track is rendered on a
// circle: a note or echo that rings past the loop's end continues at its start, and the loop is a
// whole number of bars long to the sample, so the decoded file repeats without a seam.
//
// Score format, one statement a line; a word starting with '#' begins a comment:
//   tempo BPM                 a step is a sixteenth note
//   bars N                    loop length in bars of 16 steps
//   once                      a jingle: played once, ends in silence
//   chords C Am F G7 ...      one chord per bar, cycled
//   voice NAME WAVE [KEY VALUE]...   waves: square pulse saw supersaw tri sine bell pluck organ
//       keys: vol pan attack decay sustain release cutoff envcut res detune vibrato delay octave
//   bass NAME PATTERN         per step: r root, o octave up, f fifth, t third, - rest, = hold
//   arp NAME PATTERN          per step: 0 1 2 chord tones, 3 root an octave up, - rest, = hold
//   pad NAME                  the bar's chord held for the whole bar
//   notes NAME TOKEN...       NOTE[:steps] (C#5:2, Bb3) or -[:steps]; repeated to fill the loop
//   drum KIND PATTERN...      kick snare hat openhat crash clap; a pattern per bar, cycled;
//                             x hit, X accent, - rest
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetgen/audio.h"
#include "tools/assetgen/kit.h"

namespace {

using namespace gen;

// Turns each text score into a stereo mp3: parse builds a Score, render mixes it, finish sets the
// level and body hands the result to the encoder. parse puts pattern statements aside until the
// whole score is read, then expands them into one flat list of Events timed in steps. render
// converts steps to samples and adds each event into one shared Stereo buffer, with a second
// buffer collecting what goes to the echo. finish has to run after render, because it scales by
// the peak of the complete mix. A mistake in a score travels up as a ParseError, which body
// reports before going on to the next track.
constexpr int kStepsPerBar = 16;

// Times are in seconds, detune is in cents and vibrato in semitones. delay is the share of the
// signal sent to the echo, not a time; the echo's timing comes from the tempo. octave places bass,
// arp and pad only, since tokens of a notes line carry their own octave.
struct Voice {
  std::string wave = "square";
  float vol = 0.3f, pan = 0, attack = 0.005f, decay = 0.2f, sustain = 0.6f, release = 0.1f;
  float cutoff = 8000, envcut = 0, res = 0.8f, detune = 12, vibrato = 0, delay = 0;
  int octave = 4;
};

// One sound to mix. Exactly one of voice and drum is filled in, and render branches on drum being
// empty. step counts from the start of the score, not from the start of its bar.
struct Event {
  std::string voice;  // empty for drums
  std::string drum;
  long step = 0;
  int lengthSteps = 1;
  float note = 60;
  float velocity = 1;
};

struct Chord {
  int root = 0;  // semitone 0..11 from C
  bool minor = false, seventh = false;
  // Tones are semitones above C and are not folded back into one octave, so they always rise from
  // the root: Am gives 9, 12, 16 and G7 gives 7, 11, 14, 17. Index 1 is the third, which the bass
  // pattern relies on, and a seventh comes last so that indexes 0 to 2 mean the same for all
  // chords.
  std::vector<int> tones() const {
    std::vector<int> t{root, root + (minor ? 3 : 4), root + 7};
    if (seventh) t.push_back(root + 10);
    return t;
  }
};

struct Score {
  float tempo = 120;
  int bars = 8;
  bool once = false;
  std::vector<Chord> chords;
  std::map<std::string, Voice> voices;
  std::vector<Event> events;
};

// Not derived from std::exception, so parse can tell its own messages apart from the exceptions
// that std::stof and std::stoi throw.
class ParseError {
 public:
  explicit ParseError(std::string m) : message(std::move(m)) {}
  std::string message;
};

// Reads a letter and an optional accidental at s[i] and leaves i on the first character after
// them, so that parseChord and parseNote can go on from there.
int pitchClass(const std::string& s, size_t& i) {
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (i >= s.size() || s[i] < 'A' || s[i] > 'G') throw ParseError("bad note name '" + s + "'");
  int pc = base[s[i] - 'A'];
  ++i;
  if (i < s.size() && s[i] == '#')
    ++pc, ++i;
  else if (i < s.size() && s[i] == 'b')
    --pc, ++i;
  // Adding 12 before the remainder keeps a flat from going negative: a Cb chord has 0 - 1 + 12 =
  // 11 as its root.
  return (pc + 12) % 12;
}

Chord parseChord(const std::string& s) {
  size_t i = 0;
  Chord c;
  c.root = pitchClass(s, i);
  if (i < s.size() && s[i] == 'm') c.minor = true, ++i;
  if (i < s.size() && s[i] == '7') c.seventh = true, ++i;
  // Suffixes are accepted only in the order m, then 7, so Am7 parses while A7m leaves a character
  // over and is rejected here.
  if (i != s.size()) throw ParseError("bad chord '" + s + "'");
  return c;
}

// "C#5:2" -> midi note and length in steps; "-:4" -> a rest (note < 0).
void parseNote(const std::string& tok, float& note, int& steps) {
  std::string name = tok;
  steps = 1;
  size_t colon = tok.find(':');
  if (colon != std::string::npos) {
    name = tok.substr(0, colon);
    steps = std::atoi(tok.substr(colon + 1).c_str());
    // atoi gives 0 for text that is not a number, so this check catches that as well. The lower
    // bound also matters to the fill loop at the end of parse, which would never advance on a
    // length of 0.
    if (steps < 1 || steps > 256) throw ParseError("bad length in '" + tok + "'");
  }
  if (name == "-") {
    note = -1;
    return;
  }
  size_t i = 0;
  int pc = pitchClass(name, i);
  if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
    throw ParseError("note '" + tok + "' needs an octave");
  int octave = name[i] - '0';
  // The octave is a single digit, so anything after it is an error.
  if (i + 1 != name.size()) throw ParseError("bad note '" + tok + "'");
  // MIDI numbering with C4 at 60: C#5 has pc 1 and octave 5, giving 12 * 6 + 1 = 73.
  note = static_cast<float>(12 * (octave + 1) + pc);
}

Score parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ParseError("cannot read " + path);
  Score sc;
  std::map<std::string, long> cursor;  // next free step of each hand-written voice
  std::string line;
  int lineNo = 0;
  // A statement kept for the second pass. voice holds the drum kind when kind is drum, and line
  // lets an error found later still point at its source line.
  struct Pending {
    std::string kind, voice;
    std::vector<std::string> args;
    int line;
  };
  std::vector<Pending> pending;  // generators need the whole header first
  while (std::getline(in, line)) {
    ++lineNo;
    // '#' opens a comment at the start of a word; inside a note name it is a sharp.
    for (size_t k = 0; k < line.size(); ++k)
      if (line[k] == '#' && (k == 0 || std::isspace(static_cast<unsigned char>(line[k - 1])))) {
        line.resize(k);
        break;
      }
    std::istringstream words(line);
    std::string cmd;
    if (!(words >> cmd)) continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    try {
      if (cmd == "tempo" && args.size() == 1) {
        sc.tempo = std::stof(args[0]);
        if (sc.tempo < 30 || sc.tempo > 300) throw ParseError("tempo must be 30 to 300");
      } else if (cmd == "bars" && args.size() == 1) {
        sc.bars = std::stoi(args[0]);
        if (sc.bars < 1 || sc.bars > 64) throw ParseError("bars must be 1 to 64");
      } else if (cmd == "once" && args.empty()) {
        sc.once = true;
      } else if (cmd == "chords" && !args.empty()) {
        for (const auto& a : args) sc.chords.push_back(parseChord(a));
      } else if (cmd == "voice" && args.size() >= 2 && args.size() % 2 == 0) {
        Voice v;
        v.wave = args[1];
        static const char* waves[] = {"square", "pulse", "saw",   "supersaw", "tri",
                                      "sine",   "bell",  "pluck", "organ"};
        bool known = false;
        for (const char* w : waves) known = known || v.wave == w;
        if (!known) throw ParseError("unknown wave '" + v.wave + "'");
        for (size_t k = 2; k < args.size(); k += 2) {
          const std::string& key = args[k];
          float val = std::stof(args[k + 1]);
          if (key == "vol")
            v.vol = val;
          else if (key == "pan")
            v.pan = val;
          else if (key == "attack")
            v.attack = std::max(0.0005f, val);
          else if (key == "decay")
            v.decay = std::max(0.001f, val);
          else if (key == "sustain")
            v.sustain = val;
          else if (key == "release")
            v.release = std::max(0.002f, val);
          else if (key == "cutoff")
            v.cutoff = val;
          else if (key == "envcut")
            v.envcut = val;
          else if (key == "res")
            v.res = std::max(0.3f, val);
          else if (key == "detune")
            v.detune = val;
          else if (key == "vibrato")
            v.vibrato = val;
          else if (key == "delay")
            v.delay = val;
          else if (key == "octave")
            v.octave = static_cast<int>(val);
          else
            throw ParseError("unknown voice key '" + key + "'");
        }
        // A later voice line with the same name replaces the whole voice, including keys it does
        // not mention. Since patterns are expanded after the last line, the replacement also
        // applies to patterns written above it.
        sc.voices[args[0]] = v;
      } else if ((cmd == "bass" || cmd == "arp") && args.size() == 2) {
        pending.push_back({cmd, args[0], {args[1]}, lineNo});
      } else if (cmd == "pad" && args.size() == 1) {
        pending.push_back({cmd, args[0], {}, lineNo});
      } else if (cmd == "notes" && args.size() >= 2) {
        pending.push_back({cmd, args[0], {args.begin() + 1, args.end()}, lineNo});
      } else if (cmd == "drum" && args.size() >= 2) {
        pending.push_back({cmd, args[0], {args.begin() + 1, args.end()}, lineNo});
      } else {
        throw ParseError("cannot read '" + cmd + "' with " + std::to_string(args.size()) +
                         " arguments");
      }
    } catch (const ParseError& e) {
      throw ParseError(path + ":" + std::to_string(lineNo) + ": " + e.message);
    } catch (const std::exception&) {
      throw ParseError(path + ":" + std::to_string(lineNo) + ": bad number");
    }
  }
  // A default Chord is C major, so the generators can index the chord list without checking for an
  // empty one.
  if (sc.chords.empty()) sc.chords.push_back(Chord{});
  const long total = static_cast<long>(sc.bars) * kStepsPerBar;
  std::map<std::string, std::vector<std::string>> notesOf;
  for (const Pending& p : pending) {
    try {
      // Checking here rather than in the first pass lets a pattern stand above the voice it uses.
      // It also means the operator[] lookups below find an existing voice instead of inserting a
      // default one.
      if (p.kind != "drum" && !sc.voices.count(p.voice))
        throw ParseError("no voice named '" + p.voice + "'");
      if (p.kind == "notes") {
        auto& list = notesOf[p.voice];
        // Several notes lines for one voice join into a single sequence in file order, so a long
        // melody can be split over lines. They do not play on top of each other.
        list.insert(list.end(), p.args.begin(), p.args.end());
      } else if (p.kind == "bass" || p.kind == "arp") {
        const std::string& pat = p.args[0];
        const Voice& v = sc.voices[p.voice];
        // An index rather than a pointer, because push_back may move the events.
        long last = -1;  // index of the note a '=' extends
        for (long s = 0; s < total; ++s) {
          // The pattern repeats by its own length and not by the bar. One of 12 steps starts again
          // at step 12, in the middle of the first bar, while the chord still changes every 16
          // steps.
          char ch = pat[s % pat.size()];
          const Chord& chord = sc.chords[(s / kStepsPerBar) % sc.chords.size()];
          auto tones = chord.tones();
          float base = 12.0f * (v.octave + 1);
          float note = -1;
          if (p.kind == "bass") {
            if (ch == 'r')
              note = base + chord.root;
            else if (ch == 'o')
              note = base + chord.root + 12;
            else if (ch == 'f')
              note = base + chord.root + 7;
            else if (ch == 't')
              note = base + tones[1];
          } else if (ch >= '0' && ch <= '3') {
            note = ch == '3' ? base + chord.root + 12 : base + tones[ch - '0'];
          }
          // A hold lengthens the event already stored instead of adding one, so "r==-" becomes a
          // single note of 3 steps. A hold with no note before it, or one after a rest, does
          // nothing.
          if (ch == '=') {
            if (last >= 0) ++sc.events[last].lengthSteps;
          } else if (note >= 0) {
            sc.events.push_back({p.voice, "", s, 1, note, 1});
            last = static_cast<long>(sc.events.size()) - 1;
          } else if (ch == '-') {
            last = -1;
          } else {
            throw ParseError(std::string("bad pattern character '") + ch + "'");
          }
        }
      } else if (p.kind == "pad") {
        const Voice& v = sc.voices[p.voice];
        for (int b = 0; b < sc.bars; ++b) {
          const Chord& chord = sc.chords[b % sc.chords.size()];
          // Each chord tone becomes an event of its own lasting the full bar. The lower velocity
          // of 0.6 applies to each of the three or four notes that sound together.
          for (int t : chord.tones())
            sc.events.push_back({p.voice, "", static_cast<long>(b) * kStepsPerBar, kStepsPerBar,
                                 12.0f * (v.octave + 1) + t, 0.6f});
        }
      } else if (p.kind == "drum") {
        static const char* kinds[] = {"kick", "snare", "hat", "openhat", "crash", "clap"};
        bool known = false;
        for (const char* k : kinds) known = known || p.voice == k;
        if (!known) throw ParseError("unknown drum '" + p.voice + "'");
        for (int b = 0; b < sc.bars; ++b) {
          const std::string& pat = p.args[b % p.args.size()];
          if (pat.size() != kStepsPerBar) throw ParseError("a drum pattern needs 16 steps");
          for (int s = 0; s < kStepsPerBar; ++s) {
            if (pat[s] == '-') continue;
            if (pat[s] != 'x' && pat[s] != 'X') throw ParseError("drum steps are x, X or -");
            sc.events.push_back({"", p.voice, static_cast<long>(b) * kStepsPerBar + s, 1, 0,
                                 pat[s] == 'X' ? 1.0f : 0.7f});
          }
        }
      }
    } catch (const ParseError& e) {
      throw ParseError(path + ":" + std::to_string(p.line) + ": " + e.message);
    }
  }
  for (const auto& [voice, tokens] : notesOf) {
    std::vector<std::pair<float, int>> seq;
    for (const auto& t : tokens) {
      float note;
      int steps;
      try {
        parseNote(t, note, steps);
      } catch (const ParseError& e) {
        throw ParseError(path + ": voice " + voice + ": " + e.message);
      }
      seq.emplace_back(note, steps);
    }
    // Repeats the sequence until the score is full and cuts the last round short: 48 steps of
    // notes in a 128-step score play twice and then for 32 steps more. The test inside the inner
    // loop is what stops mid-sequence. A last note may still be longer than the steps left;
    // Stereo::add decides what happens to the excess.
    for (long s = 0; s < total;)
      for (const auto& [note, steps] : seq) {
        if (s >= total) break;
        if (note >= 0) sc.events.push_back({voice, "", s, steps, note, 1});
        s += steps;
      }
  }
  return sc;
}

// --- rendering ---

struct Stereo {
  std::vector<float> l, r;
  bool wrap;
  void add(long i, float v, float pan) {
    if (wrap) {
      // A remainder rather than one subtraction, so a sound longer than the whole loop can go
      // round more than once.
      i %= static_cast<long>(l.size());
    } else if (i >= static_cast<long>(l.size())) {
      return;
    }
    // Equal-power panning: the squares of the two gains add up to 1, so loudness holds as a sound
    // moves. At pan 0 both sides get about 0.71; at pan 1 the left gets 0 and the right gets 1.
    // pan has to stay within -1 to 1 for the square roots.
    l[i] += v * std::sqrt(0.5f * (1 - pan));
    r[i] += v * std::sqrt(0.5f * (1 + pan));
  }
};

// One sample of the voice's wave. phase is in cycles from 0 to 1 and dt is the cycles moved per
// sample, which the Blep waves need to smooth their jumps. supersaw is absent because renderNote
// layers it itself.
float oscillator(const Voice& v, float phase, float dt, float t, float hz) {
  const std::string& w = v.wave;
  if (w == "square") return squareBlep(phase, dt);
  if (w == "pulse") return squareBlep(phase, dt, 0.25f);
  if (w == "saw") return sawBlep(phase, dt);
  if (w == "tri") return triangle(phase);
  if (w == "sine") return sine(phase);
  if (w == "organ") return sine(phase) * 0.6f + sine(phase * 2) * 0.3f + sine(phase * 4) * 0.15f;
  if (w == "bell")
    return std::sin(kTau * phase + 1.8f * std::exp(-t * 5) * std::sin(kTau * hz * 3.5f * t));
  if (w == "pluck") return sawBlep(phase, dt);
  return 0;
}

void renderNote(const Voice& v, const Event& e, long start, long hold, Stereo& out, Stereo& send) {
  float holdSec = static_cast<float>(hold) / kSampleRate;
  // The note sounds for its hold and then for its release, so it runs on past its last step into
  // whatever follows.
  long n = hold + static_cast<long>(v.release * kSampleRate);
  float hz = midiHz(e.note);
  // Different starting phases keep the three supersaw layers from beginning in step. Single-layer
  // waves use only index 0, whose phase and detune are both zero.
  float phases[3] = {0, 0.33f, 0.67f};
  // Cents become octaves here and a power of two below: the default 12 gives 0.01 octave, a
  // frequency ratio of about 1.007.
  const float detunes[3] = {0, v.detune / 1200.0f, -v.detune / 1200.0f};
  Biquad lp;
  bool pluck = v.wave == "pluck";
  for (long i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float env = adsr(t, v.attack, v.decay, v.sustain, v.release, holdSec);
    // A plucked string cannot be sustained, so this replaces the voice's attack, decay and sustain
    // with a fixed falling shape; only its release still counts.
    if (pluck) env = adsr(t, 0.002f, 0.5f, 0.0f, v.release, holdSec) * std::exp(-t * 3);
    // Vibrato swings at 5.5 Hz and grows to full depth over the first quarter second, so short
    // notes stay nearly straight.
    float vib = v.vibrato * std::sin(kTau * 5.5f * t) * std::min(1.0f, t / 0.25f);
    float f = hz * std::pow(2.0f, vib / 12.0f);
    float s = 0;
    int layers = v.wave == "supersaw" ? 3 : 1;
    for (int k = 0; k < layers; ++k) {
      float fk = f * std::pow(2.0f, detunes[k]);
      float dt = fk / kSampleRate;
      // The phase is accumulated rather than computed from t, so a changing frequency bends the
      // pitch without a jump in the wave.
      phases[k] += dt;
      phases[k] -= std::floor(phases[k]);
      s += layers == 3 ? sawBlep(phases[k], dt) * 0.5f : oscillator(v, phases[k], dt, t, fk);
    }
    // The filter is retuned every 16 samples, which saves recomputing it for each one. i = 0
    // qualifies, so it is set before its first use.
    if ((i & 15) == 0) {
      float cut = v.cutoff + v.envcut * std::exp(-t / std::max(0.01f, v.decay));
      if (pluck) cut = v.cutoff + v.envcut * std::exp(-t * 18);
      lp.lowpass(cut, v.res);
    }
    float x = lp.run(s) * env * v.vol * e.velocity;
    out.add(start + i, x, v.pan);
    if (v.delay > 0) send.add(start + i, x * v.delay, v.pan);
  }
}

void renderDrum(const std::string& kind, float vel, long start, Stereo& out, uint32_t seed) {
  // The noise, filter and phase live outside the lambdas and are captured by reference, so they
  // carry over from sample to sample. hit therefore has to call g once per sample, in order.
  Noise n(seed);
  Biquad f;
  float phase = 0;
  auto hit = [&](float seconds, const std::function<float(float)>& g, float pan) {
    long len = static_cast<long>(seconds * kSampleRate);
    for (long i = 0; i < len; ++i)
      out.add(start + i, g(static_cast<float>(i) / kSampleRate) * vel, pan);
  };
  if (kind == "kick") {
    hit(
        0.4f,
        [&](float t) {
          // The pitch falls from 155 Hz towards 45 Hz within a fraction of a second, which gives
          // the thump, and tanh adds some grit.
          phase += (45 + 110 * std::exp(-t * 30)) / kSampleRate;
          return std::tanh(2.2f * std::sin(kTau * phase)) * pluck(t, 0.001f, 0.14f) * 0.9f;
        },
        0);
  } else if (kind == "snare") {
    f.bandpass(2200, 0.7f);
    hit(
        0.25f,
        [&](float t) {
          phase += 185.0f / kSampleRate;
          return f.run(n.next()) * pluck(t, 0.001f, 0.07f) * 1.1f +
                 std::sin(kTau * phase) * pluck(t, 0.001f, 0.04f) * 0.4f;
        },
        0.05f);
  } else if (kind == "clap") {
    f.bandpass(1500, 1.2f);
    hit(
        0.25f,
        [&](float t) {
          // Three bursts 12 ms apart, the last with a longer tail, imitate several hands that do
          // not quite clap together.
          float bursts = pluck(t, 0.0005f, 0.008f) + pluck(t - 0.012f, 0.0005f, 0.008f) +
                         pluck(t - 0.024f, 0.0005f, 0.06f);
          return f.run(n.next()) * bursts * 1.4f;
        },
        -0.05f);
  } else if (kind == "hat" || kind == "openhat") {
    f.highpass(7500, 0.7f);
    float decay = kind == "hat" ? 0.025f : 0.12f;
    // Six decay times let the sound die away before it is cut: 0.15 s for hat and 0.72 s for
    // openhat.
    hit(
        decay * 6, [&](float t) { return f.run(n.next()) * pluck(t, 0.0005f, decay) * 0.45f; },
        0.2f);
  } else if (kind == "crash") {
    f.highpass(4500, 0.6f);
    hit(
        1.6f, [&](float t) { return f.run(n.next()) * pluck(t, 0.001f, 0.5f) * 0.35f; }, -0.15f);
  }
}

void render(const Score& sc, Stereo& mix) {
  // Rounded once per step rather than per event, so all steps have the same whole number of
  // samples and the loop length is an exact multiple of it. At tempo 120 a step is 60 / 120 / 4 =
  // 0.125 s.
  const long stepSamples = std::lround(kSampleRate * 60.0 / sc.tempo / 4.0);
  const long loop = stepSamples * kStepsPerBar * sc.bars;
  // A jingle gets three more seconds for releases and echoes to ring out; finish trims what stays
  // silent.
  long length = sc.once ? loop + 3 * kSampleRate : loop;
  mix.l.assign(length, 0);
  mix.r.assign(length, 0);
  mix.wrap = !sc.once;
  Stereo send{std::vector<float>(length, 0), std::vector<float>(length, 0), mix.wrap};
  uint32_t seed = 1;
  for (const Event& e : sc.events) {
    long start = e.step * stepSamples;
    if (!e.drum.empty()) {
      // A new seed per hit keeps repeated drums from sounding identical, while starting from 1
      // makes each run give the same result. Drums go straight to the mix and never reach the
      // echo.
      renderDrum(e.drum, e.velocity, start, mix, seed++);
    } else {
      const Voice& v = sc.voices.at(e.voice);
      renderNote(v, e, start, e.lengthSteps * stepSamples, mix, send);
    }
  }
  // Dotted-eighth echo, ping-ponged; on a loop it runs round the circle until it settles.
  const long d = stepSamples * 3;
  std::vector<float> echoL(length, 0), echoR(length, 0);
  // In a loop the first samples depend on echoes from the end, which are still zero on the first
  // pass. Later passes read the values the previous one left there, and as each repeat is scaled
  // by 0.4 the difference soon vanishes. A jingle has nothing before its start, so one pass is
  // enough.
  int passes = mix.wrap ? 4 : 1;
  for (int p = 0; p < passes; ++p)
    for (long i = 0; i < length; ++i) {
      long j = i - d;
      if (j < 0) {
        if (!mix.wrap) continue;
        j += length;
      }
      // Reading the opposite side makes each repeat change sides, and the 0.4 feedback must stay
      // below 1 or the echoes would grow.
      echoL[i] = send.r[j] + 0.4f * echoR[j];
      echoR[i] = send.l[j] + 0.4f * echoL[j];
    }
  for (long i = 0; i < length; ++i) {
    mix.l[i] += echoL[i] * 0.6f;
    mix.r[i] += echoR[i] * 0.6f;
  }
}

void finish(Stereo& m, bool once) {
  // Starting just above zero avoids a division by zero for a silent track.
  float peak = 1e-6f;
  for (size_t i = 0; i < m.l.size(); ++i)
    peak = std::max({peak, std::fabs(m.l[i]), std::fabs(m.r[i])});
  // The peak is raised to 1.1 and then bent by tanh, so loud parts are gently squeezed and the
  // highest sample lands near 0.80 * 0.86 = 0.69.
  float g = 1.1f / peak;
  for (size_t i = 0; i < m.l.size(); ++i) {
    m.l[i] = std::tanh(m.l[i] * g) * 0.86f;
    m.r[i] = std::tanh(m.r[i] * g) * 0.86f;
  }
  if (once) {
    size_t end = m.l.size();
    while (end > 0 && std::fabs(m.l[end - 1]) < 1e-3f && std::fabs(m.r[end - 1]) < 1e-3f) --end;
    m.l.resize(end);
    m.r.resize(end);
    // Fades over at most a twentieth of a second and reaches exactly 0 on the last sample, so the
    // cut makes no click. If the track was all silence, fade is 0 and the loop with its division
    // is skipped.
    size_t fade = std::min<size_t>(end, kSampleRate / 20);
    for (size_t i = 0; i < fade; ++i) {
      float k = 1 - (i + 1.0f) / fade;
      m.l[end - fade + i] *= k;
      m.r[end - fade + i] *= k;
    }
  }
}

void body(Out& out, const std::string& only) {
  const char* tracks[] = {"tsujo", "tsujo2",   "tsujo3",   "tsujo4", "boss1",
                          "boss2", "lastboss", "zenmetsu", "stage",  "win"};
  bool found = false;
  for (const char* t : tracks) {
    std::string file = std::string(t) + ".mp3";
    // The filter is compared with the output name, so it has to be boss1.mp3 and not boss1.
    if (!only.empty() && only != file) continue;
    // Set before parsing, so a track whose score is broken is not also reported as unknown.
    found = true;
    try {
      Score sc = parse(std::string("music/") + t + ".txt");
      Stereo m;
      render(sc, m);
      finish(m, sc.once);
      out.mp3(file, m.l, m.r, 160);
    } catch (const ParseError& e) {
      out.fail(e.message);
    }
  }
  if (!found) out.fail("no track named '" + only + "'");
}

}  // namespace

int main(int argc, char** argv) {
  return gen::runGroup(argc, argv, body);
}
