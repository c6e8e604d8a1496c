/*
 * Checks that generated and assembled meshes have unit normals that agree with counter-clockwise
 * winding, sane sizes and in-range indices. The shared helper compares each triangle's winding
 * with its vertex normals and, for convex shapes around the origin, with the direction outward.
 * Primitives are fed to it directly, while SurfaceTool results go through commit() first. The last
 * test covers the revision number by which a change to a Mesh can be noticed.
 */
#include "engine/mesh/primitive_mesh.h"
#include "engine/mesh/surface_tool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorl {
namespace {

// Every triangle with an area must face the way its vertex normals say, and
// (for shapes convex about the origin) away from the origin.
void expect_consistent(const MeshSurface& s, bool convex_about_origin, const std::string& what) {
  // Validity comes first because the loops below index the vertex arrays without checks. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(s.is_valid()) << what;
  ASSERT_TRUE(s.has_normals()) << what;
  ASSERT_GT(s.triangle_count(), 0u) << what;
  for (const Vec3& n : s.normals) {
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
  }
  int checked = 0;
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    const Vec3 &a = s.positions[s.indices[t]], &b = s.positions[s.indices[t + 1]], &c = s.positions[s.indices[t + 2]];
    Vec3 fn = glm::cross(b - a, c - a);
    // Triangles that collapse to a line or point have no usable direction, so they are skipped.
    if (glm::length(fn) < 1e-7f) continue;  // pole triangles
    // The sum stands for the average normal. Only the sign of the dot product matters, so it is
    // not normalized.
    Vec3 vn = s.normals[s.indices[t]] + s.normals[s.indices[t + 1]] + s.normals[s.indices[t + 2]];
    EXPECT_GT(glm::dot(fn, vn), 0.0f) << what << " triangle " << t / 3;
    if (convex_about_origin) {
      EXPECT_GT(glm::dot(fn, (a + b + c) / 3.0f), 0.0f) << what << " triangle " << t / 3;
    }
    ++checked;
  }
  // Without this, a mesh made only of collapsed triangles would pass with nothing compared.
  EXPECT_GT(checked, 0) << what;
}

TEST(PrimitiveMesh, NormalsAgreeWithCounterClockwiseWinding) {
  struct Case {
    const char* name;
    std::function<MeshSurface()> make;
    bool convex;
  };
  // The flat shapes are marked false because they pass through the origin: the centre of each
  // triangle is at right angles to its normal, so the outward product would be 0.
  const Case cases[] = {
      {"box", [] { return PrimitiveMesh::box({1, 2, 3}); }, true},
      {"sphere", [] { return PrimitiveMesh::sphere(0.5f, 1.0f, 12, 6); }, true},
      {"ellipsoid", [] { return PrimitiveMesh::sphere(1.0f, 0.5f, 8, 5); }, true},
      {"cylinder", [] { return PrimitiveMesh::cylinder(0.3f, 0.3f, 2.0f, 10, 3); }, true},
      {"cone", [] { return PrimitiveMesh::cylinder(0.0f, 0.5f, 1.0f, 9); }, true},
      {"capsule", [] { return PrimitiveMesh::capsule(0.4f, 1.8f, 10, 4); }, true},
      {"plane", [] { return PrimitiveMesh::plane({4, 2}, 3, 1); }, false},
      {"quad", [] { return PrimitiveMesh::quad({1, 1}); }, false},
  };
  for (const auto& c : cases) expect_consistent(c.make(), c.convex, c.name);
}

TEST(PrimitiveMesh, FlatShapesFaceTheirDocumentedSide) {
  MeshSurface plane = PrimitiveMesh::plane({2, 2});
  MeshSurface quad = PrimitiveMesh::quad({2, 2});
  for (const Vec3& n : plane.normals) EXPECT_EQ(n, Vec3(0, 1, 0));
  for (const Vec3& n : quad.normals) EXPECT_NEAR(n.z, 1.0f, 1e-6f);
  Vec3 fn = glm::cross(plane.positions[plane.indices[1]] - plane.positions[plane.indices[0]],
                       plane.positions[plane.indices[2]] - plane.positions[plane.indices[0]]);
  EXPECT_GT(fn.y, 0.0f);
}

