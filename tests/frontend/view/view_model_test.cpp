// The first-person gun: its pose as a function of the actor's state, and the
// view's handling of weapon changes, scopes, flashes and the muzzle point.
#include "view_fixture.h"

#include "frontend/view/view_model.h"
#include "engine/scene/geometry_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "models/gun_model.h"

#include <cmath>

namespace quorl::test {
namespace {

// The frame length matters to the entry test: at 30 per second, one step of 1/60 s covers 30 / 60
// = 0.5 of the way to the pose.
constexpr float DT = 1.0f / 60.0f;

// Compares each axis on its own, so two points may lie up to about 1.7 times tol apart and still
// match. EXPECT rather than ASSERT lets one failure show all three axes.
void expect_near3(const Vec3& got, const Vec3& want, float tol, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Aiming moves the gun from its hip position to the middle of the view (x = 0), at a depth that
// depends on the kind of gun.
TEST(ViewModelPose, HipAndSightPosesForPistolAndRifle) {
  struct Case {
    const char* what;
    bool pistol;
    float aim;
    Vec3 pos;
  };
  // The aimed poses expect y = -sight: lowering the gun by its own sight height puts the sight on
  // the eye line at y = 0.
  const float sight = 0.047f;
  const Case cases[] = {
      {"pistol at the hip", true, 0.0f, {0.17f, -0.165f, -0.5f}},
      {"pistol aimed", true, 1.0f, {0.0f, -sight, -0.42f}},
      {"rifle at the hip", false, 0.0f, {0.19f, -0.19f, -0.48f}},
      {"rifle aimed", false, 1.0f, {0.0f, -sight, -0.4f}},
      // Half aim is half way: smoothstep(0.5) = 0.5.
      {"rifle half aimed", false, 0.5f, {0.095f, -(0.19f + sight) / 2.0f, -0.44f}},
  };
  for (const Case& c : cases) {
    ViewModelInput in;
    in.pistol = c.pistol;
    in.sight_y = sight;
    in.aim = c.aim;
    float bob = 0.0f;
    // The default input stands still, so the walking bob must add nothing here, even though the
    // phase of 0 is where its vertical part would be largest.
    const ViewModelPose p = ViewModel::pose(in, DT, bob);
    expect_near3(p.pos, c.pos, 1e-5f, c.what);
    expect_near3(p.rot, Vec3(0.0f), 1e-6f, c.what);
    EXPECT_EQ(p.mag_drop, 0.0f) << c.what;
  }
}

// Progress is 1 - left / total. The tilt follows sin(pi * progress) over the whole reload, while
// the magazine follows a sine of its own between 15 % and 75 %. With 1.1 s of 2 s left, progress
// is 0.45: the arc is 0.988, and the magazine is at (0.45 - 0.15) / 0.6 = half of its window, the
// full 0.22 down.
TEST(ViewModelPose, ReloadArcAndMagazineDropAlongTheReload) {
  struct Case {
    float total;
    float left;
    float arc;
    float drop;
  };
  const float s45 = std::sin(0.45f * PI);
  const Case cases[] = {
      {2.0f, 2.0f, 0.0f, 0.0f},                          // just started
      {2.0f, 1.7f, std::sin(0.15f * PI), 0.0f},          // 15 %: the magazine is still in
      {2.0f, 1.1f, s45, 0.22f},                          // 45 %: all the way out
      {2.0f, 0.5f, std::sin(0.75f * PI), 0.0f},          // 75 %: back in
      {2.0f, 0.2f, std::sin(0.9f * PI), 0.0f},           // 90 %
      {0.0f, 0.005f, 1.0f, 0.22f * std::sin(0.35f / 0.6f * PI)},  // a total of 0 counts as 0.01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "total " << c.total << " left " << c.left);
    ViewModelInput in;
    in.reloading = true;
    in.reload_total = c.total;
    in.reload_left = c.left;
    float bob = 0.0f;
    const ViewModelPose p = ViewModel::pose(in, DT, bob);
    EXPECT_NEAR(p.mag_drop, c.drop, 1e-5f);
    expect_near3(p.rot, Vec3(0.35f, 0.0f, 0.55f) * c.arc, 1e-5f, "rotation");
    // The default input is a rifle at the hip, hence the base of -0.19. At the peak of the arc the
    // gun sinks to -0.26.
    EXPECT_NEAR(p.pos.y, -0.19f - 0.07f * c.arc, 1e-5f);
  }
  // Not reloading: the magazine rests whatever the timers say.
  ViewModelInput idle;
  idle.reload_left = 0.5f;
  float bob = 0.0f;
  EXPECT_EQ(ViewModel::pose(idle, DT, bob).mag_drop, 0.0f);
}

// Each case changes one influence and is compared with the rifle's hip pose, so an unwanted
// contribution from any other shows up as an offset.
TEST(ViewModelPose, LoweringSwingAndBob) {
  struct Case {
    const char* what;
    ViewModelInput in;
    Vec3 pos;
    Vec3 rot;
  };
  ViewModelInput sw;
  // Half lowered means half of the full 0.4 drop and half of the 0.6 rad pitch that the vaulting
  // case expects.
  sw.switch_left = 0.15f;  // half lowered
  ViewModelInput vault;
  vault.lowered = true;
  vault.switch_left = 0.05f;  // a vault lowers fully whatever the switch
  ViewModelInput melee;
  melee.view_melee = 0.15f;  // the middle of the view's swing
  ViewModelInput knife;
  // Must give the very pose of the view swing at its middle; the 0.03 left on the other timer may
  // add nothing.
  knife.actor_melee = 0.16f;
  knife.view_melee = 0.03f;  // the larger of the two timers rules
  ViewModelInput land;
  land.land_kick = 1.0f;
  const Vec3 hip(0.19f, -0.19f, -0.48f);
  const Case cases[] = {
      {"switching", sw, hip - Vec3(0, 0.2f, 0), {-0.3f, 0, 0}},
      {"vaulting", vault, hip - Vec3(0, 0.4f, 0), {-0.6f, 0, 0}},
      {"view swing", melee, hip + Vec3(-0.12f, 0.03f, -0.2f), {0, 0.9f, -0.5f}},
      {"knife swing", knife, hip + Vec3(-0.12f, 0.03f, -0.2f), {0, 0.9f, -0.5f}},
      {"landing", land, hip - Vec3(0, 0.03f, 0), {0, 0, 0}},
  };
  for (const Case& c : cases) {
    float bob = 0.0f;
    const ViewModelPose p = ViewModel::pose(c.in, DT, bob);
    expect_near3(p.pos, c.pos, 1e-5f, c.what);
    expect_near3(p.rot, c.rot, 1e-5f, c.what);
  }

  // The bob phase only runs on the floor and not sliding.
  ViewModelInput run;
  run.anim_speed = 5.0f;
  run.speed = 5.0f;
  float bob = 0.0f;
  // pose() advances the phase through the reference, here by 0.1 * 5 * 1.85 = 0.925 rad. The
  // returned pose is not needed yet.
  ViewModel::pose(run, 0.1f, bob);
  EXPECT_NEAR(bob, 0.1f * 5.0f * 1.85f, 1e-5f);
  // A zero time step keeps the phase at 0.925, so the offsets can be worked out from the same
  // value: x is about 0.19 + 0.0048 and y about -0.19 - 0.0042.
  const ViewModelPose p = ViewModel::pose(run, 0.0f, bob);
  EXPECT_NEAR(p.pos.x, 0.19f + std::sin(bob) * 0.006f, 1e-6f);
  EXPECT_NEAR(p.pos.y, -0.19f - std::abs(std::cos(bob)) * 0.007f, 1e-6f);
  // One flag sets both fields, so each pass breaks a single condition: first off the floor without
  // sliding, then on the floor but sliding.
  for (bool slide : {false, true}) {
    ViewModelInput air = run;
    air.on_floor = slide;
    air.sliding = slide;
    float b = 1.0f;
    ViewModel::pose(air, 0.1f, b);
    EXPECT_EQ(b, 1.0f) << (slide ? "sliding" : "in the air");
  }
}

// Runs with two local players so that each view's gun can be checked against its own slot; v is
// the first view, whose actor is `me`.
class ViewModelView : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    start(2);
    v = views[0];
  }
  // Swaps the weapon directly in the actor's first slot, then tells the view itself, which
  // replaces the gun model.
  void arm(PlayerView& pv, const char* wid) {
    Actor& a = *pv.viewed();
    a.weapons[0] = Actor::make_weapon(wid);
    a.widx = 0;
    pv.on_weapon_changed();
  }
  // Works out the pose the view should be heading for from the view's present state. The bob phase
  // is a copy, so asking does not advance the view's own. Needs a gun, so call arm() first.
  ViewModelPose want(PlayerView& pv, float dt) {
    const GunMeta& m = pv.gun->meta();
    ViewModelInput in = ViewModel::input_of(*pv.viewed(), m.flag(GunMeta::PISTOL),
                                            static_cast<float>(m.real(GunMeta::SIGHT_Y)));
    in.sway = pv.sway;
    in.kick = pv.vm_kick;
    in.sprint = pv._spr;
    in.view_melee = pv._melee_t;
    float bob = pv.bob_t;
    return ViewModel::pose(in, dt, bob);
  }
  PlayerView* v = nullptr;
};

// The second weapon arrives when the first has settled in its pose, so the second pass also shows
// that a new gun starts at the entry point and not where the old one was.
TEST_F(ViewModelView, ANewGunRisesFromBelowIntoItsPose) {
  for (const char* wid : {"karn7", "p5"}) {
    SCOPED_TRACE(wid);
    arm(*v, wid);
    ASSERT_NE(v->gun, nullptr);
    expect_near3(v->gun->position(), ViewModel::ENTRY, 1e-6f, "entry point");
    // Taken before the frame and with the same time step, so it starts from the same bob phase as
    // the view does.
    const Vec3 target = want(*v, DT).pos;
    v->place_camera(DT);
    // Half way there in one frame at 60 Hz (30 per second).
    expect_near3(v->gun->position(), ViewModel::ENTRY + (target - ViewModel::ENTRY) * 0.5f, 1e-5f, "first frame");
    EXPECT_GT(v->gun->position().y, ViewModel::ENTRY.y);
    for (int i = 0; i < 60; ++i) v->place_camera(DT);
    expect_near3(v->gun->position(), want(*v, DT).pos, 1e-3f, "settled");
  }
}

// The outgoing gun is only queued for deletion, which is why `old` can still be read until the
// tree steps.
TEST_F(ViewModelView, TheOldGunTakesItsMagazineAndFlashAlong) {
  arm(*v, "karn7");
  GunModel* old = v->gun;
  arm(*v, "p5");
  ASSERT_NE(v->gun, old);
  EXPECT_TRUE(old->is_queued_for_deletion());
  ASSERT_NE(v->flash_mesh, nullptr);
  EXPECT_EQ(v->flash_mesh->parent(), v->gun);
  // The check is conditional, so a gun without a separate magazine passes as well.
  if (v->gun_mag) EXPECT_EQ(v->gun_mag->parent(), v->gun);
  EXPECT_FALSE(v->flash_mesh->is_visible());
  expect_near3(v->flash_mesh->position(), v->gun->meta().vec3(GunMeta::MUZZLE) + Vec3(0, 0, -0.06f), 1e-6f, "flash");
  tree->step_lockstep();  // the old gun is gone and nothing dangles
  v->place_camera(DT);
}

// Compares the whole layer mask and not a single bit: a mesh that was also on a shared layer would
// appear in the other player's camera.
TEST_F(ViewModelView, EachSlotsGunIsOnItsOwnLayerWithoutShadows) {
  for (int s = 0; s < 2; ++s) {
    PlayerView& pv = *views[static_cast<size_t>(s)];
    arm(pv, "karn7");
    int meshes = 0;
    // A std::function, because the lambda has to call itself. Nodes that are no geometry are
    // passed over, but their children are still visited.
    std::function<void(Node*)> walk = [&](Node* n) {
      if (auto* gi = dynamic_cast<GeometryInstance3D*>(n)) {
        ++meshes;
        EXPECT_EQ(gi->layers(), G::VL_VM0 << s) << n->name();
        EXPECT_FALSE(gi->cast_shadows()) << n->name();
      }
      for (size_t i = 0; i < n->child_count(); ++i) walk(n->child(i));
    };
    walk(pv.gun);
    EXPECT_GE(meshes, 2) << s;  // the gun and its flash quad at least
  }
}

TEST_F(ViewModelView, AScopeHidesTheGunAboveTheThresholdAndItsShotShowsNoFlashQuad) {
  arm(*v, "longreach");
  struct Case {
    float aim;
    bool shown;
  };
  // The limit itself still shows the gun; only an aim strictly above 0.92 hides it.
  for (const Case& c : {Case{0.0f, true}, Case{0.92f, true}, Case{0.921f, false}, Case{1.0f, false}}) {
    me->ads_amt = c.aim;
    v->place_camera(DT);
    EXPECT_EQ(v->view_model_shown(), c.shown) << c.aim;
    EXPECT_EQ(v->vm_root->is_visible(), c.shown) << c.aim;
  }
  // The loop ended at full aim, so the gun is hidden here. The shot must still light the
  // surroundings although its quad stays off.
  v->on_shot(me->wd());
  EXPECT_FALSE(v->flash_mesh->is_visible());
  EXPECT_GT(v->flash_light->light().energy, 0.0f);

  // A weapon without a scope shows its quad and stays shown at full aim.
  arm(*v, "karn7");
  v->place_camera(DT);
  EXPECT_TRUE(v->view_model_shown());
  v->on_shot(me->wd());
  EXPECT_TRUE(v->flash_mesh->is_visible());
}

TEST_F(ViewModelView, TheMuzzlePointFollowsTheShownGunElseTheEyeFallback) {
  arm(*v, "karn7");
  // Lets the gun finish its rise from the entry point, so the checks on its place relative to the
  // eye see the hip pose.
  for (int i = 0; i < 30; ++i) v->place_camera(DT);
  const Vec3 muzzle = v->gun->global_transform().xform(v->gun->meta().vec3(GunMeta::MUZZLE));
  expect_near3(v->muzzle_world(), muzzle, 1e-5f, "shown");
  // It lies ahead of, to the right of and below the eye.
  const Transform cam = v->cam->global_transform();
  const Vec3 local = cam.inverse().xform(v->muzzle_world());
  EXPECT_GT(local.x, 0.0f);
  EXPECT_LT(local.y, 0.0f);
  EXPECT_LT(local.z, -0.1f);

  me->set_alive_state(false);
  v->place_camera(DT);
  // Read after place_camera, since death moves the camera and the fallback is measured from the
  // camera's new place: 0.12 right, 0.12 down and 0.6 ahead.
  const Transform dead = v->cam->global_transform();
  expect_near3(v->muzzle_world(), dead.origin + dead.basis.xform(Vec3(0.12f, -0.12f, -0.6f)), 1e-5f, "hidden");
}

TEST_F(ViewModelView, TheMagazineDropsDuringAReloadAndReturns) {
  arm(*v, "karn7");
  ASSERT_NE(v->gun_mag, nullptr);
  // Position within the gun, so the gun's own tilt and sinking during the reload do not disturb
  // the comparison.
  const Vec3 rest = v->gun_mag->position();
  me->reloading = true;
  me->reload_total = 2.0f;
  me->reload_t = 1.1f;
  v->place_camera(DT);
  expect_near3(v->gun_mag->position(), rest - Vec3(0, 0.22f, 0), 1e-5f, "out");
  // Only the flag is cleared and the timer stays at 1.1: the magazine must be back within a single
  // frame.
  me->reloading = false;
  v->place_camera(DT);
  expect_near3(v->gun_mag->position(), rest, 1e-6f, "rest");
}

}  // namespace
}  // namespace quorl::test
