// Particles face the camera yet keep their own roll: a long thin quad
// rolled a quarter turn stands upright on screen.
#include "engine/scene/particles_3d.h"
#include "render_test_util.h"
#include "support/test_output.h"

namespace quorl::test {
namespace {

// Renders one stationary particle twice, unrolled and at 90 degrees, and tells the two apart by
// which probe pixel the long side of its quad covers. Each pass replaces the emitter, restarts it
// and advances it before the frame is taken.
class ParticlesRender : public RenderFixture {};

TEST_F(ParticlesRender, ABillboardedParticleKeepsItsRoll) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f), Vec3(0, 0, -1));
  renderer->add_target(world);
  for (float roll : {0.0f, 90.0f}) {
    SCOPED_TRACE(roll);
    auto* p = world->make_child<Particles3D>("p", 5);
    ParticleParams pp;
    pp.amount = 1;
    pp.lifetime = 10.0f;
    pp.explosiveness = 1.0f;
    pp.speed_min = pp.speed_max = 0.0f;
    pp.gravity = Vec3(0.0f);
    pp.angle_min_deg = pp.angle_max_deg = roll;
    p->set_params(pp);
    p->set_mesh(PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(1.6f, 0.2f))));
    auto m = mat(Vec3(1.0f), true);
    m->billboard = true;
    p->set_material_override(m);
    p->set_position(Vec3(0.0f, 0.0f, -3.0f));
    p->restart();
    p->advance(0.01f);
    Image img = frame();
    save_step(img, roll == 0.0f ? "flat" : "upright");
    // At 3 m a 75 degree view shows about 21 pixels per metre, so the quad reaches 17 pixels along
    // its length but only 2 across: a probe 10 pixels out hits one axis alone.
    const float side = px(img, W / 2 + 10, H / 2).r, above = px(img, W / 2, H / 2 - 10).r;
    EXPECT_GT(px(img, W / 2, H / 2).r, 200.0f);
    if (roll == 0.0f) {
      EXPECT_GT(side, 200.0f);
      EXPECT_LT(above, 10.0f);
    } else {
      EXPECT_LT(side, 10.0f);
      EXPECT_GT(above, 200.0f);
    }
    // Without this the flat quad would still light the side pixel in the upright pass.
    world->remove_child(p);
  }
}

}  // namespace
}  // namespace quorl::test
