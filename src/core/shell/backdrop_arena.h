// BackdropArena: the stand-in the core builds while no arena builder is
// plugged in. Minimal: it only carries its arena id and the default bounds;
// no geometry, no collision.
#pragma once

#include "engine/scene/node3d.h"

#include <string>

namespace quorl {

class BackdropArena : public Node3D {
 public:
  explicit BackdropArena(std::string map_id) : Node3D("Arena"), map_id(std::move(map_id)) {}
  std::string map_id;
  static constexpr float WIDTH_X = 64.0f;  // the default bounds, 64 x 48 m
};

}  // namespace quorl
