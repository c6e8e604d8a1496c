/*
 * Builds the grenade, ammo box and turret models and checks their shape, materials and node
 * structure, first alone and then through a match's spawn calls. The model tests flatten a model
 * with pieces(), pick pieces by name, and measure their vertices in the model's frame. The
 * EquipmentHook tests install EquipmentModels::make as the match's equipment hook before they
 * start a match. A server match must then keep its entries without nodes, while an offline match
 * must get a node for each.
 */
#include "models/equipment_models.h"

#include "core/match/combat_fixture.h"
#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"
#include "models/gun_models.h"
#include "models/mesh_sanity.h"
#include "models/model_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace quorl {
namespace {

// Returns the first match, or null when no piece has the name. The pointer aims into ps, so the
// vector must stay alive and unchanged while it is used.
const Piece* named(const std::vector<Piece>& ps, const std::string& name) {
  for (const Piece& p : ps)
    if (p.mi->name() == name) return &p;
  return nullptr;
}

void expect_vec_near(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// A missing or differently typed material is recorded as a failure, but the caller still gets a
// valid reference to a default material that lives as long as the program. The caller's own checks
// then run against those defaults instead of dereferencing null.
const SurfaceMaterial& surface_of(const Piece& p) {
  auto* m = dynamic_cast<const SurfaceMaterial*>(p.mi->material_override().get());
  EXPECT_NE(m, nullptr) << p.mi->name();
  static const SurfaceMaterial none;
  return m ? *m : none;
}

void expect_material(const Piece& p, const Vec3& colour, float metallic, float rough) {
  const SurfaceMaterial& m = surface_of(p);
  expect_vec_near(Vec3(m.albedo), colour);
  EXPECT_FLOAT_EQ(m.albedo.a, 1.0f);
  EXPECT_FLOAT_EQ(m.metallic, metallic);
  EXPECT_FLOAT_EQ(m.roughness, rough);
}

// Every vertex of a piece, in the model's frame.
std::vector<Vec3> vertices(const Piece& p) {
  std::vector<Vec3> out;
  for (const MeshSurface& s : p.mi->mesh()->surfaces())
    for (const Vec3& v : s.positions) out.push_back(p.xf.xform(v));
  return out;
}

// Directions around the vertical (to 0.001 rad) of the vertices off the axis.
size_t sides(const std::vector<Vec3>& vs, const Vec3& axis_point) {
  std::set<long> angles;
  for (const Vec3& v : vs) {
    const float dx = v.x - axis_point.x, dz = v.z - axis_point.z;
    // A point on the axis, such as a pole or the centre of a cap, has no direction; its rounding
    // noise would add a stray angle.
    if (std::sqrt(dx * dx + dz * dz) < 1e-4f) continue;
    double a = std::atan2(dz, dx);
    // atan2 gives -pi to pi. Moving the negative half up by a full turn makes -pi/2 into 3 pi/2,
    // which is key 4712.
    if (a < 0) a += 2.0 * M_PI;
    long k = std::lround(a * 1000.0);
    // A direction a hair below zero becomes nearly a full turn, key 6283, and is folded onto 0.
    // Otherwise the seam of a round mesh could count as two sides.
    if (k == std::lround(2.0 * M_PI * 1000.0)) k = 0;
    angles.insert(k);
  }
  return angles.size();
}

TEST(EquipmentModels, GrenadeIsAnEightByFourSphereOfSevenCentimetres) {
  auto g = EquipmentModels::grenade();
  EXPECT_FALSE(g->is_physics_interpolated());
  std::vector<Piece> ps = pieces(*g);
  ASSERT_EQ(ps.size(), 1u);
  // (the engine's lathed sphere closes its poles with empty triangles, so
  // only the channels are checked here)
  ASSERT_EQ(ps[0].mi->mesh()->surface_count(), 1u);
  EXPECT_TRUE(ps[0].mi->mesh()->surface(0).is_valid());
  const std::vector<Vec3> vs = vertices(ps[0]);
  std::set<long> heights;
  for (const Vec3& v : vs) {
    EXPECT_NEAR(glm::length(v), 0.07f, 1e-5f);
    // Rounding to 0.01 mm puts the vertices of one ring on one key although their floats may
    // differ slightly.
    heights.insert(std::lround(v.y * 1e5f));
  }
  EXPECT_EQ(heights.size(), 5u);  // four rings: two poles and three latitudes
  EXPECT_EQ(sides(vs, Vec3(0.0f)), 8u);
  expect_material(ps[0], {0.16f, 0.22f, 0.14f}, 0.2f, 0.6f);
  // Equal handles, not just equal values: asking GunModels::mat for the same name and colour must
  // give the very material the grenade wears.
  EXPECT_EQ(ps[0].mi->material_override(), GunModels::mat("nade", Vec4(0.16f, 0.22f, 0.14f, 1.0f)));
}

TEST(EquipmentModels, AmmoBoxAndItsBandStandOnTheGroundPoint) {
  auto b = EquipmentModels::ammo_box();
  std::vector<Piece> ps = pieces(*b);
  ASSERT_EQ(ps.size(), 2u);
  const Piece* box = named(ps, "Box");
  const Piece* band = named(ps, "Band");
  ASSERT_TRUE(box && band);
  expect_vec_near(box->xf.origin, {0.0f, 0.2f, 0.0f});
  expect_vec_near(box->mi->local_aabb().size, {0.46f, 0.24f, 0.3f});
  expect_material(*box, {0.28f, 0.32f, 0.18f}, 0.15f, 0.7f);
  EXPECT_FALSE(surface_of(*box).unshaded);
  EXPECT_EQ(box->mi->material_override(), GunModels::mat("ammo", Vec4(0.28f, 0.32f, 0.18f, 1.0f)));

  expect_vec_near(band->xf.origin, {0.0f, 0.27f, 0.0f});
  // The band is 0.01 wider and deeper than the box. Around the same axis it stands out 0.005 on
  // each side, so its side faces do not coincide with the box's.
  expect_vec_near(band->mi->local_aabb().size, {0.47f, 0.05f, 0.31f});
  EXPECT_TRUE(surface_of(*band).unshaded);
  expect_vec_near(Vec3(surface_of(*band).albedo), {1.0f, 0.82f, 0.25f});
  for (const Piece& p : ps) EXPECT_TRUE(test::mesh_sane(*p.mi->mesh()));

  // every box shares its meshes and materials
  auto other = EquipmentModels::ammo_box();
  std::vector<Piece> qs = pieces(*other);
  ASSERT_EQ(qs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ps[i].mi->mesh(), qs[i].mi->mesh());
    EXPECT_EQ(ps[i].mi->material_override(), qs[i].mi->material_override());
  }
}

TEST(EquipmentModels, TurretStandHeadBarrelAndLamp) {
  // Three different components, so that swapped colour channels on the lamp would show.
  const Vec3 owner(0.2f, 0.6f, 1.0f);
  auto t = EquipmentModels::turret(owner);
  std::vector<Piece> ps = pieces(*t);
  ASSERT_EQ(ps.size(), 4u);
  for (const Piece& p : ps) EXPECT_TRUE(test::mesh_sane(*p.mi->mesh())) << p.mi->name();

  // the cone-shaped stand: 0.28 below, 0.06 on top, 0.55 high about 0.28 up, ten sides
  const Piece* stand = named(ps, "Stand");
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->parent, "Turret");
  const std::vector<Vec3> sv = vertices(*stand);
  float lo = 1e9f, hi = -1e9f;
  for (const Vec3& v : sv) {
    lo = std::min(lo, v.y);
    hi = std::max(hi, v.y);
  }
  EXPECT_NEAR(lo, 0.28f - 0.275f, 1e-5f);
  EXPECT_NEAR(hi, 0.28f + 0.275f, 1e-5f);
  for (const Vec3& v : sv) {
    const float r = std::sqrt(v.x * v.x + v.z * v.z);
    // Only the two end rings have a known radius. A radius near zero is accepted as well, for a
    // vertex at the centre of an end cap.
    if (std::fabs(v.y - lo) < 1e-5f) {
      EXPECT_TRUE(r < 1e-5f || std::fabs(r - 0.28f) < 1e-5f) << r;
    } else if (std::fabs(v.y - hi) < 1e-5f) {
      EXPECT_TRUE(r < 1e-5f || std::fabs(r - 0.06f) < 1e-5f) << r;
    }
  }
  EXPECT_EQ(sides(sv, Vec3(0.0f)), 10u);
  expect_material(*stand, {0.14f, 0.15f, 0.17f}, 0.5f, 0.45f);

