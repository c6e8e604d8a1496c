// Freight arena: build time with collision only (the server role) and with
// all its data (meshes, lights, minimap, scenery), and ray queries per second
// against its collision.
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/math/rng.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quorl {
namespace {

// Build timings create and destroy a whole world in every iteration, so setup and teardown count
// too. The ray timing builds one server-role world up front and only queries it inside the loop.
// Nothing is shared between the benchmarks.
void build_freight(benchmark::State& state, bool server) {
  size_t boxes = 0;
  for (auto _ : state) {
    World3D world;
    auto* m = world.make_child<ArenaMap>("freight", server);
    m->build();
    // Copied out here because the map dies with the world when the iteration ends.
    boxes = m->geo()->shapes.size();
    benchmark::DoNotOptimize(m->body());
  }
  state.counters["collision_boxes"] = static_cast<double>(boxes);
}

void BM_FreightBuildCollisionOnly(benchmark::State& state) { build_freight(state, true); }
void BM_FreightBuildFull(benchmark::State& state) { build_freight(state, false); }

void BM_FreightRays(benchmark::State& state) {
  World3D world;
  auto* m = world.make_child<ArenaMap>("freight", true);
  m->build();
  PhysicsWorld& pw = PhysicsWorld::of(world);
  // Eye-height rays across the playable area in fixed random directions.
  Rng rng(1);
  constexpr int N = 1024;
  std::vector<std::pair<Vec3, Vec3>> rays;
  rays.reserve(N);
  for (int i = 0; i < N; ++i) {
    const float x = rng.randf_range(-31.0f, 31.0f);
    const float z = rng.randf_range(-23.0f, 23.0f);
    const float yaw = rng.randf_range(-PI, PI);
    const float pitch = rng.randf_range(-0.3f, 0.2f);
    const Vec3 from(x, 1.6f, z);
    // Negative pitch looks down: at -0.3 the 60-unit ray drops about 17.7, ending near y = -16.1.
    const Vec3 dir = yaw_dir(yaw) * std::cos(pitch) + Vec3(0.0f, std::sin(pitch), 0.0f);
    rays.emplace_back(from, from + dir * 60.0f);
  }
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Rays are made before timing, so the loop pays for no random numbers or trigonometry; query
    // 1024 wraps back to ray 0.
    const auto& r = rays[i++ % N];
    auto hit = pw.intersect_ray(r.first, r.second, G::L_WORLD);
    hits += hit.has_value() ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Repeated rays count again, so a run under 1024 iterations reflects just the first rays; zero
  // iterations give 0.
  state.counters["hit_share"] = state.iterations() ? static_cast<double>(hits) / static_cast<double>(state.iterations()) : 0.0;
}

BENCHMARK(BM_FreightBuildCollisionOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreightBuildFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreightRays);

}  // namespace
}  // namespace quorl
