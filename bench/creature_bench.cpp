// The creatures of the exploration mode on the main thread.
// spawn: one creature with its body and model, every kind in turn on
// Level 4 (target 1 ms or less).
#include "core/config/g.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace quorl {
namespace {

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
