/*
 * Computes the game's sounds as buffers of doubles and converts them to 16-bit samples. generate
 * runs the match recipes and then the exploration recipes; each one builds buffers with the
 * primitives, layers them with _mix and passes the result to _add, which converts it and appends
 * it to the table. The noise primitives and several recipes share one generator, so a changed
 * duration, count or order of draws alters the noise in what follows. A second generate on the
 * same object continues that sequence instead of repeating the first table.
 */
#include "frontend/sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorl {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * std::numbers::pi;
constexpr double SRD = static_cast<double>(SoundSynth::SR);

double lerp(double a, double b, double k) { return a + (b - a) * k; }

// One-pole low-pass coefficient of a cutoff frequency.
double pole(double cutoff) { return std::clamp(cutoff / (cutoff + SRD / TAU), 0.0, 1.0); }

double tsec(size_t i) { return static_cast<double>(i) / SRD; }

double frac(double x) { return x - std::floor(x); }

}  // namespace

size_t SoundSynth::n_of(double dur) {
  const double n = dur * SRD;
  // Written as a negated test so that NaN ends here too, along with zero and negative durations;
  // converting NaN to size_t would be undefined.
  if (!(n > 0.0)) return 0;
  // The fraction is cut off, not rounded: 0.025 s is 551.25 samples and gives 551.
  return static_cast<size_t>(n);
}

// --- primitives ------------------------------------------------------------------------

SoundSynth::Buf SoundSynth::_noise_burst(double dur, double decay, double lp_start, double lp_end, double thump_f,
                                         double thump_amt, double thump_decay, double crack) {
  const size_t n = n_of(dur);
  Buf out(n);
  double y = 0.0, phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = tsec(i);
    const double k = dur > 0.0 ? t / dur : 1.0;
    // The cutoff sweep is over at 40% of the duration, where 2.5 * k reaches 1, and then stays at
    // lp_end. For "ar" that is 9000 down to 1200 Hz within 0.168 s of 0.42 s.
    const double cutoff = lerp(lp_start, lp_end, std::min(2.5 * k, 1.0));
    const double white = 2.0 * draw() - 1.0;
    // One step of a one-pole low-pass: y moves toward the new white value by the coefficient, so a
    // lower cutoff gives slower, duller noise. The coefficient is 0.5 near 3509 Hz, which is SRD /
    // TAU.
    y += pole(cutoff) * (white - y);
    const double env = std::exp(-decay * t);
    // The thump starts at 2.5 times thump_f and drops quickly toward it: 90 Hz begins at 225 Hz
    // and is near 140 Hz after 25 ms.
    const double f = thump_f * (1.0 + 1.5 * std::exp(-40.0 * t));
    // The phase is summed sample by sample because f changes; sin(TAU * f * t) with a moving f
    // would give the wrong pitch.
    phase += TAU * f / SRD;
    double v = 1.6 * y * env + thump_amt * std::sin(phase) * std::exp(-thump_decay * t);
    // The crack is the same white value as the noise of this sample.
    if (t < 0.004) v += white * crack * (1.0 - t / 0.004);
    // The last 200 samples, about 9 ms, ramp down to 1/200 so that the cut end does not click. A
    // burst shorter than 200 samples starts below full level.
    out[i] = v * std::min(1.0, static_cast<double>(n - i) / 200.0);
  }
  return out;
}

// Sums a sine and its second and third harmonics from one shared phase, so the harmonics follow
// the glide from f0 to f1. It draws nothing, so a tone can be changed without moving the noise of
// later sounds.
SoundSynth::Buf SoundSynth::_tone(double dur, double f0, double f1, double decay, double amp, double harm) {
  const size_t n = n_of(dur);
  Buf out(n);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = tsec(i);
    const double f = lerp(f0, f1, dur > 0.0 ? t / dur : 0.0);
    phase += TAU * f / SRD;
    const double v = std::sin(phase) + harm * std::sin(2.0 * phase) + 0.5 * harm * std::sin(3.0 * phase);
    // Besides the decay, 40 samples of fade-in and 120 of fade-out keep both ends near zero. The
    // sum can reach amp * (1 + 1.5 * harm), which is worth checking against 1 when layering.
    out[i] = v * amp * std::exp(-decay * t) * std::min(1.0, static_cast<double>(i) / 40.0) *
             std::min(1.0, static_cast<double>(n - i) / 120.0);
  }
  return out;
}

