#include "models/gun_hd.h"

#include "models/mesh_sanity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace quorl {
namespace {

using MB = GunHD::MeshBuild;

// Rail top of the modern receiver.
constexpr double RAIL_TOP = 0.0732;

struct Range {
  double lo = 1e9, hi = -1e9;
};

Range axis_range(const MeshSurface& s, int axis) {
  Range r;
  for (const Vec3& p : s.positions) {
    r.lo = std::min(r.lo, double(p[axis]));
    r.hi = std::max(r.hi, double(p[axis]));
  }
  return r;
}

Range mesh_range(const Mesh& m, int axis) {
  Range r;
  for (const MeshSurface& s : m.surfaces()) {
    Range q = axis_range(s, axis);
    r.lo = std::min(r.lo, q.lo);
    r.hi = std::max(r.hi, q.hi);
  }
  return r;
}

TEST(GunParts, CountsFromLengthsTruncateInDouble) {
  struct Row {
    double z0, z1;
    int teeth;
  };
  const Row rails[] = {
      {0.1, -0.19, 29}, {0.02, -0.12, 13},  // 0.14 / 0.01 falls just below 14
      {0.074, -0.198, 27}, {0.0, 0.0, 0}, {-0.1, 0.1, 0},
  };
  for (const Row& r : rails) {
    SCOPED_TRACE(::testing::Message() << "rail " << r.z0 << " to " << r.z1);
    EXPECT_EQ(GunHD::rail_teeth(r.z0, r.z1), r.teeth);
    // the rail is its base and one box per tooth, all chamfered
    MB mb;
    GunHD::_rail(mb, RAIL_TOP, r.z0, r.z1, GunHD::alu());
    if (r.z0 > r.z1) {
      EXPECT_EQ(mb.triangle_count(), size_t(44 * (r.teeth + 1)));
      EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
      // tooth tops at y, the first 0.005 in front of the rear end
      Range y = axis_range(*mb.surface("rail"), 1);
      EXPECT_NEAR(y.hi, RAIL_TOP, 1e-6);
    }
  }
  struct Vent {
    double z0, z1;
    int rows;
  };
  const Vent vents[] = {
      {-0.2, -0.44, 4},   // modern rifle: 0.21 / 0.042 falls just below 5
      {-0.21, -0.51, 6},  // burst rifle
      {0.0, -0.02, 0},
  };
  for (const Vent& v : vents) {
    SCOPED_TRACE(::testing::Message() << "handguard " << v.z0 << " to " << v.z1);
    EXPECT_EQ(GunHD::vent_rows(v.z0, v.z1), v.rows);
    MB mb;
    GunHD::_handguard(mb, v.z0, v.z1, 0.021, GunHD::poly());
    // seven slots a row (12 triangles each) plus the 8-sided lining
    EXPECT_EQ(mb.surface("dark")->triangle_count(), size_t(12 * 7 * v.rows + 16));
  }
}

TEST(GunParts, SightHeightsOnTheModernRail) {
  struct Row {
    const char* name;
    std::function<double(MB&)> make;
    double sight_y;
    const char* reticle_key;
  };
  const Row rows[] = {
      {"red dot", [](MB& mb) { return GunHD::_red_dot(mb, -0.05, RAIL_TOP); }, 0.1072, "dot"},
      {"holo", [](MB& mb) { return GunHD::_holo(mb, -0.05, RAIL_TOP); }, 0.1092, "dot"},
      {"irons", [](MB& mb) { return GunHD::_irons(mb, RAIL_TOP, 0.02, -0.4); }, 0.1002, nullptr},
      {"scope", [](MB& mb) { return GunHD::_scope(mb, 0.06, 0.3, RAIL_TOP, 0.015, 0.021); }, 0.1062, "glass"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MB mb;
    EXPECT_NEAR(r.make(mb), r.sight_y, 1e-9);
    EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
    if (r.reticle_key) {
      // the reticle (or the lenses) is centred on the line of sight
      Range y = axis_range(*mb.surface(r.reticle_key), 1);
      EXPECT_NEAR((y.lo + y.hi) / 2, r.sight_y, 1e-5);
    }
  }
  // the iron sights' front post tops out just above the returned line
  MB irons;
  double line = GunHD::_irons(irons, RAIL_TOP, 0.02, -0.4);
  Range y = axis_range(*irons.surface("dotg"), 1);
  EXPECT_NEAR((y.lo + y.hi) / 2, RAIL_TOP + 0.0295, 1e-6);
  EXPECT_LT(line, RAIL_TOP + 0.03);
}

TEST(GunParts, MuzzleDevicesReturnTheirFront) {
  struct Row {
    std::string kind;
    double front;  // below the barrel's end
  };
  const Row rows[] = {
      {"suppressor", 0.156}, {"brake", 0.056}, {"slant", 0.03}, {"cone", 0.07},
      // the cage, and any other kind builds the cage
      {"cage", 0.05}, {"", 0.05}, {"flash", 0.05},
  };
  const double y = 0.043, z = -0.5;
  for (const Row& r : rows) {
    SCOPED_TRACE("kind '" + r.kind + "'");
    MB mb;
    EXPECT_NEAR(GunHD::_muzzle(mb, y, z, r.kind), z - r.front, 1e-12);
    MeshRef m = mb.mesh();
    EXPECT_TRUE(test::mesh_sane(*m));
    // the geometry ends there (the brake's bore face sits half a millimetre deeper)
    EXPECT_NEAR(mesh_range(*m, 2).lo, z - r.front, 6e-4);
    // on the bore line (the cage's slots stand a little off it on one side)
    Range yr = mesh_range(*m, 1);
    EXPECT_NEAR((yr.lo + yr.hi) / 2, y, 5e-4);
  }
  // unknown kinds share the cage's exact geometry
  MB cage, other;
  GunHD::_muzzle(cage, y, z, "cage");
  GunHD::_muzzle(other, y, z, "whatever");
  EXPECT_EQ(cage.triangle_count(), other.triangle_count());
}

TEST(GunParts, CurvedMagazine) {
  const MaterialRef body = GunHD::steel(), plate = GunHD::poly();
  // a straight magazine has a level base plate and no ribs
  MB flat;
  GunHD::_mag_curved(flat, -0.1, -0.01, 0.15, 0.0, 0.05, 0.012, body, plate);
  MB curved;
  GunHD::_mag_curved(curved, -0.1, -0.01, 0.15, 0.03, 0.05, 0.012, body, plate);
  EXPECT_EQ(curved.surface("mag")->triangle_count(), flat.surface("mag")->triangle_count() + 3 * 44);
  EXPECT_TRUE(test::mesh_sane(*flat.mesh()));
  EXPECT_TRUE(test::mesh_sane(*curved.mesh()));

  auto has_up_face = [](const MeshSurface& s) {
    for (const Vec3& n : s.normals)
      if (glm::length(n - Vec3(0, 1, 0)) < 1e-6f) return true;
    return false;
  };
  EXPECT_TRUE(has_up_face(*flat.surface("magplate")));
  EXPECT_FALSE(has_up_face(*curved.surface("magplate")));
  // the body bends forward: its bottom lies `curve` ahead of its top
  Range z = axis_range(*curved.surface("mag"), 2);
  EXPECT_NEAR(z.hi, -0.1 + 0.025, 1e-6);
  EXPECT_NEAR(z.lo, -0.1 - 0.03 - 0.025, 1e-6);
  Range y = axis_range(*curved.surface("mag"), 1);
  EXPECT_NEAR(y.hi, -0.01, 1e-6);
}

TEST(GunParts, GripBasePlateWidth) {
  struct Row {
    double fat, width;
  };
  for (const Row& r : {Row{0.0145, 0.031}, Row{0.0155, 0.033}}) {
    MB mb;
    GunHD::_grip(mb, GunHD::poly(), r.fat);
    Range x = axis_range(*mb.surface("grip"), 0);
    EXPECT_NEAR(x.hi - x.lo, r.width, 1e-6);
    Range y = axis_range(*mb.surface("grip"), 1);
    EXPECT_NEAR(y.hi, -0.002, 1e-6);
    EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
  }
}

TEST(GunParts, TriggerGuardFrontPost) {
  auto post_z = [](bool round) {
    MB mb;
    GunHD::_trigger(mb, GunHD::poly(), -0.064, round);
    EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
    EXPECT_NE(mb.surface("steel"), nullptr);  // the blade
    return axis_range(*mb.surface("guard"), 2);
  };
  Range square = post_z(false), round = post_z(true);
  // upright, the bottom bar's front end is the guard's front
  EXPECT_NEAR(square.lo, -0.064, 1e-6);
  // tilted, the post's foot swings about 6 mm forward of its place
  EXPECT_LT(round.lo, -0.0655);
}

TEST(GunParts, HandguardRailSitsOnTheTopFlat) {
  const double r = 0.021;
  MB mb;
  GunHD::_handguard(mb, -0.2, -0.44, r, GunHD::poly(GunHD::FDE));
  Range y = axis_range(*mb.surface("rail"), 1);
  EXPECT_NEAR(y.hi, 0.043 + 0.924 * r + 0.0072, 1e-6);
  Range z = axis_range(*mb.surface("rail"), 2);
  EXPECT_NEAR(z.lo, -0.44 + 0.004, 1e-6);
  EXPECT_NEAR(z.hi, -0.2, 1e-6);
  EXPECT_EQ(mb.material("rail"), GunHD::poly(GunHD::FDE));
  EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
  // a later rail in the same builder keeps the first rail's material
  GunHD::_rail(mb, 0.0732, 0.1, -0.05, GunHD::alu());
  EXPECT_EQ(mb.material("rail"), GunHD::poly(GunHD::FDE));
}

TEST(GunParts, EveryPartBuildsASaneMesh) {
  const MaterialRef m = GunHD::poly();
  const std::pair<const char*, std::function<void(MB&)>> parts[] = {
      {"grip", [&](MB& mb) { GunHD::_grip(mb, m); }},
      {"trigger", [&](MB& mb) { GunHD::_trigger(mb, m); }},
      {"round trigger", [&](MB& mb) { GunHD::_trigger(mb, m, -0.064, true); }},
      {"rail", [&](MB& mb) { GunHD::_rail(mb, 0.0732, 0.1, -0.19, m); }},
      {"mag", [&](MB& mb) { GunHD::_mag_curved(mb, -0.1, -0.01, 0.17, 0.04, 0.055, 0.012, m, m); }},
      {"red dot", [&](MB& mb) { GunHD::_red_dot(mb, -0.05, 0.0732); }},
      {"holo", [&](MB& mb) { GunHD::_holo(mb, -0.05, 0.0732); }},
      {"scope", [&](MB& mb) { GunHD::_scope(mb, 0.08, 0.34, 0.0732, 0.015, 0.024); }},
      {"suppressor", [&](MB& mb) { GunHD::_muzzle(mb, 0.043, -0.6, "suppressor"); }},
      {"brake", [&](MB& mb) { GunHD::_muzzle(mb, 0.046, -0.9, "brake"); }},
      {"slant", [&](MB& mb) { GunHD::_muzzle(mb, 0.043, -0.6, "slant"); }},
      {"cone", [&](MB& mb) { GunHD::_muzzle(mb, 0.043, -0.8, "cone"); }},
      {"cage", [&](MB& mb) { GunHD::_muzzle(mb, 0.043, -0.6, "cage"); }},
      {"handguard", [&](MB& mb) { GunHD::_handguard(mb, -0.21, -0.51, 0.022, m); }},
      {"irons", [&](MB& mb) { GunHD::_irons(mb, 0.0732, 0.02, -0.45); }},
  };
  for (const auto& [name, make] : parts) {
    SCOPED_TRACE(name);
    MB mb;
    make(mb);
    EXPECT_GT(mb.triangle_count(), 0u);
    EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
  }
}

}  // namespace
}  // namespace quorl
