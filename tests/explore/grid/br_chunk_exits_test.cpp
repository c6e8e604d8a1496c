// Exit placement, fixed exits, empty stretches and explicit lights of the
// grid chunk build.
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quorl;

namespace {

constexpr float B = float(BrBuild::BASE_Y);

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// Walled rooms everywhere, entry far away, and the given exits.
std::shared_ptr<BrLevel> rooms(std::vector<BrExitDef> exits, bool shift = false) {
  auto l = std::make_shared<BrLevel>();
  l->id = "rooms";
  l->layout = "rooms";
  l->pw = 1.0;
  l->pd = 0.0;
  l->entry = {1000, 1000};
  l->shift = shift;
  l->exits = std::move(exits);
  return l;
}

BrExitDef chance(double p, const char* kind = "door") {
  BrExitDef e;
  e.kind = kind;
  e.p = p;
  return e;
}

int count_exit(const BrChunkData& d, int idx) {
  int n = 0;
  for (const BrExitPoint& e : d.exits) n += e.exit == idx;
  return n;
}

}  // namespace

TEST(BrExits, ExitZeroIsForcedIntoThreeChunksWhateverTheHash) {
  auto l = rooms({chance(1e-12), chance(1e-12)});
  for (int kx = -3; kx <= 3; ++kx)
    for (int ky = -3; ky <= 3; ++ky) {
      BrBuild b(l, nullptr);
      const BrChunkData d = b.gen({kx, ky});
      const bool forced = (kx == 1 && ky == -1) || (kx == -1 && ky == 1) || (kx == 0 && ky == 1);
      EXPECT_EQ(count_exit(d, 0), forced ? 1 : 0) << kx << "," << ky;
      EXPECT_EQ(count_exit(d, 1), 0) << kx << "," << ky;  // only exit 0 is forced
    }
}

TEST(BrExits, AnExitWithoutChanceOrPlaceIsNeverPlaced) {
  auto l = rooms({chance(0.0), chance(1.0)});
  int placed = 0;
  for (int kx = -4; kx <= 4; ++kx)
    for (int ky = -4; ky <= 4; ++ky) {
      BrBuild b(l, nullptr);
      const BrChunkData d = b.gen({kx, ky});
      EXPECT_EQ(count_exit(d, 0), 0);
      placed += count_exit(d, 1);
    }
  EXPECT_GT(placed, 70);  // certain chance: nearly every chunk finds a wall spot
}

TEST(BrExits, TheChanceTryFollowsTheEpochButTheCellAttemptsDoNot) {
  // Floor exits need no wall, so a placement depends only on the try and the cells.
  auto l = rooms({chance(0.01, "stairs"), chance(0.5, "hole")}, true);
  int changed = 0, both = 0;
  for (int kx = -4; kx <= 4; ++kx)
    for (int ky = -4; ky <= 4; ++ky) {
      BrBuild a(l, nullptr, {});
      BrBuild e(l, nullptr, {{{kx, ky}, 3}});
      const BrChunkData da = a.gen({kx, ky}), de = e.gen({kx, ky});
      const int na = count_exit(da, 1), ne = count_exit(de, 1);
      changed += na != ne;
      if (na == 1 && ne == 1) {
        ++both;
        for (const BrExitPoint& p : da.exits)
          for (const BrExitPoint& q : de.exits)
            if (p.exit == 1 && q.exit == 1) {
              EXPECT_EQ(p.pos, q.pos) << kx << "," << ky;
            }
      }
    }
  EXPECT_GT(changed, 5);
  EXPECT_GT(both, 5);

  // Level 0 shifts: some chunk gains or loses its chance exit with the epoch.
  auto l0 = std::make_shared<const BrLevel>(*cat().find("0"));
  auto m0 = BrLightMap::make(*l0, cat().index_of("0"), 1);
  ASSERT_TRUE(l0->shift);
  int moved = 0;
  for (int kx = 2; kx <= 5; ++kx)
    for (int ky = 2; ky <= 5; ++ky)
      for (int ep = 1; ep <= 3; ++ep) {
        BrBuild a(l0, m0), e(l0, m0, {{{kx, ky}, ep}});
        moved += count_exit(a.gen({kx, ky}), 0) != count_exit(e.gen({kx, ky}), 0);
      }
  EXPECT_GT(moved, 0);
}

