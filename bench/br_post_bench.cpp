// The exploration view's pass over its picture at 1280 x 720 on whatever GL
// the machine has (llvmpipe in CI): one lit frame of a few boxes under the
// exploration environment, without and with the pass. Goal: the pass costs at
// most 10 % of the frame.
#include "bench_window.h"
#include "core/match/backrooms_api.h"
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_material.h"
#include "engine/render/renderer.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace quorl {
namespace {

void BM_ExploreFrame(benchmark::State& state) {
  auto gl = open_bench_gl(state, 1280, 720);
  if (!gl) return;
  Renderer& r = *gl->renderer;
  SceneTree tree;
  auto* world = tree.root()->make_child<World3D>("world");
  auto mat = std::make_shared<SurfaceMaterial>();
  mat->albedo = Vec4(0.8f, 0.75f, 0.45f, 1.0f);
  for (int i = 0; i < 12; ++i) {
    auto* box = world->make_child<MeshInstance3D>("box", PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(2.0f, 3.0f, 2.0f))));
    box->set_material_override(mat);
    box->set_position(Vec3(float(i % 4) * 4.0f - 6.0f, 1.5f, -6.0f - float(i / 4) * 5.0f));
  }
  auto* lamp = world->make_child<OmniLight3D>("lamp");
  lamp->edit().range = 20.0f;
  lamp->set_position(Vec3(0.0f, 2.6f, -8.0f));
  auto* cam = world->make_child<Camera3D>("cam");
  cam->make_current();
  cam->set_position(Vec3(0.0f, 1.6f, 2.0f));
  cam->set_environment(BackroomsApi::start_env());
  auto t = r.add_target(world);
  t->set_camera(cam);
  t->post.on = state.range(0) != 0;
  t->post.program = "shaders/br_post";
  t->post.set("rect_scale", Vec2(1.0f));
  t->post.set("cast", Vec3(1.0f, 0.95f, 0.85f));
  t->post.set("grain", 0.07f);
  t->post.set("dark", 0.2f);
  t->post.set("phos", 0.3f);
  t->post.set("under", Vec4(0.0f));
  t->post.set("wobble", 0.2f);
  t->post.set("desat", 0.3f);
  t->post.set("hurt", 0.2f);
  r.render_frame();
  r.wait_idle();
  for (auto _ : state) {
    r.render_frame();
    r.wait_idle();
  }
  state.SetLabel(t->post.on ? "with the pass" : "without the pass");
}
BENCHMARK(BM_ExploreFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace quorl
