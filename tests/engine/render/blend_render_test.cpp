// Additive surfaces add their colour to what lies behind them; a soft one
// fades out where it comes close to the surface behind it.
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

TEST_F(BlendRender, ASoftSurfaceFadesNearWhatLiesBehindIt) {
  struct Case {
    const char* name;
    float gap;   // metres between the quad and the wall behind it
    float fade;  // proximity fade distance; 0 off
    float white; // expected share of the quad's white over the wall
  };
  const Case cases[] = {
      {"hard, close", 0.1f, 0.0f, 1.0f},
      {"soft, close", 0.1f, 0.25f, 0.4f},
      {"soft, far", 1.0f, 0.25f, 1.0f},
  };
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f, 0.0f, 4.0f), Vec3(0, 0, -1));
  box(world, Vec3(0.0f, 0.0f, -1.0f), Vec3(10.0f, 10.0f, 0.1f), mat(Vec3(0.0f), true));
  auto soft = mat(Vec3(1.0f), true);
  soft->transparency = SurfaceMaterial::Transparency::ALPHA;
  MeshInstance3D* quad = box(world, Vec3(0.0f), Vec3(1.0f, 1.0f, 0.001f), soft);
  renderer->add_target(world);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quad->set_position(Vec3(0.0f, 0.0f, -0.95f + c.gap));
    soft->proximity_fade = c.fade;
    soft->touch();
    EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), expect_srgb(Vec3(c.white)), 4.0f);
  }
}

}  // namespace
}  // namespace quorl::test
