/*
 * Checks how boxes are gathered into merged meshes, collision shapes and minimap footprints. The
 * tests feed boxes and walls to a GeoBatch and read its buckets, shapes and minimap back directly;
 * only the last two go on to build, which turns buckets into mesh instances and shapes into one
 * body. A single add_box can feed all three outputs: its faces go to a bucket chosen by surface
 * and place, a solid box adds a shape, and a solid box that is unturned or turned by half adds a
 * footprint. Shapes and buckets keep the order of insertion, so the checks index them by position.
 */
#include "arena/geo_batch.h"

#include "engine/mesh/shader_material.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorl {
namespace {

const Vec4 RED(1, 0, 0, 1);
// The quarter turn swaps a box's width and depth, while the half turn leaves them along the same
// axes; the footprint rules depend on that difference.
const Basis QUARTER_Y = Basis::from_axis_angle({0, 1, 0}, PI / 2);
const Basis HALF_Y = Basis::from_axis_angle({0, 1, 0}, PI);

bool near3(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

// A box wider or deeper than 24 goes to its surface's big bucket, and 24 itself does not count as
// over. The others are keyed by floor(x / 16) and floor(z / 16) of the centre: -32.5 / 16 is about
// -2.03 and gives -3, and 47 / 16 is about 2.94 and gives 2. Rounding towards zero would wrongly
// merge the cells on both sides of an axis.
TEST(GeoBatch, BucketKeys) {
  struct Row {
    Vec3 center, size;
    const char* key;
  };
  const Row rows[] = {
      {{0, 0, 0}, {24.0f, 1, 1}, "metal|0|0"},
      {{0, 0, 0}, {24.01f, 1, 1}, "metal|big"},
      {{0, 0, 0}, {1, 1, 24.01f}, "metal|big"},
      {{0, 0, 0}, {1, 50, 1}, "metal|0|0"},  // height does not count
      {{-0.1f, 0, 15.9f}, {1, 1, 1}, "metal|-1|0"},
      {{16.0f, 0, -16.0f}, {1, 1, 1}, "metal|1|-1"},
      {{-32.5f, 3, 47.0f}, {1, 1, 1}, "metal|-3|2"},
  };
  for (const Row& r : rows) EXPECT_EQ(GeoBatch::bucket_key("metal", r.center, r.size), r.key);

  // the box's own size decides, before its rotation
  GeoBatch g(true);
  // The box is 30 deep before the turn, so it counts as big; by its centre alone it would have
  // gone to cell 0, 0.
  g.add_box({3, 0, 3}, {1, 1, 30}, "wood", RED, true, QUARTER_Y);
  ASSERT_NE(g.bucket("wood|big"), nullptr);
  EXPECT_EQ(g.bucket("wood|0|0"), nullptr);
}

TEST(GeoBatch, BucketsKeepOrderOfFirstUse) {
  GeoBatch g(true);
  g.add_box({20, 0, 0}, {1, 1, 1}, "metal", RED);
  g.add_box({0, 0, 0}, {1, 1, 1}, "wood", RED);
  // x = 21 falls in the same cell as x = 20, so this box joins the first bucket instead of opening
  // a third: 2 * 24 vertices and 2 * 36 indices.
  g.add_box({21, 0, 0}, {1, 1, 1}, "metal", RED);
  ASSERT_EQ(g.buckets().size(), 2u);
  EXPECT_EQ(g.buckets()[0].surface, "metal");
  EXPECT_EQ(g.buckets()[0].positions.size(), 48u);
  EXPECT_EQ(g.buckets()[0].indices.size(), 72u);
  EXPECT_EQ(g.buckets()[1].surface, "wood");
}

// Each face: its triangles wind counter-clockwise seen from where its normal
// points, and that normal points out of the box.
TEST(GeoBatch, FacesWindWithTheirNormalsAndPointOut) {
  // The tilted basis shows that normals are turned together with the positions; with the identity
  // alone, a normal left unrotated would go unnoticed.
  for (const Basis& rot : {Basis(), Basis::from_euler({0.4f, -1.2f, 0.3f})}) {
    GeoBatch g(true);
    const Vec3 c(2, 1, -3);
    g.add_box(c, {2, 1, 4}, "plain", RED, true, rot);
    const GeoBatch::Bucket& b = g.buckets()[0];
    ASSERT_EQ(b.indices.size(), 36u);
    for (size_t t = 0; t < b.indices.size(); t += 3) {
      const Vec3 &p0 = b.positions[b.indices[t]], &p1 = b.positions[b.indices[t + 1]],
                 &p2 = b.positions[b.indices[t + 2]];
      Vec3 n = b.normals[b.indices[t]];
      // The cross product points to the side from which the triangle is seen counter-clockwise, so
      // a positive dot with the stored normal means the two agree.
      Vec3 fn = glm::cross(p1 - p0, p2 - p0);
      EXPECT_GT(glm::dot(fn, n), 0.0f) << "triangle " << t / 3;
      // A box is convex, so a normal that points away from the centre at a point of its own face
      // points out of the box.
      EXPECT_GT(glm::dot(n, (p0 + p1 + p2) / 3.0f - c), 0.0f) << "triangle " << t / 3;
    }
  }
}

TEST(GeoBatch, FaceDataChannels) {
  GeoBatch g(true);
  g.add_box({0, 0, 0}, {2, 3, 5}, "concrete", RED);
  const GeoBatch::Bucket& b = g.buckets()[0];
  // Six faces with four vertices each; corners are not shared between faces, as each face needs
  // its own normal and face data.
  ASSERT_EQ(b.custom0.size(), 24u);
  ASSERT_EQ(b.custom1.size(), 24u);
  // first face: normal +x, u = +y, v = +z, so face sizes 3 by 5
  EXPECT_EQ(b.custom0[0], Vec4(0, 0, 3, 5));
  // The first two components are the corner's position on the face and the last two the size of
  // the face. On the +x face of a 2 by 3 by 5 box, u runs along the height of 3 and v along the
  // depth of 5.
  EXPECT_EQ(b.custom0[1], Vec4(3, 0, 3, 5));
  EXPECT_EQ(b.custom0[2], Vec4(3, 5, 3, 5));
  EXPECT_EQ(b.custom0[3], Vec4(0, 5, 3, 5));
  EXPECT_EQ(b.custom1[0], Vec4(0, 1, 0, 1));
  // corner 0 lies at -u -v on the face, corner 2 at +u +v
  EXPECT_TRUE(near3(b.positions[0], {1, -1.5f, -2.5f}));
  EXPECT_TRUE(near3(b.positions[2], {1, 1.5f, 2.5f}));
  for (const Vec4& c : b.custom1) EXPECT_EQ(c.w, 1.0f);

  // without face data only the two channels go
  GeoBatch touch(false);
  touch.add_box({0, 0, 0}, {2, 3, 5}, "concrete", RED);
  const GeoBatch::Bucket& t = touch.buckets()[0];
  EXPECT_TRUE(t.custom0.empty());
  EXPECT_TRUE(t.custom1.empty());
  EXPECT_EQ(t.positions, b.positions);
  EXPECT_EQ(t.normals, b.normals);
  EXPECT_EQ(t.colors, b.colors);
  EXPECT_EQ(t.indices, b.indices);
}

// The image comes from a half turn about the y axis, which takes (x, y, z) to (-x, y, -z). It is a
// rotation and not a reflection, so the winding of the faces survives. Each image follows its
// original, which puts the images at shapes 1 and 3.
TEST(GeoBatch, MirroredBoxIsTheHalfTurnImage) {
  GeoBatch g(true);
  const Basis tilt = Basis::from_axis_angle({1, 0, 0}, 0.3f);
  g.add_box({3, 1, 5}, {1, 2, 3}, "metal", RED, true, Basis(), true);
  g.add_box({6, 1, 2}, {1, 0.2f, 3}, "metal", RED, true, tilt, true);
  ASSERT_EQ(g.shapes.size(), 4u);
  EXPECT_EQ(g.shapes[1].placement.origin, Vec3(-3, 1, -5));
  EXPECT_TRUE(glm::all(glm::lessThan(glm::abs(g.shapes[1].placement.basis.m[0] - HALF_Y.m[0]), Vec3(1e-6f))));
  EXPECT_EQ(g.shapes[1].size, Vec3(1, 2, 3));
  // both upright boxes leave footprints; the tilted pair leaves none
  ASSERT_EQ(g.minimap.size(), 2u);
  // The footprint stores its low corner: -3 - 1/2 = -3.5 in x and -5 - 3/2 = -6.5 in z. Its height
  // runs from 1 - 1 = 0 to 1 + 1 = 2.
  EXPECT_FLOAT_EQ(g.minimap[1].x, -3.5f);
  EXPECT_FLOAT_EQ(g.minimap[1].z, -6.5f);
  EXPECT_FLOAT_EQ(g.minimap[1].bottom, 0.0f);
  EXPECT_FLOAT_EQ(g.minimap[1].top, 2.0f);
  // the tilted image: its rotation is the half turn after the tilt
  Mat3 want = HALF_Y.m * tilt.m;
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(near3(g.shapes[3].placement.basis.m[c], want[c]));
  // every vertex of the first box has its image (-x, y, -z) among the second's
  const GeoBatch::Bucket* a = g.bucket("metal|0|0");
  const GeoBatch::Bucket* m = g.bucket("metal|-1|-1");
  ASSERT_TRUE(a && m);
  // Both originals lie in cell 0, 0 and both images in cell -1, -1, so this bucket holds two
  // boxes, with the image of the first in its first 24 vertices.
  ASSERT_EQ(m->positions.size(), 48u);
  for (size_t i = 0; i < 24; ++i) {
    Vec3 img(-a->positions[i].x, a->positions[i].y, -a->positions[i].z);
    // Searches instead of comparing by index, because the half turn puts a different face of the
    // image at each side and the vertex order need not match.
    EXPECT_TRUE(std::any_of(m->positions.begin(), m->positions.begin() + 24,
                            [&](const Vec3& p) { return near3(p, img); }))
        << i;
  }
}

// The ramp and the quarter-turned box collide without a footprint, the decor box does neither, and
// the half-turned box does both, which makes three shapes and one footprint. All four are drawn,
// in one bucket for each of the two surfaces.
TEST(GeoBatch, WhatCollidesAndWhatLeavesAFootprint) {
  GeoBatch g(true);
  g.add_box({0, 0.1f, 0}, {2, 0.2f, 6}, "floor", RED, true, Basis::from_axis_angle({1, 0, 0}, 0.4f));  // ramp
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED, false);                                                  // decor
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED, true, QUARTER_Y);  // turned by another angle
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED, true, HALF_Y);
  EXPECT_EQ(g.shapes.size(), 3u);
  EXPECT_EQ(g.minimap.size(), 1u);
  g.add_shape(Transform(Vec3(1, 2, 3)), {4, 5, 6});  // blockers: collision only
  EXPECT_EQ(g.shapes.size(), 4u);
  EXPECT_EQ(g.minimap.size(), 1u);
  EXPECT_EQ(g.buckets().size(), 2u);
}

