/*
 * Checks the outdoor builder piece by piece against numbers worked out by hand. Most tests make a
 * builder for one level, call a single method such as terrain(), _slab(), xbox() or wseg()
 * directly, and then read the surface buffers, collision shapes or height map gathered in its out
 * member. Output adds up there across calls, except that terrain() replaces the height map, so a
 * test that counts pieces starts from a new builder. The sea tests look at the height and tint
 * functions alone, without building geometry.
 */
#include "explore/outdoor/br_out.h"
#include "explore/levels/br_catalogue.h"
#include "support/br_chunk_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quorl;

namespace {

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

BrOut make(const char* id) {
  auto l = std::make_shared<const BrLevel>(*cat().find(id));
  return BrOut(l, BrLightMap::make(*l, cat().index_of(id), 1));
}

constexpr double B = BrBuild::BASE_Y;

}  // namespace

TEST(BrOut, GridLevelsBuildAndUnstreamedLevelsAreEmpty) {
  for (const char* id : {"0", "188", "974"}) {
    BrOut o = make(id);
    // The expected value is whether the chunk is empty: level 0 must build something, while 188
    // and 974 must give nothing from gen(). The id is wrapped in std::string so that text is
    // compared, not pointers.
    EXPECT_EQ(o.gen({0, 0}).empty(), std::string(id) != "0") << id;
    EXPECT_EQ(o.gen({-2, 3}).empty(), std::string(id) != "0") << id;
  }
  // A level with no landmark gets all keys, all empty.
  BrOut m = make("0");
  EXPECT_TRUE(m.landmark().empty());
  EXPECT_EQ(m.layout, BrBuild::Layout::OUT);
}

TEST(BrOut, ChunkSizeFollowsTheGenerator) {
  struct Case {
    const char* id;
    double size;
  };
  // The first two sizes are a cell edge times 8 cells, so 3.2 m cells give 25.6 m. The others are
  // given straight in metres.
  for (const Case& c : {Case{"0", 3.2 * 8}, Case{"!", 3.0 * 8}, Case{"7", 40.0}, Case{"9", 36.0},
                        Case{"10", 24.0}, Case{"11", 48.0}, Case{"94", 48.0}}) {
    auto l = std::make_shared<const BrLevel>(*cat().find(c.id));
    EXPECT_NEAR(BrOut(l, nullptr).chunk_size(), c.size, 1e-9) << c.id;
  }
}

TEST(BrOutTerrain, MeshAndHeightMapOfAFortyMetreChunk) {
  BrOut o = make("7");
  o.layout = BrBuild::Layout::OUT;
  // Tilted both ways so rows and columns cannot be swapped unseen.
  auto hf = [](double x, double z) { return B - 0.1 * x + 0.3 * z; };
  // A 40 m edge in 20 steps gives 2 m quads and 21 vertices a side, starting at x 40, z -80.
  o.terrain("sea", 40, -80, 40, 20, hf, [](const Vec3&) { return Vec3(0.5f); });
  const BrChunkData& d = o.out;
  const BrSurfBuffer& s = d.surf.at("sea");
  ASSERT_EQ(s.v.size(), 21u * 21u);
  EXPECT_EQ(s.i.size(), 20u * 20u * 6u);
  EXPECT_NEAR(s.v[1].x - s.v[0].x, 2.0f, 1e-4f);  // x runs inside a row
  EXPECT_NEAR(s.v[21].z - s.v[0].z, 2.0f, 1e-4f);
  EXPECT_NEAR(s.v[21 * 21 - 1].y, float(hf(80, -40)), 1e-3f);
  // The normal of a height field is (-dh/dx, 1, -dh/dz), here (0.1, 1, -0.3), written at twice the
  // length before normalizing.
  const Vec3 want = glm::normalize(Vec3(0.2f, 2.0f, -0.6f));
  EXPECT_NEAR(glm::dot(s.n[17], want), 1.0f, 1e-5f);
  for (const Vec4& c : s.c) EXPECT_LE(c.r, 0.5f * o.amb.r + 1e-5f);  // ambient only, times the colour factor
  br_checks::triangles_face_their_normals(d, "terrain ");

  // The height map is sampled each metre whatever the mesh step, so it has 41 samples a side
  // against the mesh's 21.
  ASSERT_EQ(d.hmap.m, 41);
  ASSERT_EQ(d.hmap.heights.size(), 41u * 41u);
  EXPECT_EQ(d.hmap.centre, Vec3(60.0f, 0.0f, -60.0f));
  // Rows run along z and i along x. Samples 3 and 7 fall between the 2 m mesh vertices, so reusing
  // mesh heights by index would fail.
  for (int j : {0, 7, 40})
    for (int i : {0, 3, 40}) EXPECT_NEAR(d.hmap.heights[size_t(j * 41 + i)], float(hf(40 + i, -80 + j)), 1e-3f);
}