// The decay rate is fixed, so dur only decides where the tail is cut: at 0.025 s the level is down
// to about 3%. The noise part has no fade-in, which keeps the attack sharp. Each sample takes one
// draw, so a new dur shifts the draws of later sounds.
SoundSynth::Buf SoundSynth::_click(double freq, double dur, double amp) {
  const size_t n = n_of(dur);
  Buf out(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = tsec(i);
    const double white = 2.0 * draw() - 1.0;
    out[i] = (0.6 * std::sin(TAU * freq * t) + 0.5 * white) * amp * std::exp(-140.0 * t);
  }
  return out;
}

SoundSynth::Buf SoundSynth::_filtered_noise(double dur, double cutoff0, double cutoff1, double amp, double fade) {
  const size_t n = n_of(dur);
  Buf out(n);
  double y = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // k is a share of the length, and so is fade: 0.1 on a 0.6 s sound gives ramps of 0.06 s at
    // both ends. Above 0.5 the two ramps overlap and full level is not reached.
    const double k = static_cast<double>(i) / static_cast<double>(n);
    const double white = 2.0 * draw() - 1.0;
    y += pole(lerp(cutoff0, cutoff1, k)) * (white - y);
    // No fade at all rather than a division by zero.
    const double edge = fade > 0.0 ? std::min(1.0, k / fade) * std::min(1.0, (1.0 - k) / fade) : 1.0;
    out[i] = y * amp * edge;
  }
  return out;
}

// Adds b into a from at seconds on, growing a with silence when b reaches past its end. The
// returned reference is a itself, so the call can go straight into _add. With at above 0, a and b
// must be different buffers, since growing one would also grow the other during the loop.
SoundSynth::Buf& SoundSynth::_mix(Buf& a, const Buf& b, double at, double gain) {
  const size_t off = n_of(at);
  if (a.size() < off + b.size()) a.resize(off + b.size(), 0.0);
  for (size_t i = 0; i < b.size(); ++i) a[off + i] += gain * b[i];
  return a;
}

// Shortens the buffer by xfade and blends the removed tail over the head. The first output sample
// equals buffer[m], the natural successor of buffer[m - 1] at the end, so the wrap has no jump. A
// 3.5 s buffer with a 0.6 s crossfade gives a 2.9 s loop. A crossfade as long as the buffer leaves
// nothing.
SoundSynth::Buf SoundSynth::_loopify(const Buf& buffer, double xfade) {
  const size_t x = std::min(n_of(xfade), buffer.size());
  const size_t m = buffer.size() - x;
  Buf out(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(m));
  // The tail fades into the head; a crossfade longer than what is kept
  // blends only as far as the kept part goes.
  for (size_t i = 0; i < x && i < m; ++i) {
    const double w = static_cast<double>(i) / static_cast<double>(x);
    out[i] = buffer[i] * w + buffer[m + i] * (1.0 - w);
  }
  return out;
}

// Lays the buffer at the start of total seconds of silence. A longer buffer is not cut, because
// _mix grows the result. Returning by value matters: _mix hands back a reference to the local out.
SoundSynth::Buf SoundSynth::_at(const Buf& buffer, double total) {
  Buf out(n_of(total), 0.0);
  return _mix(out, buffer, 0.0);
}

// Scales each sample by a gain between 1 - depth and 1. The second sine runs at 0.37 of the rate,
// so the swells vary in height instead of repeating evenly.
void SoundSynth::_env(Buf& buffer, double rate, double depth, double seed) {
  for (size_t i = 0; i < buffer.size(); ++i) {
    const double t = tsec(i);
    buffer[i] *= (1.0 - depth) + depth * std::fabs(std::sin(TAU * rate * t + seed) *
                                                    std::sin(TAU * 0.37 * rate * t + 1.0 + seed));
  }
}

