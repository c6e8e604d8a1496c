// Combat effects on their nodes' data: pools and rings, placements, the
// casing motion over a box floor, the explosion light and fog cloud, the
// gates fixed at creation, pause, and inputs that are not finite.
#include "arena/fx.h"
#include "arena/hd_assets.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/decal_3d.h"
#include "engine/scene/fog_volume_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/particles_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quorl {
namespace {

constexpr float EPS = 1e-4f;
// Default options select the base effects: tests using this see bullet holes rather than decals,
// no large smoke and an explosion light without shadows.
const Fx::Options BASE{};
// The flags are handed straight to Fx, so neither the quality setting nor asset files decide which
// effects these tests get. The fixed seed makes whatever is drawn from it repeat from run to run.
const Fx::Options HD{.server = false, .hd = true, .ultra = false, .seed = 3};
const Fx::Options ULTRA{.server = false, .hd = true, .ultra = true, .seed = 3};

// A world with a box floor whose top lies at y = 0, and an Fx in it.
struct FxWorld {
  // The tree holds the nodes; world and fx are plain pointers into it and are good only as long as
  // this struct lives.
  SceneTree tree;
  World3D* world = nullptr;
  Fx* fx = nullptr;
  explicit FxWorld(const Fx::Options& o, bool floor = true) {
    world = tree.root()->make_child<World3D>("World");
    if (floor) {
      // The box is 1 high and centred at y = -0.5, so its top lies at -0.5 + 0.5 = 0. With floor
      // false no box is added, which the casing test without a floor relies on.
      std::array<BoxPart, 1> box{{{Transform(Vec3(0.0f, -0.5f, 0.0f)), Vec3(40.0f, 1.0f, 40.0f)}}};
      PhysicsWorld::of(*world).add_boxes(box, {}, G::L_WORLD);
    }
    fx = world->make_child<Fx>(o);
  }
  // Drives the effects directly instead of through the tree, so the elapsed time is just n steps
  // of dt: three default steps make 0.05 s.
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) fx->advance(dt);
  }
};

// An expired slot is hidden and stays in its pool, so the size of the vector would say nothing
// about how many effects are running.
int shown(const std::vector<MeshInstance3D*>& v) {
  int n = 0;
  for (auto* m : v) n += m->is_visible() ? 1 : 0;
  return n;
}

// One NaN or infinity among the nine basis entries or in the origin is enough to fail.
bool finite(const Transform& t) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (!std::isfinite(t.basis.m[c][r])) return false;
  return std::isfinite(t.origin.x) && std::isfinite(t.origin.y) && std::isfinite(t.origin.z);
}

