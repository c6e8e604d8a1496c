// Renderer cost: 2,000 boxes batched into chunk meshes (16 m cells, one mesh
// each, vertex colours) under a shadowed sun at 1280 x 720 on whatever GL the
// machine has (llvmpipe in CI). Prints frame time and draw calls.
//
// `--demo-freight=out.png` instead renders the freight arena's collision
// boxes as coloured meshes from a fixed camera and saves a PNG.
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "engine/math/rng.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "bench_window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace quorl {
namespace {

// Appends a box (centre, size, placement) to a surface with one colour.
void append_box(MeshSurface& s, const Transform& xf, const Vec3& size, const Vec4& color) {
  MeshSurface b = PrimitiveMesh::box(size);
  uint32_t base = uint32_t(s.positions.size());
  for (size_t i = 0; i < b.positions.size(); ++i) {
    s.positions.push_back(xf.xform(b.positions[i]));
    s.normals.push_back(safe_normalized(xf.xform_dir(b.normals[i])));
    s.colors.push_back(color);
  }
  for (uint32_t i : b.indices) s.indices.push_back(base + i);
}

struct Scene {
  SceneTree tree;
  World3D* world = nullptr;
  std::map<std::pair<int, int>, MeshSurface> chunks;

  Scene() { world = tree.root()->make_child<World3D>("world"); }

  void environment() {
    auto* we = world->make_child<WorldEnvironment>();
    Environment& e = we->edit_environment();
    e.background = Environment::Background::SKY;
    e.sky.procedural.top_color = {0.16f, 0.33f, 0.6f};
    e.sky.procedural.horizon_color = {0.9f, 0.74f, 0.58f};
    e.ambient.source = Environment::AmbientSource::SKY;
    e.ambient.sky_contribution = 0.45f;
    e.ambient.energy = 1.1f;
    e.tonemap.mapper = Environment::ToneMapper::FILMIC;
    e.tonemap.white = 5.0f;
    e.fog.enabled = true;
    e.fog.density = 0.002f;
    e.fog.light_color = {0.82f, 0.72f, 0.62f};
    e.fog.sky_affect = 0.0f;
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_rotation({deg_to_rad(-37.0f), deg_to_rad(-128.0f), 0.0f});
    sun->edit().shadow_enabled = true;
    sun->edit().shadow_max_distance = 80.0f;
    sun->edit().energy = 1.2f;
    sun->edit().color = {1.0f, 0.95f, 0.88f};
  }
  void add(const Transform& xf, const Vec3& size, const Vec4& color) {
    std::pair<int, int> key{int(std::floor(xf.origin.x / 16.0f)), int(std::floor(xf.origin.z / 16.0f))};
    append_box(chunks[key], xf, size, color);
  }
  int finish() {
    auto m = std::make_shared<SurfaceMaterial>();
    m->vertex_color_use = true;
    m->roughness = 0.8f;
    for (auto& [key, surf] : chunks) {
      auto* mi = world->make_child<MeshInstance3D>("chunk", PrimitiveMesh::mesh(std::move(surf)));
      mi->set_material_override(m);
    }
    return int(chunks.size());
  }
  Camera3D* camera(const Vec3& pos, const Vec3& target) {
    auto* c = world->make_child<Camera3D>("cam");
    c->set_transform(Transform(Basis::looking_at(safe_normalized(target - pos)), pos));
    c->edit().fov = 70.0f;
    c->edit().far = 500.0f;
    c->make_current();
    return c;
  }
};

void BM_Boxes2000ShadowedSun(benchmark::State& state) {
  auto win = open_bench_window(1280, 720);
  if (!win) {
    state.SkipWithError("no GL window");
    return;
  }
  Renderer r(*win);
  if (!r.is_ready()) {
    state.SkipWithError(r.error().c_str());
    return;
  }
  Scene s;
  s.environment();
  s.add(Transform(Vec3(0.0f, -0.05f, 0.0f)), {160.0f, 0.1f, 160.0f}, {0.4f, 0.42f, 0.4f, 1.0f});
  Rng rng(7);
  for (int i = 0; i < 2000; ++i) {
    float x = rng.randf_range(-70.0f, 70.0f);
    float z = rng.randf_range(-70.0f, 70.0f);
    float h = rng.randf_range(0.5f, 6.0f);
    float wx = rng.randf_range(0.5f, 3.0f);
    float wz = rng.randf_range(0.5f, 3.0f);
    Vec4 c(rng.randf_range(0.2f, 0.9f), rng.randf_range(0.2f, 0.9f), rng.randf_range(0.2f, 0.9f), 1.0f);
    s.add(Transform(Vec3(x, h * 0.5f, z)), {wx, h, wz}, c);
  }
  int chunks = s.finish();
  s.camera({-40.0f, 18.0f, 40.0f}, {0.0f, 0.0f, 0.0f});
  r.add_target(s.world);
  r.render_frame(0.0f);  // uploads
  r.wait_idle();
  for (auto _ : state) {
    r.render_frame(0.0f);
    r.wait_idle();
  }
  const RenderStats& st = r.frame_stats();
  state.counters["chunks"] = chunks;
  state.counters["draw_calls"] = st.draw_calls;
  state.counters["shadow_draws"] = st.shadow_draw_calls;
  state.counters["triangles"] = double(st.triangles);
  state.counters["cascades"] = st.cascades;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Boxes2000ShadowedSun)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The freight arena's collision boxes, coloured by height band.
int demo_freight(const std::string& out) {
  auto win = open_bench_window(1280, 720);
  if (!win) {
    std::fprintf(stderr, "no GL window\n");
    return 1;
  }
  Renderer r(*win);
  if (!r.is_ready()) {
    std::fprintf(stderr, "renderer: %s\n", r.error().c_str());
    return 1;
  }
  ArenaMap arena("freight", true);
  arena.build();
  if (!arena.geo() || arena.geo()->shapes.empty()) {
    std::fprintf(stderr, "freight arena has no collision boxes\n");
    return 1;
  }
  Scene s;
  s.environment();
  const Vec4 palette[] = {{0.45f, 0.45f, 0.43f, 1.0f}, {0.75f, 0.45f, 0.2f, 1.0f}, {0.25f, 0.5f, 0.7f, 1.0f},
                          {0.6f, 0.65f, 0.3f, 1.0f},   {0.7f, 0.3f, 0.3f, 1.0f}};
  for (const BoxPart& b : arena.geo()->shapes) {
    float top = b.placement.origin.y + b.size.y * 0.5f;
    int band = top < 0.3f ? 0 : top < 1.5f ? 1 : top < 3.5f ? 2 : top < 6.0f ? 3 : 4;
    s.add(b.placement, b.size, palette[band]);
  }
  s.finish();
  s.camera({-30.0f, 34.0f, 36.0f}, {0.0f, 0.0f, 0.0f});
  r.add_target(s.world);
  r.render_frame(0.0f);
  Image img = r.capture_window();
  Status st = img.save_png(out);
  if (!st.is_ok()) {
    std::fprintf(stderr, "%s\n", st.message().c_str());
    return 1;
  }
  std::printf("freight: %zu collision boxes, %d draw calls, saved %s (%dx%d)\n", arena.geo()->shapes.size(),
              r.frame_stats().draw_calls, out.c_str(), img.width(), img.height());
  return 0;
}

}  // namespace
}  // namespace quorl

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--demo-freight=", 15) == 0) return quorl::demo_freight(argv[i] + 15);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