struct Piece {
  Vec3 center, size;
};

std::vector<Piece> pieces_of(const GeoBatch& g) {
  std::vector<Piece> out;
  for (const BoxPart& s : g.shapes) out.push_back({s.placement.origin, s.size});
  return out;
}

// Order matters: pieces are compared one by one. The size assertion leaves this helper before the
// loop could read past the shorter list.
void expect_pieces(const std::vector<Piece>& got, const std::vector<Piece>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(near3(got[i].center, want[i].center)) << "piece " << i;
    EXPECT_TRUE(near3(got[i].size, want[i].size)) << "piece " << i;
  }
}

// An opening gives its start and end along the wall, then its bottom and top. The wall is cut into
// full-height stretches between openings, plus a piece below and above each. The second opening
// starts at the floor and its top of 3.2 is over the wall's 2.4, so it leaves neither.
TEST(GeoBatch, WallWithOpenings) {
  const std::vector<GeoBatch::Opening> ops = {{-4, -2, 1, 2.3f}, {0.5f, 4.5f, 0, 3.2f}};
  GeoBatch gx(true);
  gx.wall('x', 2.0f, -7, 7, 0, 2.4f, 0.2f, "concrete", RED, ops);
  expect_pieces(pieces_of(gx), {
                                   {{-5.5f, 1.2f, 2}, {3, 2.4f, 0.2f}},     // -7 .. -4, full height
                                   {{-3, 0.5f, 2}, {2, 1, 0.2f}},           // under the window
                                   {{-3, 2.35f, 2}, {2, 0.1f, 0.2f}},       // over it
                                   {{-0.75f, 1.2f, 2}, {2.5f, 2.4f, 0.2f}}, // -2 .. 0.5
                                   {{5.75f, 1.2f, 2}, {2.5f, 2.4f, 0.2f}},  // 4.5 .. 7
                               });
  GeoBatch gz(true);
  gz.wall('z', -1.0f, -7, 7, 0, 2.4f, 0.3f, "concrete", RED, ops, true);
  ASSERT_EQ(gz.shapes.size(), 10u);  // mirrored piece by piece
  EXPECT_TRUE(near3(gz.shapes[0].placement.origin, {-1, 1.2f, -5.5f}));
  // Along z the sizes trade places: the thickness goes to x and the length of 3 to z.
  EXPECT_TRUE(near3(gz.shapes[0].size, {0.3f, 2.4f, 3}));
  EXPECT_TRUE(near3(gz.shapes[1].placement.origin, {1, 1.2f, 5.5f}));
  EXPECT_EQ(gz.minimap.size(), 10u);
}