// The ends are distances from the muzzle along the shot. A shot of 50 shows a bar from 3 to 17,
// one of 4 a bar from 1 to 3.4, and one of 1.4 leaves too little to show, so the bar stays hidden.
TEST(Fx, TracerCoversItsStretchOfTheShot) {
  struct Case {
    float length;
    bool shown;
    float near_end, far_end;
  };
  const Case cases[] = {{50.0f, true, 3.0f, 17.0f}, {4.0f, true, 1.0f, 3.4f}, {1.4f, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // A new world for each case keeps the tracer in slot 0; in a shared one the second shot would
    // land in slot 1.
    FxWorld w(BASE);
    const Vec3 from(1.0f, 1.5f, 2.0f);
    const Vec3 dir = glm::normalize(Vec3(1.0f, 0.2f, -2.0f));
    w.fx->tracer(from, from + dir * c.length);
    MeshInstance3D* t = w.fx->tracers()[0];
    ASSERT_EQ(t->is_visible(), c.shown);
    if (!c.shown) continue;
    // The bar's unit length along its +z, stretched and centred on the stretch.
    const Transform& tr = t->transform();
    Vec3 a = tr.xform(Vec3(0, 0, -0.5f)), b = tr.xform(Vec3(0, 0, 0.5f));
    // dir has length 1, so the dot product is the distance along the shot. The dots alone would
    // miss a tilted bar, which the cross product below rules out.
    EXPECT_NEAR(glm::dot(a - from, dir), c.near_end, EPS * 10);
    EXPECT_NEAR(glm::dot(b - from, dir), c.far_end, EPS * 10);
    EXPECT_NEAR(glm::length(glm::cross(b - a, dir)), 0.0f, EPS);
  }
}

// Fills the ring of 40 with shots towards -z, then fires one towards +z, so the sign of a bar's z
// tells which slot was reused.
TEST(Fx, RingsHandTheOldestSlotOnAndCountdownsHide) {
  FxWorld w(BASE);
  for (int i = 0; i < Fx::TRACERS; ++i) w.fx->tracer(Vec3(0.0f), Vec3(0, 0, -10.0f - float(i)));
  EXPECT_EQ(shown(w.fx->tracers()), Fx::TRACERS);
  // The 41st, while every bar still shows, takes the first slot.
  w.fx->tracer(Vec3(0.0f), Vec3(0, 0, 50.0f));
  // A bar's origin is its middle, which lies at positive z only for the new shot; slot 1 still
  // holds its old one.
  EXPECT_GT(w.fx->tracers()[0]->transform().origin.z, 0.0f);
  EXPECT_LT(w.fx->tracers()[1]->transform().origin.z, 0.0f);
  w.fx->flash(Vec3(1.0f), 0.9f);
  // The two countdowns are told apart by stepping between them: at 0.05 s the flash is over and
  // the tracers still show, and the fourth step, at about 0.067 s, ends the tracers as well.
  w.frames(3);  // 0.05 s
  EXPECT_EQ(shown(w.fx->tracers()), Fx::TRACERS);
  EXPECT_EQ(shown(w.fx->flashes()), 0);  // 0.045 s
  w.frames(1);
  EXPECT_EQ(shown(w.fx->tracers()), 0);
}

// A normal of +y is the awkward case for orienting the hole, because world up crossed with it
// gives zero and yields no side axis. The hole's z must follow the normal, with x falling back to
// the world's.
TEST(Fx, ImpactOnAFloorUsesTheWorldXAsItsSide) {
  FxWorld w(BASE);
  w.fx->impact(Vec3(2.0f, 0.0f, 3.0f), Vec3(0, 1, 0));
  const Transform& h = w.fx->holes()[0]->transform();
  EXPECT_NEAR(glm::length(h.basis.x() - Vec3(1, 0, 0)), 0.0f, EPS);
  EXPECT_NEAR(glm::length(h.basis.z() - Vec3(0, 1, 0)), 0.0f, EPS);
  // The hole sits 0.004 off the surface along the normal, so the two are not coplanar.
  EXPECT_NEAR(h.origin.y, 0.004f, EPS);
  EXPECT_TRUE(w.fx->holes()[0]->is_visible());
  EXPECT_GT(w.fx->sparks()[0]->alive_count(), 0);
  // Sparks fly out of the surface.
  for (const auto& q : w.fx->sparks()[0]->particles())
    if (q.alive) EXPECT_GT(q.vel.y, 0.0f);
}

TEST(Fx, HighDetailImpactTradesTheHoleForADecalAndDust) {
  FxWorld w(HD);
  w.fx->impact(Vec3(0.0f, 1.0f, -3.0f), Vec3(0, 0, 1));
  EXPECT_FALSE(w.fx->holes()[0]->is_visible());
  EXPECT_GT(w.fx->sparks()[0]->alive_count(), 0);
  Decal3D* d = w.fx->decals()[0];
  EXPECT_TRUE(d->is_visible());
  EXPECT_NEAR(glm::length(d->transform().basis.y() - Vec3(0, 0, 1)), 0.0f, EPS);  // up along the normal
  // The size may vary, so the test takes a range, 0.1 give or take a quarter, and then asks that
  // width and depth agree to keep the mark square.
  EXPECT_GE(d->size.x, 0.075f - EPS);
  EXPECT_LE(d->size.x, 0.125f + EPS);
  EXPECT_FLOAT_EQ(d->size.x, d->size.z);
  // No time has passed since the impact, so a puff that is still waiting to emit counts as well as
  // one that already has particles.
  EXPECT_TRUE(w.fx->dusts()[0]->emitting() || w.fx->dusts()[0]->alive_count() > 0);
}

TEST(Fx, TheDecalRingIsSharedByHolesAndScorches) {
  FxWorld w(HD);
  // This takes the first of the 120 decals, and the 119 impacts below take the rest. Size tells
  // the two kinds apart: 3.2 for a scorch, at most 0.125 for a hole.
  w.fx->explosion(Vec3(0.0f));  // the scorch takes decal 0
  EXPECT_FLOAT_EQ(w.fx->decals()[0]->size.x, 3.2f);
  for (int i = 1; i < Fx::DECALS; ++i) w.fx->impact(Vec3(float(i), 0.0f, 0.0f), Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(w.fx->decals()[0]->size.x, 3.2f);
  // The 121st request takes the first decal back, at a bullet hole's size.
  w.fx->impact(Vec3(0.0f, 0.0f, 5.0f), Vec3(0, 1, 0));
  EXPECT_LT(w.fx->decals()[0]->size.x, 0.2f);
  EXPECT_FLOAT_EQ(w.fx->decals()[0]->size.y, 0.06f);
  EXPECT_NEAR(w.fx->decals()[0]->transform().origin.z, 5.0f, EPS);
}

// Follows one casing in small steps and records the highest point of each flight, from ejection to
// the first bounce and then between bounces.
TEST(Fx, ACasingBouncesThreeTimesLowerEachTimeThenLiesAndGoes) {
  FxWorld w(HD);
  const Vec3 muzzle(0.0f, 1.4f + 0.0f, 0.0f);
  w.fx->casing(muzzle, Vec3(0, 0, -1), false);
  // A reference, not a copy, so that the loop sees the velocity, bounce count and node as advance
  // changes them.
  const Fx::Casing& c = w.fx->casings()[0];
  EXPECT_NEAR(c.floor, 0.0f, 1e-3f);
  ASSERT_TRUE(c.node->is_visible());
  std::vector<float> peaks;
  float last_y = c.node->position().y, peak = last_y;
  bool rising = c.vel.y > 0.0f;
  int bounces = 0;
  const float dt = 1.0f / 120.0f;
  float t = 0.0f;
  while (t < 3.9f) {
    w.fx->advance(dt);
    t += dt;
    float y = c.node->position().y;
    // A change in the bounce count marks the end of a flight. Its peak is stored before the new
    // height is looked at, and the next flight starts its own peak from the current height.
    if (c.bounces != bounces) {
      bounces = c.bounces;
      peaks.push_back(peak);
      peak = y;
      rising = true;
    }
    if (rising && y < last_y) rising = false;
    peak = std::max(peak, y);
    last_y = y;
  }
  EXPECT_EQ(c.bounces, 3);
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_GT(peaks[0], peaks[1]);
  EXPECT_GT(peaks[1], peaks[2]);
  // On its side: the cylinder's axis lies flat.
  EXPECT_NEAR(glm::normalize(c.node->transform().basis.y()).y, 0.0f, 1e-3f);
  // The node's origin comes to rest 0.005 above the floor height, the same offset that the test
  // without a floor expects.
  EXPECT_NEAR(c.node->position().y, 0.005f, 1e-4f);
  EXPECT_TRUE(c.node->is_visible());
  // Twenty steps add a third of a second to the 3.9 s or so already run, which makes about 4.2 s.
  w.frames(20);  // past 4 s after ejection
  EXPECT_FALSE(c.node->is_visible());
}

// When nothing lies below, the floor is taken to be 1.6 under the starting height, so the casing
// still lands and settles instead of falling on. The last argument, true here, enlarges the casing
// to 1.25.
TEST(Fx, ACasingWithNoFloorStopsBelowItsStart) {
  FxWorld w(HD, /*floor=*/false);
  w.fx->casing(Vec3(0.0f, 10.0f, 0.0f), Vec3(1, 0, 0), true);
  const Fx::Casing& c = w.fx->casings()[0];
  const float start = c.node->position().y;
  EXPECT_NEAR(c.floor, start - 1.6f, EPS);
  EXPECT_NEAR(c.node->transform().basis.scale().x, 1.25f, 1e-4f);
  // 200 steps are about 3.3 s, long enough to settle and still short of the 4 s after which a
  // casing is hidden.
  w.frames(200);
  EXPECT_NEAR(c.node->position().y, start - 1.6f + 0.005f, 1e-4f);
}

TEST(Fx, TheExplosionLightFlashesAndIsDarkAfterAThirdOfASecond) {
  FxWorld w(BASE);
  w.fx->explosion(Vec3(3.0f, 0.0f, 0.0f));
  const Fx::Explosion& e = w.fx->explosions()[0];
  EXPECT_NEAR(e.root->position().x, 3.0f, EPS);
  EXPECT_GT(e.fire->alive_count(), 0);
  w.fx->advance(0.1f);
  // The energy falls in a straight line from 7 to 0 over 0.3 s: after 0.1 s, 7 * (1 - 1/3) is
  // about 4.67.
  EXPECT_NEAR(e.light->light().energy, 7.0f * (1.0f - 0.1f / 0.3f), 1e-3f);
  w.fx->advance(0.2f);
  // An exact comparison, so the fade has to end at zero and not merely close to it.
  EXPECT_EQ(e.light->light().energy, 0.0f);
  EXPECT_FALSE(e.light->light().shadow_enabled);
  EXPECT_EQ(e.big_smoke, nullptr);  // base effects only
}

// All explosions share one fog volume. The second must move it and restart its density curve:
// above 1 after a second of the first blast, below 0.15 one frame into the next.
TEST(Fx, ASecondExplosionTakesTheFogCloudOverFromNearZero) {
  FxWorld w(ULTRA);
  ASSERT_TRUE(w.fx->has_fog());
  EXPECT_TRUE(w.fx->explosions()[0].light->light().shadow_enabled);
  w.fx->explosion(Vec3(0.0f));
  w.fx->advance(0.5f);
  w.fx->advance(0.5f);
  EXPECT_GT(w.fx->fog()->density, 1.0f);
  w.fx->explosion(Vec3(10.0f, 0.0f, 0.0f));
  w.fx->advance(1.0f / 60.0f);
  EXPECT_LT(w.fx->fog()->density, 0.15f);
  EXPECT_NEAR(w.fx->fog()->position().x, 10.0f, EPS);
  EXPECT_TRUE(w.fx->fog()->is_visible());
  for (int i = 0; i < 8; ++i) w.fx->advance(1.0f);
  EXPECT_FALSE(w.fx->fog()->is_visible());
}

// Time goes through the tree here, so that the pause set on the subtree takes part. The exact
// position check shows the casing did not move at all in 30 steps, and the tracer expires only
// after the pause is lifted.
TEST(Fx, NothingCountsDownWhileTheMatchIsPaused) {
  FxWorld w(HD);
  w.fx->tracer(Vec3(0.0f), Vec3(0, 0, -20.0f));
  w.fx->casing(Vec3(0.0f, 1.4f, 0.0f), Vec3(0, 0, -1), false);
  w.fx->set_paused_subtree(true);
  const Vec3 at = w.fx->casings()[0].node->position();
  for (int i = 0; i < 30; ++i) w.tree.step_lockstep();
  EXPECT_TRUE(w.fx->tracers()[0]->is_visible());
  EXPECT_EQ(w.fx->casings()[0].node->position(), at);
  w.fx->set_paused_subtree(false);
  for (int i = 0; i < 5; ++i) w.tree.step_lockstep();
  EXPECT_FALSE(w.fx->tracers()[0]->is_visible());
}

// Puts a NaN, an infinity and a negative infinity, each in a different component, into the vector
// arguments of the effects one at a time, then looks for any trace of them in the node tree.
TEST(Fx, InputsThatAreNotFiniteOrHaveNoLengthLeaveEveryNodeFinite) {
  FxWorld w(ULTRA);
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const Vec3 bad[] = {Vec3(nan, 0, 0), Vec3(0, inf, 0), Vec3(0, 0, -inf)};
  for (const Vec3& b : bad) {
    w.fx->tracer(b, Vec3(0.0f));
    w.fx->tracer(Vec3(0.0f), b);
    w.fx->impact(b, Vec3(0, 1, 0));
    w.fx->impact(Vec3(0.0f), b);
    w.fx->blood(b, Vec3(1, 0, 0));
    w.fx->blood(Vec3(0.0f), b);
    w.fx->casing(b, Vec3(1, 0, 0), false);
    w.fx->casing(Vec3(0.0f), b, false);
    w.fx->muzzle_smoke(b);
    w.fx->flash(b, 1.0f);
    w.fx->flash(Vec3(0.0f), nan);
    w.fx->explosion(b);
  }
  w.fx->impact(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f));  // a zero normal counts as +y
  EXPECT_NEAR(w.fx->holes()[0]->transform().basis.z().y, 1.0f, EPS);
  w.fx->blood(Vec3(0.0f), Vec3(0.0f));                // no direction, no puff
  // No time has passed since the calls above, so an empty first puff also shows that none of the
  // bad positions or directions emitted into it.
  EXPECT_EQ(w.fx->bloods()[0]->alive_count(), 0);
  w.fx->casing(Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f), false);
  EXPECT_FALSE(w.fx->casings()[0].node->is_visible());
  // Half a second of motion lets a bad velocity or age, which no transform shows at first, spread
  // into the transforms.
  w.frames(30);
  // A depth-first walk with its own stack, covering every node below Fx whatever its type.
  // Particle instances are not nodes, so their transforms are checked separately.
  std::vector<const Node*> stack{w.fx};
  int visited = 0;
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    ++visited;
    if (auto* n3 = dynamic_cast<const Node3D*>(n)) EXPECT_TRUE(finite(n3->transform())) << n->name();
    if (auto* p = dynamic_cast<const Particles3D*>(n))
      for (const auto& t : p->instance_transforms()) EXPECT_TRUE(finite(t)) << n->name();
    for (size_t i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
  }
  // Guards against a walk that passes because it found next to nothing.
  EXPECT_GT(visited, 300);
}

