// Renderer cost: 2,000 boxes batched into chunk meshes (16 m cells, one mesh
// each, vertex colours) under a shadowed sun at 1280 x 720 on whatever GL the
// machine has (llvmpipe in CI). Prints frame time, CPU of all threads and
// draw calls: the plain scene, then each graphics quality level as an arena
// sets it (the renderer-wide and view rows, the sun's shadows and the
// environment's effects), the HIGH and ULTRA levels in one view and in four
// split-screen views, then the LOW level with one addition of a higher level
// switched on at a time (its own cost), and each switched on and off again
// (what it costs when off).
//
// `--demo-freight=out.png` instead renders the freight arena's collision
// boxes as coloured meshes from a fixed camera and saves a PNG.
#include "arena/arena_map.h"
#include "arena/gfx.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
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
  WorldEnvironment* env_node = nullptr;
  DirectionalLight3D* sun = nullptr;
  std::map<std::pair<int, int>, MeshSurface> chunks;
  std::shared_ptr<SurfaceMaterial> material;  // every chunk's

  Scene() { world = tree.root()->make_child<World3D>("world"); }

  void environment() {
    env_node = world->make_child<WorldEnvironment>();
    Environment& e = env_node->edit_environment();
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
    sun = world->make_child<DirectionalLight3D>();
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
    auto m = material = std::make_shared<SurfaceMaterial>();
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

// The floor and 2,000 boxes; answers the chunk count.
int build_boxes(Scene& s) {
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
  return chunks;
}

// The environment's effect values of an arena, each effect left off.
void arena_effect_values(Environment& e) {
  e.ssao.radius = 1.1f;
  e.ssao.intensity = 1.7f;
  e.ssao.detail = 0.6f;
  e.ssao.light_affect = 0.12f;
  e.ssao.ao_channel_affect = 0.6f;
  e.ssil.radius = 6.0f;
  e.ssil.intensity = 0.9f;
  e.ssr.max_steps = 96;
  e.ssr.fade_in = 0.12f;
  e.ssr.fade_out = 2.5f;
  e.ssr.depth_tolerance = 0.25f;
  auto& vf = e.volumetric_fog;
  vf.density = 0.0016f;
  vf.albedo = {0.92f, 0.88f, 0.82f};
  vf.anisotropy = 0.45f;
  vf.length = 110.0f;
  vf.detail_spread = 2.0f;
  vf.gi_inject = 0.5f;
  vf.ambient_inject = 0.15f;
  vf.sky_affect = 0.1f;
  vf.temporal_reprojection_amount = 0.92f;
  e.sdfgi.use_occlusion = true;
  e.sdfgi.bounce_feedback = 0.45f;
  e.sdfgi.cascades = 6;
  e.sdfgi.min_cell_size = 0.16f;
  e.sdfgi.y_scale = 0.75f;
}

// What an arena switches on at a level (LOW .. ULTRA).
void arena_level(Scene& s, Renderer& r, RenderTarget& t, int q) {
  r.apply_rendering_settings(Gfx::global_row(q, RendererKind::FORWARD_PLUS));
  t.settings() = Gfx::view_rows()[size_t(q)];
  bool hd = q >= Gfx::HIGH, ultra = q == Gfx::ULTRA;
  LightData& sun = s.sun->edit();
  using Mode = LightData::DirectionalShadowMode;
  sun.shadow_mode = q <= 0 ? Mode::ORTHOGONAL : q == 1 ? Mode::PARALLEL_2_SPLITS : Mode::PARALLEL_4_SPLITS;
  sun.shadow_max_distance = q <= 0 ? 45.0f : q == 1 ? 60.0f : ultra ? 120.0f : 80.0f;
  sun.shadow_blend_splits = hd;
  sun.size = ultra ? 0.55f : 0.0f;
  Environment& e = s.env_node->edit_environment();
  arena_effect_values(e);
  e.glow.enabled = q >= 1;
  e.ssao.enabled = hd;
  e.ssil.enabled = e.ssr.enabled = e.volumetric_fog.enabled = e.sdfgi.enabled = ultra;
  CameraAttributes& ca = s.env_node->edit_camera_attributes();
  ca.auto_exposure = true;
  ca.auto_exposure_scale = 0.4f;
  ca.auto_exposure_min_sensitivity = 75.0f;
  ca.auto_exposure_max_sensitivity = 230.0f;
}

// The window, renderer and box scene with one view, or none after telling
// the benchmark why.
struct BoxBench {
  BenchGl gl;
  Scene s;
  std::shared_ptr<RenderTarget> t;
  Renderer& r() { return *gl.renderer; }
};

std::unique_ptr<BoxBench> open_boxes(benchmark::State& state) {
  auto gl = open_bench_gl(state, 1280, 720);
  if (!gl) return nullptr;
  auto b = std::make_unique<BoxBench>();
  b->gl = std::move(*gl);
  state.counters["chunks"] = build_boxes(b->s);
  b->t = b->gl.renderer->add_target(b->s.world);
  return b;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct FrameCost {
  double wall_ms = 0.0, cpu_ms = 0.0;
};

// Renders frames until the benchmark has its time, one warm-up frame first.
// `cpu_ms` is the CPU of every thread a frame (the software rasteriser's
// included), steadier than the wall clock on a shared machine.
FrameCost run_frames(benchmark::State& state, Renderer& r) {
  r.render_frame(0.0f);  // uploads and effect buffers
  r.wait_idle();
  double cpu0 = process_cpu_seconds();
  auto wall0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    r.render_frame(0.0f);
    r.wait_idle();
  }
  double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  FrameCost c;
  c.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count() / n;
  c.cpu_ms = (process_cpu_seconds() - cpu0) * 1000.0 / n;
  const RenderStats& st = r.frame_stats();
  state.counters["draw_calls"] = st.draw_calls;
  state.counters["shadow_draws"] = st.shadow_draw_calls;
  state.counters["triangles"] = double(st.triangles);
  state.counters["cascades"] = st.cascades;
  state.counters["cpu_ms"] = c.cpu_ms;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  return c;
}

void BM_Boxes2000ShadowedSun(benchmark::State& state) {
  auto b = open_boxes(state);
  if (b) run_frames(state, b->r());
}
BENCHMARK(BM_Boxes2000ShadowedSun)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Frames of two scenes in turn, the base and the one priced, so that the
// machine's load falls on both alike; each frame's wall and CPU time goes to
// its own side. Reports the priced side's cost over the base as
// `<prefix>_ms` (wall), `<prefix>_cpu_ms` (all threads) and `<prefix>_pct`
// (of the base's CPU), and the difference in live effect objects.
void run_against_base(benchmark::State& state, BoxBench& base, BoxBench& fx, const char* prefix) {
  for (BoxBench* b : {&base, &fx}) {
    b->r().render_frame(0.0f);  // uploads and effect buffers
    b->r().wait_idle();
  }
  FrameCost sum[2];
  for (auto _ : state) {
    int side = 0;
    for (BoxBench* b : {&base, &fx}) {
      double cpu0 = process_cpu_seconds();
      auto wall0 = std::chrono::steady_clock::now();
      b->r().render_frame(0.0f);
      b->r().wait_idle();
      sum[side].wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
      sum[side++].cpu_ms += (process_cpu_seconds() - cpu0) * 1000.0;
    }
  }
  double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const std::string p(prefix);
  state.counters["base_cpu_ms"] = sum[0].cpu_ms / n;
  state.counters[p + "_ms"] = (sum[1].wall_ms - sum[0].wall_ms) / n;
  state.counters[p + "_cpu_ms"] = (sum[1].cpu_ms - sum[0].cpu_ms) / n;
  state.counters[p + "_pct"] = 100.0 * (sum[1].cpu_ms - sum[0].cpu_ms) / std::max(sum[0].cpu_ms, 1e-9);
  state.counters[p + "_objects"] = double(fx.r().effect_objects()) - double(base.r().effect_objects());
  state.counters[p + "_x_wall"] = sum[1].wall_ms / std::max(sum[0].wall_ms, 1e-9);
  state.counters[p + "_x_cpu"] = sum[1].cpu_ms / std::max(sum[0].cpu_ms, 1e-9);
}

// The scene at one quality level (0 LOW .. 3 ULTRA); above LOW, in turn
// with LOW: `low_x_wall` and `low_x_cpu` are the level's frame over LOW's.
void BM_Boxes2000Quality(benchmark::State& state) {
  int q = int(state.range(0));
  auto b = open_boxes(state);
  auto low = b && q != Gfx::LOW ? open_boxes(state) : nullptr;
  if (!b || (q != Gfx::LOW && !low)) return;
  arena_level(b->s, b->r(), *b->t, q);
  state.SetLabel(Gfx::NAMES[size_t(q)]);
  if (!low) {
    run_frames(state, b->r());
  } else {
    arena_level(low->s, low->r(), *low->t, Gfx::LOW);
    run_against_base(state, *low, *b, "low");
  }
  state.counters["effect_objects"] = double(b->r().effect_objects());
}
BENCHMARK(BM_Boxes2000Quality)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The scene at the HIGH and ULTRA levels in one whole-window view, then in
// four quarter views (the split-screen layout) from four corners. Goal: four
// views at most 2.5 times one.
void BM_Boxes2000SplitViews(benchmark::State& state) {
  auto b = open_boxes(state);
  if (!b) return;
  Scene& s = b->s;
  int views = int(state.range(0)), q = int(state.range(1));
  const Vec3 corners[4] = {{-40.0f, 18.0f, 40.0f}, {40.0f, 18.0f, 40.0f}, {-40.0f, 18.0f, -40.0f}, {40.0f, 18.0f, -40.0f}};
  for (int i = 0; i < views; ++i) {
    auto t = i == 0 ? b->t : b->r().add_target(s.world);
    if (views > 1) t->rect = RenderTarget::split_rect(i, views);
    t->set_camera(i == 0 ? dynamic_cast<Camera3D*>(s.world->find_child("cam")) : s.camera(corners[i], Vec3(0.0f)));
    arena_level(s, b->r(), *t, q);
  }
  state.SetLabel(std::string(Gfx::NAMES[size_t(q)]) + (views == 1 ? ", 1 view" : ", 4 views"));
  run_frames(state, b->r());
}
BENCHMARK(BM_Boxes2000SplitViews)
    ->ArgsProduct({{1, 4}, {Gfx::HIGH, Gfx::ULTRA}})
    ->ArgNames({"views", "level"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The LOW level, the base of every effect's price.
void low_base(BoxBench& b) {
  arena_level(b.s, b.r(), *b.t, Gfx::LOW);
  RenderingSettings low = Gfx::global_row(Gfx::LOW, RendererKind::FORWARD_PLUS);
  // LOW's row leaves these unset: the level they are priced at sets them
  low.ssil = Gfx::global_row(Gfx::ULTRA, RendererKind::FORWARD_PLUS).ssil;
  low.sdfgi = Gfx::global_row(Gfx::ULTRA, RendererKind::FORWARD_PLUS).sdfgi;
  low.volumetric_fog_filter = true;
  b.r().apply_rendering_settings(low);
  b.s.material->roughness = 0.8f;
}

// One addition of a level on top of LOW, at the values of the level named.
struct EffectCase {
  const char* name;
  void (*on)(BoxBench&);
};

RenderingSettings row_of(int q) { return Gfx::global_row(q, RendererKind::FORWARD_PLUS); }
Environment& env_of(BoxBench& b) { return b.s.env_node->edit_environment(); }
LightData& sun_of(BoxBench& b) { return b.s.sun->edit(); }
// Pushes the renderer-wide settings that `set` changes from the defaults.
template <class F>
void push(BoxBench& b, F set) {
  RenderingSettings r;
  set(r);
  b.r().apply_rendering_settings(r);
}

const EffectCase EFFECTS[] = {
    {"none", [](BoxBench&) {}},  // the two sides alike: what the pairing itself leaves
    {"msaa x2 (MEDIUM)", [](BoxBench& b) { b.t->settings().msaa_3d = ViewportSettings::Msaa::X2; }},
    {"glow (MEDIUM)", [](BoxBench& b) { env_of(b).glow.enabled = true; }},
    {"sun 2 splits, 60 m (MEDIUM)",
     [](BoxBench& b) {
       sun_of(b).shadow_mode = LightData::DirectionalShadowMode::PARALLEL_2_SPLITS;
       sun_of(b).shadow_max_distance = 60.0f;
     }},
    {"sun filter LOW (MEDIUM)",
     [](BoxBench& b) { push(b, [](RenderingSettings& r) { r.directional_soft_shadow = RenderQuality::LOW; }); }},
    {"msaa x4 (HIGH)", [](BoxBench& b) { b.t->settings().msaa_3d = ViewportSettings::Msaa::X4; }},
    {"smaa (HIGH)", [](BoxBench& b) { b.t->settings().smaa = true; }},
    {"debanding (HIGH)", [](BoxBench& b) { b.t->settings().debanding = true; }},
    {"roughness limiter (HIGH)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) { r.roughness_limiter = row_of(Gfx::HIGH).roughness_limiter; });
     }},
    {"ssao (HIGH)", [](BoxBench& b) { env_of(b).ssao.enabled = true; }},
    {"sun 4 blended splits, 80 m (HIGH)",
     [](BoxBench& b) {
       sun_of(b).shadow_mode = LightData::DirectionalShadowMode::PARALLEL_4_SPLITS;
       sun_of(b).shadow_max_distance = 80.0f;
       sun_of(b).shadow_blend_splits = true;
     }},
    {"sun atlas 4096 (HIGH)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) {
         r.directional_shadow_size = 4096;
         r.directional_shadow_16_bits = true;
       });
     }},
    {"sun filter MEDIUM (HIGH)",
     [](BoxBench& b) { push(b, [](RenderingSettings& r) { r.directional_soft_shadow = RenderQuality::MEDIUM; }); }},
    {"glow bicubic (HIGH)",
     [](BoxBench& b) {
       env_of(b).glow.enabled = true;
       push(b, [](RenderingSettings& r) { r.glow_bicubic_upscale = true; });
     }},
    {"positional atlas 4096, anisotropy x8 (HIGH)",
     [](BoxBench& b) {
       b.t->settings().positional_shadow_atlas_size = 4096;
       b.t->settings().anisotropy = ViewportSettings::Anisotropy::X8;
     }},
    {"ssao (ULTRA)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) { r.ssao = row_of(Gfx::ULTRA).ssao; });
       env_of(b).ssao.enabled = true;
     }},
    {"ssil (ULTRA)", [](BoxBench& b) { env_of(b).ssil.enabled = true; }},
    {"ssr (ULTRA)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) { r.ssr_half_size = false; });
       env_of(b).ssr.enabled = true;
     }},
    // the rough boxes send no rays; smooth ones march every one
    {"ssr, smooth boxes (ULTRA)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) { r.ssr_half_size = false; });
       env_of(b).ssr.enabled = true;
       b.s.material->roughness = 0.1f;
     }},
    {"volumetric fog (ULTRA)",
     [](BoxBench& b) {
       push(b, [](RenderingSettings& r) { r.volumetric_fog = row_of(Gfx::ULTRA).volumetric_fog; });
       env_of(b).volumetric_fog.enabled = true;
     }},
    {"global illumination (ULTRA)", [](BoxBench& b) { env_of(b).sdfgi.enabled = true; }},
    {"taa (ULTRA)", [](BoxBench& b) { b.t->settings().taa = true; }},
};
constexpr int EFFECT_COUNT = int(sizeof(EFFECTS) / sizeof(EFFECTS[0]));

