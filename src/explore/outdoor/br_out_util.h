// Small helpers the outdoor generators share: world points from reals and
// the constants their placements use.
#pragma once

#include "engine/math/math.h"

namespace quorl::br_out {

inline constexpr Vec3 UP{0.0f, 1.0f, 0.0f};
inline constexpr double TWO_PI = 6.283185307179586;

inline Vec3 v3(double x, double y, double z) { return {float(x), float(y), float(z)}; }

}  // namespace quorl::br_out
