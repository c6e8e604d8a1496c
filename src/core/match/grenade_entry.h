// GrenadeEntry: one frag grenade in flight, kept in `nades` of Match on every
// machine. The authority's copy alone decides the blast; a client flies its
// own copy from the thrower's origin and velocity for the picture.
#pragma once

#include "core/config/g.h"
#include "engine/math/math.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <cstdint>

namespace quorl {

struct GrenadeEntry {
  int64_t owner = -1;         // the thrower's actor id
  Vec3 pos{0.0f};
  Vec3 vel{0.0f};
  float t = G::FRAG.fuse;     // fuse seconds left
  NodeRef<Node3D> node;       // its visual; none in the server role
};

}  // namespace quorl