  // the head: a pivot 0.7 m up facing -z, directly under the model
  auto* head = dynamic_cast<Node3D*>(t->find_child("Head"));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->parent(), t.get());
  EXPECT_EQ(head->transform(), Transform(Basis(), Vec3(0.0f, 0.7f, 0.0f)));

  struct Row {
    const char* name;
    Vec3 at;  // in the head's frame
    Vec3 size;
  };
  const Row rows[] = {
      {"Housing", {0.0f, 0.0f, 0.0f}, {0.3f, 0.24f, 0.42f}},
      {"Barrel", {0.0f, 0.0f, -0.42f}, {0.06f, 0.06f, 0.5f}},
      {"Lamp", {0.0f, 0.14f, 0.05f}, {0.1f, 0.04f, 0.1f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Piece* p = named(ps, r.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parent, "Head");
    // The head is not rotated yet, so going from its frame to the model's only adds 0.7 to the
    // height: the lamp at 0.14 ends up at 0.84.
    expect_vec_near(p->xf.origin, r.at + Vec3(0.0f, 0.7f, 0.0f));
    expect_vec_near(p->mi->local_aabb().size, r.size);
  }
  expect_material(*named(ps, "Housing"), {0.14f, 0.15f, 0.17f}, 0.5f, 0.45f);
  EXPECT_EQ(named(ps, "Housing")->mi->material_override(), stand->mi->material_override());
  // the barrel's steel is not the guns' steel (other metallic and roughness)
  expect_material(*named(ps, "Barrel"), {0.3f, 0.31f, 0.33f}, 0.7f, 0.35f);
  const SurfaceMaterial& lamp = surface_of(*named(ps, "Lamp"));
  expect_material(*named(ps, "Lamp"), owner, 0.0f, 0.5f);
  EXPECT_TRUE(lamp.emission_enabled);
  EXPECT_FLOAT_EQ(lamp.emission_energy, 3.0f);
  expect_vec_near(lamp.emission, owner);

  // turning the head turns the barrel: a quarter turn left points it to -x
  head->set_rotation(Vec3(0.0f, 0.5f * PI, 0.0f));
  // The transforms in ps were taken before the turn, so the barrel's place is worked out again
  // from the head's current transform. A quarter turn about y takes (0, 0, -0.42) to (-0.42, 0,
  // 0), and the head's height adds 0.7.
  const Transform barrel = head->transform() * named(ps, "Barrel")->mi->transform();
  expect_vec_near(barrel.origin, {-0.42f, 0.7f, 0.0f});
}

TEST(EquipmentModels, LampsTakeTheirOwnersColours) {
  // The vector from pieces() lives until the end of the return expression, so the pointer from
  // named() is still valid when the material is read.
  auto lamp_of = [](const Node3D& t) { return named(pieces(t), "Lamp")->mi->material_override(); };
  auto a = EquipmentModels::turret({1.0f, 0.3f, 0.2f});
  auto b = EquipmentModels::turret({0.2f, 0.5f, 1.0f});
  auto c = EquipmentModels::turret({1.0f, 0.3f, 0.2f});
  EXPECT_NE(lamp_of(*a), lamp_of(*b));
  EXPECT_EQ(lamp_of(*a), lamp_of(*c));
}

// --- the match's hook ------------------------------------------------------------------

class EquipmentHook : public test::CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    // The hook is static state of Match, not part of one match, so it is set here before a test
    // starts a match and spawns anything.
    Match::hooks.make_equipment = EquipmentModels::make;
  }
};