TEST(BrOutTerrain, ASecondCallReplacesTheHeightMap) {
  BrOut o = make("7");
  o.terrain("sea", 0, 0, 40, 4, [](double, double) { return B; });
  o.terrain("sea", 0, 0, 12, 4, [](double, double) { return B - 2; });
  EXPECT_EQ(o.out.hmap.m, 13);
  EXPECT_EQ(o.out.hmap.heights.size(), 13u * 13u);
  EXPECT_EQ(o.out.hmap.heights[0], float(B - 2));
}

TEST(BrOutTerrainDeathTest, AnEdgeOfPartMetresIsAProgrammingError) {
  BrOut o = make("7");
  // With one sample per metre, half a metre cannot be covered. The death test runs the call in a
  // child process, so the abort does not end the test run.
  EXPECT_DEATH(o.terrain("sea", 0, 0, 40.5, 4, [](double, double) { return B; }), "whole number");
}

TEST(BrOutPieces, GroundFacesUpAndSlabTopsAtItsHeight) {
  BrOut o = make("11");
  // Three steps a side make 4 * 4 = 16 vertices.
  o._ground("road", 1, 2, 5, 9, B + 0.2, 3);
  o._slab(48, -48, 48, B + 7);
  const BrSurfBuffer& s = o.out.surf.at("road");
  EXPECT_EQ(s.v.size(), 16u);
  for (const Vec3& n : s.n) EXPECT_NEAR(n.y, 1.0f, 1e-6f);
  br_checks::triangles_face_their_normals(o.out, "");
  EXPECT_TRUE(o.out.shapes.size() == 1);
  const BrShape& sh = o.out.shapes[0];
  // A shape's origin is its centre, so the top lies half the height above it: a 0.5 m slab with
  // its top at B + 7 is centred at B + 6.75.
  EXPECT_NEAR(sh.xf.origin.y + sh.size.y / 2, float(B + 7), 1e-3f);
  EXPECT_EQ(sh.xf.origin.x, 72.0f);
  EXPECT_EQ(sh.xf.origin.z, -24.0f);
  EXPECT_EQ(sh.size, Vec3(48.0f, 0.5f, 48.0f));
}

TEST(BrOutPieces, TurnedBoxFacesOutwardAndCollidesWithTheSameTransform) {
  BrOut o = make("11");
  // All three angles are non-zero, so a mix-up of axes or of rotation order between mesh and
  // collider shows.
  const Transform t(Basis::from_euler(Vec3(1.2f, 0.7f, 0.2f)), Vec3(3.0f, float(B) + 1.0f, -4.0f));
  const Vec3 size(0.9f, 5.0f, 0.4f);
  o.xbox("metal", t, size, true, Vec3(0.5f));
  const BrSurfBuffer& s = o.out.surf.at("metal");
  ASSERT_EQ(s.v.size(), 24u);
  br_checks::triangles_face_their_normals(o.out, "");
  // Each face owns four vertices in a row, and the first and third are opposite corners, so their
  // mean is the face's centre.
  for (size_t f = 0; f < 6; ++f) {
    // Each face lies half the box's extent out along its normal.
    const Vec3 mid = (s.v[4 * f] + s.v[4 * f + 2]) * 0.5f;
    // The transpose of a rotation is its inverse, which brings the point back to the box's own
    // axes. A face along y then has its centre at 2.5, half of 5.0.
    const Vec3 local = t.basis.transposed().xform(mid - t.origin);
    const Vec3 ln = t.basis.transposed().xform(s.n[4 * f]);
    EXPECT_NEAR(std::abs(glm::dot(local, ln)) * 2.0f, std::abs(glm::dot(size, ln)), 1e-3f) << f;
    // The check above drops the sign, so this one makes sure the normal points away from the
    // centre.
    EXPECT_GT(glm::dot(mid - t.origin, s.n[4 * f]), 0.0f) << f;
  }
  ASSERT_EQ(o.out.shapes.size(), 1u);
  EXPECT_EQ(o.out.shapes[0].xf, t);
  EXPECT_EQ(o.out.shapes[0].size, size);
  // Without the collision flag the box is only drawn, and the shape count stays at one.
  o.xbox("metal", t, size, false);
  EXPECT_EQ(o.out.shapes.size(), 1u);
}

