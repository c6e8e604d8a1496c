/*
 * Runs the optional callbacks make, width_x and describe, falling back on BackdropArena or its
 * width when one is unset.
 */
#include "core/shell/arena_factory.h"

#include "core/shell/backdrop_arena.h"

#include <cmath>

namespace quorl {

std::unique_ptr<Node3D> ArenaFactory::build(const std::string& map_id) const {
  if (make) {
    // A null from make also falls through to the backdrop.
    if (auto a = make(map_id)) return a;
  }
  return std::make_unique<BackdropArena>(map_id);
}

float ArenaFactory::width_of(const Node3D& arena) const {
  float w = width_x ? width_x(arena) : BackdropArena::WIDTH_X;
  // Replaces NaN or infinity from width_x.
  return std::isfinite(w) ? w : BackdropArena::WIDTH_X;
}

ArenaApi ArenaFactory::api_of(const Node3D& arena) const {
  if (describe) return describe(arena);
  ArenaApi api;
  if (const auto* b = dynamic_cast<const BackdropArena*>(&arena)) api.map_id = b->map_id;
  return api;
}

}  // namespace quorl
