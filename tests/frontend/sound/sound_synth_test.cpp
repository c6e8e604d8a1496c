/*
 * Tests the sound synthesiser at two levels. The table tests run generate() once for the whole
 * suite and compare the shared result with a list of expected ids, lengths and loop flags, then
 * measure loudness, loop seams and frequencies on the samples. The primitive tests build a fresh
 * synth or call its static functions and check small buffers by hand-computed values. Lengths are
 * recomputed here with the same truncating arithmetic as the sample counts they are compared to,
 * so those comparisons are exact.
 */
#include "frontend/sound/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace quorl {
namespace {

using Buf = SoundSynth::Buf;
constexpr double SR = SoundSynth::SR;

// Truncates, so a product that lands just under a whole number loses a sample. That is why tests
// needing an exact count add 1e-9 to the seconds.
size_t n(double d) { return static_cast<size_t>(d * SR); }
// A buffer of `a` samples with one of `b` mixed in at `at` seconds.
size_t mix(size_t a, double at, size_t b) { return std::max(a, n(at) + b); }
// A loop gives up its crossfade length, because the tail is folded into the head: 10 samples with
// a crossfade of 4 leave 6.
size_t loop(size_t len, double xfade) { return len - n(xfade); }

// Power of one frequency over samples [from, to) (Goertzel).
template <class V>
double power(const V& s, double freq, size_t from = 0, size_t to = SIZE_MAX) {
  // The default end of SIZE_MAX is cut to the buffer here, so leaving it out means "up to the last
  // sample".
  to = std::min(to, s.size());
  const double w = 2.0 * std::numbers::pi * freq / SR;
  const double c = 2.0 * std::cos(w);
  double p1 = 0.0, p2 = 0.0;
  for (size_t i = from; i < to; ++i) {
    // The recurrence needs just the two previous states, so one frequency costs one pass and no
    // transform buffer.
    const double p0 = static_cast<double>(s[i]) + c * p1 - p2;
    p2 = p1;
    p1 = p0;
  }
  // The result is not normalised and grows with length and amplitude, so compare powers taken over
  // the same range. A factor of 20 in power is about 4.5 in amplitude.
  return p1 * p1 + p2 * p2 - c * p1 * p2;
}

struct Expected {
  const char* id;
  size_t samples;  // the recipe's length expression
  // A second, hand-readable statement of the length: a wrong expression in `samples` shows up
  // against it.
  double seconds;  // the length as listed, rounded
  bool loop;
};

// Every sound in generation order.
const std::vector<Expected>& expected() {
  // A layered sound ends with its latest part: mag_out has a second part at 0.18 s lasting 0.06 s,
  // so it runs 0.24 s, not 0.05 s. The 16-beat loops work the same way with tempo: 16 * 60 / 132
  // is 7.27 s, less the 0.05 s crossfade gives 7.22 s.
  static const std::vector<Expected> e = {
      {"ar", n(0.42), 0.42, false},
      {"smg", n(0.3), 0.3, false},
      {"pistol", n(0.3), 0.3, false},
      {"sniper", n(1.1), 1.1, false},
      {"shotgun", n(0.75), 0.75, false},
      {"explosion", n(1.6), 1.6, false},
      {"mag_out", mix(n(0.05), 0.18, n(0.06)), 0.24, false},
      {"mag_in", mix(n(0.06), 0.16, n(0.04)), 0.2, false},
      {"pump", mix(mix(mix(n(0.12), 0.1, n(0.05)), 0.2, n(0.1)), 0.3, n(0.05)), 0.35, false},
      {"shell", mix(n(0.05), 0.07, n(0.03)), 0.1, false},
      {"dry", n(0.025), 0.025, false},
      {"hit", mix(n(0.02), 0.03, n(0.02)), 0.05, false},
      {"kill", mix(n(0.12), 0.07, n(0.3)), 0.37, false},
      {"headshot", mix(n(0.25), 0.0, n(0.03)), 0.25, false},
      {"step", n(0.11), 0.11, false},
      {"land", n(0.22), 0.22, false},
      {"slide", n(0.6), 0.6, false},
      {"whoosh", n(0.32), 0.32, false},
      {"swish", n(0.18), 0.18, false},
      {"hurt", n(0.2), 0.2, false},
      {"bounce", mix(n(0.06), 0.0, n(0.03)), 0.06, false},
      {"ui", n(0.07), 0.07, false},
      {"ui_back", n(0.08), 0.08, false},
      {"beep", n(0.12), 0.12, false},
      {"go", n(0.4), 0.4, false},
      {"streak", mix(mix(n(0.12), 0.11, n(0.12)), 0.22, n(0.3)), 0.52, false},
      {"win", mix(n(0.5), 0.25, n(0.9)), 1.15, false},
      {"lose", mix(n(0.5), 0.3, n(0.9)), 1.2, false},
      {"door", n(0.9), 0.9, false},
      {"glitch", n(0.9), 0.9, false},
      {"jet", n(2.6), 2.6, false},
      {"hum", n(2.0), 2.0, true},
      {"wind", loop(n(3.5), 0.6), 2.9, true},
      {"steam", loop(n(2.6), 0.5), 2.1, true},
      {"machine", n(2.0), 2.0, true},
      {"water", loop(n(4.6), 0.6), 4.0, true},
      {"crickets", n(2.0), 2.0, true},
      {"alarm", n(1.0), 1.0, true},
      {"drip", n(0.09), 0.09, false},
      {"pickup", mix(mix(n(0.025), 0.06, n(0.03)), 0.1, n(0.12)), 0.22, false},
      {"squelch", mix(n(0.16), 0.02, n(0.14)), 0.16, false},
      {"splash", n(0.32), 0.32, false},
      {"gulp", mix(n(0.1), 0.17, n(0.12)), 0.29, false},
      {"crate", n(0.2), 0.2, false},
      {"pop", n(0.25), 0.25, false},
      {"crash", n(0.7), 0.7, false},
      {"glass", n(0.6), 0.6, false},
      {"steamhit", n(0.25), 0.25, false},
      {"roar", n(3.0), 3.0, false},
      {"crack", n(0.5), 0.5, false},
      {"whisper", n(1.3), 1.3, false},
      {"bubbles", n(0.9), 0.9, false},
      {"touch", n(0.08), 0.08, false},
      {"breath", mix(n(0.8), 0.85, n(0.9)), 1.75, false},
      {"scuttle", n(0.7), 0.7, false},
      {"pipewater", n(1.6), 1.6, false},
      {"heart", mix(n(0.14), 0.28, n(0.14)), 0.42, false},
      {"waves", loop(n(8.0), 0.8), 7.2, true},
      {"bang", n(0.9), 0.9, false},
      {"creak", n(0.7), 0.7, false},
      {"knock", mix(mix(n(0.05), 0.15, n(0.05)), 0.3, n(0.05)), 0.35, false},
      {"pound", n(0.35), 0.35, false},
      {"chitter", n(0.5), 0.5, false},
      {"rain", loop(n(3.0), 0.5), 2.5, true},
      {"furnace", loop(n(3.0), 0.6), 2.4, true},
      {"chatter", loop(n(5.0), 0.6), 4.4, true},
      {"growl", n(0.9), 0.9, false},
      {"shriek", n(1.3), 1.3, false},
      {"garble", n(1.1), 1.1, false},
      {"invite", n(9.5 * 0.2), 1.9, false},
      {"squeal", n(0.5), 0.5, false},
      {"flutter", n(0.34), 0.34, false},
      {"swing", loop(n(16 * 60.0 / 132.0), 0.05), 7.22, true},
      {"party", loop(n(16 * 60.0 / 104.0), 0.05), 9.18, true},
      {"toon", loop(n(16 * 60.0 / 152.0), 0.05), 6.27, true},
  };
  return e;
}

// One synthesis shared by the table tests (it takes a moment under the sanitizers).
class Synthesis : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the suite's first test, so the tests must treat the shared
  // sounds as read-only.
  static void SetUpTestSuite() {
    auto* synth = new SoundSynth();
    sounds = new std::vector<SoundSynth::Sound>(synth->generate());
    // The counter lives in the synth, so it is copied after generate() has run and before the
    // synth is deleted.
    nonfinite = synth->nonfinite;
    delete synth;
  }
  static void TearDownTestSuite() {
    delete sounds;
    sounds = nullptr;
  }
  // An unknown id records a failure but does not stop the test. The caller goes on with an empty
  // sound, whose power is 0, so its "greater than" checks fail too instead of crashing.
  static const SoundSynth::Sound& get(const std::string& id) {
    for (const auto& s : *sounds)
      if (s.id == id) return s;
    // Static because a reference to it is returned and must outlive the call.
    static const SoundSynth::Sound none;
    ADD_FAILURE() << "no sound " << id;
    return none;
  }
  // Static because GoogleTest builds a new fixture object for each test, while the synthesis has
  // to survive between them.
  static std::vector<SoundSynth::Sound>* sounds;
  static int nonfinite;
};
std::vector<SoundSynth::Sound>* Synthesis::sounds = nullptr;
int Synthesis::nonfinite = 0;