TEST(BrExits, TheFireExitOfTheCorridorStandsOnlyInItsOwnChunk) {
  for (int run : {0, 1}) {
    auto l = std::make_shared<BrLevel>(*cat().find("!"));
    BrCatalogue::apply_run_length(*l, run);
    ASSERT_TRUE(l->exits[0].at);
    const Vec3 at = *l->exits[0].at;
    BrBuild probe(l, nullptr);
    const double size = probe.chunk_size();
    const int kx = int(std::floor(at.x / size)), kz = int(std::floor(at.z / size));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        BrBuild b(l, nullptr);
        const BrChunkData d = b.gen({kx + dx, kz + dz});
        if (dx == 0 && dz == 0) {
          ASSERT_EQ(count_exit(d, 0), 1) << run;
          for (const BrExitPoint& e : d.exits)
            if (e.exit == 0) {
              EXPECT_NEAR(e.pos.x, at.x - 0.5f, 1e-4f);
              EXPECT_NEAR(e.pos.y, B + at.y, 1e-4f);
              EXPECT_NEAR(e.pos.z, at.z, 1e-4f);
            }
          EXPECT_EQ(d.surf.count("decalg"), 1u) << "the fire sign";
        } else {
          EXPECT_EQ(count_exit(d, 0), 0) << run << " " << dx << "," << dz;
        }
      }
  }
}

TEST(BrExits, AStretchWithoutCellsHasNoSlabsButBuildsTheWallsItOwns) {
  auto l = std::make_shared<BrLevel>(*cat().find("!"));
  BrCatalogue::apply_run_length(*l, 1);
  BrBuild probe(l, nullptr);
  const float size = float(probe.chunk_size());
  // Chunk (1, -1): north of the corridor where no side room opens (cells 8..15).
  for (int gi = 8; gi < 16; ++gi)
    for (int gj = -8; gj < 0; ++gj) ASSERT_FALSE(probe.used(gi, gj));
  BrBuild b(l, nullptr);
  const BrChunkData d = b.gen({1, -1});
  int walls = 0;
  for (const BrShape& s : d.shapes) {
    EXPECT_LT(s.size.x, size - 0.01f) << "a slab";
    walls += std::abs(s.xf.origin.z - 0.0f) < 1e-4f && s.size.z < 0.2f;
  }
  EXPECT_EQ(walls, 8);  // the corridor's north wall, one slab per cell
  for (const auto& [mat, buf] : d.surf) EXPECT_NE(mat, "floor");
  // Past the corridor's end nothing at all.
  BrBuild e(l, nullptr);
  EXPECT_TRUE(e.gen({(*l->length + 1) / 8 + 2, 0}).empty());
}

TEST(BrExits, GeometryAfterAWindowIsBrighterThanBefore) {
  auto l = std::make_shared<const BrLevel>(*cat().find("4"));
  BrBuild b(l, BrLightMap::make(*l, cat().index_of("4"), 1));
  BrExitDef w;
  w.kind = "window";
  const Vec3 o(1.6f, B, 3.11f), n(0, 0, -1);
  auto quad = [&] {
    b.grid("plain", o + Vec3(-1, 0.2f, -1.5f), o + Vec3(-1, 0.2f, -0.5f), o + Vec3(1, 0.2f, -0.5f),
           o + Vec3(1, 0.2f, -1.5f), 1, 1);
  };
  quad();
  const Vec4 before = b.out.surf["plain"].c[0];
  b._exit_visual(o, n, w);
  ASSERT_EQ(b.lights.size(), 1u);
  quad();
  const Vec4 after = b.out.surf["plain"].c[4];
  EXPECT_GT(after.r, before.r + 0.01f);
  EXPECT_GT(after.g, before.g + 0.01f);
  EXPECT_EQ(b.out.surf["plain"].c[0], before);  // what came before keeps its light
}

TEST(BrExits, EveryKindDrawsItsPicture) {
  struct Case {
    const char* kind;
    const char* mat;  // a buffer the picture must fill, or "" for nothing
  };
  const Case cases[] = {{"hole", "plain"},     {"stairs", "metal"},   {"noclip", "glitch"}, {"manila", ""},
                        {"none", ""},          {"elevator", "glow"},  {"light", "glow"},    {"window", "glow"},
                        {"bookshelf", "decal"}, {"party", "decal"},   {"fire", "decalg"},   {"pit", "plain"},
                        {"door", "plain"}};
  for (const Case& c : cases) {
    BrBuild b(rooms({}), nullptr);
    BrExitDef e;
    e.kind = c.kind;
    e.cage = true;
    b._exit_visual({1, B, 1}, {0, 0, 1}, e);
    if (*c.mat) {
      EXPECT_EQ(b.out.surf.count(c.mat), 1u) << c.kind;
    } else {
      EXPECT_TRUE(b.out.empty()) << c.kind;
    }
    // Only the bookshelf collides.
    EXPECT_EQ(b.out.shapes.size(), std::string(c.kind) == "bookshelf" ? 1u : 0u) << c.kind;
  }
}