TEST(PrimitiveMesh, SizesAndBounds) {
  // An Aabb is given as its lowest corner and its size, so a centred box of 1, 2, 3 starts at
  // minus half of each.
  EXPECT_EQ(PrimitiveMesh::box({1, 2, 3}).aabb(), Aabb(Vec3(-0.5f, -1, -1.5f), Vec3(1, 2, 3)));
  Aabb cap = PrimitiveMesh::capsule(0.5f, 2.0f).aabb();
  EXPECT_NEAR(cap.position.y, -1.0f, 1e-5f);
  EXPECT_NEAR(cap.size.y, 2.0f, 1e-5f);
  // The tolerance is wider here because the round side is a polygon, which may fall a little short
  // of the true radius.
  EXPECT_NEAR(cap.size.x, 1.0f, 1e-2f);
  // a capsule lower than its diameter is raised to a sphere
  EXPECT_NEAR(PrimitiveMesh::capsule(0.5f, 0.2f).aabb().size.y, 1.0f, 1e-5f);
  // silly segment counts are clamped, not trusted
  MeshSurface s = PrimitiveMesh::sphere(1, 2, -5, 1 << 30);
  EXPECT_TRUE(s.is_valid());
  // The limit is 4100 vertices, so the count of 1 << 30 has to be cut down before any storage is
  // sized from it.
  EXPECT_LE(s.vertex_count(), size_t(4 * 1025));
}

TEST(SurfaceTool, BoxUnderRotationKeepsOutwardFaces) {
  SurfaceTool st;
  st.set_color({1, 0, 0, 1});
  Transform xf(Basis::from_euler({0.3f, 1.1f, -0.4f}), Vec3(5, 1, -2));
  st.add_box(xf, {1, 0.5f, 2});
  MeshSurface s = st.commit();
  // Six faces with four corners each: corners are not shared between faces, because each face
  // needs its own normal. Two triangles per face give 36 indices.
  EXPECT_EQ(s.vertex_count(), 24u);
  EXPECT_EQ(s.indices.size(), 36u);
  ASSERT_TRUE(s.has_colors());
  EXPECT_FALSE(s.has_custom0());  // never set, so left out
  // translate back to the origin to reuse the convexity check
  SurfaceTool back;
  // Only the offset is undone. The box stays rotated, which is fine because the outward test needs
  // just a convex shape around the origin.
  back.append(s, Transform(Basis(), -xf.origin));
  expect_consistent(back.commit(), true, "rotated box");
}

TEST(SurfaceTool, AppendUnderMirrorStaysFrontFacing) {
  MeshSurface box = PrimitiveMesh::box({1, 1, 1});
  SurfaceTool st;
  // A negative scale on one axis reverses the winding, so append() must swap the index order of
  // each triangle as well as turn the normals.
  st.append(box, Transform(Basis::from_scale({-1, 1, 1}), Vec3(0.0f)));
  expect_consistent(st.commit(), true, "mirrored box");
}

TEST(SurfaceTool, GenerateNormalsFollowsWinding) {
  SurfaceTool st;
  // a square in the x-z plane wound counter-clockwise seen from +y
  uint32_t a = st.add_vertex({0, 0, 0}), b = st.add_vertex({0, 0, 1}), c = st.add_vertex({1, 0, 1}),
           d = st.add_vertex({1, 0, 0});
  // The edges are (0,0,1) and (1,0,1), whose cross product is (0,1,0), so the generated normal
  // points up.
  st.add_triangle(a, b, c);
  st.add_triangle(a, c, d);
  st.generate_normals();
  MeshSurface s = st.commit();
  for (const Vec3& n : s.normals) EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST(SurfaceTool, AppendDropsBrokenTrianglesAndFillsChannels) {
  MeshSurface bad;
  bad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Index 7 lies beyond the three vertices, so the second triangle must be dropped while the first
  // is kept.
  bad.indices = {0, 1, 2, 0, 1, 7};
  SurfaceTool st;
  st.set_custom(1, {1, 2, 3, 4});
  // This vertex takes index 0, so the appended indices 0, 1, 2 have to shift to 1, 2, 3.
  st.add_vertex({9, 9, 9});
  st.append(bad, Transform());
  MeshSurface s = st.commit();
  EXPECT_TRUE(s.is_valid());
  EXPECT_EQ(s.triangle_count(), 1u);
  EXPECT_EQ(s.indices, (std::vector<uint32_t>{1, 2, 3}));
  // The appended mesh brings no custom1 data, so its vertices take the tool's current value. That
  // keeps the channel as long as the vertex list, with four entries.
  ASSERT_EQ(s.custom1.size(), 4u);
  EXPECT_EQ(s.custom1[3], Vec4(1, 2, 3, 4));
}

TEST(Mesh, RevisionChangesOnEveryEdit) {
  Mesh m;
  uint64_t r0 = m.revision();
  m.add_surface(PrimitiveMesh::quad({1, 1}));
  uint64_t r1 = m.revision();
  EXPECT_NE(r0, r1);
  // The edit goes through a returned reference rather than a Mesh method, and the revision must
  // change all the same.
  m.surface_mut(0).colors.assign(4, Vec4(1.0f));
  EXPECT_NE(m.revision(), r1);
  Mesh other;  // a different mesh never shares a revision
  // The new mesh must not start at a number that m already has, so a cache that compares revisions
  // can tell the two apart.
  EXPECT_NE(other.revision(), m.revision());
  EXPECT_EQ(m.triangle_count(), 2u);
}

}  // namespace
}  // namespace quorl
