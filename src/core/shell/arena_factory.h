// ArenaFactory: how the core makes arenas without knowing the arena builder.
// main.cpp fills it with the real builder; left empty, the core makes its own
// minimal backdrop node (BackdropArena).
#pragma once

#include "core/api/arena_api.h"
#include "engine/scene/node3d.h"

#include <functional>
#include <memory>
#include <string>

namespace quorl {

struct ArenaFactory {
  // A new, not yet added arena for an arena id; it builds itself when added.
  std::function<std::unique_ptr<Node3D>(const std::string& map_id)> make;
  // The playable width along x (size x of the arena's bounds), in metres.
  std::function<float(const Node3D& arena)> width_x;
  // What a match reads of a built arena (spawns, zones, bounds, door, id).
  std::function<ArenaApi(const Node3D& arena)> describe;

  std::unique_ptr<Node3D> build(const std::string& map_id) const;
  float width_of(const Node3D& arena) const;
  // The description from `describe`, or the stand-in's: its id, the default
  // bounds, no spawn points and no zones.
  ArenaApi api_of(const Node3D& arena) const;
};

}  // namespace quorl
