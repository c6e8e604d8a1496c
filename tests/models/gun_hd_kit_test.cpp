#include "models/gun_hd.h"

#include "models/gun_models.h"
#include "models/mesh_sanity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quorl {
namespace {

using MB = GunHD::MeshBuild;

MaterialRef test_mat(const char* name) { return GunModels::mat(name, Vec4(0.5f, 0.5f, 0.5f, 1.0f)); }

glm::dvec3 extent_min(const Mesh& m) {
  glm::dvec3 lo(1e9);
  for (const auto& s : m.surfaces())
    for (const Vec3& p : s.positions) lo = glm::min(lo, glm::dvec3(p));
  return lo;
}
glm::dvec3 extent_max(const Mesh& m) {
  glm::dvec3 hi(-1e9);
  for (const auto& s : m.surfaces())
    for (const Vec3& p : s.positions) hi = glm::max(hi, glm::dvec3(p));
  return hi;
}

void expect_closed_solid(const Mesh& m, double volume) {
  EXPECT_TRUE(test::mesh_sane(m));
  glm::dvec3 a = test::area_vector(m);
  EXPECT_LT(glm::length(a), 1e-8) << "open or wrongly turned faces";
  EXPECT_NEAR(test::signed_volume(m), volume, std::fabs(volume) * 1e-4);
}

// Volume of a box of half extents h chamfered by b on every edge.
double chamfered_volume(glm::dvec3 h, double b) {
  glm::dvec3 i = h - glm::dvec3(b);
  return 8 * i.x * i.y * i.z + 8 * b * (i.y * i.z + i.x * i.z + i.x * i.y) + 4 * b * b * (i.x + i.y + i.z) +
         8 * b * b * b / 6;
}

TEST(MeshBuildBox, TriangleCountsAndClosedVolume) {
  struct Row {
    Vec3 size;
    float bevel;
    size_t triangles;
    double b;  // the chamfer actually cut
  };
  const Row rows[] = {
      {{0.02f, 0.03f, 0.04f}, 0.0f, 12, 0.0},
      {{0.02f, 0.03f, 0.04f}, -0.001f, 12, 0.0},
      {{0.02f, 0.03f, 0.04f}, 0.0012f, 44, 0.0012},
      {{0.02f, 0.03f, 0.04f}, 0.0001f, 44, 0.0001},
      // a plate 0.004 thick asked for 0.002 gets 0.6 of its half thickness
      {{0.05f, 0.004f, 0.03f}, 0.002f, 44, 0.0012},
      // a huge bevel is held to 0.6 of the smallest half extent
      {{0.01f, 0.01f, 0.01f}, 1.0f, 44, 0.003},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "bevel " << r.bevel);
    MB mb;
    mb.box(GunHD::I3, r.size, "k", test_mat("kit_box"), r.bevel);
    EXPECT_EQ(mb.triangle_count(), r.triangles);
    MeshRef m = mb.mesh();
    expect_closed_solid(*m, chamfered_volume(glm::dvec3(r.size) / 2.0, r.b));
    // each face spans the inner extents: the top face reaches x = hx - b
    const MeshSurface& s = m->surface(0);
    double top_x = 0.0;
    for (size_t v = 0; v < s.positions.size(); ++v)
      if (s.normals[v].y > 0.999f) top_x = std::max(top_x, double(std::fabs(s.positions[v].x)));
    EXPECT_NEAR(top_x, r.size.x / 2 - r.b, 1e-6);
  }
}

TEST(MeshBuildBox, PlacedByItsTransform) {
  MB mb;
  const Vec3 pos(0.1f, -0.2f, 0.3f);
  mb.box(GunHD::X(pos, Vec3(0.0f, PI / 2, 0.0f)), Vec3(0.01f, 0.02f, 0.04f), "k", test_mat("kit_box"), 0.001f);
  MeshRef m = mb.mesh();
  // a quarter turn about y lays the box's z length along x
  glm::dvec3 lo = extent_min(*m), hi = extent_max(*m);
  EXPECT_NEAR(hi.x - lo.x, 0.04, 1e-6);
  EXPECT_NEAR(hi.y - lo.y, 0.02, 1e-6);
  EXPECT_NEAR(hi.z - lo.z, 0.01, 1e-6);
  EXPECT_NEAR((hi.x + lo.x) / 2, pos.x, 1e-6);
  EXPECT_NEAR((hi.z + lo.z) / 2, pos.z, 1e-6);
  expect_closed_solid(*m, chamfered_volume({0.005, 0.01, 0.02}, 0.001));
}