TEST_F(Synthesis, EverySoundInOrderWithItsLengthAndLoopFlag) {
  const auto& e = expected();
  // Sizes are asserted, not just expected, since the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(sounds->size(), e.size());
  ASSERT_EQ(e.size(), static_cast<size_t>(SoundSynth::SOUND_COUNT));
  int loops = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    const auto& s = (*sounds)[i];
    SCOPED_TRACE(e[i].id);
    EXPECT_EQ(s.id, e[i].id) << "generation order at " << i;
    EXPECT_EQ(s.samples.size(), e[i].samples);
    // Rounding to two decimals is off by up to 0.005 s; the rest of the tolerance covers the
    // truncation to whole samples.
    EXPECT_NEAR(static_cast<double>(s.samples.size()) / SR, e[i].seconds, 0.006);
    EXPECT_EQ(s.loop, e[i].loop);
    loops += s.loop;
  }
  EXPECT_EQ(loops, SoundSynth::LOOP_COUNT);
}

TEST_F(Synthesis, EverySampleFiniteAndEverySoundAudible) {
  EXPECT_EQ(nonfinite, 0);
  for (const auto& s : *sounds) {
    int16_t peak = 0;
    for (int16_t v : s.samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_GT(peak, 300) << s.id << " is (nearly) silent";
    // 32000 is the value that full level 1.0 quantises to, so no sound may exceed it.
    EXPECT_LE(peak, 32000) << s.id;
  }
}

TEST_F(Synthesis, TwoSynthesesAreIdentical) {
  // A new synth has to start from the same noise state as the first, otherwise the noisy sounds
  // would differ.
  SoundSynth again;
  const auto second = again.generate();
  ASSERT_EQ(second.size(), sounds->size());
  for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(second[i].samples, (*sounds)[i].samples) << second[i].id;
}

// Each loop's last sample runs into its first no more steeply than the
// sound moves anyway. `machine` is left out: its noise jumps at the seam.
TEST_F(Synthesis, LoopsRunOnWithoutASeam) {
  for (const auto& s : *sounds) {
    if (!s.loop || s.id == "machine") continue;
    double e = 0.0;
    for (size_t i = 1; i < s.samples.size(); ++i) {
      const double d = s.samples[i] - s.samples[i - 1];
      e += d * d;
    }
    // The root mean square of the sample-to-sample steps is the yardstick for how fast this sound
    // normally moves.
    const double rms_step = std::sqrt(e / static_cast<double>(s.samples.size() - 1));
    const double seam = std::abs(static_cast<double>(s.samples.front()) - s.samples.back());
    // The added 3 keeps very quiet loops from failing on integer rounding. With a typical step of
    // 100 the seam may jump by 303.
    EXPECT_LE(seam, 3.0 * rms_step + 3.0) << s.id << " (typical step " << rms_step << ")";
  }
}

TEST_F(Synthesis, TonesSoundAtTheirFrequencies) {
  const auto& beep = get("beep").samples;
  EXPECT_GT(power(beep, 990), 20 * power(beep, 890));
  EXPECT_GT(power(beep, 990), 20 * power(beep, 1090));

  const auto& alarm = get("alarm").samples;
  // The alarm holds one pitch in each half, so each half is measured by itself.
  const size_t half = alarm.size() / 2;
  EXPECT_GT(power(alarm, 620, 0, half), 20 * power(alarm, 830, 0, half));
  EXPECT_GT(power(alarm, 830, half), 20 * power(alarm, 620, half));

  const auto& hum = get("hum").samples;
  // The hum's partials are compared with frequencies lying between them, where little energy
  // belongs.
  for (double f : {60.0, 120.0, 240.0, 360.0})
    for (double off : {90.0, 180.0, 300.0}) EXPECT_GT(power(hum, f), 20 * power(hum, off)) << f << " vs " << off;
}

TEST_F(Synthesis, CricketsAreSilentWhileBothGatesAreClosed) {
  const auto& c = get("crickets").samples;
  // The gate pattern repeats each second of the two-second loop, so both seconds are checked in
  // the same windows.
  for (double sec : {0.0, 1.0})
    for (auto [lo, hi] : {std::pair{0.42, 0.5}, std::pair{0.8, 1.0}})
      for (size_t i = n(sec + lo) + 1; i < n(sec + hi) && i < c.size(); ++i) ASSERT_EQ(c[i], 0) << "sample " << i;
  // and not silent while a gate is open
  EXPECT_GT(power(c, 4300, 0, n(0.42)), 0.0);
}

TEST(SoundPrimitives, WavQuantisation) {
  SoundSynth s;
  // The inputs cover full level, clamping on both sides, a value too small to register (-0.00001 *
  // 32000 is -0.32, giving 0) and non-finite values, which become 0 and are counted.
  const auto q = s._wav({1.0, -1.5, -0.00001, 0.5, 2.0, std::nan(""), INFINITY});
  EXPECT_EQ(q, (std::vector<int16_t>{32000, -32000, 0, 16000, 32000, 0, 0}));
  EXPECT_EQ(s.nonfinite, 2);
}

TEST(SoundPrimitives, ToneStartsAtZeroAndFadesOut) {
  const Buf t = SoundSynth::_tone(0.1, 440, 440, 0, 0.6);
  ASSERT_EQ(t.size(), n(0.1));
  EXPECT_EQ(t.front(), 0.0);
  // The fade need not reach exactly zero; the last sample may keep 1/120 of the level, here 0.005.
  EXPECT_LE(std::abs(t.back()), 0.6 / 120.0 + 1e-9);
  double mid = 0.0;
  // Leaves out 200 samples at each end so that the peak is taken from the steady part, away from
  // the fades.
  for (size_t i = 200; i < t.size() - 200; ++i) mid = std::max(mid, std::abs(t[i]));
  EXPECT_NEAR(mid, 0.6, 0.01);
}

TEST(SoundPrimitives, SequencerNoteAtItsMidiFrequency) {
  // key 81 is 880 Hz
  const Buf s = SoundSynth::_seq({{81, 0, 4}}, 0.25, 4, 0, 1.0);
  ASSERT_EQ(s.size(), n(1.0));
  // 830 and 932 Hz are the neighbouring semitones, so a key that is off by one fails.
  EXPECT_GT(power(s, 880), 20 * power(s, 830));
  EXPECT_GT(power(s, 880), 20 * power(s, 932));
  // A note running past the buffer's end is cut there.
  const Buf cut = SoundSynth::_seq({{69, 3, 4}}, 0.25, 4, 0, 1.0);
  ASSERT_EQ(cut.size(), n(1.0));
  // The note starts at step 3, which is 0.75 s, so 0.9 s lies inside the part that is kept.
  EXPECT_NE(cut[n(0.9)], 0.0);
}

// One draw per sample for the noisy primitives, none for the tone: the
// sounds after them depend on it.
TEST(SoundPrimitives, DrawsOnePerSample) {
  struct Case {
    const char* name;
    std::function<Buf(SoundSynth&)> make;
    size_t draws;
  };
  const std::vector<Case> cases = {
      {"noise burst", [](SoundSynth& s) { return s._noise_burst(0.01, 10, 900, 200, 60, 0.5, 10, 1.0); }, n(0.01)},
      {"click", [](SoundSynth& s) { return s._click(1000, 0.02, 0.5); }, n(0.02)},
      {"filtered noise", [](SoundSynth& s) { return s._filtered_noise(0.03, 500, 900, 0.5, 0.1); }, n(0.03)},
      {"tone", [](SoundSynth&) { return SoundSynth::_tone(0.03, 500, 900, 1, 0.5); }, 0},
  };
  for (const Case& c : cases) {
    // Two new synths start in the same state. After the primitive has run on one and `draws` plain
    // draws on the other, their next values agree if the primitive consumed that many.
    SoundSynth used, ref;
    c.make(used);
    for (size_t i = 0; i < c.draws; ++i) ref.draw();
    EXPECT_EQ(used.draw(), ref.draw()) << c.name;
  }
}

TEST(SoundPrimitives, MixBeyondTheEndGrowsWithSilence) {
  Buf a{1.0, 1.0};
  SoundSynth::_mix(a, {0.5}, 22.0 / SR + 1e-9);
  // The added sample sits at index 22, so the buffer must grow from 2 to 23 samples, with the gap
  // zeroed.
  ASSERT_EQ(a.size(), 23u);
  for (size_t i = 2; i < 22; ++i) EXPECT_EQ(a[i], 0.0);
  EXPECT_EQ(a[22], 0.5);
}

TEST(SoundPrimitives, ZeroFadeAndZeroCrossfadeStayFinite) {
  SoundSynth s;
  const Buf f = s._filtered_noise(0.01, 1000, 1000, 0.5, 0.0);
  for (double v : f) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NE(f.front(), 0.0) << "no fade means full level from the first sample";
  // With no crossfade there is nothing to fold, and the buffer has to come back unchanged.
  EXPECT_EQ(SoundSynth::_loopify(f, 0.0), f);
}

TEST(SoundPrimitives, LoopifyFadesTheTailIntoTheHead) {
  Buf b(10);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<double>(i);
  // a crossfade of 4 samples
  const Buf l = SoundSynth::_loopify(b, 4.0 / SR + 1e-9);
  ASSERT_EQ(l.size(), 6u);
  // The head's weight rises as i / 4 while the tail's falls: index 0 is pure b[6], and index 2 is
  // half of b[2] and half of b[8], which is 5.
  EXPECT_EQ(l[0], 6.0);  // all tail
  EXPECT_EQ(l[2], 2.0 * 0.5 + 8.0 * 0.5);
  EXPECT_EQ(l[5], 5.0);  // untouched, and it runs into l[0] = b[6]
}

}  // namespace
}  // namespace quorl