SoundSynth::Buf SoundSynth::_seq(const std::vector<Note>& notes, double beat, double total_beats, int wave,
                                 double amp) {
  // The length is fixed here, and notes running past it are cut. Overlapping notes add up, which
  // is how chords are made.
  Buf out(n_of(total_beats * beat), 0.0);
  for (const Note& note : notes) {
    // Equal temperament with key 69 at 440 Hz; twelve keys up doubles it, so 81 gives 880 Hz.
    const double f = 440.0 * std::pow(2.0, (note.key - 69.0) / 12.0);
    const size_t start = n_of(note.start * beat);
    const size_t len = n_of(note.len * beat);
    for (size_t i = 0; i < len && start + i < out.size(); ++i) {
      const double t = tsec(i);
      // Each note rises over 1/60 s and falls over its last 0.03 s, so neighbouring notes join
      // without clicks.
      double level = std::min(1.0, 60.0 * t) * std::min(1.0, static_cast<double>(len - i) / (0.03 * SRD));
      double v = 0.0;
      // Wave 1 is a sustained four-partial tone with a 5.5 Hz tremolo between 0.6 and 1; wave 2 is
      // a plucked tone that decays; other values give a plain sine.
      if (wave == 1) {
        v = 0.6 * std::sin(TAU * f * t) + 0.3 * std::sin(2.0 * TAU * f * t) + 0.2 * std::sin(3.0 * TAU * f * t) +
            0.1 * std::sin(4.0 * TAU * f * t);
        level *= 0.8 + 0.2 * std::sin(TAU * 5.5 * t);
      } else if (wave == 2) {
        v = 0.7 * std::sin(TAU * f * t) + 0.2 * std::sin(3.0 * TAU * f * t);
        level *= std::exp(-5.0 * t);
      } else {
        v = std::sin(TAU * f * t);
      }
      out[start + i] += v * level * amp;
    }
  }
  return out;
}

// Filters in place with two chained low-passes: l follows the input up to hi, h follows l up to
// lo, and their difference keeps what lies between. The clamp keeps the steps stable: 3600 Hz
// gives about 1.03, so kl becomes 1 and l equals the input.
void SoundSynth::_band(Buf& buffer, double lo, double hi) {
  const double kl = std::clamp(TAU * hi / SRD, 0.0, 1.0);
  const double kh = std::clamp(TAU * lo / SRD, 0.0, 1.0);
  double l = 0.0, h = 0.0;
  for (double& x : buffer) {
    l += kl * (x - l);
    h += kh * (l - h);
    x = l - h;
  }
}

std::vector<int16_t> SoundSynth::_wav(const Buf& buffer) {
  std::vector<int16_t> out(buffer.size());
  for (size_t i = 0; i < buffer.size(); ++i) {
    double s = buffer[i];
    // This must come before the clamp, which passes NaN through, and converting NaN to an integer
    // is undefined. The count adds up over calls and is not reset by generate.
    if (!std::isfinite(s)) {
      ++nonfinite;
      s = 0.0;
    }
    // Layers that sum past full scale are clipped here, so recipes may overshoot 1 at the price of
    // distortion.
    out[i] = static_cast<int16_t>(std::trunc(std::clamp(s, -1.0, 1.0) * 32000.0));
  }
  return out;
}

// --- the table -------------------------------------------------------------------------

std::vector<SoundSynth::Sound> SoundSynth::generate() {
  std::vector<Sound> out;
  // This only reserves room. Adding or removing a recipe means updating SOUND_COUNT by hand, and
  // LOOP_COUNT too for a loop; the table now has 39 match and 36 exploration sounds.
  out.reserve(SOUND_COUNT);
  _generate_all(out);
  return out;
}

void SoundSynth::_add(std::vector<Sound>& out, const char* id, const Buf& b, bool loop) {
  out.push_back(Sound{id, _wav(b), loop});
}

