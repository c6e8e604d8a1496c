// The arena's look: freight drawn from the menu camera's start at each
// quality level at 1280 x 720 on whatever GL the machine has (llvmpipe in
// CI); the ULTRA frame also reports its cost against the LOW frame (goal: at
// most 4 times). Then the arena's quality update on freight with the
// high-detail set already made (goal: at most 1 ms; a settings slider
// re-applies it while it moves).
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "arena/gfx.h"
#include "core/config/g.h"
#include "engine/render/reflection_probes.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "bench_window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace quorl {
namespace {

constexpr int W = 1280, H = 720;

// Mean frame time of each level measured so far (ms); 0 when not run.
std::array<double, 4> g_frame_ms{};

// What one run changes after the level is applied.
using Tweak = std::function<void(Renderer&, RenderTarget&, ArenaMap&)>;

// Freight at level q from the menu camera's start; answers the mean frame
// time (ms), or a negative value when it could not run.
double run_freight(benchmark::State& state, int q, const Tweak& tweak) {
  auto gl = open_bench_gl(state, W, H);
  if (!gl) return -1.0;
  Renderer& r = *gl->renderer;
  G::reset();
  G::settings.set("quality", q);
  Gfx::set_platform(r.kind(), true);
  Gfx::set_global_sink([&r](const RenderingSettings& row) { r.apply_rendering_settings(row); });
  Gfx::reset_applied_for_test();
  double ms = -1.0;
  {
    SceneTree tree;
    auto* world = tree.root()->make_child<World3D>("World");
    auto* arena = world->make_child<ArenaMap>("freight", false);
    auto target = r.add_target(world);
    Gfx::apply_global();
    Gfx::setup_viewport(target->settings());
    arena->apply_quality();
    if (tweak) tweak(r, *target, *arena);
    // the menu camera where its orbit starts
    auto* cam = world->make_child<Camera3D>("MenuCam");
    const float k = std::clamp(arena->bounds.size.x / 64.0f, 0.5f, 1.2f);
    const Vec3 from(38.0f * k, 11.0f * std::max(k, 0.75f), 0.0f), at(6.0f * k, 1.5f, 0.0f);
    cam->set_transform(Transform(Basis::looking_at(safe_normalized(at - from)), from));
    cam->edit().fov = 55.0f;
    cam->make_current();
    // uploads, effect buffers and shader builds; the probes are captured
    // one a frame from the second frame on, so the timed frames are the
    // steady ones a match draws
    for (int i = 0; i < MAX_PROBES + 2; ++i) r.render_frame(0.0f);
    r.wait_idle();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
      r.render_frame(0.0f);
      r.wait_idle();
    }
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ms = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    r.remove_target(target);
  }
  Gfx::set_global_sink(nullptr);
  const RenderStats& st = r.frame_stats();
  state.counters["draw_calls"] = st.draw_calls;
  state.counters["shadow_draws"] = st.shadow_draw_calls;
  state.counters["frame_ms"] = ms;
  return ms;
}

