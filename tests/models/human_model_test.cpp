/*
 * Covers the soldier made of boxes: its figure and materials, the angles animate gives its pivots,
 * the gun it holds, and the palette lookups behind the skinned soldier's materials. Soldier wraps
 * a HumanModel set up without a skinned model; its step runs animate at a fixed rate, and the
 * tests read the pivots afterwards. Gait tests read the phase back from the model and work out the
 * expected angles from it. Stance weights and the death timer carry over between steps, so step
 * counts matter, and the materials sit in caches shared by the whole process.
 */
#include "models/human_model.h"

#include "core/config/g.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "models/gun_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorl {
namespace {

// The step counts below depend on this value: 27 steps make the 0.45 s of the death fall, and one
// step scales a fading stance weight by 0.8.
constexpr float DT = 1.0f / 60.0f;
constexpr double TAU_D = 6.283185307179586;

void expect_near3(const Vec3& a, const Vec3& b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Collects the mesh nodes below n, but not n itself, parents before their children. The order
// follows the tree, so the lists of two soldiers built alike can be compared index by index.
void meshes(const Node* n, std::vector<const MeshInstance3D*>& out) {
  for (size_t i = 0; i < n->child_count(); ++i) {
    if (auto* m = dynamic_cast<const MeshInstance3D*>(n->child(i))) out.push_back(m);
    meshes(n->child(i), out);
  }
}

struct Soldier {
  HumanModel m;
  explicit Soldier(int team = 0, bool teams = true, Vec3 col = Vec3(0.2f, 0.5f, 1.0f)) {
    m.setup_as(team, teams, col, nullptr);
  }
  void step(int n = 1, G::Stance st = G::Stance::STAND, float speed = 0.0f, float pitch = 0.0f, bool sprint = false,
            bool slide = false, bool floor = true) {
    for (int i = 0; i < n; ++i) m.animate(DT, st, speed, pitch, sprint, slide, floor);
  }
  float pitch(const Node3D* p) const { return m.pivot_rotation(p).x; }
};

// --- the box soldier

TEST(HumanModelBoxes, TwentySevenBoxesAndTheStandingFigure) {
  Soldier s;
  std::vector<const MeshInstance3D*> all;
  meshes(&s.m, all);
  EXPECT_EQ(all.size(), 27u);
  EXPECT_FALSE(s.m.has_hd());
  // highest and lowest points of the boxes in the model's frame
  float top = -10.0f, bottom = 10.0f;
  for (const MeshInstance3D* mi : all) {
    Transform xf = mi->global_transform();
    Aabb b = mi->local_aabb();
    for (int c = 0; c < 8; ++c) {
      // The bits of c pick the corner: 5 is binary 101 and adds the size in x and z. In a turned
      // box the highest point can be at any corner, so all eight are tried.
      Vec3 corner = b.position + Vec3((c & 1) ? b.size.x : 0.0f, (c & 2) ? b.size.y : 0.0f, (c & 4) ? b.size.z : 0.0f);
      float y = xf.xform(corner).y;
      top = std::max(top, y);
      bottom = std::min(bottom, y);
    }
  }
  EXPECT_NEAR(top, 1.77f, 0.01f);
  EXPECT_NEAR(bottom, -0.01f, 0.01f);
  expect_near3(s.m.arm_r->global_position(), Vec3(0.27f, 1.40f, 0.0f), 1e-5f, "right shoulder");
  expect_near3(s.m.gun_mount->global_position(), Vec3(0.14f, 1.26f, -0.36f), 1e-5f, "gun mount");
  // the limbs' parents: arms follow the torso, legs the body
  EXPECT_EQ(s.m.arm_l->parent(), s.m.torso);
  EXPECT_EQ(s.m.fore_l->parent(), s.m.arm_l);
  EXPECT_EQ(s.m.leg_r->parent(), s.m.body);
  EXPECT_EQ(s.m.shin_r->parent(), s.m.leg_r);
  EXPECT_EQ(s.m.gun_mount->parent(), s.m.torso);
}

TEST(HumanModelBoxes, MaterialsShareTheGunCache) {
  const Vec3 col(0.9f, 0.1f, 0.3f);
  Soldier a(0, true, col), b(1, true, col);
  const size_t after_two = GunModels::mat_cache_size();
  Soldier c(0, false, Vec3(0.1f, 0.9f, 0.3f));
  // a new colour adds only "team" and "visor"
  EXPECT_EQ(GunModels::mat_cache_size(), after_two + 2);
  std::vector<const MeshInstance3D*> ma, mb;
  meshes(&a.m, ma);
  meshes(&b.m, mb);
  ASSERT_EQ(ma.size(), mb.size());
  // The two soldiers differ in team but not in colour, so equal pointers show that the team number
  // plays no part in these materials.
  for (size_t i = 0; i < ma.size(); ++i) EXPECT_EQ(ma[i]->material_override(), mb[i]->material_override());
  auto visor = std::dynamic_pointer_cast<SurfaceMaterial>(GunModels::mat("visor", Vec4(col, 1.0f)));
  ASSERT_TRUE(visor);
  EXPECT_TRUE(visor->emission_enabled);
  EXPECT_FLOAT_EQ(visor->emission_energy, 2.2f);
}

// --- pose

TEST(HumanModelPose, StandingStillRestsWithoutBob) {
  Soldier s;
  s.step(30);
  EXPECT_FLOAT_EQ(s.pitch(s.m.leg_r), 0.0f);
  EXPECT_FLOAT_EQ(s.pitch(s.m.leg_l), 0.0f);
  EXPECT_FLOAT_EQ(s.pitch(s.m.shin_r), -0.05f);
  EXPECT_FLOAT_EQ(s.pitch(s.m.shin_l), -0.05f);
  // At phase 0 the cosine in the bob is 1, so the height stays at 0.92 because the bob is scaled
  // by speed, which is 0 here.
  EXPECT_FLOAT_EQ(s.m.body->position().y, 0.92f);
  EXPECT_EQ(s.m.phase, 0.0);
}

TEST(HumanModelPose, AirSwingIsFixed) {
  for (float speed : {0.0f, 3.0f, 20.0f}) {
    Soldier s;
    s.step(5, G::Stance::STAND, speed, 0.0f, false, false, false);
    // Off the floor a constant 0.6 takes the place of the gait's sine, which gives 0.33 at the
    // thigh whatever the speed.
    EXPECT_NEAR(s.pitch(s.m.leg_r), 0.6f * 0.55f, 1e-6f) << speed;
    EXPECT_NEAR(s.pitch(s.m.leg_l), -0.6f * 0.55f, 1e-6f) << speed;
    EXPECT_NEAR(s.pitch(s.m.shin_l), -0.6f * 0.9f - 0.05f, 1e-6f) << speed;
    // the phase still advances with speed
    EXPECT_NEAR(s.m.phase, 5 * DT * std::min(speed, 8.0f) * 2.1, 1e-6) << speed;
  }
}

TEST(HumanModelPose, SpeedCaps) {
  // phase: no faster than 8 m/s
  Soldier a, b;
  a.step(1, G::Stance::STAND, 8.0f);
  b.step(1, G::Stance::STAND, 30.0f);
  EXPECT_EQ(a.m.phase, b.m.phase);
  // swing stops growing at 6 m/s, bob at 5 m/s
  struct Case {
    float speed, swing_k, bob_k;
  } cases[] = {{2.5f, 0.5f, 0.5f}, {5.0f, 1.0f, 1.0f}, {6.0f, 1.2f, 1.0f}, {7.5f, 1.2f, 1.0f}};
  for (const Case& c : cases) {
    Soldier s;
    s.step(7, G::Stance::STAND, c.speed);
    // The phase is read back from the model, so these checks cover the shape of the gait and not
    // its rate. The factors are speed / 5, cut off at 1.2 for the swing and at 1 for the bob: 6
    // m/s gives 1.2 and 1.
    const double ph = s.m.phase;
    EXPECT_NEAR(s.pitch(s.m.leg_r), float(std::sin(ph)) * c.swing_k * 0.55f, 1e-5f) << c.speed;
    EXPECT_NEAR(s.m.body->position().y, 0.92f + float(std::fabs(std::cos(ph))) * 0.03f * c.bob_k, 1e-5f) << c.speed;
  }
}

// One step advances the phase by 3.7 * 8 * 2.1 = 62.16 rad, almost ten turns, so taking off a
// single turn per step would not keep it in range.
TEST(HumanModelPose, GaitPhaseStaysWrapped) {
  Soldier s;
  // a long run: days of stepping compressed into big steps
  for (int i = 0; i < 20000; ++i) s.m.animate(3.7f, G::Stance::STAND, 8.0f, 0.0f, false, false, true);
  EXPECT_GE(s.m.phase, 0.0);
  EXPECT_LT(s.m.phase, TAU_D);
  EXPECT_NEAR(s.pitch(s.m.leg_r), float(std::sin(s.m.phase)) * 1.2f * 0.55f, 1e-5f);
}

TEST(HumanModelPose, SlideCrouchProneAndSprint) {
  Soldier slide;
  // Sprint and slide are both on, and the slide decides: the legs take fixed angles with no gait
  // in them.
  slide.step(3, G::Stance::STAND, 6.0f, 0.2f, true, true);
  EXPECT_FLOAT_EQ(slide.pitch(slide.m.leg_r), 1.35f);
  EXPECT_FLOAT_EQ(slide.pitch(slide.m.leg_l), 0.9f);
  EXPECT_FLOAT_EQ(slide.pitch(slide.m.shin_r), -0.2f);
  EXPECT_FLOAT_EQ(slide.pitch(slide.m.shin_l), -1.2f);
  EXPECT_NEAR(slide.pitch(slide.m.torso), 0.2f * 0.55f - 0.12f + 0.5f, 1e-6f);

  Soldier crouch;
  crouch.step(200, G::Stance::CROUCH);
  EXPECT_NEAR(crouch.m.stance_blend.first, 1.0f, 1e-5f);
  EXPECT_NEAR(crouch.m.body->position().y, 0.52f, 1e-4f);
  EXPECT_NEAR(crouch.pitch(crouch.m.leg_r), 1.25f, 1e-4f);    // right knee up
  EXPECT_NEAR(crouch.pitch(crouch.m.shin_l), -1.75f, 1e-4f);  // left knee down

  Soldier prone;
  prone.step(200, G::Stance::PRONE, 0.0f, 0.3f);
  EXPECT_NEAR(prone.m.body->position().y, 0.2f, 1e-4f);
  EXPECT_NEAR(prone.pitch(prone.m.body), -1.42f, 1e-4f);
  EXPECT_NEAR(prone.pitch(prone.m.head), 0.3f * 0.35f + 1.1f, 1e-4f);
  EXPECT_NEAR(prone.pitch(prone.m.torso), 0.25f, 1e-4f);

  Soldier run;
  run.step(1, G::Stance::STAND, 7.0f, 0.0f, true);
  // The gun mount does not blend: a single step reaches the port pose, and further down a single
  // step brings it back to ready.
  expect_near3(run.m.gun_mount->position(), Vec3(0.1f, 0.22f, -0.3f), 1e-6f, "port position");
  expect_near3(run.m.pivot_rotation(run.m.gun_mount), Vec3(0.5f, 0.5f, 0.0f), 1e-6f, "port turn");
  expect_near3(run.m.pivot_rotation(run.m.fore_r), Vec3(1.3f, 0.0f, 0.0f), 1e-6f, "sprint forearm");
  // the arms swing against each other with the gait
  run.step(5, G::Stance::STAND, 7.0f, 0.0f, true);
  const float sw = float(std::sin(run.m.phase)) * 1.2f;
  // Six steps at 7 m/s put the phase at 1.47, close to the top of the sine, so sw is about 1.19.
  // Near a zero of the sine the arm checks would pass even without a swing.
  ASSERT_GT(std::fabs(sw), 0.5f);
  EXPECT_NEAR(run.pitch(run.m.arm_r), 0.5f + sw * 0.25f, 1e-5f);
  EXPECT_NEAR(run.pitch(run.m.arm_l), 0.7f - sw * 0.25f, 1e-5f);
  run.step(1, G::Stance::STAND, 3.0f);
  expect_near3(run.m.gun_mount->position(), Vec3(0.14f, 0.34f, -0.36f), 1e-6f, "ready position");
  expect_near3(run.m.pivot_rotation(run.m.arm_l), Vec3(1.25f, 0.0f, 0.42f), 1e-6f, "ready left arm");
}

TEST(HumanModelPose, DeathFallEndsAfterFortyFiveHundredths) {
  Soldier s;
  s.step(10, G::Stance::STAND, 4.0f);
  // Kept from before the fall to show what death leaves alone: the legs stop in mid-stride, the
  // left arm keeps its z turn and the gun mount its place.
  const Vec3 legs = s.m.pivot_rotation(s.m.leg_r);
  const Vec3 arm_l = s.m.pivot_rotation(s.m.arm_l);
  const Vec3 mount = s.m.gun_mount->position();
  s.m.start_death();
  s.step(13);  // 0.2167 s: still falling
  EXPECT_GT(s.m.body->position().y, 0.2f + 0.01f);
  EXPECT_LT(s.pitch(s.m.body), 1.45f - 0.01f);
  s.step(14);  // 27 steps = 0.45 s
  EXPECT_NEAR(s.pitch(s.m.body), 1.45f, 1e-5f);
  EXPECT_NEAR(s.m.body->position().y, 0.2f, 1e-5f);
  EXPECT_NEAR(s.pitch(s.m.arm_l), 0.5f, 1e-5f);
  EXPECT_NEAR(s.pitch(s.m.arm_r), -0.3f, 1e-5f);
  s.step(60, G::Stance::CROUCH, 5.0f, 0.5f, true);  // holds whatever it is told
  EXPECT_NEAR(s.pitch(s.m.body), 1.45f, 1e-5f);
  EXPECT_NEAR(s.m.body->position().y, 0.2f, 1e-5f);
  // nothing else moved
  EXPECT_EQ(s.m.pivot_rotation(s.m.leg_r), legs);
  EXPECT_FLOAT_EQ(s.m.pivot_rotation(s.m.arm_l).z, arm_l.z);
  EXPECT_EQ(s.m.gun_mount->position(), mount);

  s.m.reset_pose();
  EXPECT_LT(s.m.death_t, 0.0);
  EXPECT_EQ(s.m.pivot_rotation(s.m.body), Vec3(0.0f));
}

// After death and a reset the crouch fades from its old weight instead of starting at zero: 1,
// then 0.8, then 0.64. The assertion on c0 matters because a zero weight would satisfy both
// products.
TEST(HumanModelPose, ResetKeepsTheStanceWeights) {
  Soldier s;
  s.step(200, G::Stance::CROUCH);
  s.m.start_death();
  s.step(60, G::Stance::CROUCH);
  s.m.reset_pose();
  const float c0 = s.m.stance_blend.first;
  ASSERT_NEAR(c0, 1.0f, 1e-4f);
  s.step(1);
  EXPECT_NEAR(s.m.stance_blend.first, c0 * 0.8f, 1e-5f);
  s.step(1);
  EXPECT_NEAR(s.m.stance_blend.first, c0 * 0.64f, 1e-5f);
}

// --- gun

TEST(HumanModelGun, SetGunReplacesTheHeldGun) {
  Soldier s;
  s.m.set_vis_layers(G::VL_BODY0 << 1);
  s.m.set_gun("karn7");
  // This reference does not keep the node alive. It turns null once the gun is gone, which shows
  // that set_gun replaces the gun even when the name is the same.
  NodeRef<GunModel> first = s.m.gun;
  ASSERT_TRUE(first.get());
  s.m.set_gun("karn7");
  EXPECT_FALSE(first.get());  // discarded
  ASSERT_EQ(s.m.gun_mount->child_count(), 1u);
  EXPECT_EQ(s.m.gun_mount->child(0), s.m.gun.get());
  expect_near3(s.m.gun->scale(), Vec3(1.25f), 1e-6f, "mount scale");
  std::vector<const MeshInstance3D*> gm;
  meshes(s.m.gun.get(), gm);
  ASSERT_FALSE(gm.empty());
  for (const MeshInstance3D* mi : gm) {
    EXPECT_EQ(mi->layers(), G::VL_BODY0 << 1);
    EXPECT_TRUE(mi->cast_shadows());
  }
}

TEST(HumanModelGun, MuzzleWorld) {
  Node3D world_parent;
  auto* m = world_parent.make_child<HumanModel>();
  m->setup_as(0, true, Vec3(1.0f), nullptr);
  world_parent.set_position(Vec3(3.0f, 0.5f, -2.0f));
  m->set_yaw(0.7f);
  // without a gun: 1.4 m above the model
  expect_near3(m->muzzle_world(), Vec3(3.0f, 1.9f, -2.0f), 1e-5f, "no gun");

  m->set_gun("karn7");
  m->animate(DT, G::Stance::STAND, 0.0f, 0.0f, false, false, true);
  const Vec3 muzzle = m->gun->meta().vec3(GunMeta::MUZZLE);
  const Transform mount = m->gun_mount->global_transform();
  // The gun sits at the mount's origin, unturned and scaled by 1.25, so scaling the muzzle point
  // and applying the mount's transform gives its place in the world.
  expect_near3(m->muzzle_world(), mount.xform(muzzle * 1.25f), 1e-5f, "ready");
  // in a sprint it moves with the mount
  m->animate(DT, G::Stance::STAND, 7.0f, 0.0f, true, false, true);
  const Transform port = m->gun_mount->global_transform();
  expect_near3(m->muzzle_world(), port.xform(muzzle * 1.25f), 1e-5f, "sprint");
  // The copy in mount still holds the ready pose. A shift of more than 5 cm means the sprint check
  // could not have passed on the old position.
  EXPECT_GT(glm::length(port.xform(muzzle) - mount.xform(muzzle)), 0.05f);
}

// --- palettes and soldier materials

TEST(HumanModelPalette, PerTeamAndMode) {
  struct Case {
    int team;
    bool teams;
    const char* palette;
  } cases[] = {{0, true, "cobalt"}, {1, true, "ember"}, {3, true, "ember"}, {0, false, "ffa"}, {1, false, "ffa"}};
  // In team mode team 0 is cobalt, and the other teams tried, 1 and 3, are ember; without teams
  // the number is ignored.
  for (const Case& c : cases) EXPECT_STREQ(HumanModel::palette_name(c.team, c.teams), c.palette);
  EXPECT_EQ(HumanModel::part_base_colour("boots", "ember"), Vec3(0.12f, 0.1f, 0.085f));
  EXPECT_EQ(HumanModel::part_base_colour("boots", "cobalt"), Vec3(0.07f, 0.07f, 0.075f));
  EXPECT_EQ(HumanModel::part_base_colour("boots", "ffa"), Vec3(0.07f, 0.07f, 0.075f));
  EXPECT_EQ(HumanModel::part_base_colour("vest", "ember"), HumanModel::palette("ember").vest);
  EXPECT_EQ(HumanModel::part_base_colour("gear", "cobalt"), HumanModel::palette("cobalt").vest);
  EXPECT_EQ(HumanModel::part_base_colour("helmet", "ffa"), HumanModel::palette("ffa").helmet);
  EXPECT_EQ(HumanModel::part_base_colour("mystery", "ffa"), Vec3(0.3f));
  EXPECT_EQ(HumanModel::part_index(""), 0);
  EXPECT_EQ(HumanModel::part_index("mystery"), 0);
  EXPECT_EQ(HumanModel::part_index("team"), 9);
}

TEST(HumanModelPalette, OneShaderMaterialPerPartPaletteAndColour) {
  const Vec3 red(1.0f, 0.2f, 0.1f), blue(0.1f, 0.2f, 1.0f);
  // The comparisons below change colour, palette and part one at a time, so leaving one of them
  // out of the cache key makes a check fail.
  auto team = HumanModel::_soldier_mat("team", "ember", red);
  EXPECT_EQ(HumanModel::_soldier_mat("team", "ember", red), team);
  EXPECT_NE(HumanModel::_soldier_mat("team", "ember", blue), team);
  EXPECT_NE(HumanModel::_soldier_mat("team", "cobalt", red), team);
  EXPECT_NE(HumanModel::_soldier_mat("vest", "ember", red), team);

  EXPECT_EQ(team->shader, "shaders/soldier");
  EXPECT_EQ(team->param("part").as_int(), 9);
  EXPECT_DOUBLE_EQ(team->param("team_glow").as_float(), 0.9);
  EXPECT_EQ(team->param("team_col").as_vec3(), red);
  EXPECT_EQ(team->param("base_col").as_vec3(), Vec3(0.3f));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(team->param("camo" + std::to_string(i)).as_vec3(), HumanModel::palette("ember").camo[size_t(i)]);

  auto odd = HumanModel::_soldier_mat("mystery", "ffa", red);
  EXPECT_EQ(odd->param("part").as_int(), 0);
  EXPECT_DOUBLE_EQ(odd->param("team_glow").as_float(), 0.0);
  EXPECT_EQ(odd->param("base_col").as_vec3(), Vec3(0.3f));
  // no soldier textures in the source tree: the parameters stay empty
  EXPECT_FALSE(odd->texture("camo_tex"));
}

}  // namespace
}  // namespace quorl
