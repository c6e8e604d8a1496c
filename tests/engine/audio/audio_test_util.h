// Helpers for the sound tests: tones, levels and frequencies of rendered
// output, and a fixture on the loopback device.
#pragma once

#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorl::audio_test {

// The loopback device needs no driver; the real-device tests get OpenAL's
// silent "null" output so nothing waits on a sound server.  Set before any
// OpenAL call, which reads it once.
inline const bool DRIVERS_SET = [] {
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}();

inline std::vector<float> tone(float freq, float seconds, int rate, float amp = 0.5f) {
  std::vector<float> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amp * static_cast<float>(std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate));
  return s;
}

// One channel of interleaved output, frames [from, to).
inline double rms(const std::vector<float>& out, int channels, size_t from, size_t to, int channel = 0) {
  double e = 0.0;
  size_t n = 0;
  for (size_t f = from; f < to && f * channels + channel < out.size(); ++f, ++n) {
    double v = out[f * channels + channel];
    e += v * v;
  }
  return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
}

inline float peak(const std::vector<float>& out, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0.0f;
  for (size_t i = from; i < to && i < out.size(); ++i) p = std::max(p, std::fabs(out[i]));
  return p;
}

// Frequency from upward zero crossings of channel 0 over frames [from, to).
inline double crossing_frequency(const std::vector<float>& out, int channels, size_t from, size_t to, int rate) {
  int n = 0;
  size_t first = 0, last = 0;
  for (size_t f = from + 1; f < to; ++f) {
    if (out[(f - 1) * channels] < 0.0f && out[f * channels] >= 0.0f) {
      if (n == 0) first = f;
      last = f;
      ++n;
    }
  }
  if (n < 2) return 0.0;
  return (n - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

// A full-scale tone of amplitude a has an RMS of a / sqrt 2.
inline double sine_rms(double amp) { return amp / std::sqrt(2.0); }

class LoopbackTest : public ::testing::Test {
 protected:
  static constexpr int RATE = AudioServer::LOOPBACK_RATE;

  void SetUp() override {
    if (!AudioServer::loopback_available())
      GTEST_SKIP() << "OpenAL has no ALC_SOFT_loopback here: cannot render sound to memory";
    server = std::make_unique<AudioServer>(AudioBackend::LOOPBACK, channels());
    ASSERT_EQ(server->backend(), AudioBackend::LOOPBACK) << "the loopback device did not open";
  }
  virtual int channels() const { return 1; }

  std::vector<float> render_seconds(float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * RATE) * static_cast<size_t>(server->channels()));
    server->render(out);
    return out;
  }
  std::vector<float> render_frames(size_t frames) {
    std::vector<float> out(frames * static_cast<size_t>(server->channels()));
    server->render(out);
    return out;
  }

  std::unique_ptr<AudioServer> server;
};

}  // namespace quorl::audio_test