void BM_FreightFrameAtLevel(benchmark::State& state) {
  const int q = int(state.range(0));
  state.SetLabel(Gfx::NAMES[size_t(q)]);
  const double ms = run_freight(state, q, nullptr);
  if (ms < 0.0) return;
  g_frame_ms[size_t(q)] = ms;
  // the levels run in order, so LOW's frame is known by the others
  if (q > 0 && g_frame_ms[0] > 0.0) state.counters["x_low"] = ms / g_frame_ms[0];
}
BENCHMARK(BM_FreightFrameAtLevel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// ULTRA with one of its costs taken back to what HIGH asks (0: none): where
// the ULTRA frame's time goes.
enum UltraPart { NOTHING, SUN_ATLAS, POSITIONAL_ATLAS, ROOM_SHADOWS, SSIL, SSR, FOG, GI, TAA, PROBES, PART_COUNT };
const char* const PART_NAMES[PART_COUNT] = {"nothing",  "sun atlas 4096", "positional atlas 4096", "room shadows",
                                            "ssil",     "ssr",            "volumetric fog",        "gi",
                                            "taa",      "probes"};

void BM_FreightUltraWithout(benchmark::State& state) {
  const int part = int(state.range(0));
  state.SetLabel(PART_NAMES[part]);
  const Tweak tweak = [part](Renderer& r, RenderTarget& t, ArenaMap& a) {
    Environment& e = a.world_environment()->edit_environment();
    RenderingSettings row;
    switch (part) {
      case SUN_ATLAS: row.directional_shadow_size = 4096; break;
      case POSITIONAL_ATLAS: t.settings().positional_shadow_atlas_size = 4096; break;
      case ROOM_SHADOWS:
        for (const auto& l : a.room_lights()) l->edit().shadow_enabled = false;
        break;
      case SSIL: e.ssil.enabled = false; break;
      case SSR: e.ssr.enabled = false; break;
      case FOG: e.volumetric_fog.enabled = false; break;
      case GI: e.sdfgi.enabled = false; break;
      case TAA: t.settings().taa = false; break;
      case PROBES:
        for (const auto& p : a.probes()) p->set_visible(false);
        break;
      default: break;
    }
    r.apply_rendering_settings(row);
  };
  const double ms = run_freight(state, Gfx::ULTRA, tweak);
  if (ms > 0.0 && g_frame_ms[0] > 0.0) state.counters["x_low"] = ms / g_frame_ms[0];
}
BENCHMARK(BM_FreightUltraWithout)
    ->DenseRange(0, PART_COUNT - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// Tiny high-detail textures for every key in a folder of their own.
std::filesystem::path write_hd_textures() {
  const auto dir = std::filesystem::temp_directory_path() / ("quorl_look_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "ultra/tex");
  uint8_t px[4 * 4 * 4];
  for (int i = 0; i < 64; ++i) px[i] = uint8_t(i % 4 == 3 ? 255 : 90 + i);
  uint8_t* out = nullptr;
  const size_t n = WebPEncodeLosslessRGBA(px, 4, 4, 16, &out);
  auto put = [&](const std::string& rel) {
    std::ofstream(dir / rel, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(n));
  };
  put("ultra/tex/macro.webp");
  for (const char* k : ArenaMap::HD_MATS)
    for (const char* kind : {"_albedo", "_normal", "_orm"}) put("ultra/tex/" + std::string(k) + kind + ".webp");
  WebPFree(out);
  return dir;
}

// Alternates HIGH and ULTRA, as a slider moving between them does; the
// probes and high-detail materials exist after the first pass.
void BM_FreightApplyQuality(benchmark::State& state) {
  G::reset();
  const auto dir = write_hd_textures();
  const auto old_root = Gfx::asset_root();
  const RendererKind old_kind = Gfx::renderer();
  Gfx::set_asset_root(dir);
  Gfx::set_platform(RendererKind::FORWARD_PLUS, true);
  G::settings.set("quality", Gfx::ULTRA);
  {
    World3D world;
    auto* arena = world.make_child<ArenaMap>("freight", false);
    arena->build();
    if (arena->mats_hd().size() != ArenaMap::HD_MATS.size()) state.SkipWithError("high-detail set not made");
    int q = Gfx::HIGH;
    for (auto _ : state) {
      G::settings.set("quality", q);
      arena->apply_quality();
      q = q == Gfx::HIGH ? Gfx::ULTRA : Gfx::HIGH;
    }
    state.counters["meshes"] = double(arena->geo() ? arena->geo()->instances.size() : 0);
    state.counters["probes"] = double(arena->probes().size());
  }
  Gfx::set_asset_root(old_root);
  Gfx::set_platform(old_kind, true);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  G::reset();
}
BENCHMARK(BM_FreightApplyQuality)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorl
