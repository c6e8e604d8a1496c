// Combat effects on screen: a tracer's bar along the shot for its moment, an
// explosion's light on the ground, and a particle burst's colour that is
// there right after it starts, gone after its life, and the same from the
// same seed.
#include "arena/fx.h"
#include "engine/render/render_test_util.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/particles_3d.h"
#include "support/test_output.h"
#include "arena/hd_assets.h"

#include <algorithm>

namespace quorl {
namespace {

using test::RenderFixture;
using test::save_step;

class FxRender : public RenderFixture {
 protected:
  Fx* make_fx() {
    renderer->add_target(world);
    return world->make_child<Fx>(Fx::Options{});
  }
  float brightness(const Image& img, int x, int y) {
    Vec3 p = px(img, x, y);
    return p.r + p.g + p.b;
  }
};

TEST_F(FxRender, ATracerShowsAlongTheShotThenGoes) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f), Vec3(0, 0, -1));
  Fx* fx = make_fx();
  fx->tracer(Vec3(-10.0f, 0.0f, -1.0f), Vec3(10.0f, 0.0f, -1.0f));
  Image on = frame();
  save_step(on, "shot");
  // The bar runs from x = -7 to 5 at the camera's height: across the middle row.
  int lit = 0;
  for (int x = 0; x < W; ++x) lit += brightness(on, x, H / 2) > 300.0f ? 1 : 0;
  EXPECT_GT(lit, W / 2);
  EXPECT_LT(brightness(on, W / 2, 5), 10.0f);
  fx->advance(0.06f);
  Image off = frame();
  save_step(off, "after");
  for (int x = 0; x < W; ++x) EXPECT_LT(brightness(off, x, H / 2), 10.0f) << x;
}

TEST_F(FxRender, AnExplosionLightsTheGroundForAThirdOfASecond) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f, 10.0f, 0.01f), Vec3(0, -1, 0.001f));
  box(world, Vec3(0.0f, -0.5f, 0.0f), Vec3(40.0f, 1.0f, 40.0f), mat(Vec3(0.8f)));
  Fx* fx = make_fx();
  fx->explosion(Vec3(0.0f));
  // Only the light here: the fire and smoke would cover the ground.
  const Fx::Explosion& e = fx->explosions()[0];
  e.fire->set_visible(false);
  e.smoke->set_visible(false);
  fx->advance(0.01f);
  Image dark = frame();  // energy near 7
  save_step(dark, "flash");
  const int cx = W / 2 + 20, cy = H / 2;
  EXPECT_GT(brightness(dark, cx, cy), 60.0f);
  fx->advance(0.14f);
  Image half = frame();
  save_step(half, "half");
  EXPECT_LT(brightness(half, cx, cy), brightness(dark, cx, cy));
  EXPECT_GT(brightness(half, cx, cy), 10.0f);
  fx->advance(0.2f);
  Image after = frame();
  save_step(after, "after");
  EXPECT_LT(brightness(after, cx, cy), 3.0f);
}

TEST_F(FxRender, AMuzzleFlashAddsItsLightToWhatLiesBehind) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f), Vec3(0, 0, -1));
  box(world, Vec3(0.0f, 0.0f, -3.0f), Vec3(4.0f, 4.0f, 0.1f), mat(Vec3(0.0f, 0.0f, 0.3f), true));
  Fx* fx = make_fx();
  Image before = frame();
  fx->flash(Vec3(0.0f, 0.0f, -1.0f), 1.0f);
  Image lit = frame();
  save_step(lit, "flash");
  Vec3 back = px(before, W / 2, H / 2), c = px(lit, W / 2, H / 2);
  EXPECT_GT(c.r, 200.0f);         // the flash's own light
  EXPECT_GE(c.b, back.b - 1.0f);  // and the wall still shows through: added, not covered
  EXPECT_PIXEL_NEAR(px(lit, W / 2, 4), px(before, W / 2, 4), 2.0f);  // beyond the quad: untouched
}

TEST_F(FxRender, ABurstShowsItsColourAndIsTheSameFromTheSameSeed) {
  flat_env(world, Vec3(0.0f));
  camera(world, Vec3(0.0f), Vec3(0, 0, -1));
  auto make = [&](uint64_t seed) {
    auto* p = world->make_child<Particles3D>("burst", seed);
    ParticleParams pp;
    pp.amount = 12;
    pp.lifetime = 0.4f;
    pp.explosiveness = 1.0f;
    pp.spread_deg = 40.0f;
    pp.speed_min = 1.0f, pp.speed_max = 2.0f;
    pp.gravity = Vec3(0.0f);
    pp.direction = Vec3(0, 1, 0);
    p->set_params(pp);
    p->set_mesh(PrimitiveMesh::mesh(PrimitiveMesh::quad(Vec2(0.25f))));
    auto m = mat(Vec3(0.1f, 1.0f, 0.2f), true);
    m->billboard = true;
    p->set_material_override(m);
    p->set_position(Vec3(0.0f, -0.5f, -3.0f));
    return p;
  };
  auto green = [&](const Image& img) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Vec3 c = px(img, x, y);
        n += (c.g > 150.0f && c.r < 120.0f) ? 1 : 0;
      }
    return n;
  };
  renderer->add_target(world);
  Particles3D* a = make(21);
  a->restart();
  a->advance(0.1f);
  Image first = frame();
  save_step(first, "started");
  EXPECT_GT(green(first), 40);
  a->advance(0.35f);
  Image gone = frame();
  save_step(gone, "after_life");
  EXPECT_EQ(green(gone), 0);
  a->queue_free();
  tree->step_lockstep();
  Particles3D* b = make(21);
  b->restart();
  b->advance(0.1f);
  Image again = frame();
  save_step(again, "same_seed");
  ASSERT_EQ(again.width(), first.width());
  const size_t bytes = size_t(W) * H * 4;
  EXPECT_TRUE(std::equal(again.data(), again.data() + bytes, first.data()));
}

TEST_F(FxRender, WithTheHighDetailFilesAnImpactDarkensTheWallUnderItsDecalOnly) {
  HdAssetFolder hd;
  hd.write_webp(Fx::HD_GATE, true);
  WorldEnvironment* we = flat_env(world, Vec3(0.0f));
  we->edit_environment().ambient.source = Environment::AmbientSource::COLOR;
  we->edit_environment().ambient.color = Vec3(1.0f);
  camera(world, Vec3(0.0f), Vec3(0, 0, -1));
  box(world, Vec3(0.0f, 0.0f, -1.05f), Vec3(4.0f, 4.0f, 0.1f), mat(Vec3(0.8f)));
  renderer->add_target(world);
  auto* fx = world->make_child<Fx>(Fx::options_now(false));
  ASSERT_TRUE(fx->hd());
  const Image before = frame();
  fx->impact(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 0.0f, 1.0f));
  // Only the mark: the sparks and dust would cover it for a moment.
  for (Particles3D* p : fx->sparks()) p->set_visible(false);
  for (Particles3D* p : fx->dusts()) p->set_visible(false);
  const Image hit = frame();
  save_step(hit, "decal");
  EXPECT_LT(brightness(hit, W / 2, H / 2), brightness(before, W / 2, H / 2) * 0.5f);
  // 0.1 m at 1 m is about six pixels across: ten pixels out is clean wall.
  for (int dx : {-10, 10}) EXPECT_NEAR(brightness(hit, W / 2 + dx, H / 2), brightness(before, W / 2 + dx, H / 2), 3.0f);
}

}  // namespace
}  // namespace quorl
