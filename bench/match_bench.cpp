// An offline match on freight with twelve actors walking, sprinting and
// jumping: the cost of one fixed step of the whole match (rules and every
// actor's movement), and of one spawn choice with eleven enemies about.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace quorl {
namespace {

class Script : public Node {
 public:
  explicit Script(Match* m) : Node("Script"), _m(m) { set_physics_priority(-8); }

 protected:
  void _physics_process(double) override {
    Match* m = _m.get();
    if (!m) return;
    ++_t;
    for (Actor* a : m->actor_list) {
      const int64_t k = a->actor_id;
      a->c_move = glm::normalize(Vec2(0.4f * std::sin(static_cast<float>(_t + 37 * k) / 84.0f), 1.0f));
      a->yaw = wrap_angle(a->yaw + 0.015f * static_cast<float>((k % 3) - 1) + 0.004f);
      a->c_sprint = (_t / 120 + k) % 2 == 0;
      if ((_t + 11 * k) % 97 == 0) a->c_jump = true;
    }
  }

 private:
  NodeRef<Match> _m;
  int64_t _t = 0;
};

struct FreightMatch {
  SceneTree tree;
  ArenaMap* arena = nullptr;
  Match* match = nullptr;

  FreightMatch() {
    G::reset();
    G::rng.set_seed(5);
    arena = build_arena(tree, "freight");
    match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 11}, {"local_players", 1}}));
    match->time_left = 1e9;  // never ends while measured
    tree.root()->add_child(std::make_unique<Script>(match));
    while (match->state != "play") tree.step_lockstep();
  }
};

void BM_MatchStepTwelveActorsFreight(benchmark::State& state) {
  FreightMatch f;
  for (auto _ : state) {
    f.tree.step_lockstep();
    benchmark::DoNotOptimize(f.match->tick);
  }
  state.counters["actors"] = static_cast<double>(f.match->actor_list.size());
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchStepTwelveActorsFreight)->Unit(benchmark::kMicrosecond);

void BM_PickSpawnElevenEnemies(benchmark::State& state) {
  FreightMatch f;
  f.match->mode = "ffa";  // everybody else is an enemy
  f.match->teams = false;
  for (int i = 0; i < 120; ++i) f.tree.step_lockstep();  // spread out
  Actor& a = *f.match->actor_list[0];
  for (auto _ : state) benchmark::DoNotOptimize(f.match->pick_spawn(a));
}
BENCHMARK(BM_PickSpawnElevenEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