TEST(MeshBuildBox, FlatBoxKeepsOnlyItsFaces) {
  // no thickness: the four side faces have no area and emit nothing
  MB mb;
  mb.box(GunHD::I3, Vec3(0.02f, 0.03f, 0.0f), "k", test_mat("kit_box"), 0.001f);
  EXPECT_EQ(mb.triangle_count(), 4u);
  EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
}

TEST(MeshBuildPieces, DegenerateQuadsAndTrianglesEmitNothing) {
  MB mb;
  SurfaceTool& st = mb._tool("k", test_mat("kit_q"));
  const Vec3 a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), up(0, 0, 1);
  mb._q(st, GunHD::I3, a, a, a, a, up);
  mb._q(st, GunHD::I3, a, b, 2.0f * b, 3.0f * b, up);  // all on one line
  mb._t3(st, GunHD::I3, a, b, 2.0f * b, up);
  mb._t3(st, GunHD::I3, a, a, c, up);
  EXPECT_EQ(mb.triangle_count(), 0u);
  // a quad with two corners together is one triangle, not two
  mb._q(st, GunHD::I3, a, b, b, d, up);
  EXPECT_EQ(mb.triangle_count(), 1u);
  // the hint picks the facing; the normal stays the geometric one
  mb._q(st, GunHD::I3, a, b, c, d, -up);
  EXPECT_EQ(mb.triangle_count(), 3u);
  const MeshSurface& s = *mb.surface("k");
  EXPECT_EQ(s.normals.back(), -up);
  EXPECT_EQ(s.normals.front(), up);
  EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
}

// Volume of a rectangle profile l x h extruded over 2 hw with rims bevelled by b.
double bevelled_slab(double l, double h, double hw, double b) {
  double w = hw - b;
  double ap = l * h, aq = (l - 2 * b) * (h - 2 * b), am = (l - b) * (h - b);
  return 2 * w * ap + 2 * b / 6 * (ap + 4 * am + aq);
}

TEST(MeshBuildProf, EitherWindingGivesTheSameSolid) {
  const std::vector<Vec2> ccw = GunHD::PV({0, 0, 0.04f, 0, 0.04f, 0.02f, 0, 0.02f});
  const std::vector<Vec2> cw(ccw.rbegin(), ccw.rend());
  MB a, b;
  a.prof(GunHD::I3, ccw, 0.005f, 0.001f, "k", test_mat("kit_prof"));
  b.prof(GunHD::I3, cw, 0.005f, 0.001f, "k", test_mat("kit_prof"));
  MeshRef ma = a.mesh(), mb = b.mesh();
  expect_closed_solid(*ma, bevelled_slab(0.04, 0.02, 0.005, 0.001));
  expect_closed_solid(*mb, bevelled_slab(0.04, 0.02, 0.005, 0.001));
  EXPECT_EQ(a.triangle_count(), b.triangle_count());
  auto corners = [](const Mesh& m) {
    std::multiset<std::tuple<float, float, float>> out;
    for (const Vec3& p : m.surface(0).positions) out.insert({p.x, p.y, p.z});
    return out;
  };
  EXPECT_EQ(corners(*ma), corners(*mb));
}

TEST(MeshBuildProf, RepeatedPointsAreDroppedFirst) {
  const std::vector<Vec2> plain = GunHD::PV({0, 0, 0.03f, 0, 0.035f, 0.01f, 0.02f, 0.025f, 0, 0.02f});
  const std::vector<Vec2> repeats =
      GunHD::PV({0, 0, 0.03f, 0, 0.03f, 0, 0.035f, 0.01f, 0.02f, 0.025f, 0.02f, 0.025f, 0, 0.02f, 0, 0});
  MB a, b;
  a.prof(GunHD::I3, plain, 0.004f, 0.001f, "k", test_mat("kit_prof"));
  b.prof(GunHD::I3, repeats, 0.004f, 0.001f, "k", test_mat("kit_prof"));
  EXPECT_EQ(a.triangle_count(), b.triangle_count());
  MeshRef mb = b.mesh();
  EXPECT_TRUE(test::mesh_sane(*mb));
  EXPECT_NEAR(test::signed_volume(*mb), test::signed_volume(*a.mesh()), 1e-12);
  EXPECT_LT(glm::length(test::area_vector(*mb)), 1e-9);
}

TEST(MeshBuildProf, TooFewPointsAddNothing) {
  MB mb;
  mb.prof(GunHD::I3, GunHD::PV({0, 0, 1, 0}), 0.01f, 0.001f, "k", test_mat("kit_prof"));
  mb.prof(GunHD::I3, GunHD::PV({0, 0, 1, 0, 1, 0, 0, 0}), 0.01f, 0.001f, "k", test_mat("kit_prof"));
  EXPECT_EQ(mb.triangle_count(), 0u);
}

