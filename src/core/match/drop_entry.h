// DropEntry: one ammunition box on the ground, kept in `drops` of Match on
// every machine. Only the authority hands it to an actor; every machine lets
// its own copy expire.
#pragma once

#include "engine/math/math.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <cstdint>
#include <map>
#include <string>

namespace quorl {

struct DropEntry {
  // weapon id -> rounds, positive counts only
  using Ammo = std::map<std::string, int, std::less<>>;

  int64_t id = 0;
  Vec3 pos{0.0f};  // ground point
  Ammo ammo;
  float t = 0.0f;  // seconds left
  NodeRef<Node3D> node;  // its visual; none in the server role
};

}  // namespace quorl
