// Ray and sweep throughput against an arena-sized field of boxes in one
// compound body (a 64 x 48 m floor, 600 crates and walls of a few sizes).
#include "engine/math/rng.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace quorl {
namespace {

// Times physics queries against a box field that the fixed seed makes the same on every run. The
// ray benchmarks share one loop, which cycles through a prepared list of segments, and the capsule
// overlap test borrows the start points of the downward list. The character benchmark instead
// carries its state from one iteration to the next, so each move starts where the last one ended.
std::vector<BoxPart> box_field(int count) {
  Rng rng(2025);
  std::vector<BoxPart> parts;
  // Centred at -0.5 and 1 high, the floor has its top at y = 0. It comes on top of `count`, so 600
  // gives 601 parts.
  parts.push_back({Transform(Vec3(0, -0.5f, 0)), Vec3(64, 1, 48)});
  const Vec3 sizes[] = {{1, 1, 1}, {2.44f, 2.6f, 6}, {6, 2.6f, 2.44f}, {0.3f, 3, 8}, {3, 0.4f, 0.62f}};
  for (int i = 0; i < count; ++i) {
    Vec3 s = sizes[i % 5];
    float x = rng.randf_range(-30, 30);
    float z = rng.randf_range(-22, 22);
    // Half the height rests a box on the floor; indices 0, 7, 14 and so on are lifted by up to 3
    // m.
    float y = 0.5f * s.y + (i % 7 == 0 ? rng.randf_range(0, 3) : 0.0f);
    parts.push_back({Transform(Vec3(x, y, z)), s});
  }
  return parts;
}

struct Rays {
  std::vector<Vec3> from, to;
  explicit Rays(bool down) {
    Rng rng(7);
    for (int i = 0; i < 4096; ++i) {
      Vec3 a(rng.randf_range(-32, 32), down ? 12.0f : rng.randf_range(0.2f, 2.0f), rng.randf_range(-24, 24));
      // Down rays drop from y = 12 to -1, past the floor's top; the others run 300 m, far beyond
      // the field's edges.
      Vec3 b = down ? Vec3(a.x, -1, a.z) : a + yaw_dir(rng.randf_range(-PI, PI)) * 300.0f;
      from.push_back(a);
      to.push_back(b);
    }
  }
};

void run_rays(benchmark::State& state, bool down) {
  PhysicsWorld pw;
  auto parts = box_field(static_cast<int>(state.range(0)));
  pw.add_boxes(parts);
  Rays rays(down);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto hit = pw.intersect_ray(rays.from[i], rays.to[i], 1);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
    // Wraps round, so longer runs repeat the same 4096 rays.
    i = (i + 1) % rays.from.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The floor of 1 keeps the division defined when no iteration ran.
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_RayDown(benchmark::State& state) { run_rays(state, true); }
void BM_RayLevel300m(benchmark::State& state) { run_rays(state, false); }
BENCHMARK(BM_RayDown)->Arg(100)->Arg(600)->Arg(2000);
BENCHMARK(BM_RayLevel300m)->Arg(100)->Arg(600)->Arg(2000);

void BM_CapsuleOverlap(benchmark::State& state) {
  PhysicsWorld pw;
  pw.add_boxes(box_field(600));
  ConvexShape cap = ConvexShape::capsule(0.3f, 1.7f);
  Rays rays(true);
  size_t i = 0;
  for (auto _ : state) {
    // Only x and z come from the ray; the height is fixed.
    Vec3 at(rays.from[i].x, 0.99f, rays.from[i].z);
    benchmark::DoNotOptimize(pw.overlaps(cap, Transform(at), 1));
    i = (i + 1) % rays.from.size();
  }
  state.counters["tests_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CapsuleOverlap);

// One actor-like body walking through the field: a move per iteration.
void BM_CharacterStep(benchmark::State& state) {
  World3D world;
  PhysicsWorld::of(world).add_boxes(box_field(600));
  auto* body = world.make_child<CharacterBody>();
  body->set_shape(ConvexShape::capsule(0.36f, 1.8f));
  body->set_floor_max_angle(deg_to_rad(48.0f));
  body->set_floor_snap_length(0.35f);
  body->set_position({0, 0.02f, 0});
  int step = 0;
  for (auto _ : state) {
    Vec3 v = body->velocity();
    // The heading turns 0.01 rad a move, a full circle in about 628 moves.
    Vec3 wish = yaw_dir(0.01f * static_cast<float>(step++)) * 5.5f;
    v.x = wish.x;
    v.z = wish.z;
    // Only x and z are overwritten above, so gravity adds to the vertical speed the body already
    // has, about 0.37 m/s a step.
    v.y -= 22.0f / 60.0f;
    benchmark::DoNotOptimize(body->move_and_slide(v, 1.0f / 60.0f));
  }
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CharacterStep);

}  // namespace
}  // namespace quorl