TEST_F(EquipmentHook, AServerMatchGetsNothing) {
  using E = MatchHooks::Equipment;
  server_play("tdm", {0, 1});
  for (E k : {E::GRENADE, E::AMMO_BOX, E::TURRET}) EXPECT_EQ(EquipmentModels::make(*match, k, Vec3(1.0f)), nullptr);
  match->_spawn_nade(actor(0).actor_id, Vec3(0.0f, 3.0f, 0.0f), Vec3(0.0f));
  match->_spawn_drop(1, Vec3(0.0f), {});
  ASSERT_TRUE(match->_spawn_turret(1, actor(0).actor_id, Vec3(2.0f, 0.0f, 0.0f), 0.0f));
  // The spawns above still add their entries; only the parts meant for drawing stay empty.
  EXPECT_FALSE(match->nades[0].node);
  EXPECT_FALSE(match->drops[0].node);
  EXPECT_FALSE(match->turrets[0].node);
  EXPECT_FALSE(match->turrets[0].head);
}

TEST_F(EquipmentHook, AnOfflineMatchDrawsEachPieceAndTurnsTheTurretHead) {
  using E = MatchHooks::Equipment;
  offline_play("ffa", 1);
  for (E k : {E::GRENADE, E::AMMO_BOX, E::TURRET}) EXPECT_NE(EquipmentModels::make(*match, k, Vec3(1.0f)), nullptr);

  match->_spawn_nade(actor(0).actor_id, Vec3(0.0f, 3.0f, 0.0f), Vec3(0.0f));
  ASSERT_TRUE(match->nades[0].node);
  EXPECT_EQ(match->nades[0].node->name(), "Grenade");
  match->_spawn_drop(1, Vec3(4.0f, 0.0f, 0.0f), {});
  ASSERT_TRUE(match->drops[0].node);
  EXPECT_EQ(match->drops[0].node->name(), "AmmoBox");

  ASSERT_TRUE(match->_spawn_turret(1, actor(0).actor_id, Vec3(-4.0f, 0.0f, 0.0f), 1.0f));
  const TurretEntry& t = match->turrets[0];
  ASSERT_TRUE(t.node);
  ASSERT_TRUE(t.head);
  EXPECT_EQ(t.head->name(), "Head");
  EXPECT_EQ(t.head->parent(), t.node.get());
  // The last argument of _spawn_turret, 1.0, arrives as the head's rotation about y in radians.
  EXPECT_NEAR(t.head->rotation().y, 1.0f, 1e-5f);
  // the lamp shows the owner's colour
  const auto* lamp = dynamic_cast<const MeshInstance3D*>(t.node->find_child("Lamp", true));
  ASSERT_NE(lamp, nullptr);
  auto* m = dynamic_cast<const SurfaceMaterial*>(lamp->material_override().get());
  ASSERT_NE(m, nullptr);
  expect_vec_near(Vec3(m->albedo), match->actor_color(actor(0)), 2.5e-3f);
}

}  // namespace
}  // namespace quorl
