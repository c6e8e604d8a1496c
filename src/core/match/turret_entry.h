// TurretEntry: one sentry turret, kept in `turrets` of Match on every
// machine. Every machine turns the head toward its target; only the
// authority shoots, damages and removes it. Hit-scan tests shots against a
// box over `pos` and lowers `hp` through Match::_damage_turret.
#pragma once

#include "engine/math/math.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <cstdint>

namespace quorl {

struct TurretEntry {
  int64_t id = 0;
  int64_t owner = -1;  // caller's actor id
  int team = 0;        // the caller's team
  Vec3 pos{0.0f};      // ground point
  float yaw = 0.0f;    // the head's current yaw (radians)
  float pitch = 0.0f;  // the head's current pitch
  float hp = 200.0f;
  float t = 60.0f;     // seconds of life left
  float cd = 0.0f;     // seconds to the next shot
  float scan = 0.0f;   // seconds to the next target scan
  int64_t target = -1; // actor id or -1
  NodeRef<Node3D> node{};  // the model; none in the server role
  NodeRef<Node3D> head{};  // its turning head
};

}  // namespace quorl