TEST(MeshBuildProf, InsetThatTurnsInsideOutFallsBackToSquareRims) {
  // 1 mm thick with a 2 mm bevel: the inset crosses itself, so the caps take
  // the un-inset outline and the rims stay square
  const std::vector<Vec2> strip = GunHD::PV({0, 0, 0.03f, 0, 0.03f, 0.001f, 0, 0.001f});
  MB mb;
  mb.prof(GunHD::I3, strip, 0.01f, 0.002f, "k", test_mat("kit_prof"));
  MeshRef m = mb.mesh();
  expect_closed_solid(*m, 0.03 * 0.001 * 0.02);
  const MeshSurface& s = m->surface(0);
  for (size_t v = 0; v < s.positions.size(); ++v) {
    if (s.normals[v].x < 0.999f) continue;
    EXPECT_FLOAT_EQ(s.positions[v].x, 0.01f);
    bool on_outline = (s.positions[v].z == 0.0f || s.positions[v].z == 0.03f) &&
                      (s.positions[v].y == 0.0f || s.positions[v].y == 0.001f);
    EXPECT_TRUE(on_outline) << s.positions[v].z << ", " << s.positions[v].y;
  }
}

TEST(MeshBuildProf, OutlineThatCannotBeCutGetsOnlyItsBand) {
  const std::vector<Vec2> bow = GunHD::PV({0, 0, 0.02f, 0.02f, 0.02f, 0, 0, 0.02f});
  MB mb;
  mb.prof(GunHD::I3, bow, 0.01f, 0.0f, "k", test_mat("kit_prof"));
  // four band quads, no caps
  EXPECT_EQ(mb.triangle_count(), 8u);
  EXPECT_TRUE(test::mesh_sane(*mb.mesh()));
}

TEST(MeshBuildLathe, FacetsAndShading) {
  // 8 segments from pi/8: an octagon with flat faces, one of them on top
  MB oct;
  oct.lathe(GunHD::I3, GunHD::PV({0.1f, 0.02f, -0.1f, 0.02f}), "k", test_mat("kit_lathe"), 8, PI / 8);
  const MeshSurface& s = *oct.surface("k");
  bool top = false;
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    Vec3 n0 = s.normals[s.indices[t]];
    EXPECT_EQ(n0, s.normals[s.indices[t + 1]]);
    EXPECT_EQ(n0, s.normals[s.indices[t + 2]]);
    top |= glm::length(n0 - Vec3(0, 1, 0)) < 1e-6f;
  }
  EXPECT_TRUE(top);
  // corners on the radius: the octagon's area is 2 sqrt(2) r^2
  expect_closed_solid(*oct.mesh(), 2 * std::sqrt(2.0) * 0.02 * 0.02 * 0.2);

  // above 10 segments the side is smooth: corners of one facet differ
  MB round;
  round.lathe(GunHD::I3, GunHD::PV({0.1f, 0.02f, -0.1f, 0.02f}), "k", test_mat("kit_lathe"), 12);
  const MeshSurface& r = *round.surface("k");
  bool smooth = false;
  for (size_t t = 0; t < r.indices.size(); t += 3) smooth |= r.normals[r.indices[t]] != r.normals[r.indices[t + 1]];
  EXPECT_TRUE(smooth);
  EXPECT_TRUE(test::mesh_sane(*round.mesh()));
}

TEST(MeshBuildLathe, CapsOnlyWhereTheRadiusStandsOff) {
  struct Row {
    const char* name;
    std::vector<Vec2> pts;
    bool inner;
    size_t triangles;  // with 10 segments
  };
  const Row rows[] = {
      {"tube", GunHD::PV({0.05f, 0.01f, -0.05f, 0.01f}), false, 20 + 10 + 10},
      {"cone to a point", GunHD::PV({0.05f, 0.01f, -0.05f, 0.0f}), false, 10 + 10},
      {"point to a disc", GunHD::PV({0.05f, 0.0f, -0.05f, 0.01f}), false, 10 + 10},
      {"inner lining", GunHD::PV({0.05f, 0.01f, -0.05f, 0.01f}), true, 20},
      // a repeated point is a zero-length pair and is skipped
      {"repeated point", GunHD::PV({0.05f, 0.01f, 0.05f, 0.01f, -0.05f, 0.01f}), false, 20 + 10 + 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MB mb;
    mb.lathe(GunHD::I3, r.pts, "k", test_mat("kit_lathe"), 10, 0.0f, r.inner);
    EXPECT_EQ(mb.triangle_count(), r.triangles);
    MeshRef m = mb.mesh();
    EXPECT_TRUE(test::mesh_sane(*m));
    if (!r.inner) {
      EXPECT_LT(glm::length(test::area_vector(*m)), 1e-9);
    }
  }
}

TEST(MeshBuildLathe, ProfileDirectionDecidesTheFacing) {
  // +z toward -z faces outward (positive volume), the other way inward; inner flips it
  auto volume = [](float z0, float z1, bool inner) {
    MB mb;
    mb.lathe(GunHD::I3, GunHD::PV({z0, 0.01f, z1, 0.01f}), "k", test_mat("kit_lathe"), 16, 0.0f, inner);
    // caps close only the non-inner pieces; use the side alone for the sign
    double v = 0.0;
    const MeshSurface& s = *mb.surface("k");
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
      glm::dvec3 a(s.positions[s.indices[t]]), b(s.positions[s.indices[t + 1]]), c(s.positions[s.indices[t + 2]]);
      glm::dvec3 n = glm::cross(b - a, c - a);
      glm::dvec3 mid = (a + b + c) / 3.0;
      v += glm::dot(n, glm::dvec3(mid.x, mid.y, 0.0));  // radial part only
    }
    return v;
  };
  EXPECT_GT(volume(0.05f, -0.05f, false), 0.0);
  EXPECT_LT(volume(-0.05f, 0.05f, false), 0.0);
  EXPECT_LT(volume(0.05f, -0.05f, true), 0.0);
  EXPECT_GT(volume(-0.05f, 0.05f, true), 0.0);
}

