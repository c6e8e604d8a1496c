// Combat effects' cost on freight at 1280 x 720 (llvmpipe in CI): the frame
// with every effect pool busy (40 tracers, 10 flashes, 4 explosions, 48
// casings, 120 decals) against the same frame with the pools idle, and the
// effects' own per-frame work with every pool busy, without drawing.
#include "arena/arena_map.h"
#include "arena/fx.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "bench_window.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/decal_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace quorl {
namespace {

struct Firefight {
  SceneTree tree;
  World3D* world = nullptr;
  ArenaMap* arena = nullptr;
  Fx* fx = nullptr;
  Vec3 from{0.0f}, to{0.0f};
  int frame = 0;

  Firefight() {
    world = tree.root()->make_child<World3D>("World");
    arena = world->make_child<ArenaMap>("freight", false);
    tree.step_lockstep();
    tree.step_lockstep();
    Fx::Options o;
    o.hd = true;  // decals, casings and smoke: the busiest set
    fx = world->make_child<Fx>(o);
    from = arena->spawns[0].empty() ? Vec3(-20, 0, 0) : arena->spawns[0][0];
    to = arena->spawns[1].empty() ? Vec3(20, 0, 0) : arena->spawns[1][0];
    auto* cam = world->make_child<Camera3D>("cam");
    const Vec3 eye = from + Vec3(0.0f, 2.5f, 0.0f);
    cam->set_transform(Transform(Basis::looking_at(safe_normalized(to - eye)), eye));
    cam->make_current();
    // The decals stay until their slots come round again: mark the far side once.
    const PhysicsWorld* pw = PhysicsWorld::find(world);
    for (int i = 0; i < Fx::DECALS; ++i) {
      const Vec3 aim = to + Vec3(float(i % 12) - 6.0f, 0.3f + 0.2f * float(i / 12), 0.0f);
      const Vec3 muzzle = from + Vec3(0, 1.5f, 0);
      auto hit = pw ? pw->intersect_ray(muzzle, muzzle + safe_normalized(aim - muzzle) * 150.0f, G::L_WORLD)
                    : std::nullopt;
      if (hit) fx->impact(hit->position, hit->normal);
      else fx->impact(aim, Vec3(0, 1, 0));
    }
  }

  // One frame of steady fire: every tracer and flash slot taken again, the
  // casings and explosions renewed before they run out.
  void fire() {
    const Vec3 muzzle = from + Vec3(0, 1.5f, 0);
    for (int i = 0; i < Fx::TRACERS; ++i) fx->tracer(muzzle, to + Vec3(float(i % 8) - 4.0f, 1.0f, 0.0f));
    for (int i = 0; i < Fx::FLASHES; ++i) fx->flash(muzzle + Vec3(0.1f * float(i), 0, 0), 1.0f);
    if (frame % 200 == 0)
      for (int i = 0; i < Fx::CASINGS; ++i) fx->casing(muzzle, Vec3(1, 0.3f, 0), i % 2 == 0);
    if (frame % 60 == 0)
      for (int i = 0; i < Fx::EXPLOSIONS; ++i) fx->explosion(to + Vec3(float(i) * 3.0f - 4.5f, 0.0f, 2.0f));
    ++frame;
  }
};

// Argument 0: idle pools; 1: every pool busy; 2: busy without the decals.
void BM_FreightFrame(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  auto gl = open_bench_gl(state, 1280, 720);
  if (!gl) return;
  Renderer& r = *gl->renderer;
  Firefight f;
  if (state.range(0) != 1)  // the marks of the set-up belong to the busy frame only
    for (Decal3D* d : f.fx->decals()) d->set_visible(false);
  r.add_target(f.world);
  r.render_frame(0.0f);
  r.wait_idle();
  for (auto _ : state) {
    if (busy) f.fire();
    f.fx->advance(1.0f / 60.0f);
    r.render_frame(0.0f);
    r.wait_idle();
  }
  state.counters["draw_calls"] = r.frame_stats().draw_calls;
  state.counters["decals"] = r.frame_stats().decals;
  state.counters["lights"] = r.frame_stats().lights;
}
BENCHMARK(BM_FreightFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The effects' own work of a frame with every pool busy, nothing drawn.
void BM_FxFrameWorkBusy(benchmark::State& state) {
  Firefight f;
  for (auto _ : state) {
    f.fire();
    f.fx->advance(1.0f / 60.0f);
  }
}
BENCHMARK(BM_FxFrameWorkBusy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace quorl
