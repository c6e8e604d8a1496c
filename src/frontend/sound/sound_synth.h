// SoundSynth: every sound of the game, computed in code. A handful of signal
// primitives (noise bursts with a thump, tones, clicks, swept filtered noise,
// mixing, loop crossfades, envelopes, a note sequencer, a band-pass) and one
// recipe per sound id, run in a fixed order from one seeded generator so that
// every start makes the same samples. Sfx runs `generate` on its worker; the
// object is used by one thread only.
#pragma once

#include "engine/math/rng.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class SoundSynth {
 public:
  static constexpr int SR = 22050;
  static constexpr uint64_t SEED = 1337;
  static constexpr int SOUND_COUNT = 75;
  static constexpr int LOOP_COUNT = 14;

  using Buf = std::vector<double>;
  // One finished sound: 16-bit mono at SR; a loop repeats the whole buffer.
  struct Sound {
    std::string id;
    std::vector<int16_t> samples;
    bool loop = false;
  };
  // A note of the sequencer: MIDI key, start and length in beats.
  struct Note {
    double key = 69.0;
    double start = 0.0;
    double len = 1.0;
  };

  explicit SoundSynth(uint64_t seed = SEED) : _rng(seed) {}

  // The whole table: the match sounds, then the exploration sounds, in
  // their fixed order (draw order depends on it).
  std::vector<Sound> generate();

  // Samples of a duration: the whole part of dur x SR.
  static size_t n_of(double dur);
  // One uniform draw in 0..1.
  double draw() { return static_cast<double>(_rng.randf()); }

  // primitives
  Buf _noise_burst(double dur, double decay, double lp_start, double lp_end, double thump_f, double thump_amt,
                   double thump_decay, double crack);
  static Buf _tone(double dur, double f0, double f1, double decay, double amp = 0.6, double harm = 0.0);
  Buf _click(double freq, double dur = 0.03, double amp = 0.7);
  Buf _filtered_noise(double dur, double cutoff0, double cutoff1, double amp, double fade = 0.05);
  static Buf& _mix(Buf& a, const Buf& b, double at, double gain = 1.0);
  static Buf _loopify(const Buf& buffer, double xfade);
  static Buf _at(const Buf& buffer, double total);
  static void _env(Buf& buffer, double rate, double depth, double seed = 0.0);
  static Buf _seq(const std::vector<Note>& notes, double beat, double total_beats, int wave, double amp);
  static void _band(Buf& buffer, double lo, double hi);
  // Clamped to -1..1, times 32000, truncated toward zero. A sample that is
  // not finite becomes 0 and is counted in `nonfinite`.
  std::vector<int16_t> _wav(const Buf& buffer);

  // Samples that were not finite when turned into sound (0 when all is well).
  int nonfinite = 0;

 private:
  void _generate_all(std::vector<Sound>& out);
  void _generate_backrooms(std::vector<Sound>& out);
  void _add(std::vector<Sound>& out, const char* id, const Buf& b, bool loop = false);

  Rng _rng;
};

}  // namespace quorl