TEST(GeoBatch, WallEdgeCases) {
  GeoBatch g(true);
  // a door at the start: nothing before it; the sliver left after it is too thin to keep
  g.wall('x', 0, 0, 3, 0, 3, 0.2f, "plain", RED, {{0, 2.995f, 0, 2.2f}});
  // Only the piece over the door is left, from 2.2 to 3, so 0.8 high and centred at 2.6. The
  // remainder from 2.995 to 3 is 0.005 long and is dropped.
  expect_pieces(pieces_of(g), {{{1.4975f, 2.6f, 0}, {2.995f, 0.8f, 0.2f}}});
  GeoBatch plain(true);
  plain.wall('q', 5, -1, 1, 0, 2, 0.1f, "plain", RED);  // any other axis counts as z
  expect_pieces(pieces_of(plain), {{{5, 1, 0}, {0.1f, 2, 2}}});
}

TEST(GeoBatch, ServerBatchKeepsNoMeshData) {
  // The second argument turns mesh data off. Collision shapes and footprints must still come out,
  // for the box and for its image.
  GeoBatch g(true, false);
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED, true, Basis(), true);
  EXPECT_TRUE(g.buckets().empty());
  EXPECT_EQ(g.shapes.size(), 2u);
  EXPECT_EQ(g.minimap.size(), 2u);
}

