// A scripted firefight on freight, drawn with the arena's own geometry and
// lights: a burst of shots from one spawn toward the other with their
// tracers, flashes, casings and impacts, then a grenade on the ground ahead.
// Once with the base effects (MEDIUM) and once with the high-detail ones
// (ULTRA, from a generated "ultra/fx" folder). The PNGs are kept as
// artifacts; the checks only say that each effect changed the picture.
#include "arena/arena_map.h"
#include "arena/fx.h"
#include "arena/hd_assets.h"
#include "core/config/g.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_test_util.h"
#include "engine/scene/decal_3d.h"
#include "support/test_output.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace quorl {
namespace {

class Firefight : public test::SizedRenderFixture<480, 270> {
 protected:
  void SetUp() override {
    test::SizedRenderFixture<480, 270>::SetUp();
    if (HasFatalFailure()) return;
    G::rng.set_seed(77);
    renderer->add_target(world);
  }

  // Builds freight for drawing and the effects at the quality set now.
  void build(int quality) {
    G::settings.set("quality", quality);
    arena = world->make_child<ArenaMap>("freight", false);
    tree->step_lockstep();
    tree->step_lockstep();
    physics = PhysicsWorld::find(world);
    ASSERT_NE(physics, nullptr);
    fx = world->make_child<Fx>(Fx::options_now(false));
    ASSERT_FALSE(arena->spawns[0].empty());
    ASSERT_FALSE(arena->spawns[1].empty());
    from = arena->spawns[0][0];
    to = arena->spawns[1][0];
    // Above and behind the shooter, looking down onto the yard between the spawns.
    const Vec3 ahead = safe_normalized(Vec3(to.x - from.x, 0.0f, to.z - from.z));
    eye = from + Vec3(0.0f, 7.0f, 0.0f) - ahead * 3.0f;
    look = safe_normalized(glm::mix(from, to, 0.35f) - eye);
    auto* cam = world->make_child<Camera3D>("cam");
    cam->set_transform(Transform(Basis::looking_at(look), eye));
    cam->make_current();
  }
  Image frame(const std::string& step) {
    Image img = SizedRenderFixture::frame();
    test::save_step(img, step);
    return img;
  }
  // Pixels whose colour moved by more than a tenth between two pictures.
  static int changed(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const Vec4 d = glm::abs(a.get_pixel(x, y) - b.get_pixel(x, y));
        n += d.r + d.g + d.b > 0.1f ? 1 : 0;
      }
    return n;
  }
  static float mean(const Image& img) {
    double s = 0.0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) s += glm::dot(Vec3(img.get_pixel(x, y)), Vec3(1.0f / 3.0f));
    return float(s / (double(img.width()) * img.height()));
  }
  // A burst of `n` shots fanned across the far side; returns how many hit.
  int burst(int n) {
    const Vec3 muzzle = from + Vec3(0.4f, 1.5f, 0.0f);
    int hits = 0;
    for (int i = 0; i < n; ++i) {
      const float a = (float(i) / float(n - 1) - 0.5f) * 0.5f;
      const Vec3 d = safe_normalized(to - from);
      const Vec3 dir = safe_normalized(Vec3(d.x * std::cos(a) - d.z * std::sin(a), 0.02f * float(i % 3),
                                            d.x * std::sin(a) + d.z * std::cos(a)));
      auto hit = physics->intersect_ray(muzzle, muzzle + dir * 120.0f, G::L_WORLD);
      const Vec3 end = hit ? hit->position : muzzle + dir * 120.0f;
      fx->flash(muzzle + dir * 0.4f, 1.0f);
      fx->casing(muzzle, Vec3(dir.z, 0.3f, -dir.x), false);
      fx->tracer(muzzle, end);
      if (hit) {
        fx->impact(hit->position, hit->normal);
        ++hits;
      }
    }
    return hits;
  }
  // Where the grenade lands: on what the camera sees 9 m ahead of the shooter.
  Vec3 grenade_spot() {
    const Vec3 ahead = safe_normalized(Vec3(to.x - from.x, 0.0f, to.z - from.z));
    const Vec3 ground = from + ahead * 9.0f;
    auto hit = physics->intersect_ray(eye, eye + safe_normalized(ground - eye) * 200.0f, G::L_WORLD);
    return hit ? hit->position : ground;
  }

  // Lets the tree run for about `seconds`: the effects and their emitters
  // move on once per frame, as in the game.
  void run(float seconds) {
    for (int i = 0; i < int(std::lround(seconds * 60.0f)); ++i) tree->step_lockstep();
  }

  void fight(const char* name) {
    const std::string q = name;
    run(0.1f);
    frame(q + "_first");  // uploads; the first picture is not yet the steady one
    const Image calm = frame(q + "_calm");
    EXPECT_GT(mean(calm), 0.2f) << "the arena should be lit";
    EXPECT_GT(burst(8), 4);
    run(1.0f / 60.0f);
    const Image shots = frame(q + "_shots");
    EXPECT_GT(changed(calm, shots), 150) << "tracers, flashes and sparks";
    run(0.3f);
    frame(q + "_impacts");
    fx->explosion(grenade_spot());
    run(0.1f);
    const Image boom = frame(q + "_grenade");
    EXPECT_GT(changed(calm, boom), 1000) << "fire, smoke and the blast's light";
    run(1.2f);
    frame(q + "_smoke");
  }

  HdAssetFolder hd;
  ArenaMap* arena = nullptr;
  PhysicsWorld* physics = nullptr;
  Fx* fx = nullptr;
  Vec3 from{0.0f}, to{0.0f}, eye{0.0f}, look{0.0f, 0.0f, -1.0f};
};

TEST_F(Firefight, Medium) {
  build(1);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(fx->hd());
  fight("medium");
}

TEST_F(Firefight, Ultra) {
  for (const char* f : {"ultra/fx/hole_a.webp", "ultra/fx/hole_n.webp", "ultra/fx/smoke.webp"}) hd.write_webp(f);
  build(3);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(fx->hd());
  fight("ultra");
  int shown = 0;
  for (const Decal3D* d : fx->decals()) shown += d->is_visible() ? 1 : 0;
  EXPECT_GT(shown, 4) << "holes and the scorch leave decals";
}

}  // namespace
}  // namespace quorl
