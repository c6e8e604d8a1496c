// WireQuant: how the fixed network layouts squeeze reals into small whole
// numbers, and how receivers widen them again. Encoders accept anything (NaN
// and infinities included) and always give a value inside the field's range;
// decoders accept every bit pattern of the field.
#pragma once

#include "engine/core/convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace quorl {

class WireQuant {
 public:
  static constexpr double TAU = 2.0 * std::numbers::pi;
  static constexpr double HALF_PI = std::numbers::pi / 2.0;
  // A command frame's pitch is clamped to the look limit after decoding.
  static constexpr double CMD_PITCH_LIMIT = 1.45;

  // Nearest whole number, halves away from zero; NaN gives 0; saturating.
  static int64_t round_half_away(double v) { return real_to_int<int64_t>(std::round(v)); }

  // --- move component, -1..1
  static int8_t move(double v) { return static_cast<int8_t>(std::clamp<int64_t>(round_half_away(v * 127.0), -127, 127)); }
  static float move_of(int8_t q) { return static_cast<float>(std::max<int>(q, -127) / 127.0); }

  // --- yaw, radians, any turn
  static uint16_t yaw(double v) {
    if (!std::isfinite(v)) return 0;
    double w = std::fmod(v, TAU);
    if (w < 0.0) w += TAU;
    // 65535 stands for a full turn, which is 0 again.
    uint16_t q = real_to_int<uint16_t>(w / TAU * 65535.0);
    return q == 65535 ? 0 : q;
  }
  // The float nearest above the exact value, so that a client that keeps its
  // decoded look and sends it again sends the same step (truncation would
  // otherwise lose one step for about half the values, and a still view would
  // creep).
  static float yaw_of(uint16_t q) { return settle(static_cast<float>(q / 65535.0 * TAU), q, yaw); }

  // --- pitch of a command frame
  static int16_t cmd_pitch(double v) {
    return static_cast<int16_t>(std::clamp<int64_t>(round_half_away(v / HALF_PI * 32767.0), -32767, 32767));
  }
  static float cmd_pitch_of(int16_t q) {
    return static_cast<float>(std::clamp(q / 32767.0 * HALF_PI, -CMD_PITCH_LIMIT, CMD_PITCH_LIMIT));
  }

  // --- pitch of a public actor record (coarser, truncated, not clamped on decoding)
  static int8_t pub_pitch(double v) {
    return static_cast<int8_t>(std::clamp<int64_t>(real_to_int<int64_t>(v / HALF_PI * 127.0), -127, 127));
  }
  static float pub_pitch_of(int8_t q) {
    int8_t c = static_cast<int8_t>(std::max<int>(q, -127));
    return settle(static_cast<float>(c / 127.0 * HALF_PI), c, pub_pitch);
  }

  // --- position component, metres (centimetres on the wire, +-327.67 m)
  static int16_t pos(double v) {
    return static_cast<int16_t>(std::clamp<int64_t>(round_half_away(v * 100.0), -32767, 32767));
  }
  static float pos_of(int16_t q) { return static_cast<float>(std::max<int>(q, -32767) / 100.0); }

  // --- health
  static uint8_t health(double hp) {
    if (std::isnan(hp)) return 0;
    return static_cast<uint8_t>(std::clamp<int64_t>(real_to_int<int64_t>(std::ceil(hp)), 0, 255));
  }
  static float health_of(uint8_t q) { return static_cast<float>(q); }

  // --- view tick, ticks (1/256 tick on the wire). It wraps every 2^24
  // ticks (about 77 hours): the server unwraps it against its own tick, so a
  // match running for days keeps its lag compensation.
  static uint32_t view_tick(double tick) {
    if (!std::isfinite(tick) || tick <= 0.0) return 0;
    return static_cast<uint32_t>(std::fmod(std::floor(tick * 256.0), 4294967296.0));
  }
  static double view_tick_of(uint32_t q) { return q / 256.0; }

 private:
  // Moves `f` away from zero by single float steps until it encodes as `q`.
  // A step that no encoder writes (a yaw of 65535 is a full turn, which
  // encodes as 0) keeps the plain decoded value.
  template <typename Q, typename Enc>
  static float settle(float f, Q q, Enc enc) {
    const float away = f < 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    float g = f;
    for (int k = 0; k < 4; ++k, g = std::nextafter(g, away))
      if (enc(g) == q) return g;
    return f;
  }
};

}  // namespace quorl