TEST(MeshBuildRod, CappedCylinderThroughAPoint) {
  MB mb;
  const Vec3 c(0.01f, 0.043f, 0.0f);
  mb.rod(c, 0.1f, -0.2f, 0.005f, "k", test_mat("kit_rod"));
  EXPECT_EQ(mb.triangle_count(), 14u * 4u);
  MeshRef m = mb.mesh();
  // a 14-gon prism
  double area = 0.5 * 14 * 0.005 * 0.005 * std::sin(TAU / 14);
  expect_closed_solid(*m, area * 0.3);
  glm::dvec3 lo = extent_min(*m), hi = extent_max(*m);
  EXPECT_NEAR((lo.y + hi.y) / 2, c.y, 1e-4);
  EXPECT_NEAR(lo.z, -0.2, 1e-6);
  EXPECT_NEAR(hi.z, 0.1, 1e-6);
}

TEST(MeshBuildCommit, OneSurfacePerKeyWithTheFirstMaterial) {
  MB mb;
  MaterialRef first = test_mat("kit_first"), second = test_mat("kit_second"), other = test_mat("kit_other");
  mb.box(GunHD::I3, Vec3(0.01f), "body", first);
  mb.box(GunHD::X(Vec3(0.1f, 0, 0)), Vec3(0.01f), "glass", other);
  mb.box(GunHD::X(Vec3(0.2f, 0, 0)), Vec3(0.01f), "body", second);
  EXPECT_EQ(mb.surface_count(), 2u);
  EXPECT_EQ(mb.material("body"), first);
  EXPECT_EQ(mb.material("none"), nullptr);

  Node3D root;
  MeshInstance3D* mi = mb.commit(&root, "Body");
  ASSERT_NE(mi, nullptr);
  EXPECT_EQ(mi->name(), "Body");
  EXPECT_EQ(mi->parent(), &root);
  const Mesh& m = *mi->mesh();
  ASSERT_EQ(m.surface_count(), 2u);
  EXPECT_EQ(m.surface(0).material, first);
  EXPECT_EQ(m.surface(0).triangle_count(), 88u);
  EXPECT_EQ(m.surface(1).material, other);
  EXPECT_TRUE(test::mesh_sane(m));
  EXPECT_EQ(mb.commit(nullptr, "Body"), nullptr);
}

TEST(GunHDHelpers, EulerOrderAndPointLists) {
  // (0, -pi/2, -0.55): -0.55 about z first, then -pi/2 about y
  Transform t = GunHD::X(Vec3(1, 2, 3), Vec3(0.0f, -PI / 2, -0.55f));
  Vec3 v(1, 0, 0);
  Vec3 after_z(std::cos(-0.55f), std::sin(-0.55f), 0.0f);
  // a quarter turn the negative way about y sends +x to +z
  Vec3 want(0.0f, after_z.y, after_z.x);
  EXPECT_NEAR(glm::length(t.basis.xform(v) - want), 0.0f, 1e-6);
  EXPECT_EQ(t.origin, Vec3(1, 2, 3));
  EXPECT_EQ(GunHD::I3, Transform());

  std::vector<Vec2> p = GunHD::PV({1, 2, 3, 4, 5});
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], Vec2(1, 2));
  EXPECT_EQ(p[1], Vec2(3, 4));
}

}  // namespace
}  // namespace quorl
