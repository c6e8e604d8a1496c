// What the exploration benchmarks that need a match share: a freight match
// with its one local player inside the exploration mode.
#pragma once

#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "explore/driver/backrooms.h"
#include "support/arena_match.h"

#include <memory>

namespace quorl {

class ExploreBenchView : public Node, public PlayerViewApi {
 public:
  ExploreBenchView() : Node("PlayerView") {}
};

struct ExploreMatch {
  SceneTree tree;
  Match* match = nullptr;
  Backrooms* br = nullptr;
  Actor* me = nullptr;

  ExploreMatch() {
    G::reset();
    G::rng.set_seed(5);
    Backrooms::install_hook();
    Match::hooks.make_view = [](Match&, Actor*, int, int) -> std::unique_ptr<Node> {
      return std::make_unique<ExploreBenchView>();
    };
    ArenaMap* arena = build_arena(tree, "freight");
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", 1}}));
    match->time_left = 1e9;
    br = static_cast<Backrooms*>(match->backrooms.get());
    me = match->local_actor();
    me->in_backrooms = true;
    br->entry_point();
  }
  ~ExploreMatch() { Match::hooks = {}; }
};

}  // namespace quorl
