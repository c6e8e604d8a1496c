// RGBA colour with components in 0..1, the way the HUD and themes write them.
#pragma once

#include <cstdint>

namespace quorl {

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  // Alpha multiplied, as fades do.
  constexpr Color faded(float f) const { return {r, g, b, a * f}; }
  // Packed 0xAABBGGRR (byte order R, G, B, A in memory), components clamped.
  uint32_t packed() const;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color TRANSPARENT{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace quorl
