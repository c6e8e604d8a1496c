// The creature manager on the main thread: five pursuing creatures planning
// their paths over Level 4's grid, the time of one manager step (median and
// worst over 10 s).
#include "explore/creatures/br_entities.h"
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

}  // namespace
}  // namespace quorl
