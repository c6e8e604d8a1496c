// The most open direction around a point: 16 level rays against the world,
// the yaw of the one that runs freest (yaw 0 faces -z).
#pragma once

#include "engine/math/math.h"

#include <cstdint>

namespace quorl {

class PhysicsWorld;

// The yaw i * 2 pi / 16 of the longest free ray from `eye` (OPEN_YAW_REACH
// when nothing is hit); the first of equal ones, so 0 when nothing is near.
float open_yaw(const PhysicsWorld& pw, const Vec3& eye, uint32_t mask);

}  // namespace quorl
