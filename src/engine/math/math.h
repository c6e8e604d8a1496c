// Vector aliases and the conventions every part of the game shares:
// metres, radians, y up, yaw 0 facing -z, right-handed rotations.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>

namespace quorl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float TAU = 2.0f * PI;

inline float deg_to_rad(float d) { return d * (PI / 180.0f); }
inline float rad_to_deg(float r) { return r * (180.0f / PI); }

// Facing direction of a yaw: (-sin y, 0, -cos y).
inline Vec3 yaw_dir(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }
// The yaw that faces the horizontal direction (x, z).
inline float yaw_of(float x, float z) { return std::atan2(-x, -z); }
inline float yaw_of(const Vec3& d) { return yaw_of(d.x, d.z); }

inline bool is_finite(float v) { return std::isfinite(v); }
inline bool is_finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised vector, or zero when the input has no direction (or is not finite).
inline Vec3 safe_normalized(const Vec3& v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(l > 1e-12f) || !std::isfinite(l)) return Vec3(0.0f);
  return v / l;
}

// Angle wrapped to (-PI, PI].
inline float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a + PI, TAU);
  if (a <= 0.0f) a += TAU;
  return a - PI;
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// `v` held within [lo, hi]; `fallback` for NaN and infinities.
inline float clamp_finite(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? clampf(v, lo, hi) : fallback;
}

// HSV (all 0..1, hue wrapping) to RGB.
inline Vec3 hsv_to_rgb(float h, float s, float v) {
  h -= std::floor(h);
  const float x = h * 6.0f;
  const int i = static_cast<int>(x) % 6;
  const float f = x - std::floor(x);
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

}  // namespace quorl
