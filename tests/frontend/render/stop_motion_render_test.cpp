// A stop-motion exploration level: the view's 3D picture changes 12 times a
// second while the scene moves every frame, and every frame again after the
// view leaves the mode.
#include "render_view_fixture.h"

#include "core/match/backrooms_api.h"
#include "support/test_output.h"

#include <algorithm>

namespace quorl::test {
namespace {

using StopMotionRender = RenderViewTest;

TEST_F(StopMotionRender, ThePictureChangesTwelveTimesASecond) {
  start(1);
  PlayerView* v = views[0];
  BackroomsApi* br = match->backrooms.get();
  ASSERT_NE(br, nullptr);
  auto* box = world->make_child<MeshInstance3D>("box", PrimitiveMesh::mesh(PrimitiveMesh::box(Vec3(1.0f))));
  auto m = std::make_shared<SurfaceMaterial>();
  m->albedo = Vec4(1.0f, 0.2f, 0.1f, 1.0f);
  m->unshaded = true;
  box->set_material_override(m);
  box->set_layers(G::VL_WORLD | G::VL_BACKROOMS);
  br->level_keys = Value::map({{"stopmo", true}});
  v->set_backrooms(true);
  // Counts the frames of one second whose picture differs from the one before.
  auto changes = [&](const char* step) {
    int n = 0;
    Image last;
    for (int i = 0; i < 60; ++i) {
      // The box slides across the view a little every frame.
      box->set_position(Vec3(-3.0f + 0.1f * static_cast<float>(i), 1.6f, -6.0f));
      tree->step_lockstep();
      renderer->render_frame();
      Image img = renderer->capture_target(*v->sv);
      if (i == 30) save_step(img, step);
      const size_t bytes = size_t(img.width()) * size_t(img.height()) * 4;
      if (!last.is_empty() && !std::equal(img.data(), img.data() + bytes, last.data()))
        ++n;
      last = std::move(img);
    }
    return n;
  };
  const int stop = changes("stopmo");
  EXPECT_GE(stop, 11);
  EXPECT_LE(stop, 12);
  v->set_backrooms(false);
  EXPECT_EQ(changes("arena"), 59);
}

}  // namespace
}  // namespace quorl::test
