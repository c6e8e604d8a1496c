// Build time of every arena: collision only (the server role: boxes, the
// collision body, spawns, bounds, door) and with all its data (meshes,
// lights, minimap, environment, scenery draws). Counters give the collision
// boxes and the drawn vertices of the last build.
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>

#include <string>

namespace quorl {
namespace {

void build_arena(benchmark::State& state, const std::string& id, bool server) {
  size_t boxes = 0;
  size_t vertices = 0;
  for (auto _ : state) {
    World3D world;
    auto* m = world.make_child<ArenaMap>(id, server);
    m->build();
    boxes = m->geo()->shapes.size();
    vertices = 0;
    for (const auto& b : m->geo()->buckets()) vertices += b.positions.size();
    benchmark::DoNotOptimize(m->body());
  }
  state.counters["collision_boxes"] = static_cast<double>(boxes);
  state.counters["vertices"] = static_cast<double>(vertices);
}

// One pair of benchmarks per arena id, in the order of the arena list (read
// at run time: the list is a static of another library).
void register_arenas() {
  for (const std::string& id : G::MAP_IDS) {
    benchmark::RegisterBenchmark(("BM_ArenaBuildCollisionOnly/" + id).c_str(),
                                 [id](benchmark::State& s) { build_arena(s, id, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ArenaBuildFull/" + id).c_str(),
                                 [id](benchmark::State& s) { build_arena(s, id, false); })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace quorl

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quorl::register_arenas();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
