// Small measures the creature step shares between its files.
#pragma once

#include "engine/math/math.h"

#include <cmath>

namespace quorl::br_ent {

// Distance over the ground, heights ignored.
inline float hdist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether the clock x, just advanced by d, passed a whole multiple of `every`.
inline bool passes(float x, float d, float every) { return std::floor(x / every) > std::floor((x - d) / every); }

}  // namespace quorl::br_ent
