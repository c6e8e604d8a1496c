// The creatures of the exploration mode on the main thread.
// tick: five pursuing creatures planning their paths over Level 4's grid,
// the time of one manager step (median and worst over 10 s; target median
// 0.3 ms or less).
// spawn: one creature with its body and model, every kind in turn on
// Level 4 (target 1 ms or less).
#include "core/config/g.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"
#include "explore_match.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace quorl {
namespace {

// The match with the chunks around the player on Level id loaded.
struct Inside : ExploreMatch {
  explicit Inside(const char* id) {
    br->travel_all(id);
    me->teleport(br->entry_pos());
    const std::vector<Actor*> inside{me};
    for (int i = 0; i < 30; ++i) {
      br->_stream(inside, *me);
      for (const TaskRef& t : br->_tasks)
        if (t) t->wait();
      tree.main_queue().drain([](uint64_t nid) { return Node::from_id(nid) != nullptr; });
    }
  }
};

void BM_CreatureTick(benchmark::State& state) {
  for (auto _ : state) {
    Inside w("4");
    BrEntities& ents = *w.br->ents.get();
    w.br->L.ents.clear();
    ents.clear();
    ents.rng.set_seed(9);
    const BrLead lead = BrLead::of(*w.me);
    int made = 0;
    for (int i = 0; i < 50 && made < 5; ++i)
      if (std::optional<Vec3> p = ents.spawn_point("wretch", lead)) {
        ents.spawn("wretch", *p);
        ++made;
      }
    std::vector<double> ms;
    int blind = 0;  // creature steps out of sight, the ones that plan over the grid
    for (int i = 0; i < 600; ++i) {
      for (auto& e : ents.list) e->alert = 1e6f;  // they keep pursuing, seen or not
      w.br->health = 1.0f;
      const auto t0 = std::chrono::steady_clock::now();
      ents.tick(1.0 / 60.0, lead);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      for (auto& e : ents.list) blind += !e->see;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("tick: %d creatures on level 4 (%.0f %% of their steps out of sight), %zu steps, median %.3f ms, "
                "worst %.3f ms (target median 0.3 ms)\n",
                made, 100.0 * blind / (5.0 * 600.0), ms.size(), ms[ms.size() / 2], ms.back());
    state.counters["tick_median_ms"] = ms[ms.size() / 2];
  }
}
BENCHMARK(BM_CreatureTick)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CreatureSpawn(benchmark::State& state) {
  G::reset();
  SceneTree tree;
  auto* world = tree.root()->make_child<World3D>("world");
  auto* br = world->make_child<Backrooms>();
  if (!br->set_level("4")) {
    state.SkipWithError("no Level 4");
    return;
  }
  BrEntities* ents = br->ents.get();
  const Vec3 at = br->entry_pos();
  std::vector<double> ms;
  for (auto _ : state) {
    for (const BrKind& k : br_kinds()) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(ents->spawn(k.id, at));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.PauseTiming();
    ents->clear();
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty())
    std::printf("spawn with its model: %zu spawns, median %.3f ms, worst %.3f ms (target 1 ms)\n", ms.size(),
                ms[ms.size() / 2], ms.back());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}
BENCHMARK(BM_CreatureSpawn)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace quorl