// Every draw is its own statement: the order of draws fixes every sample.
void SoundSynth::_generate_all(std::vector<Sound>& out) {
  _add(out, "ar", _noise_burst(0.42, 16, 9000, 1200, 90, 0.7, 22, 0.8));
  _add(out, "smg", _noise_burst(0.3, 24, 10000, 1800, 120, 0.5, 30, 0.7));
  _add(out, "pistol", _noise_burst(0.3, 22, 8000, 1400, 140, 0.6, 28, 0.9));
  _add(out, "sniper", _noise_burst(1.1, 6, 9000, 500, 60, 0.95, 9, 1.0));
  _add(out, "shotgun", _noise_burst(0.75, 9, 6000, 600, 70, 0.9, 12, 1.0));
  _add(out, "explosion", _noise_burst(1.6, 3.6, 3000, 180, 42, 1.0, 5, 1.0));
  {
    // b is a named buffer because _mix changes its first argument. Building it first also settles
    // that its noise is drawn before the second click's. The result runs to about 0.24 s, with
    // silence between the clicks.
    Buf b = _click(1500, 0.05, 0.6);
    _add(out, "mag_out", _mix(b, _click(900, 0.06, 0.7), 0.18));
  }
  {
    Buf b = _click(1100, 0.06, 0.7);
    _add(out, "mag_in", _mix(b, _click(2100, 0.04, 0.8), 0.16));
  }
  {
    // Four overlapping parts in order: noise falling in cutoff, a click at 0.1 s, noise rising in
    // cutoff at 0.2 s and a last click at 0.3 s.
    Buf b = _filtered_noise(0.12, 2500, 900, 0.5, 0.05);
    _mix(b, _click(800, 0.05, 0.8), 0.1);
    _mix(b, _filtered_noise(0.1, 900, 2600, 0.5, 0.05), 0.2);
    _add(out, "pump", _mix(b, _click(1300, 0.05, 0.8), 0.3));
  }
  {
    Buf b = _click(700, 0.05, 0.6);
    _add(out, "shell", _mix(b, _click(1600, 0.03, 0.5), 0.07));
  }
  _add(out, "dry", _click(2400, 0.025, 0.5));
  {
    Buf b = _click(3200, 0.02, 0.55);
    _add(out, "hit", _mix(b, _click(2600, 0.02, 0.4), 0.03));
  }
  {
    Buf b = _tone(0.12, 1250, 1250, 22, 0.45, 0.2);
    _add(out, "kill", _mix(b, _tone(0.3, 1880, 1880, 12, 0.45, 0.2), 0.07));
  }
  {
    Buf b = _tone(0.25, 2400, 2400, 16, 0.4, 0.3);
    _add(out, "headshot", _mix(b, _click(3000, 0.03, 0.6), 0.0));
  }
  _add(out, "step", _noise_burst(0.11, 45, 1400, 300, 70, 0.35, 60, 0.15));
  _add(out, "land", _noise_burst(0.22, 22, 1200, 250, 55, 0.8, 26, 0.2));
  _add(out, "slide", _filtered_noise(0.6, 2600, 500, 0.55, 0.1));
  _add(out, "whoosh", _filtered_noise(0.32, 500, 2200, 0.5, 0.3));
  _add(out, "swish", _filtered_noise(0.18, 3000, 6000, 0.6, 0.3));
  _add(out, "hurt", _noise_burst(0.2, 26, 900, 200, 85, 0.9, 24, 0.3));
  {
    Buf b = _click(520, 0.06, 0.7);
    _add(out, "bounce", _mix(b, _click(1400, 0.03, 0.3), 0.0));
  }
  _add(out, "ui", _tone(0.07, 880, 1100, 30, 0.35, 0.3));
  _add(out, "ui_back", _tone(0.08, 700, 520, 30, 0.35, 0.3));
  _add(out, "beep", _tone(0.12, 990, 990, 10, 0.35, 0.1));
  _add(out, "go", _tone(0.4, 1480, 1480, 6, 0.4, 0.2));
  {
    // The three tones start 0.11 s apart but the first two last 0.12 s, so each runs slightly into
    // the next.
    Buf b = _tone(0.12, 660, 660, 10, 0.4, 0.4);
    _mix(b, _tone(0.12, 880, 880, 10, 0.4, 0.4), 0.11);
    _add(out, "streak", _mix(b, _tone(0.3, 1320, 1320, 7, 0.45, 0.4), 0.22));
  }
  {
    Buf b = _tone(0.5, 440, 440, 4, 0.4, 0.4);
    _add(out, "win", _mix(b, _tone(0.9, 660, 660, 3, 0.4, 0.4), 0.25));
  }
  {
    Buf b = _tone(0.5, 392, 392, 4, 0.4, 0.4);
    _add(out, "lose", _mix(b, _tone(0.9, 294, 277, 3, 0.4, 0.4), 0.3));
  }
  {
    Buf b = _tone(0.9, 140, 95, 2, 0.35, 0.9);
    _add(out, "door", _mix(b, _filtered_noise(0.9, 600, 250, 0.25, 0.2), 0.0));
  }
  {
    Buf b = _filtered_noise(0.9, 8000, 200, 0.6, 0.02);
    _add(out, "glitch", _mix(b, _tone(0.9, 55, 30, 1.5, 0.8, 0.5), 0.0));
  }
  _add(out, "jet", _filtered_noise(2.6, 300, 4200, 0.8, 0.35));
  {
    // This loop needs no crossfade, because every sine makes a whole number of cycles in 2 s: 120
    // Hz makes 240 and 0.5 Hz makes one. A new frequency must keep that property or the wrap will
    // click.
    Buf b(n_of(2.0));
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      double v = 0.32 * std::sin(TAU * 120 * t) + 0.16 * std::sin(TAU * 240 * t) + 0.1 * std::sin(TAU * 360 * t) +
                 0.12 * std::sin(TAU * 60 * t);
      v += 0.012 * std::sin(TAU * 1920 * t) * (0.6 + 0.4 * std::sin(TAU * 0.5 * t));
      v *= 0.85 + 0.15 * std::sin(TAU * t);
      const double r = draw();
      b[i] = 0.6 * v + 0.02 * (r - 0.5);
    }
    _add(out, "hum", b, true);
  }
  _add(out, "wind", _loopify(_filtered_noise(3.5, 420, 420, 0.5, 0.01), 0.6), true);
  {
    Buf b = _filtered_noise(2.6, 5200, 5200, 0.5, 0.01);
    double hl = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
      // hl tracks the slow part of the noise, and subtracting it on the next line leaves the high
      // part.
      hl += 0.12 * (b[i] - hl);
      b[i] = (b[i] - hl) * (0.6 + 0.4 * std::sin(TAU * 0.4 * tsec(i)));
    }
    _add(out, "steam", _loopify(b, 0.5), true);
  }
  {
    Buf b(n_of(2.0));
    double my = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      const double white = 2.0 * draw() - 1.0;
      // Smoothing by 0.02 shrinks the noise to about a tenth of its level, hence the gain of 2.4
      // below.
      my += 0.02 * (white - my);
      b[i] = 0.3 * std::sin(TAU * 50 * t) + 0.16 * std::sin(TAU * 100 * t) + 0.05 * std::sin(TAU * 148 * t) +
             2.4 * my * (0.8 + 0.2 * std::sin(TAU * 2 * t));
    }
    _add(out, "machine", b, true);
  }
  {
    Buf b = _filtered_noise(4.6, 700, 700, 0.9, 0.01);
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      // The 0.25 Hz swell completes one cycle in the 4.0 s left after the crossfade. The 0.6 Hz
      // one makes 2.4 cycles, so the crossfade has to cover its mismatch.
      b[i] *= 0.45 + 0.35 * std::sin(TAU * 0.25 * t) + 0.2 * std::sin(TAU * 0.6 * t + 1.0);
    }
    _add(out, "water", _loopify(b, 0.6), true);
  }
  {
    Buf b(n_of(2.0));
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      const double pulse = std::max(0.0, std::sin(TAU * 34 * t));
      // The two voices take turns: this gate is open for the first 0.42 s of each second, gate2
      // from 0.5 to 0.8 s.
      const double gate = std::fmod(t, 1.0) < 0.42 ? 1.0 : 0.0;
      const double gate2 = std::fmod(t + 0.5, 1.0) < 0.3 ? 1.0 : 0.0;
      b[i] = 0.12 * std::sin(TAU * 4300 * t) * pulse * pulse * gate +
             0.06 * std::sin(TAU * 3650 * t) * std::max(0.0, std::sin(TAU * 27 * t + 1.0)) * gate2;
    }
    _add(out, "crickets", b, true);
  }
  {
    Buf b(n_of(1.0));
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      // The switch at 0.5 s is smooth because both pitches have made whole cycles by then, 310 and
      // 415, so the waves meet at zero. The loop's end works the same way.
      const double f = t < 0.5 ? 620.0 : 830.0;
      b[i] = (0.3 * std::sin(TAU * f * t) + 0.12 * std::sin(TAU * 2 * f * t)) * (0.75 + 0.25 * std::sin(TAU * 6 * t));
    }
    _add(out, "alarm", b, true);
  }
  _add(out, "drip", _tone(0.09, 1500, 700, 30, 0.35, 0.1));
  _generate_backrooms(out);
}

