// Baked light and the geometry emitters, on small made-up levels.
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quorl;

namespace {

// Floor level as a float; the test heights below are written as offsets from it, so they follow if
// BASE_Y changes.
constexpr float B = float(BrBuild::BASE_Y);

// Rooms whose every edge is a wall (pw 1) or open (pw 0), entry far away.
std::shared_ptr<BrLevel> rooms(double pw, double pd = 0.0) {
  auto l = std::make_shared<BrLevel>();
  l->id = "rooms";
  l->layout = "rooms";
  l->pw = pw;
  l->pd = pd;
  l->entry = {1000, 1000};
  l->amb = Vec3(0.1f, 0.2f, 0.3f);
  return l;
}

// A light map with the given cells lit (light-map coordinates).
std::shared_ptr<BrLightMap> lamps(std::initializer_list<std::pair<int, int>> cells) {
  auto m = std::make_shared<BrLightMap>();
  // Each cell owns two bytes, stored row by row with i running fastest, and the lit mark goes in
  // the first of the pair. Cell (1, 0) sets byte 2 and cell (0, 1) sets byte 2 * SIDE.
  for (auto [i, j] : cells) m->bytes[size_t(j * BrLightMap::SIDE + i) * 2] = BrLightMap::LIT;
  return m;
}

// The tolerance is absolute and applies to each component by itself, so pass a tighter one when
// the values compared are small.
void expect_vec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// A pipe half a millimetre long must not even leave an empty entry in the instance map, which is
// why the map itself is checked before the first real pipe goes in.
TEST(BrEmit, ShortPipesAddNothingAndPipesFollowTheirAxis) {
  BrBuild b(rooms(1.0), nullptr);
  b.cyl("pipe:metal", {1, B + 1, 1}, {1.0005f, B + 1, 1}, 0.08f);
  EXPECT_TRUE(b.out.inst.empty());

  // Vertical: side axis (0, 0, -1), scaled by r / 0.08; height along y.
  b.cyl("pipe:metal", {1, B, 2}, {1, B + 2, 2}, 0.16f, Vec3(1.0f), false);
  // An assertion that stops the test, since element 0 is read next.
  ASSERT_EQ(b.out.inst["pipe:metal"].size(), 1u);
  const BrInstance& v = b.out.inst["pipe:metal"][0];
  expect_vec(v.xf.basis.x(), {0, 0, -2});
  expect_vec(v.xf.basis.y(), {0, 2, 0});
  // The cross product is (1, 0, 0), so the third axis comes out as (2, 0, 0), with the same radius
  // scale of 0.16 / 0.08 = 2 as the side axis.
  expect_vec(v.xf.basis.z(), glm::cross(Vec3(0, 0, -1), Vec3(0, 1, 0)) * 2.0f);
  expect_vec(v.xf.origin, {1, B + 1, 2});
  EXPECT_EQ(v.col, Vec4(1.0f));  // unlit keeps its colour

  // A slanted cone: its point (the bottom of the unit mesh) lies at a.
  const Vec3 a(3, B + 2.5f, 1), e(3.4f, B + 1.0f, 1.3f);
  b.cyl("cone:wall", a, e, 0.1f);
  const BrInstance& c = b.out.inst["cone:wall"][0];
  expect_vec(c.xf.xform({0, -0.5f, 0}), a);
  expect_vec(c.xf.xform({0, 0.5f, 0}), e);
  // The radius scales against the unit mesh's 0.08, here 0.1 / 0.08 = 1.25, and slanting the cone
  // must not change that.
  EXPECT_NEAR(glm::length(c.xf.basis.x()), 0.1f / 0.08f, 1e-4f);
}

// With no lamp lit the floor's colour is the ambient times the wall shade alone. Each adjoining
// wall multiplies by 0.74, so a vertex at one wall keeps 0.74 and one in a corner 0.5476; red
// there is 0.1 * 0.5476 = 0.05476.
TEST(BrEmit, FloorCornersBetweenTwoWallsTakeBothShades) {
  BrBuild b(rooms(1.0), std::make_shared<BrLightMap>());
  const BrChunkData d = b.gen({0, 0});
  const BrSurfBuffer& f = d.surf.at("floor");
  const Vec3 amb(0.1f, 0.2f, 0.3f);
  int corners = 0, edges = 0, inner = 0;
  for (size_t k = 0; k < f.v.size(); ++k) {
    // A vertex on a cell boundary may come out of fmod as almost 0 or almost a full cell after
    // rounding, so both ends count as an edge. fmod keeps the sign of its input, so this sorting
    // only suits coordinates that are not negative.
    const float lx = std::fmod(f.v[k].x, float(b.cell)), lz = std::fmod(f.v[k].z, float(b.cell));
    const bool ex = lx < 1e-3f || lx > b.cell - 1e-3f, ez = lz < 1e-3f || lz > b.cell - 1e-3f;
    const float want = ex && ez ? 0.74f * 0.74f : (ex || ez ? 0.74f : 1.0f);
    (ex && ez ? corners : (ex || ez ? edges : inner))++;
    ASSERT_NEAR(f.c[k].r, amb.r * want, 1e-5f) << k;
    ASSERT_NEAR(f.c[k].b, amb.b * want, 1e-5f) << k;
  }
  // 64 cells with four corner vertices each: neighbouring cells do not share their corner
  // vertices, otherwise the count would be lower.
  EXPECT_EQ(corners, 64 * 4);
  EXPECT_GT(edges, 0);
  EXPECT_GT(inner, 0);
}

TEST(BrEmit, GlowAndGlassStayWhiteWhateverTheLight) {
  BrBuild b(rooms(0.0), lamps({{0, 0}, {1, 0}}));
  b.lights.emplace_back(Vec3(1, B + 1, 1), Vec4(50.0f));
  for (const char* m : {"glow", "glass"}) {
    b.grid(m, {0, B + 1, 0}, {0, B + 1, 2}, {2, B + 1, 2}, {2, B + 1, 0}, 2, 2);
    for (const Vec4& c : b.out.surf[m].c) EXPECT_EQ(c, Vec4(1.0f)) << m;
  }
  // The control case: the same quad in an ordinary material must pick up the strong light. It also
  // shows that baked colours are not clamped to 1.
  b.grid("plain", {0, B + 1, 0}, {0, B + 1, 2}, {2, B + 1, 2}, {2, B + 1, 0}, 2, 2);
  EXPECT_GT(b.out.surf["plain"].c[0].r, 1.0f);
}

// The atlas is 8 by 8 tiles, and a number n sits at column n % 8 of row 1 + n / 8, so "9" is
// column 1 of row 2. Texture coordinates are pulled in by 0.02 of a tile on every side: for "9", u
// runs from 1.02 / 8 = 0.1275 to 1.98 / 8 = 0.2475. "exit" spans two tiles, so its right edge is
// 4.98 / 8.
TEST(BrEmit, DecalTilesAndUnknownNames) {
  struct Case {
    const char* pic;
    int col, row, w;
  };
  const Case cases[] = {{"7", 7, 1, 1}, {"9", 1, 2, 1}, {"0", 0, 1, 1}, {"exit", 3, 0, 2}, {"books", 7, 4, 1}};
  for (const Case& c : cases) {
    BrBuild b(rooms(1.0), nullptr);
    b.decal(c.pic, {0, B, 0}, {1, B, 0}, {1, B + 1, 0}, {0, B + 1, 0});
    const BrSurfBuffer& d = b.out.surf["decal"];
    ASSERT_EQ(d.uv.size(), 4u) << c.pic;
    const float ua = (c.col + 0.02f) / 8, va = (c.row + 0.02f) / 8, ub = (c.col + c.w - 0.02f) / 8,
                vb = (c.row + 1 - 0.02f) / 8;
    EXPECT_NEAR(d.uv[0].x, ua, 1e-6f) << c.pic;
    // The first corner is the bottom left one and takes the larger v, because v grows downwards in
    // the atlas.
    EXPECT_NEAR(d.uv[0].y, vb, 1e-6f) << c.pic;
    EXPECT_NEAR(d.uv[2].x, ub, 1e-6f) << c.pic;
    EXPECT_NEAR(d.uv[2].y, va, 1e-6f) << c.pic;
    expect_vec(d.n[0], {0, 0, 1});
  }
  // Names outside the atlas must add no surface entry at all, glowing or not. "999" is a valid
  // number but lies past the last row, and "7a" must not be read as 7.
  for (const char* pic : {"", "nothing", "7a", "-1", "999"}) {
    BrBuild b(rooms(1.0), nullptr);
    b.decal(pic, {0, B, 0}, {1, B, 0}, {1, B + 1, 0}, {0, B + 1, 0}, true);
    b.decal(pic, {0, B, 0}, {1, B, 0}, {1, B + 1, 0}, {0, B + 1, 0});
    EXPECT_TRUE(b.out.surf.empty()) << pic;
  }
  BrBuild g(rooms(1.0), nullptr);
  g.ldecal("exit", {0, B, 0}, {1, 0, 0}, {0, 2, 0}, 0.6f, 0.3f, true, {0.5f, 1.0f, 0.5f});
  const BrSurfBuffer& gl = g.out.surf["decalg"];
  ASSERT_EQ(gl.c.size(), 4u);
  EXPECT_EQ(gl.c[0], Vec4(0.5f, 1.0f, 0.5f, 1.0f));  // glowing decals take the tint as it is
  expect_vec(gl.n[0], {1, 0, 0});
}

TEST(BrEmit, DecalAlphaCarriesTheBakedLightsAlpha) {
  // Alpha sums like the colour channels: 1 from the ambient, plus each
  // light's alpha times its weight. Floors and glowing decals keep 1.
  struct Case {
    const char* what;
    float light;   // explicit light colour and alpha at 1 m in front; 0 for none
    bool lamp;     // cell lamps on
    bool glow;
  };
  const Case cases[] = {{"dark", 0.0f, false, false},
                        {"explicit light", 3.0f, false, false},
                        {"cell lamp", 0.0f, true, false},
                        {"glowing", 3.0f, true, true}};
  for (const Case& c : cases) {
    // The lit cells are the four around the decal; the other cases get a light map with no cell
    // lit, so their light comes from the ambient and the explicit light alone.
    BrBuild b(rooms(0.0), c.lamp ? lamps({{0, 0}, {1, 0}, {0, 1}, {1, 1}}) : std::make_shared<BrLightMap>());
    const Vec3 mid(1.6f, B + 1.0f, 1.6f), n(0, 0, 1);
    // The decal takes its light 0.1 m in front of its middle, so a light 1.1 m out is exactly 1 m
    // from the sample. Its weight is then 1 / (1 + 2), and a light of 3 brings the alpha to 2.
    if (c.light > 0.0f) b.lights.emplace_back(mid + n * 1.1f, Vec4(c.light));
    b.ldecal("exit", mid, n, Vec3(0.0f), 0.6f, 0.3f, c.glow);
    b.grid("plain", mid + Vec3(-1, -1, 0), mid + Vec3(1, -1, 0), mid + Vec3(1, 1, 0), mid + Vec3(-1, 1, 0), 1, 1);
    const BrSurfBuffer& d = b.out.surf[c.glow ? "decalg" : "decal"];
    ASSERT_EQ(d.c.size(), 4u) << c.what;
    const Vec4 baked = b.irr(mid + n * 0.1f, n);
    float want = 1.0f;  // dark or glowing
    if (!c.glow && c.light > 0.0f) want = 1.0f + c.light / (1.0f + 2.0f);
    if (!c.glow && c.lamp) want = baked.a;
    // All four corners must agree with one value, as the whole decal is lit from a single sample.
    for (const Vec4& v : d.c) EXPECT_NEAR(v.a, want, 1e-4f) << c.what;
    if (c.lamp && !c.glow) {
      // The lamp case takes its expected alpha from irr itself, so this makes sure the lamps
      // really added something.
      EXPECT_GT(d.c[0].a, 1.01f) << c.what;
    }
    if (!c.glow) {
      EXPECT_NEAR(d.c[0].r, baked.r, 1e-5f) << c.what;
    }
    for (const Vec4& v : b.out.surf["plain"].c) EXPECT_EQ(v.a, 1.0f) << c.what;
  }
}

TEST(BrEmit, OutdoorLightSeesOnlyAmbientAndExplicitLights) {
  // Every cell lit, walls everywhere: the grid light would count.
  BrBuild b(rooms(0.0), lamps({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  const Vec3 p(1.6f, B + 1.0f, 1.6f), up(0, 1, 0), amb(0.1f, 0.2f, 0.3f);
  // Checked indoors first: without it, the ambient-only result below could simply mean that the
  // lamps never reach this point.
  EXPECT_GT(b.irr(p, up).r, amb.r + 0.01f);
  // The same builder is switched over in place, so irr has to look at the layout on each call.
  b.layout = BrBuild::Layout::OUT;
  expect_vec(Vec3(b.irr(p, up)), amb, 1e-6f);
  EXPECT_NEAR(b.irr(p, up).a, 1.0f, 1e-6f);
  // Explicit lights: 30 m and more count for nothing; nearer ones do.
  b.lights.emplace_back(p + Vec3(30.0f, 0, 0), Vec4(100.0f));
  expect_vec(Vec3(b.irr(p, up)), amb, 1e-6f);
  b.lights.emplace_back(p + Vec3(0, 29.0f, 0), Vec4(100.0f));
  // The weight is 1 / (d^2 + 2), here 1 / 843, so a light of 100 adds about 0.119. The light
  // placed at exactly 30 m stays in the list and must still add nothing.
  const float w = 1.0f / (29.0f * 29.0f + 2.0f);
  expect_vec(Vec3(b.irr(p, up)), amb + Vec3(100.0f) * w, 1e-4f);
  EXPECT_NEAR(b.irr(p, up).a, 1.0f + 100.0f * w, 1e-4f);
  // A sample on a light itself stays finite and counts as facing it.
  BrBuild s(rooms(0.0), nullptr);
  s.layout = BrBuild::Layout::OUT;
  // The distance is zero here, so normalising the direction to the light would divide by zero. The
  // weight is 1 / (0 + 2) = 0.5 and the light of 2 adds exactly 1.
  s.lights.emplace_back(p, Vec4(2.0f));
  const Vec4 at = s.irr(p, up);
  EXPECT_TRUE(std::isfinite(at.r));
  expect_vec(Vec3(at), amb + Vec3(1.0f), 1e-5f);
  EXPECT_NEAR(at.a, 2.0f, 1e-5f);
}

TEST(BrEmit, CellLampsReachOnlyNearAndVisiblePoints) {
  // One lamp in cell (0, 0); its fixture hangs at x = 0.4 cell, z = mid.
  auto open = rooms(0.0);
  open->lrad = 6;
  BrBuild b(open, lamps({{0, 0}}));
  const BrCellLight l = b.cell_light(0, 0);
  ASSERT_TRUE(l.on);
  const Vec3 amb(0.1f, 0.2f, 0.3f), up(0, 1, 0);
  auto lit_at = [&](float dx) {
    // Under the fixture's height at horizontal distance dx; d2 = dx^2 + dy^2.
    const Vec3 p(l.pos.x + dx, l.pos.y - 2.0f, l.pos.z);
    // The ambient is taken off, leaving the lamp's own share, which must fall to zero beyond its
    // reach.
    return b.irr(p, up).r - amb.r;
  };
  // A lamp reaches as far as d^2 = 160. With the point 2 m below it, that leaves sqrt(156), about
  // 12.49 m, sideways; the two samples lie 5 cm on either side of this limit.
  EXPECT_GT(lit_at(std::sqrt(160.0f - 4.0f) - 0.05f), 0.0f);
  EXPECT_NEAR(lit_at(std::sqrt(160.0f - 4.0f) + 0.05f), 0.0f, 1e-6f);
  // Behind a wall: every edge walled, the lamp's cell is out of sight.
  BrBuild w(rooms(1.0), lamps({{0, 0}}));
  // The centres of cells (0, 0) and (1, 0). The second is only about 3.5 m from the lamp along x,
  // far inside its reach, so only the wall between can keep it dark.
  const Vec3 own((0.5f) * 3.2f, B + 1.0f, 1.6f), next(1.5f * 3.2f, B + 1.0f, 1.6f);
  EXPECT_GT(w.irr(own, up).r, amb.r + 0.001f);
  EXPECT_NEAR(w.irr(next, up).r, amb.r, 1e-6f);
}

// Builds one walled edge per opening and looks at its collision slabs. The 3.2 m edge starts at x
// = 6.4, so the 1.1 m door spans 7.45 to 8.55 and the 0.9 m crawl hole 7.55 to 8.45.
TEST(BrEmit, OpeningsAreCentredAndFreeOfCollision) {
  struct Case {
    BrEdge e;
    float ow, oh;
  };
  for (const Case& c : {Case{E_DOOR, 1.1f, 2.1f}, Case{E_CRAWL, 0.9f, 1.3f}}) {
    BrBuild b(rooms(1.0), nullptr);
    const float start = 6.4f, z = 3.2f, cell = float(b.cell);
    b._wall_edge(true, z, start, c.e, true, true, "wall", "wall", 2.75f);
    const float d0 = start + (cell - c.ow) / 2, d1 = d0 + c.ow;
    EXPECT_NEAR((d0 + d1) / 2, start + cell / 2, 1e-5f);
    bool left = false, right = false;
    for (const BrShape& s : b.out.shapes) {
      const Vec3 lo = s.xf.origin - s.size * 0.5f, hi = s.xf.origin + s.size * 0.5f;
      // A slab blocks the way if it enters the opening's width and starts below its top. One that
      // begins at the top, over the opening, is allowed, and the 1e-3 slack lets slabs touch the
      // opening's sides.
      const bool overlaps = lo.x < d1 - 1e-3f && hi.x > d0 + 1e-3f && lo.y < B + c.oh - 1e-3f;
      EXPECT_FALSE(overlaps) << int(c.e) << " shape at " << s.xf.origin.x << "," << s.xf.origin.y;
      // The pieces beside the opening must meet its sides exactly and reach the floor, so that no
      // gap is left to slip through.
      left |= std::abs(hi.x - d0) < 1e-4f && lo.y <= B;
      right |= std::abs(lo.x - d1) < 1e-4f && lo.y <= B;
      EXPECT_NEAR(s.xf.origin.z, z, 1e-5f);
    }
    EXPECT_TRUE(left && right) << int(c.e);
    // the slabs reach 0.08 past both ends of the edge
    float lo_x = 1e9f, hi_x = -1e9f;
    for (const BrShape& s : b.out.shapes) {
      lo_x = std::min(lo_x, s.xf.origin.x - s.size.x / 2);
      hi_x = std::max(hi_x, s.xf.origin.x + s.size.x / 2);
    }
    EXPECT_NEAR(lo_x, start - 0.08f, 1e-4f);
    EXPECT_NEAR(hi_x, start + cell + 0.08f, 1e-4f);
  }
}

// Only some pairs of part and zone have a material of their own; the rest fall back to the part's
// plain name, such as the floor of the white zone. Two zones may share one, as brick and heat do
// with wall2.
TEST(BrEmit, ZoneMaterials) {
  BrBuild b(rooms(1.0), nullptr);
  struct Case {
    const char* part;
    BrZone z;
    const char* want;
  };
  const Case cases[] = {{"wall", Z_RED, "wall_red"},    {"floor", Z_MANILA, "floor_man"}, {"wall", Z_WHITE, "wall_white"},
                        {"floor", Z_WHITE, "floor"},    {"wall", Z_BRICK, "wall2"},       {"wall", Z_HEAT, "wall2"},
                        {"floor", Z_BEV, "marble"},     {"wall", Z_BEV, "wall"},          {"ceil", Z_PILLAR, "ceil"}};
  for (const Case& c : cases) EXPECT_EQ(b._zmat(c.part, c.z), c.want) << c.part << " " << int(c.z);
}

TEST(BrEmit, BoxSidesFaceOutAndCollideOnlyWhenAsked) {
  BrBuild b(rooms(1.0), nullptr);
  const Vec3 c(2, B + 1, 2);
  b.box("plain", c, {1, 2, 3}, false);
  EXPECT_TRUE(b.out.shapes.empty());
  const BrSurfBuffer& s = b.out.surf["plain"];
  // Six sides with four vertices each; corners are not shared, since every side needs its own
  // normal.
  ASSERT_EQ(s.v.size(), 24u);
  for (size_t k = 0; k < s.v.size(); ++k) EXPECT_GT(glm::dot(s.n[k], s.v[k] - c), 0.0f) << k;
  // The offset and size are given as along the wall, up, and out from it. Along 0.5 turns into z =
  // 5 - 0.5 and out 0.2 into x = 5 + 0.2, while the size (1, 2, 0.4) becomes (0.4, 2, 1).
  b.lbox("plain", {5, B, 5}, {1, 0, 0}, {0.5f, 1, 0.2f}, {1.0f, 2.0f, 0.4f}, true);
  ASSERT_EQ(b.out.shapes.size(), 1u);
  // In the frame of a spot facing +x: along the wall is -z, the size turns.
  expect_vec(b.out.shapes[0].xf.origin, {5.2f, B + 1, 4.5f});
  expect_vec(b.out.shapes[0].size, {0.4f, 2.0f, 1.0f});
}

// Two builders that differ only in the displace flag emit the same quads, so each vertex of one
// can be compared with the vertex of the same index in the other.
TEST(BrEmit, CaveDisplacementMovesVerticesButNotTheirLight) {
  BrBuild flat(rooms(0.0), lamps({{0, 0}})), cave(rooms(0.0), lamps({{0, 0}}));
  cave.displace = true;
  struct Case {
    const char* what;
    Vec3 p0, p1, p2, p3;
  };
  const Case cases[] = {
      {"floor", {0, B, 0}, {0, B, 3}, {3, B, 3}, {3, B, 0}},
      {"ceiling", {0, B + 2.5f, 0}, {3, B + 2.5f, 0}, {3, B + 2.5f, 3}, {0, B + 2.5f, 3}},
      {"wall", {0, B, 1}, {3, B, 1}, {3, B + 2.5f, 1}, {0, B + 2.5f, 1}},
  };
  for (const Case& c : cases) {
    // Emptied for each case because the buffers collect what is emitted, and old vertices would
    // shift the indices.
    flat.out = {};
    cave.out = {};
    flat.grid("plain", c.p0, c.p1, c.p2, c.p3, 6, 6);
    cave.grid("plain", c.p0, c.p1, c.p2, c.p3, 6, 6);
    const BrSurfBuffer &f = flat.out.surf["plain"], &d = cave.out.surf["plain"];
    ASSERT_EQ(f.v.size(), d.v.size());
    EXPECT_EQ(f.c, d.c) << c.what << ": light is taken before the move";
    int moved = 0;
    for (size_t k = 0; k < f.v.size(); ++k) {
      const Vec3 dv = d.v[k] - f.v[k];
      moved += glm::length(dv) > 1e-4f;
      if (std::string(c.what) == "floor") {
        EXPECT_NEAR(dv.x, 0.0f, 1e-6f);
        // A floor vertex may rise or sink by at most 0.22 * 0.68, about 0.15 m, and never shifts
        // along x.
        EXPECT_LE(std::abs(dv.y), 0.22f * 0.68f + 1e-4f);
      } else if (std::string(c.what) == "ceiling") {
        // The whole ceiling comes down by at least 5 cm, so no vertex may stay where it was.
        EXPECT_LE(dv.y, -0.05f + 1e-4f);
      } else {
        EXPECT_NEAR(dv.x, 0.0f, 1e-6f);  // along the wall's normal only
        EXPECT_NEAR(dv.y, 0.0f, 1e-6f);
      }
      // The normals may tilt with the bumps but must stay on the side the flat surface faced.
      EXPECT_GT(glm::dot(d.n[k], f.n[k]), 0.0f) << c.what;
    }
    // The limits above would mostly hold for a displacement that does nothing, so more than half
    // of the vertices have to move.
    EXPECT_GT(moved, int(f.v.size()) / 2) << c.what;
  }
}