TEST(GeoBatch, BuildMakesOneMeshPerBucketAndOneBody) {
  World3D world;
  auto* arena = world.make_child<Node3D>("arena");
  GeoBatch g(true);
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED);
  g.add_box({3, 0, 0}, {1, 1, 1}, "plain", RED);
  // x = 30 lies in the next cell, so plain has two buckets, and glow adds the third.
  g.add_box({30, 0, 0}, {2, 1, 1}, "plain", RED);
  g.add_box({0, 3, 0}, {0.5f, 0.1f, 0.5f}, "glow", RED, false);
  auto plain_mat = std::make_shared<ShaderMaterial>("shaders/surface");
  GeoBatch::MaterialMap mats = {{"plain", plain_mat}};
  BodyId body = g.build(arena, mats);
  ASSERT_EQ(g.instances.size(), 3u);
  EXPECT_EQ(arena->child_count(), 3u);
  MeshInstance3D* first = g.instances[0].mesh.get();
  ASSERT_NE(first, nullptr);
  // The instance carries the surface name alone, without the cell, so both plain meshes have the
  // same key and find the same material.
  EXPECT_EQ(g.instances[0].key, "plain");
  EXPECT_EQ(first->layers(), 1u);
  EXPECT_TRUE(first->cast_shadows());
  ASSERT_EQ(first->mesh()->surface_count(), 1u);
  const MeshSurface& s = first->mesh()->surface(0);
  EXPECT_EQ(s.material, plain_mat);
  EXPECT_EQ(s.vertex_count(), 48u);
  EXPECT_TRUE(s.has_custom0() && s.has_custom1() && s.has_colors());
  EXPECT_TRUE(s.is_valid());
  MeshInstance3D* glow = g.instances[2].mesh.get();
  EXPECT_EQ(g.instances[2].key, "glow");
  EXPECT_FALSE(glow->cast_shadows());  // glowing strips never cast shadows
  // The map has no entry for glow: its mesh is still made, with no material.
  EXPECT_EQ(glow->mesh()->surface(0).material, nullptr);

  ASSERT_NE(body, NO_BODY);
  PhysicsWorld* phys = PhysicsWorld::find(&world);
  ASSERT_NE(phys, nullptr);
  EXPECT_EQ(phys->body_layer(body), G::L_WORLD);
  // The glow box was added as not solid, so three of the four boxes reach the body. Two of them
  // are unit cubes, which leaves two distinct shapes.
  EXPECT_EQ(phys->body_child_count(body), 3);
  EXPECT_EQ(phys->body_shape_count(body), 2);  // equal sizes share a shape
}

// A node outside any World3D has no physics world to put a body in, so build reports NO_BODY even
// though the box is solid. The last argument turns shadows off for the meshes.
TEST(GeoBatch, BuildWithoutWorldMakesMeshesButNoBody) {
  Node3D lone("lone");
  GeoBatch g(false);
  g.add_box({0, 0, 0}, {1, 1, 1}, "plain", RED);
  EXPECT_EQ(g.build(&lone, {}, false), NO_BODY);
  ASSERT_EQ(g.instances.size(), 1u);
  EXPECT_FALSE(g.instances[0].mesh->cast_shadows());
  EXPECT_FALSE(g.instances[0].mesh->mesh()->surface(0).has_custom0());
}

}  // namespace
}  // namespace quorl
