// The soldier shader compiles and takes its parameters: in a scene without
// light only the team part shows, glowing in the soldier colour.
#include "engine/render/render_test_util.h"
#include "models/human_model.h"

namespace quorl {
namespace {

using test::RenderFixture;

class HumanShader : public RenderFixture {};

TEST_F(HumanShader, OnlyTheTeamPartGlowsInTheDark) {
  flat_env(world, Vec3(0.0f));
  const Vec3 col(0.8f, 0.3f, 0.1f);
  MeshInstance3D* team =
      box(world, Vec3(-0.6f, 0.0f, 0.0f), Vec3(1.0f), HumanModel::_soldier_mat("team", "ember", col));
  box(world, Vec3(0.6f, 0.0f, 0.0f), Vec3(1.0f), HumanModel::_soldier_mat("uniform", "ember", col));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  Image img = frame();
  EXPECT_TRUE(renderer->shader_errors().empty()) << renderer->shader_errors()[0];
  EXPECT_PIXEL_NEAR(px(img, W / 2 - 11, H / 2), expect_srgb(col * 0.9f), 4.0f);
  EXPECT_PIXEL_NEAR(px(img, W / 2 + 11, H / 2), Vec3(0.0f), 2.0f);
  // the glow follows the parameter
  auto m = std::static_pointer_cast<ShaderMaterial>(team->material_override());
  m->set_param("team_glow", 0.0);
  EXPECT_PIXEL_NEAR(px(frame(), W / 2 - 11, H / 2), Vec3(0.0f), 2.0f);
  m->set_param("team_glow", 0.9);
}

}  // namespace
}  // namespace quorl