// The server flag wins over hd and ultra, both still set here. With no nodes made, the calls must
// cope with empty pools, and hd() must report false.
TEST(Fx, AServersFxMakesNothing) {
  Fx::Options o = ULTRA;
  o.server = true;
  FxWorld w(o);
  EXPECT_EQ(w.fx->child_count(), 0u);
  w.fx->impact(Vec3(0.0f), Vec3(0, 1, 0));
  w.fx->explosion(Vec3(0.0f));
  w.fx->advance(0.1f);
  EXPECT_FALSE(w.fx->hd());
}

TEST(Fx, FlashTextureFallsOffFromItsCentre) {
  ImageRef a = Fx::flash_tex();
  ImageRef b = Fx::flash_tex();
  ASSERT_EQ(a->width(), 32);
  EXPECT_EQ(a.get(), b.get());  // made once, shared by every caller
  // With 32 pixels the exact centre falls on the corner between four of them, so pixel 16 lies
  // half a pixel off and its alpha is only asked to be near full.
  EXPECT_GT(a->get_pixel(16, 16).a, 0.85f);
  EXPECT_EQ(a->get_pixel(0, 0).a, 0.0f);
  EXPECT_NEAR(a->get_pixel(16, 16).r, 1.0f, 1e-3f);
  EXPECT_LT(a->get_pixel(24, 16).a, a->get_pixel(20, 16).a);
}

