// A real arena in a world of its own and a match on it, set up the way the
// shell does it; shared by the arena tests and the benchmarks.
#pragma once

#include "arena/arena_map.h"
#include "core/match/match.h"
#include "engine/core/value.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <memory>
#include <string>

namespace quorl {

// Builds arena `id` (collision and geometry) in a new "World" under the
// tree's root and lets two physics steps pass, as the shell does before it
// starts a match there.
inline ArenaMap* build_arena(SceneTree& tree, const std::string& id) {
  auto* world = tree.root()->make_child<World3D>("World");
  auto* arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>(id, true)));
  tree.step_lockstep();
  tree.step_lockstep();
  return arena;
}

// Starts a match with `cfg` on `arena`, in the arena's world; a server match
// takes its `link` before it enters the tree.
inline Match* start_match(ArenaMap& arena, Value cfg, NetLink* link = nullptr) {
  auto m = std::make_unique<Match>();
  m->cfg = std::move(cfg);
  m->map = &arena;
  m->arena = arena.api();
  m->link = link;
  return static_cast<Match*>(arena.parent()->add_child(std::move(m)));
}

}  // namespace quorl
