// Every detailed gun: its meta, its named children, sane closed meshes, the
// muzzle at the front on the bore, and a triangle count that changes only on
// purpose.
#include "models/gun_hd.h"

#include "arena/gfx.h"
#include "core/config/g.h"
#include "models/gun_models.h"
#include "models/mesh_sanity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorl {
namespace {

struct Drawn {
  const MeshInstance3D* mi;
  Transform xf;  // relative to the model
};

void collect(const Node* n, const Transform& xf, std::vector<Drawn>& out) {
  for (size_t i = 0; i < n->child_count(); ++i) {
    const Node* c = n->child(i);
    Transform cx = xf;
    if (auto* c3 = dynamic_cast<const Node3D*>(c)) cx = xf * c3->transform();
    if (auto* mi = dynamic_cast<const MeshInstance3D*>(c)) out.push_back({mi, cx});
    collect(c, cx, out);
  }
}

std::vector<Drawn> drawn(const Node& model) {
  std::vector<Drawn> out;
  collect(&model, Transform(), out);
  return out;
}

// What the gun gallery counts: index count, or without indices vertex count, over 3.
size_t triangles(const Node& model) {
  size_t n = 0;
  for (const Drawn& d : drawn(model))
    for (const MeshSurface& s : d.mi->mesh()->surfaces())
      n += (s.indices.empty() ? s.positions.size() : s.indices.size()) / 3;
  return n;
}

struct Bounds {
  Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
};

Bounds bounds(const Node& model) {
  Bounds b;
  for (const Drawn& d : drawn(model))
    for (const MeshSurface& s : d.mi->mesh()->surfaces())
      for (const Vec3& p : s.positions) {
        Vec3 w = d.xf.xform(p);
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
      }
  return b;
}

// The extents (x, y) of every vertex within `depth` of the model's front.
Bounds front_face(const Node& model, float depth) {
  const float front = bounds(model).lo.z;
  Bounds b;
  for (const Drawn& d : drawn(model))
    for (const MeshSurface& s : d.mi->mesh()->surfaces())
      for (const Vec3& p : s.positions) {
        Vec3 w = d.xf.xform(p);
        if (w.z > front + depth) continue;
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
      }
  return b;
}

struct GunRow {
  const char* wid;
  const char* kind;
  double bore;  // the gun frame's bore height for this gun
  double muzzle_z, sight_y, hg_z;
  Vec3 grip_down;
  bool pistol;
  std::optional<double> hg_y;
  std::optional<Vec3> fore_grip;
  bool mag_parts;  // false: the Mag group is empty
  size_t tris;     // update on purpose when a model changes
};

const Vec3 LONG_GRIP(0.0f, -0.949f, 0.315f), PISTOL_GRIP(0.0f, -0.96f, 0.28f), REVOLVER_GRIP(0.0f, -0.95f, 0.31f);

const GunRow GUNS[] = {
    {"karn7", "rifle", 0.043, -0.59, 0.1072, -0.332, LONG_GRIP, false, {}, {}, true, 5264},
    {"tern", "burst", 0.043, -0.636, 0.1092, -0.375, LONG_GRIP, false, {}, {}, true, 5208},
    {"sabre", "battle", 0.043, -0.776, 0.1072, -0.394, LONG_GRIP, false, {}, {}, true, 5276},
    {"vigil", "dmr", 0.043, -0.876, 0.1062, -0.438, LONG_GRIP, false, {}, {}, true, 7292},
    {"rivet", "autoshot", 0.043, -0.686, 0.1002, -0.373, LONG_GRIP, false, {}, {}, true, 4836},
    {"halberd", "ak", 0.043, -0.65, 0.0895, -0.31, LONG_GRIP, false, {}, {}, true, 2104},
    {"wasp", "smg", 0.043, -0.385, 0.1125, -0.27, LONG_GRIP, false, {}, {}, true, 2840},
    {"moth", "pdw", 0.043, -0.245, 0.1112, -0.15, LONG_GRIP, false, {}, Vec3(0.0f, -0.03f, -0.148f), true, 2736},
    {"badger", "smg2", 0.043, -0.375, 0.1062, -0.24, LONG_GRIP, false, {}, {}, true, 2972},
    {"bulwark", "lmg", 0.043, -0.89, 0.1222, -0.44, LONG_GRIP, false, {}, {}, true, 3456},
    {"ox", "lmg2", 0.043, -1.05, 0.1222, -0.5, LONG_GRIP, false, {}, {}, true, 3948},
    {"longreach", "sniper", 0.046, -0.896, 0.1117, -0.36, LONG_GRIP, false, {}, {}, true, 4296},
    {"breaker", "shotgun", 0.05, -0.68, 0.094, -0.39, LONG_GRIP, false, 0.02, {}, false, 3060},
    {"p5", "pistol", 0.046, -0.136, 0.0655, -0.1, PISTOL_GRIP, true, {}, {}, true, 1000},
    {"hornet", "mpistol", 0.046, -0.194, 0.0655, -0.1, PISTOL_GRIP, true, {}, {}, true, 1152},
    {"anvil", "revolver", 0.052, -0.212, 0.083, -0.1, REVOLVER_GRIP, true, {}, {}, false, 1016},
};

constexpr double TOL = 1e-4;

void expect_vec_near(const Vec3& got, const Vec3& want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(GunHDBuild, TableCoversEveryWeapon) {
  ASSERT_EQ(std::size(GUNS), G::WEAPON_IDS.size());
  for (const GunRow& r : GUNS) EXPECT_EQ(G::wdata(r.wid).model, r.kind) << r.wid;
}

TEST(GunHDBuild, MetaPerWeapon) {
  for (const GunRow& r : GUNS) {
    SCOPED_TRACE(r.wid);
    auto g = GunHD::build(r.wid);
    ASSERT_TRUE(g);
    const GunMeta& m = g->meta();
    ASSERT_TRUE(m.get(GunMeta::MUZZLE).is_vec3());
    expect_vec_near(m.vec3(GunMeta::MUZZLE), Vec3(0.0f, float(r.bore), float(r.muzzle_z)), TOL);
    EXPECT_NEAR(m.real(GunMeta::SIGHT_Y, -1), r.sight_y, TOL);
    EXPECT_NEAR(m.real(GunMeta::HG_Z, 1), r.hg_z, TOL);
    ASSERT_TRUE(m.get(GunMeta::PISTOL).is_bool());
    EXPECT_EQ(m.flag(GunMeta::PISTOL, !r.pistol), r.pistol);
    ASSERT_TRUE(m.get(GunMeta::GRIP_DOWN).is_vec3());
    expect_vec_near(m.vec3(GunMeta::GRIP_DOWN), r.grip_down, TOL);
    EXPECT_TRUE(m.flag(GunMeta::HD, false));

    EXPECT_EQ(m.has(GunMeta::HG_Y), r.hg_y.has_value());
    if (r.hg_y) {
      EXPECT_NEAR(m.real(GunMeta::HG_Y, -1), *r.hg_y, TOL);
    }
    EXPECT_EQ(m.has(GunMeta::FORE_GRIP), r.fore_grip.has_value());
    if (r.fore_grip) {
      expect_vec_near(m.vec3(GunMeta::FORE_GRIP), *r.fore_grip, TOL);
    }
    // muzzle, sight_y, pistol, hg_z, grip_down, hd and the optional two: nothing else
    EXPECT_EQ(m.size(), 6u + r.hg_y.has_value() + r.fore_grip.has_value());
  }
}

TEST(GunHDBuild, NamedChildren) {
  for (const GunRow& r : GUNS) {
    SCOPED_TRACE(r.wid);
    auto g = GunHD::build(r.wid);
    auto* body = dynamic_cast<MeshInstance3D*>(g->find_child("Body"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->parent(), g.get());

    auto* mag = dynamic_cast<Node3D*>(g->find_child("Mag"));
    ASSERT_NE(mag, nullptr);
    EXPECT_EQ(mag->parent(), g.get());
    EXPECT_EQ(mag->transform(), Transform());
    if (r.mag_parts) {
      ASSERT_EQ(mag->child_count(), 1u);
      auto* mm = dynamic_cast<MeshInstance3D*>(mag->child(0));
      ASSERT_NE(mm, nullptr);
      EXPECT_EQ(mm->name(), "MagMesh");
    } else {
      EXPECT_EQ(mag->child_count(), 0u);
    }

    const bool pump_gun = std::string(r.kind) == "shotgun";
    Node* pump = g->find_child("Pump");
    EXPECT_EQ(pump != nullptr, pump_gun);
    if (pump) {
      ASSERT_EQ(pump->child_count(), 1u);
      EXPECT_NE(dynamic_cast<MeshInstance3D*>(pump->child(0)), nullptr);
    }
    // at most three meshes: body, magazine, fore-end
    EXPECT_EQ(drawn(*g).size(), 1u + r.mag_parts + pump_gun);
  }
}

TEST(GunHDBuild, MeshesAreSaneAndClosed) {
  for (const GunRow& r : GUNS) {
    SCOPED_TRACE(r.wid);
    auto g = GunHD::build(r.wid);
    for (const Drawn& d : drawn(*g)) {
      SCOPED_TRACE(d.mi->name());
      const Mesh& mesh = *d.mi->mesh();
      EXPECT_TRUE(test::mesh_sane(mesh));
      // Every surface but the dark linings and the lenses (open by design)
      // is made of closed solids: it leaves no area vector and encloses a
      // positive volume; a piece that lost its caps or faces inward would not.
      for (size_t i = 0; i < mesh.surface_count(); ++i) {
        const MeshSurface& s = mesh.surface(i);
        ASSERT_TRUE(s.material) << "surface " << i << " without material";
        if (s.material == GunHD::dark() || s.material == GunHD::glass()) continue;
        const Mesh one(s);
        glm::dvec3 a = test::area_vector(one);
        EXPECT_LT(glm::length(a), 1e-7) << "surface " << i << ": " << a.x << " " << a.y << " " << a.z;
        EXPECT_GT(test::signed_volume(one), 0.0) << "surface " << i;
      }
    }
  }
}

TEST(GunHDBuild, MuzzleIsTheFrontOfTheModelOnTheBore) {
  for (const GunRow& r : GUNS) {
    SCOPED_TRACE(r.wid);
    auto g = GunHD::build(r.wid);
    const Vec3 muzzle = g->meta().vec3(GunMeta::MUZZLE);
    const Bounds b = bounds(*g);
    // nothing reaches further forward than the muzzle device (a dark face may lie a hair in front)
    EXPECT_NEAR(b.lo.z, muzzle.z, 0.0008);
    // the front-most millimetre covers the bore point and is centred across;
    // it is centred on the bore too, but for the machine pistol's compensator
    // and the revolver's underlug, which reach further down
    const Bounds f = front_face(*g, 0.001f);
    EXPECT_NEAR((f.lo.x + f.hi.x) / 2, 0.0, 0.002);
    EXPECT_LT(f.lo.y, r.bore);
    EXPECT_GT(f.hi.y, r.bore);
    const std::string kind = r.kind;
    if (kind != "mpistol" && kind != "revolver") {
      EXPECT_NEAR((f.lo.y + f.hi.y) / 2, r.bore, 0.002);
    }
    // and the model stays within a plausible gun's size
    EXPECT_LT(b.hi.z, 0.4f);
    EXPECT_GT(b.lo.y, -0.25f);
    EXPECT_LT(b.hi.y, 0.16f);
  }
}

TEST(GunHDBuild, TriangleCountsAreStable) {
  for (const GunRow& r : GUNS) {
    auto a = GunHD::build(r.wid);
    auto b = GunHD::build(r.wid);
    const size_t n = triangles(*a);
    std::printf("GUN %s tris=%d\n", r.wid, int(n));
    EXPECT_EQ(triangles(*b), n) << r.wid;
    EXPECT_EQ(n, r.tris) << r.wid << ": update the table when a model changes on purpose";
  }
}

TEST(GunHDBuild, FirstPersonIsAlwaysDetailed) {
  for (const GunRow& r : GUNS) {
    SCOPED_TRACE(r.wid);
    auto fp = GunModels::build(r.wid, true);
    EXPECT_TRUE(fp->meta().flag(GunMeta::HD, false));
    EXPECT_NE(fp->find_child("Body"), nullptr);
    EXPECT_EQ(triangles(*fp), triangles(*GunHD::build(r.wid)));
    // the same meta as the detailed model itself
    EXPECT_EQ(fp->meta().values(), GunHD::build(r.wid)->meta().values());
    for (const Drawn& d : drawn(*fp)) EXPECT_EQ(d.mi->gi_mode(), GeometryInstance3D::GiMode::DISABLED);
  }
  // the tests run without the gun textures, so third-person guns stay boxes
  auto tp = GunModels::build("karn7", false);
  EXPECT_FALSE(tp->meta().has(GunMeta::HD));
  EXPECT_EQ(tp->find_child("Body"), nullptr);
}

TEST(GunHDBuild, UnknownWeaponBuildsTheRifle) {
  auto g = GunHD::build("no-such-gun");
  auto r = GunHD::build("karn7");
  EXPECT_EQ(g->meta().values(), r->meta().values());
  EXPECT_EQ(triangles(*g), triangles(*r));
}

TEST(GunHDBuild, UnknownKindBuildsTheSemiAutomaticPistol) {
  GunModel root, pistol_root;
  GunHD::MeshBuild body, mag, pbody, pmag;
  EXPECT_TRUE(GunHD::_family("no-such-kind", root, body, mag));
  EXPECT_TRUE(GunHD::_family("pistol", pistol_root, pbody, pmag));
  EXPECT_EQ(root.meta().values(), pistol_root.meta().values());
  EXPECT_EQ(body.triangle_count(), pbody.triangle_count());
  EXPECT_EQ(mag.triangle_count(), pmag.triangle_count());
  // the pistol flag comes back for the revolver and machine pistol too, for no long gun
  for (const GunRow& r : GUNS) {
    GunModel g;
    GunHD::MeshBuild b, m;
    EXPECT_EQ(GunHD::_family(r.kind, g, b, m), r.pistol) << r.kind;
  }
}

}  // namespace
}  // namespace quorl
