// One frame of an outdoor level through the driver at 1280 x 720 on whatever
// GL the machine has (llvmpipe in CI): Level "10" with its 5 x 5 chunks of
// wheat around the arrival, and Level "11" with its city lamps loaded (hidden
// unless someone stands under one, as in play). Prints the frame time.
#include "bench_window.h"
#include "core/config/g.h"
#include "engine/render/renderer.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "explore/driver/backrooms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace quorl {
namespace {

void BM_OutdoorFrame(benchmark::State& state) {
  const char* id = state.range(0) == 10 ? "10" : "11";
  auto gl = open_bench_gl(state, 1280, 720);
  if (!gl) return;
  Renderer& r = *gl->renderer;
  G::reset();
  SceneTree tree;
  auto* world = tree.root()->make_child<World3D>("world");
  auto* b = world->make_child<Backrooms>();
  if (!b->set_level(id)) {
    state.SkipWithError("no such level");
    return;
  }
  const Vec3 e = b->entry_pos();
  const BrKey k = b->key_of(e);
  for (int dx = -2; dx <= 2; ++dx)
    for (int dz = -2; dz <= 2; ++dz) b->_build_now({k.first + dx, k.second + dz});
  b->_set_power(1.0);
  b->_lamps(0.1, {});
  size_t stalks = 0, lamps = 0;
  for (const auto& [key, c] : b->chunks) {
    lamps += c.lamps.size();
    for (size_t i = 0; i < c.node->child_count(); ++i)
      if (auto* mm = dynamic_cast<const MultiMeshInstance3D*>(c.node->child(i)); mm && mm->name() == "wheat:wheat")
        stalks += mm->instance_count();
  }
  auto* cam = world->make_child<Camera3D>("cam");
  const float yaw = b->L.yaw ? float(*b->L.yaw) : 0.0f;
  cam->set_transform(Transform(Basis::looking_at(glm::normalize(Vec3(-std::sin(yaw), -0.12f, -std::cos(yaw)))),
                               e + Vec3(0.0f, 1.6f, 0.0f)));
  cam->set_environment(b->env);
  cam->edit().near = 0.05f;
  cam->edit().far = 900.0f;
  cam->make_current();
  auto t = r.add_target(world);
  t->set_camera(cam);
  r.render_frame();
  r.wait_idle();
  for (auto _ : state) {
    r.render_frame();
    r.wait_idle();
  }
  const RenderStats& st = r.frame_stats();
  std::printf("Level %s: %zu chunks, %zu wheat stalks, %zu lamps loaded, %d lights drawn, %d draw calls\n", id,
              b->chunks.size(), stalks, lamps, st.lights, st.draw_calls);
  state.SetLabel(std::string("Level ") + id);
}
BENCHMARK(BM_OutdoorFrame)->Arg(10)->Arg(11)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace quorl