TEST(BrOutPieces, WallPiecesAndLintels) {
  struct Case {
    const char* what;
    double x1, z1;
    std::vector<BrOut::Gap> gaps;
    double y1;
    size_t boxes;   // collision pieces, lintels included
    double lintel;  // bottom of the last piece when it is a lintel, else 0
  };
  // A gap splits the wall and gets a lintel from 2.05 up to the wall's top. The middle door gives
  // 0 to 4, 5 to 10 and a lintel: 3 boxes. Leftovers are dropped when too small, such as 0.01 m
  // beside a door or a lintel of 0.04 m.
  const Case cases[] = {
      {"solid along x", 10, 0, {}, 2.5, 1, 0},
      {"door in the middle", 10, 0, {{4, 5}}, 2.5, 3, 2.05},
      {"door at the start leaves no sliver", 10, 0, {{0.01, 1}}, 2.5, 2, 2.05},
      {"top just over the opening: no lintel", 10, 0, {{4, 5}}, 2.09, 2, 0},
      {"along z, two doors", 0.1, 10, {{1, 2}, {8, 9.99}}, 3.0, 4, 2.05},
  };
  for (const Case& c : cases) {
    BrOut o = make("9");
    o.wseg("wall", 0, 0, c.x1, c.z1, 0, c.y1, c.gaps);
    const auto& sh = o.out.shapes;
    ASSERT_EQ(sh.size(), c.boxes) << c.what;
    if (c.lintel > 0) {
      EXPECT_NEAR(sh.back().xf.origin.y - sh.back().size.y / 2, c.lintel, 1e-4) << c.what;
    }
    const bool along_x = c.x1 > c.z1;
    double covered = 0;
    for (const BrShape& s : sh) {
      EXPECT_NEAR(along_x ? s.size.z : s.size.x, 0.16f, 1e-5f) << c.what;
      EXPECT_NEAR(along_x ? s.xf.origin.z : s.xf.origin.x, 0.0f, 1e-5f) << c.what;
      // Only pieces that start at the floor count, which leaves the lintels out.
      if (s.xf.origin.y - s.size.y / 2 < 1e-4f) covered += along_x ? s.size.x : s.size.z;
    }
    double open = 0;
    for (const auto& g : c.gaps) open += g[1] - g[0];
    const double len = along_x ? c.x1 : c.z1;
    // The tolerance takes in a dropped sliver: a gap from 0.01 to 1 leaves 9.01 m on paper but 9 m
    // of wall.
    EXPECT_NEAR(covered, len - open, 0.02) << c.what;
  }
}

TEST(BrOutSea, SeabedProfile) {
  BrOut o = make("7");
  EXPECT_NEAR(o.sea_h(6, 6), B - 1.15, 1e-9);  // no noise term in the shallows
  EXPECT_NEAR(o.sea_h(60, 6), B - 14.83, 0.25);
  // A ring around the shelf door stays free of islands; nothing below 80 m (plus noise).
  for (int a = 0; a < 32; ++a) {
    const double t = a * 2 * M_PI / 32;
    for (double r : {2.0, 8.0, 15.9}) {
      EXPECT_LT(o.sea_h(60 + r * std::cos(t), 6 + r * std::sin(t)), B - 10) << a;
    }
  }
  for (int x = -400; x <= 400; x += 7)
    for (int z = -400; z <= 400; z += 7) {
      const double h = o.sea_h(x, z);
      // ASSERT stops at the first bad point instead of reporting thousands of them.
      ASSERT_TRUE(std::isfinite(h));
      ASSERT_GE(h, B - 80.25 - 0.25) << x << "," << z;
      ASSERT_LE(h, B + 2.3 + 1e-6) << x << "," << z;
    }
}

TEST(BrOutSea, DepthTintDarkensDownward) {
  EXPECT_NEAR(BrOut::_deep(Vec3(0.0f, float(B) - 0.25f, 0.0f)).b, 1.0f, 1e-5f);
  EXPECT_EQ(BrOut::_deep(Vec3(0.0f, float(B) + 3.0f, 0.0f)), Vec3(0.85f, 0.95f, 1.0f));  // clamped above water
  const Vec3 d = BrOut::_deep(Vec3(0.0f, float(B) - 20.25f, 0.0f));
  // Blue fades as exp(-0.085 * depth) with depth counted from B - 0.25, so 20 m further down gives
  // exp(-1.7), about 0.18.
  EXPECT_NEAR(d.b, std::exp(-1.7f), 1e-4f);
  EXPECT_NEAR(d.r, 0.85f * d.b, 1e-5f);
}
