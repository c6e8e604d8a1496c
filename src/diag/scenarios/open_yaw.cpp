/*
 * Casts a ring of level rays from a point and returns the yaw of the longest, leaving the choice
 * to open_yaw_index.
 */
#include "diag/scenarios/open_yaw.h"

#include "diag/schedules.h"
#include "engine/physics/physics_world.h"

#include <array>
#include <cmath>

namespace quorl {

float open_yaw(const PhysicsWorld& pw, const Vec3& eye, uint32_t mask) {
  std::array<float, OPEN_YAW_RAYS> free_dist{};
  for (int i = 0; i < OPEN_YAW_RAYS; ++i) {
    const float ang = static_cast<float>(i) * TAU / static_cast<float>(OPEN_YAW_RAYS);
    // Index 4 of 16 is a quarter turn, which points to -x.
    const Vec3 dir(-std::sin(ang), 0.0f, -std::cos(ang));
    const auto hit = pw.intersect_ray(eye, eye + dir * OPEN_YAW_REACH, mask);
    free_dist[static_cast<size_t>(i)] = hit ? glm::length(hit->position - eye) : OPEN_YAW_REACH;
  }
  return static_cast<float>(open_yaw_index(free_dist)) * TAU / static_cast<float>(OPEN_YAW_RAYS);
}

}  // namespace quorl