void SoundSynth::_generate_backrooms(std::vector<Sound>& out) {
  {
    Buf b = _click(1800, 0.025, 0.6);
    _mix(b, _click(1300, 0.03, 0.5), 0.06);
    _add(out, "pickup", _mix(b, _tone(0.12, 900, 1400, 20, 0.25), 0.1));
  }
  {
    Buf b = _noise_burst(0.16, 22, 900, 250, 60, 0.4, 40, 0.05);
    _add(out, "squelch", _mix(b, _filtered_noise(0.14, 300, 1400, 0.3, 0.3), 0.02));
  }
  {
    Buf b = _filtered_noise(0.32, 2600, 600, 0.5, 0.2);
    _add(out, "splash", _mix(b, _noise_burst(0.15, 30, 700, 200, 70, 0.4, 40, 0), 0.0));
  }
  {
    Buf b = _tone(0.1, 300, 180, 18, 0.5);
    _add(out, "gulp", _mix(b, _tone(0.12, 260, 150, 16, 0.5), 0.17));
  }
  _add(out, "crate", _noise_burst(0.2, 26, 1800, 400, 160, 0.8, 30, 0.4));
  {
    Buf b = _click(2600, 0.02, 0.9);
    _add(out, "pop", _mix(b, _filtered_noise(0.25, 7000, 2000, 0.4, 0.02), 0.0));
  }
  _add(out, "crash", _noise_burst(0.7, 7, 5000, 500, 80, 0.9, 12, 1.0));
  {
    // The padding fixes the length at 0.6 s. The clicks below start between 0.03 and 0.53 s and
    // last 0.03 s, so they all fit.
    Buf b = _at(_click(3200, 0.03, 0.4), 0.6);
    for (int k = 0; k < 9; ++k) {
      const double f = 2600 + 2600 * draw();
      // The click draws its own noise between the draws for f and at. Folding these into one call
      // would leave their order open, since C++ does not fix the order in which arguments are
      // evaluated.
      const Buf c = _click(f, 0.03, 0.35);
      const double at = 0.03 + 0.5 * draw();
      _mix(b, c, at);
    }
    _add(out, "glass", b);
  }
  _add(out, "steamhit", _filtered_noise(0.25, 6000, 3000, 0.5, 0.1));
  {
    Buf b = _filtered_noise(3.0, 200, 900, 0.9, 0.3);
    _add(out, "roar", _mix(b, _tone(3.0, 48, 38, 0.6, 0.5, 0.4), 0.0));
  }
  _add(out, "crack", _noise_burst(0.5, 10, 3000, 300, 70, 0.9, 10, 1.0));
  {
    Buf b = _filtered_noise(1.3, 5000, 5000, 0.9, 0.2);
    _band(b, 1800, 3600);
    // Drawn after the noise; 0 to 6 radians covers nearly a full turn, so the seed sets where the
    // swells fall.
    const double seed = 6.0 * draw();
    _env(b, 4.5, 0.95, seed);
    _add(out, "whisper", b);
  }
  {
    Buf b = _at(_tone(0.06, 400, 900, 30, 0.3), 0.9);
    for (int k = 0; k < 7; ++k) {
      // The drawn length is at most 0.09 s and the latest start is 0.8 s, so no tone outgrows the
      // 0.9 s buffer.
      const double dur = 0.05 + 0.04 * draw();
      const double f0 = 300 + 400 * draw();
      const double f1 = 800 + 600 * draw();
      const Buf t = _tone(dur, f0, f1, 30, 0.25);
      const double at = 0.05 + 0.75 * draw();
      _mix(b, t, at);
    }
    _add(out, "bubbles", b);
  }
  _add(out, "touch", _noise_burst(0.08, 50, 800, 300, 120, 0.3, 60, 0));
  {
    Buf b = _filtered_noise(0.8, 700, 1100, 0.4, 0.45);
    _add(out, "breath", _mix(b, _filtered_noise(0.9, 900, 500, 0.35, 0.45), 0.85));
  }
  {
    Buf b = _at(_click(1800, 0.015, 0.4), 0.7);
    for (int i = 0; i <= 10; ++i) {
      const double f = 1500 + 900 * draw();
      const Buf c = _click(f, 0.012, 0.35);
      // Eleven clicks sit on a 0.05 s grid, each up to 0.02 s late, so the gaps vary but the order
      // holds.
      const double at = 0.04 + 0.05 * i + 0.02 * draw();
      _mix(b, c, at);
    }
    _add(out, "scuttle", b);
  }
  _add(out, "pipewater", _filtered_noise(1.6, 500, 1200, 0.4, 0.4));
  {
    Buf b = _tone(0.14, 70, 50, 20, 0.9);
    _add(out, "heart", _mix(b, _tone(0.14, 60, 45, 20, 0.7), 0.28));
  }
  {
    Buf b = _filtered_noise(8.0, 900, 900, 0.9, 0.01);
    // At this rate the first sine is zero at 0 and 4 s, so the gain dips to 0.15 there and swells
    // between.
    _env(b, 0.125, 0.85, 0.0);
    _add(out, "waves", _loopify(b, 0.8), true);
  }
  _add(out, "bang", _noise_burst(0.9, 6, 1200, 150, 55, 1.0, 8, 0.6));
  {
    Buf b = _tone(0.7, 320, 520, 3, 0.22, 0.8);
    _add(out, "creak", _mix(b, _filtered_noise(0.7, 1500, 2500, 0.08, 0.3), 0.0));
  }
  {
    Buf b = _click(700, 0.05, 0.7);
    _mix(b, _click(640, 0.05, 0.6), 0.15);
    _add(out, "knock", _mix(b, _click(690, 0.05, 0.5), 0.3));
  }
  _add(out, "pound", _noise_burst(0.35, 14, 700, 120, 45, 1.0, 14, 0.3));
  {
    Buf b = _at(_click(3800, 0.01, 0.35), 0.5);
    for (int i = 0; i <= 12; ++i) {
      const double f = 3300 + 1500 * draw();
      const Buf c = _click(f, 0.01, 0.3);
      const double at = 0.03 * i + 0.015 * draw();
      _mix(b, c, at);
    }
    _add(out, "chitter", b);
  }
  _add(out, "rain", _loopify(_filtered_noise(3.0, 6000, 6000, 0.35, 0.01), 0.5), true);
  {
    Buf b = _filtered_noise(3.0, 230, 230, 0.9, 0.01);
    // Decay 0 holds the tone at a steady level, so the head and tail that _loopify blends are
    // equally loud.
    _mix(b, _tone(3.0, 41, 41, 0, 0.3, 0.5), 0.0);
    _add(out, "furnace", _loopify(b, 0.6), true);
  }
  {
    Buf b = _at(_filtered_noise(0.2, 900, 900, 0.2, 0.3), 5.0);
    for (int k = 0; k < 46; ++k) {
      const double f = 500 + 1100 * draw();
      // The length also sets how many noise draws the burst takes. At most 0.28 s from a start
      // before 4.7 s stays inside 5.0 s, so the loop keeps its 4.4 s.
      const double dur = 0.12 + 0.16 * draw();
      const Buf w = _filtered_noise(dur, f, 0.8 * f, 0.22, 0.35);
      const double at = 4.7 * draw();
      _mix(b, w, at);
    }
    for (int k = 0; k < 6; ++k) {
      const double f = 3800 + 900 * draw();
      const Buf c = _click(f, 0.03, 0.18);
      const double at = 4.8 * draw();
      _mix(b, c, at);
    }
    _add(out, "chatter", _loopify(b, 0.6), true);
  }
  {
    Buf b(n_of(0.9));
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      const double saw = 2.0 * frac(68 * t) - 1.0;
      const double r = draw();
      // The half-sine over 0.9 s starts and ends at zero, so no other fade is needed; its divisor
      // must match the buffer length.
      b[i] = (0.5 * saw + 0.3 * std::sin(TAU * 34 * t) + 0.15 * (r - 0.5)) * (0.55 + 0.45 * std::sin(TAU * 23 * t)) *
             std::sin(PI * t / 0.9);
    }
    _add(out, "growl", b);
  }
  {
    Buf b(n_of(1.3));
    double p = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
      const double t = tsec(i);
      // The pitch arches from 900 Hz to about 2400 Hz and back, with a 200 Hz wobble on top.
      // Because it moves, the phase is summed in p.
      const double f = 900 + 1500 * std::sin(PI * t / 1.3) + 200 * std::sin(TAU * 13 * t);
      p += TAU * f / SRD;
      const double r = draw();
      const double v =
          std::sin(p) * (std::sin(TAU * 41 * t) > 0.0 ? 1.0 : -0.6) + 0.4 * std::sin(1.5 * p) + 0.5 * (r - 0.5);
      // Clipping comes before the half-sine, so the distortion stays equally strong while the
      // loudness swells and fades, and the output stays within 0.5.
      b[i] = std::clamp(1.6 * v, -1.0, 1.0) * 0.5 * std::sin(PI * t / 1.3);
    }
    _add(out, "shriek", b);
  }
  {
    const Buf w = _seq({{50, 0, 0.5}, {47, 0.6, 0.4}, {50, 1.1, 0.7}}, 0.22, 2.2, 1, 0.5);
    Buf b = _at(w, 1.1);
    // The phrase lasts 0.484 s, so its repeat at 0.56 s follows a short pause and ends inside 1.1
    // s.
    _mix(b, w, 0.56);
    _band(b, 300, 1800);
    _add(out, "garble", b);
  }
  _add(out, "invite",
       _seq({{79, 0, 1}, {76, 1, 1}, {79, 2, 1}, {76, 3, 1}, {72, 4, 1.5}, {74, 6, 1}, {76, 7, 2}}, 0.2, 9.5, 0, 0.4));
  {
    Buf b = _tone(0.5, 2600, 3400, 4, 0.35, 0.5);
    _add(out, "squeal", _mix(b, _filtered_noise(0.5, 4000, 5000, 0.15, 0.3), 0.0));
  }
  {
    Buf b = _at(_noise_burst(0.03, 80, 900, 400, 90, 0.2, 80, 0), 0.34);
    // Each pass makes a fresh burst with new noise, so the seven beats differ slightly.
    for (double at : {0.05, 0.10, 0.15, 0.20, 0.25, 0.30}) _mix(b, _noise_burst(0.03, 80, 900, 400, 90, 0.2, 80, 0), at);
    _add(out, "flutter", b);
  }
  {
    const double beat = 60.0 / 132.0;
    const double walk[16] = {36, 40, 43, 45, 46, 45, 43, 40, 41, 45, 48, 50, 43, 47, 50, 43};
    std::vector<Note> bass;
    for (int i = 0; i < 16; ++i) bass.push_back({walk[i], static_cast<double>(i), 0.9});
    Buf b = _seq(bass, beat, 16, 2, 0.7);
    _mix(b,
         _seq({{64, 0.66, 0.3},
               {67, 1.0, 1.4},
               {69, 4.66, 0.3},
               {67, 5.0, 0.6},
               {64, 6.0, 1.2},
               {65, 8.66, 0.3},
               {69, 9.0, 0.9},
               {72, 10.0, 1.4},
               {71, 12.66, 0.3},
               {67, 13.0, 0.6},
               {62, 14.0, 1.5}},
              beat, 16, 1, 0.3),
         0.0);
    for (int i = 0; i < 16; ++i) {
      _mix(b, _filtered_noise(0.06, 8000, 6000, 0.16, 0.3), i * beat);
      // Odd beats get a second, shorter tick 0.66 of a beat later, which gives the uneven
      // long-short rhythm; the melody's pickups at 0.66, 4.66 and so on land on the same offset.
      if (i % 2 == 1) _mix(b, _filtered_noise(0.04, 8000, 6000, 0.1, 0.3), (i + 0.66) * beat);
    }
    // The band-pass must come before the click loop: the music and ticks are narrowed, while the
    // clicks added afterwards keep their high frequencies.
    _band(b, 180, 3200);
    for (int k = 0; k < 60; ++k) {
      const double amp = 0.1 + 0.15 * draw();
      const Buf c = _click(5000, 0.004, amp);
      // The factor 0.98 keeps the clicks short of the end, so the buffer stays 16 beats long,
      // about 7.27 s.
      const double at = 16 * beat * 0.98 * draw();
      _mix(b, c, at);
    }
    _add(out, "swing", _loopify(b, 0.05), true);
  }
  {
    // From here to the end the recipes only use _seq, _mix, _band and _loopify, so they take no
    // draws.
    const double beat = 60.0 / 104.0;
    Buf b = _seq({{72, 0, 1},
                  {76, 1, 1},
                  {79, 2, 1},
                  {76, 3, 1},
                  {77, 4, 1},
                  {81, 5, 1},
                  {79, 6, 2},
                  {74, 8, 1},
                  {77, 9, 1},
                  {79, 10, 1},
                  {77, 11, 1},
                  {76, 12, 1},
                  {72, 13, 1},
                  {72, 14, 2}},
                 beat, 16, 2, 0.5);
    _mix(b, _seq({{48, 0, 2}, {53, 4, 2}, {50, 8, 2}, {48, 12, 2}}, beat, 16, 0, 0.25), 0.0);
    _add(out, "party", _loopify(b, 0.05), true);
  }
  {
    const double beat = 60.0 / 152.0;
    std::vector<Note> acc;
    for (int i = 0; i < 16; ++i) {
      acc.push_back({i % 2 == 0 ? 36.0 : 43.0, static_cast<double>(i), 0.5});
      // The offbeat note holds 60 for four beats, then 59 for four, and repeats, while the bass
      // above alternates 36 and 43 on the beat.
      acc.push_back({(i / 4) % 2 == 0 ? 60.0 : 59.0, i + 0.5, 0.25});
    }
    Buf b = _seq(acc, beat, 16, 2, 0.4);
    _mix(b,
         _seq({{67, 0, 0.5},  {72, 0.5, 0.5},  {76, 1, 1},     {74, 2, 0.5},  {72, 2.5, 0.5},  {74, 3, 1},
               {67, 4, 0.5},  {71, 4.5, 0.5},  {74, 5, 1},     {72, 6, 0.5},  {71, 6.5, 0.5},  {72, 7, 1},
               {69, 8, 0.5},  {72, 8.5, 0.5},  {77, 9, 1},     {76, 10, 0.5}, {74, 10.5, 0.5}, {72, 11, 1},
               {74, 12, 0.5}, {76, 12.5, 0.5}, {74, 13, 0.5},  {71, 13.5, 0.5}, {72, 14, 2}},
              beat, 16, 1, 0.35),
         0.0);
    _band(b, 250, 4000);
    _add(out, "toon", _loopify(b, 0.05), true);
  }
}

}  // namespace quorl
