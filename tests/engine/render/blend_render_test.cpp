// Additive surfaces add their colour to what lies behind them.
#include "render_test_util.h"

namespace quorl::test {
namespace {

class BlendRender : public RenderFixture {};

TEST_F(BlendRender, AnAdditiveSurfaceAddsToTheWallBehindIt) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f, 0.0f, 4.0f), Vec3(0, 0, -1));
  box(world, Vec3(0.0f, 0.0f, -1.0f), Vec3(10.0f, 10.0f, 0.1f), mat(Vec3(0.0f, 0.5f, 0.0f), true));
  auto add = mat(Vec3(0.5f, 0.0f, 0.0f), true);
  add->blend_mode = SurfaceMaterial::BlendMode::ADD;
  box(world, Vec3(0.0f), Vec3(1.0f, 1.0f, 0.1f), add);
  renderer->add_target(world);
  Image img = frame();
  EXPECT_PIXEL_NEAR(px(img, W / 2, H / 2), expect_srgb({0.5f, 0.5f, 0.0f}), 3.0f);
  EXPECT_PIXEL_NEAR(px(img, 3, 3), expect_srgb({0.0f, 0.5f, 0.0f}), 3.0f);
  // Mixed and opaque, the same surface covers the wall.
  add->blend_mode = SurfaceMaterial::BlendMode::MIX;
  add->touch();
  EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), expect_srgb({0.5f, 0.0f, 0.0f}), 3.0f);
}

}  // namespace
}  // namespace quorl::test