namespace {

struct Bounds {
  Vec3 lo{1e9f}, hi{-1e9f};
  void add(const Vec3& p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
};

Bounds of_buffer(const BrSurfBuffer& s) {
  Bounds b;
  for (const Vec3& v : s.v) b.add(v);
  return b;
}

// The two ends of every pipe of a list.
Bounds of_pipes(const std::vector<BrInstance>& list) {
  Bounds b;
  for (const BrInstance& i : list) {
    b.add(i.xf.xform({0, -0.5f, 0}));
    b.add(i.xf.xform({0, 0.5f, 0}));
  }
  return b;
}

void expect_near(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

BrChunkData picture(const char* kind, const Vec3& o, const Vec3& n) {
  BrBuild b(rooms({}), nullptr);
  BrExitDef e;
  e.kind = kind;
  e.cage = true;
  b._exit_visual(o, n, e);
  return std::move(b.out);
}

}  // namespace

TEST(BrExits, ExitPicturesKeepTheirMeasures) {
  const Vec3 o(5, B, 7);
  // A floor opening: the railing's rails at z +-0.95, 0.5 m high, from post to
  // post at x +-0.9, whatever the facing.
  for (const char* kind : {"hole", "stairs"}) {
    const BrChunkData d = picture(kind, o, {1, 0, 0});
    const Bounds rail = of_buffer(d.surf.at("metal"));
    EXPECT_NEAR(rail.hi.y, o.y + 0.5f, 1e-4f) << kind;
    EXPECT_NEAR(rail.lo.y, o.y, 1e-4f) << kind;
    EXPECT_NEAR(rail.lo.x, o.x - 0.92f, 1e-4f) << kind;  // the posts are 0.04 thick
    EXPECT_NEAR(rail.hi.x, o.x + 0.92f, 1e-4f) << kind;
    EXPECT_NEAR(rail.lo.z, o.z - 0.97f, 1e-4f) << kind;
    EXPECT_NEAR(rail.hi.z, o.z + 0.97f, 1e-4f) << kind;
    const Bounds floor = of_buffer(d.surf.at("plain"));
    EXPECT_NEAR(floor.hi.x - floor.lo.x, 1.8f, 1e-4f) << kind;
    EXPECT_NEAR(floor.hi.z - floor.lo.z, 1.8f, 1e-4f) << kind;
  }
  // The elevator's cage: 1.2 x 2.1 m of bars 0.1 m in front of the wall,
  // seven standing, four lying, facing +x (along the wall is -z).
  {
    const BrChunkData d = picture("elevator", o, {1, 0, 0});
    const std::vector<BrInstance>& bars = d.inst.at("pipe:metal");
    ASSERT_EQ(bars.size(), 11u);
    const Bounds g = of_pipes(bars);
    expect_near(g.lo, o + Vec3(0.1f, 0.0f, -0.6f), "elevator grille low corner");
    expect_near(g.hi, o + Vec3(0.1f, 2.1f, 0.6f), "elevator grille high corner");
    int lying = 0;
    for (const BrInstance& i : bars) lying += std::abs(glm::normalize(i.xf.basis.y()).y) < 0.01f;
    EXPECT_EQ(lying, 4);
  }
  // The party door's balloon: 2.1 m up over the floor point 0.35 m out and
  // 0.75 m along the wall, on a string from that point to its bottom.
  {
    const Vec3 n(0, 0, 1), r = glm::cross(Vec3(0, 1, 0), n);
    const BrChunkData d = picture("party", o, n);
    const Vec3 foot = o + n * 0.35f + r * 0.75f;
    ASSERT_EQ(d.inst.at("ball:balloon").size(), 1u);
    expect_near(d.inst.at("ball:balloon")[0].xf.origin, foot + Vec3(0, 2.1f, 0), "balloon");
    const Bounds s = of_pipes(d.inst.at("pipe:plain"));
    expect_near(s.lo, foot, "string foot");
    expect_near(s.hi, foot + Vec3(0, 2.1f - 0.18f, 0), "string top");
  }
}