// Two LOW scenes, the second with the addition `state.range(0)` on; false
// when either cannot be opened.
bool open_pair(benchmark::State& state, std::unique_ptr<BoxBench>& base, std::unique_ptr<BoxBench>& fx) {
  base = open_boxes(state);
  fx = base ? open_boxes(state) : nullptr;
  if (!fx) return false;
  low_base(*base);
  low_base(*fx);
  EFFECTS[state.range(0)].on(*fx);
  return true;
}

// LOW with one addition on against LOW itself: the addition's own cost.
void BM_Boxes2000Effect(benchmark::State& state) {
  std::unique_ptr<BoxBench> base, fx;
  if (!open_pair(state, base, fx)) return;
  state.SetLabel(EFFECTS[state.range(0)].name);
  run_against_base(state, *base, *fx, "own");
}
BENCHMARK(BM_Boxes2000Effect)
    ->DenseRange(0, EFFECT_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// Each addition switched on for two frames and off again, against LOW that
// never had it: what is left (`off_pct`, goal at most 2; `off_objects`, 0)
// is work still done for it, a buffer still cleared or a pass still run.
void BM_Boxes2000EffectOff(benchmark::State& state) {
  std::unique_ptr<BoxBench> base, fx;
  if (!open_pair(state, base, fx)) return;
  for (int k = 0; k < 2; ++k) fx->r().render_frame(0.0f);
  low_base(*fx);  // rows, sun and environment back as LOW sets them
  state.SetLabel(std::string(EFFECTS[state.range(0)].name) + " off");
  run_against_base(state, *base, *fx, "off");
}
BENCHMARK(BM_Boxes2000EffectOff)
    ->DenseRange(1, EFFECT_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The freight arena's collision boxes, coloured by height band.
int demo_freight(const std::string& out) {
  std::string why;
  auto gl = open_bench_gl(1280, 720, why);
  if (!gl) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  Renderer& r = *gl->renderer;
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