class FxGates : public HdAssets {};

// Options are read from settings and files once, before an Fx is made, and that Fx keeps them.
// Only a later options_now sees a change.
TEST_F(FxGates, HighDetailNeedsAHoleTextureThatLoadsAndStaysAsMade) {
  G::settings.set("quality", 1);  // MEDIUM
  // Written before the medium check, so that the quality level and not an absent texture is what
  // turns hd off there.
  write_webp("ultra/fx/hole_a.webp");
  Fx::Options medium = Fx::options_now(false);
  EXPECT_FALSE(medium.hd);
  FxWorld w(medium);
  G::settings.set("quality", 3);  // ULTRA: the running match keeps its effects
  w.fx->impact(Vec3(0.0f), Vec3(0, 1, 0));
  EXPECT_TRUE(w.fx->decals().empty());
  EXPECT_TRUE(w.fx->holes()[0]->is_visible());

  Fx::Options ultra = Fx::options_now(false);
  EXPECT_TRUE(ultra.hd);
  EXPECT_TRUE(ultra.ultra);
  EXPECT_FALSE(Fx::options_now(true).hd);
  // A file that does not decode counts as absent.
  std::ofstream(_dir / "ultra/fx/hole_a.webp", std::ios::binary | std::ios::trunc) << "not a picture";
  // The stream above is a temporary and closes at the end of its statement, so the new bytes are
  // on disk by now. The earlier success must not be remembered.
  EXPECT_FALSE(Fx::options_now(false).hd);
}

}  // namespace
}  // namespace quorl
