// The edge cases of the ocean, suburb, wheat-field and clay-village chunks
// and of the flat's and courtyard's fixed positions.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace quorl;
using quorl::test::B;
using quorl::test::cat;
using quorl::test::make;

namespace {

std::string at(BrKey k) { return "chunk (" + std::to_string(k.first) + ", " + std::to_string(k.second) + ")"; }

bool near(const Vec3& a, const Vec3& b, float eps = 1e-3f) { return glm::length(a - b) < eps; }

// Radius of a "pipe" instance (its mesh is 0.08 thick).
float pipe_r(const BrInstance& i) { return glm::length(i.xf.basis.x()) * 0.08f; }

// A missing key means no instances and gives 0, where at() would throw.
size_t count_inst(const BrChunkData& d, const std::string& key) {
  const auto it = d.inst.find(key);
  return it == d.inst.end() ? 0 : it->second.size();
}

}  // namespace

// --- ocean

TEST(BrOcean, OnlyChunkOneZeroHoldsThePointAndItIsTheLedge) {
  BrOut probe = make("7");
  const int ledge = *probe.tag_exit("ledge");
  for (int kx = -3; kx <= 3; ++kx)
    for (int ky = -3; ky <= 3; ++ky) {
      // Each chunk gets its own builder, so its output can't hold anything left from the chunk
      // before.
      const BrChunkData d = make("7").gen({kx, ky});
      if (kx == 1 && ky == 0) {
        ASSERT_EQ(d.exits.size(), 1u);
        EXPECT_EQ(d.exits[0].exit, ledge);
        // The height is taken from the seabed at x 60, half a metre east of the point itself, and
        // raised by 0.1 m.
        const Vec3 want(59.5f, float(probe.sea_h(60, 6)) + 0.1f, 6.0f);
        EXPECT_TRUE(near(d.exits[0].pos, want)) << d.exits[0].pos.y << " vs " << want.y;
      } else {
        EXPECT_TRUE(d.exits.empty()) << at({kx, ky});
      }
    }
}

TEST(BrOcean, DebrisLiesOnlyBetweenTwoAndAHalfAndTwentyTwoMetresDeep) {
  BrOut probe = make("7");
  // The limits are inclusive, with a millimetre of slack because the seabed is worked back from
  // float positions.
  auto in_window = [](float seabed) { return seabed >= B - 22.0f - 1e-3f && seabed <= B - 2.5f + 1e-3f; };
  int pieces = 0;
  for (int kx = -4; kx <= 4; ++kx)
    for (int ky = -4; ky <= 4; ++ky) {
      const BrChunkData d = make("7").gen({kx, ky});
      // pillars: boxes of 0.9 x 5 x 0.9 half a metre over the seabed
      for (const BrShape& s : d.shapes)
        if (near(s.size, {0.9f, 5.0f, 0.9f})) {
          // The centre is 0.5 m over the seabed and half the height is 2.5 m, so a pillar runs
          // from 2 m below the seabed to 3 m above it.
          ++pieces;
          EXPECT_TRUE(in_window(s.xf.origin.y - 0.5f)) << at({kx, ky});
          // The depth worked back from the pillar is also held against sea_h at the same spot.
          // Otherwise a wrongly placed pillar could pass just by landing in the window.
          EXPECT_NEAR(probe.sea_h(s.xf.origin.x, s.xf.origin.z), s.xf.origin.y - 0.5f, 1e-3) << at({kx, ky});
        }
      if (const auto it = d.inst.find("pipe:metal"); it != d.inst.end())
        for (const BrInstance& i : it->second) {
          ++pieces;
          EXPECT_TRUE(in_window(i.xf.origin.y - 0.25f)) << at({kx, ky});
        }
      // a skeleton's spine, 2.4 m over the seabed
      if (const auto it = d.inst.find("pipe:bone"); it != d.inst.end())
        for (const BrInstance& i : it->second)
          if (std::abs(pipe_r(i) - 0.12f) < 1e-3f) {
            // Pipes of other radii under this key are passed over, since the 2.4 m offset holds
            // for the spine alone.
            ++pieces;
            EXPECT_TRUE(in_window(i.xf.origin.y - 2.4f)) << at({kx, ky});
          }
    }
  EXPECT_GT(pieces, 0);
  // Out in the trench every try is too deep.
  const BrChunkData deep = make("7").gen({-6, 5});
  EXPECT_TRUE(deep.inst.empty());
  EXPECT_EQ(deep.surf.count("metal"), 0u);
  EXPECT_TRUE(deep.shapes.empty());
}

// --- suburb

TEST(BrSuburb, RowsBeyondOneHoldLawnAndPathOnly) {
  struct Case {
    BrKey k;
    bool street;
  };
  // Rows -1, 0 and 1 have a street. The cases take both signs and, on row 0, both an even and an
  // odd column.
  for (const Case& c : {Case{{0, 2}, false}, Case{{-3, -2}, false}, Case{{5, 7}, false}, Case{{0, 1}, true},
                        Case{{-4, -1}, true}, Case{{2, 0}, true}, Case{{-3, 0}, true}}) {
    SCOPED_TRACE(at(c.k));
    const BrChunkData d = make("9").gen(c.k);
    std::set<std::string> mats;
    for (const auto& [m, s] : d.surf) mats.insert(m);
    if (!c.street) {
      EXPECT_EQ(mats, (std::set<std::string>{"floor", "path"}));
      EXPECT_TRUE(d.inst.empty());
      EXPECT_TRUE(d.lamps.empty());
      EXPECT_TRUE(d.exits.empty());
      EXPECT_EQ(d.shapes.size(), 1u);  // the slab
      continue;
    }
    // This has to stop the test on failure, as the lookup of the road surface further down throws
    // when there is none.
    ASSERT_EQ(mats.count("road"), 1u);
    // arrow signs only on row 0 at even chunk columns
    EXPECT_EQ(mats.count("decal"), c.k.second == 0 && mod(c.k.first, 2) == 0 ? 1u : 0u);
    // the road runs 14 .. 22 m into the chunk: streets 36 m apart
    float lo = 1e9f, hi = -1e9f;
    for (const Vec3& v : d.surf.at("road").v) {
      lo = std::min(lo, v.z);
      hi = std::max(hi, v.z);
    }
    // The bounds follow the row through negative keys too: row -1 has its road from -36 + 14 = -22
    // to -14.
    EXPECT_NEAR(lo, c.k.second * 36.0f + 14.0f, 1e-3f);
    EXPECT_NEAR(hi, c.k.second * 36.0f + 22.0f, 1e-3f);
  }
}

TEST(BrSuburb, SuppliesOnlyInOpenHousesAndOpenHousesAreNeverTwoStoreys) {
  // An open house has a colliding ceiling 2.75 .. 2.85 m up; no part of it
  // rises above its walls of 2.9 m.
  int open = 0, tall = 0;
  for (int kx = -8; kx <= 8; ++kx)
    for (int ky = -1; ky <= 1; ++ky) {
      SCOPED_TRACE(at({kx, ky}));
      const BrChunkData d = make("9").gen({kx, ky});
      std::vector<const BrShape*> ceilings;
      for (const BrShape& s : d.shapes) {
        if (std::abs(s.size.y - 0.1f) < 1e-4f && std::abs(s.xf.origin.y - (B + 2.8f)) < 1e-3f) ceilings.push_back(&s);
        // Shapes up to 1 m wide are left out, so that something high but narrow isn't taken for an
        // upper storey.
        if (s.xf.origin.y + s.size.y / 2 > B + 5.5f && s.size.x > 1.0f) ++tall;
      }
      // Tells whether a point lies under a ceiling seen from above, with the ceiling's outline
      // widened by grow. Height plays no part.
      auto over = [](const BrShape& s, const Vec3& p, float grow) {
        return std::abs(p.x - s.xf.origin.x) < s.size.x / 2 + grow && std::abs(p.z - s.xf.origin.z) < s.size.z / 2 + grow;
      };
      for (const BrShape* c : ceilings) {
        ++open;
        // The 0.2 m margin also takes in shapes centred on the ceiling's edge, such as the walls.
        // These end at 2.9 m and stay under the limit of 3 m, which an upper storey would exceed.
        for (const BrShape& s : d.shapes)
          if (over(*c, s.xf.origin, 0.2f)) EXPECT_LT(s.xf.origin.y + s.size.y / 2, B + 3.0f);
      }
      // There must be as many supplies as open houses, and the loop below then requires each of
      // them to lie under some ceiling, so a house that isn't open can't hold any.
      EXPECT_EQ(d.exits.size(), ceilings.size());
      for (const BrExitPoint& e : d.exits) {
        const bool inside = std::any_of(ceilings.begin(), ceilings.end(), [&](const BrShape* c) { return over(*c, e.pos, 0.0f); });
        EXPECT_TRUE(inside) << "supplies at " << e.pos.x << ", " << e.pos.z;
      }
    }
  EXPECT_GT(open, 0);
  EXPECT_GT(tall, 0);
}

TEST(BrSuburb, StreetLampsFlickerOrStandDark) {
  int lit = 0, dark = 0;
  for (int kx = -6; kx <= 6; ++kx)
    for (int ky = -1; ky <= 1; ++ky) {
      SCOPED_TRACE(at({kx, ky}));
      const BrChunkData d = make("9").gen({kx, ky});
      // The post stands 5 m into the chunk and 12.8 m along z, 1.2 m short of the road's edge at
      // 14 m. The light hangs 1.1 m further towards the road, at 13.9 m.
      const Vec3 base(kx * 36.0f + 5.0f, B, ky * 36.0f + 12.8f);
      ASSERT_LE(d.lamps.size(), 1u);
      if (d.lamps.empty()) {
        // A dark lamp leaves no entry in the list, so an empty list is a valid result and is
        // merely counted.
        ++dark;
        continue;
      }
      ++lit;
      const BrLampDef& l = d.lamps[0];
      EXPECT_TRUE(near(l.pos, base + Vec3(0.0f, 5.6f, 1.1f)));
      EXPECT_EQ(l.mode, "flicker");
      EXPECT_FLOAT_EQ(l.energy, 5.0f);
      EXPECT_FLOAT_EQ(l.range, 17.0f);
      EXPECT_TRUE(near(l.ext, {0.3f, 0.08f, 0.5f}));
    }
  EXPECT_GT(lit, 0);
  // There are 13 x 3 = 39 chunks, and three in ten of them is about 12 lit against 27 dark.
  EXPECT_GT(dark, lit);  // about three in ten are lit
}

// --- wheat field

TEST(BrField, TracksHoldNoLakeAndBarnsStandOnlyOneChunkEastOfATrack) {
  int lakes = 0, barns = 0;
  for (int kx = -12; kx <= 12; ++kx)
    for (int ky = -12; ky <= 12; ++ky) {
      const BrChunkData d = make("10").gen({kx, ky});
      const bool lake = d.surf.count("lake") > 0, barn = d.surf.count("wood") > 0;
      lakes += lake;
      barns += barn;
      // Track columns are the multiples of 6 on both sides of zero. A barn needs a remainder of 1,
      // so column -5, next to the track at -6, may have one just as column 1 may.
      if (mod(kx, 6) == 0) EXPECT_FALSE(lake) << at({kx, ky});
      if (barn) EXPECT_EQ(mod(kx, 6), 1) << at({kx, ky});
      EXPECT_FALSE(lake && barn) << at({kx, ky});
      EXPECT_EQ(d.exits.size(), lake ? 1u : 0u) << at({kx, ky});
      if (lake) {
        const Vec3 c(kx * 24.0f + 12.0f, B, ky * 24.0f + 12.0f);
        // The point lies 7.6 m west of the lake's centre and carries a radius of its own, 9 m.
        EXPECT_TRUE(near(d.exits[0].pos, c - Vec3(7.6f, 0.0f, 0.0f)));
        ASSERT_TRUE(d.exits[0].r.has_value());
        EXPECT_FLOAT_EQ(*d.exits[0].r, 9.0f);
      }
    }
  EXPECT_GT(lakes, 0);
  EXPECT_GT(barns, 0);
}

TEST(BrField, WheatKeepsOutOfTracksHedgesBarnsAndLakes) {
  // chunks with a track, a north hedge, a west hedge, a barn and a lake,
  // negative keys among them
  std::vector<BrKey> keys = {{0, 0}, {-6, -3}, {3, 1}, {-3, -4}};
  // The four fixed keys cover tracks and hedges. Barns and lakes depend on the chunk, so the scan
  // collects the first ones it meets until there are eight keys; at least two have to turn up.
  for (int kx = -30; kx <= 30 && keys.size() < 8; ++kx)
    for (int ky = -30; ky <= 30 && keys.size() < 8; ++ky) {
      const BrChunkData d = make("10").gen({kx, ky});
      if (d.surf.count("wood") || d.surf.count("lake")) keys.push_back({kx, ky});
    }
  ASSERT_GE(keys.size(), 6u);
  for (const BrKey k : keys) {
    SCOPED_TRACE(at(k));
    const BrChunkData d = make("10").gen(k);
    const float ox = k.first * 24.0f, oz = k.second * 24.0f, cx = ox + 12.0f, cz = oz + 12.0f;
    // Keys (0, 0) and (-6, -3) have both a track and a north hedge. Keys (3, 1) and (-3, -4) have
    // a west hedge, as -3 mod 6 is 3, but no north hedge, as -4 mod 3 is 2.
    const bool track = mod(k.first, 6) == 0, north = mod(k.second, 3) == 0, west = mod(k.first, 6) == 3;
    const bool barn = d.surf.count("wood") > 0, lake = d.surf.count("lake") > 0;
    ASSERT_EQ(d.inst.count("wheat:wheat"), 1u);
    const std::vector<BrInstance>& wheat = d.inst.at("wheat:wheat");
    // 2304 is four stalks for each square metre of the 24 x 24 m chunk, the count before anything
    // is cleared away.
    EXPECT_LE(wheat.size(), 2304u);
    EXPECT_GT(wheat.size(), 1000u);
    for (const BrInstance& w : wheat) {
      const Vec3 p = w.xf.origin;
      // The lower border belongs to the chunk and the upper one to its neighbour, so a stalk on a
      // seam has one owner.
      ASSERT_GE(p.x, ox);
      ASSERT_LT(p.x, ox + 24.0f);
      ASSERT_GE(p.z, oz);
      ASSERT_LT(p.z, oz + 24.0f);
      EXPECT_FLOAT_EQ(p.y, B);
      if (track) ASSERT_GE(std::abs(p.x - cx), 1.5f);
      if (north) ASSERT_GE(p.z - oz, 1.5f);
      if (west) ASSERT_GE(p.x - ox, 1.5f);
      if (barn) ASSERT_FALSE(std::abs(p.x - cx) < 6.5f && std::abs(p.z - cz) < 7.5f);
      if (lake) ASSERT_FALSE(std::abs(p.x - cx) < 9.0f && std::abs(p.z - cz) < 7.0f);
      // The basis holds both turn and scale, so the scale is read as the length of its y axis.
      const float s = glm::length(w.xf.basis.y());
      ASSERT_GE(s, 0.85f - 1e-4f);
      ASSERT_LE(s, 1.25f + 1e-4f);
    }
  }
}

TEST(BrField, TheWheatListIsWrittenOnceReplacingAnEarlierOne) {
  // The earlier list is longer than a chunk's wheat can be, 3000 against 2304. Appending to it or
  // overwriting just its front would leave extra entries and break the comparison with a fresh
  // chunk.
  BrOut o = make("10");
  o.out.inst["wheat:wheat"] = std::vector<BrInstance>(3000);
  o._gen_field({2, -1});
  const BrChunkData fresh = make("10").gen({2, -1});
  EXPECT_EQ(o.out.inst.at("wheat:wheat"), fresh.inst.at("wheat:wheat"));
}

// --- clay village

TEST(BrMotion, VillageHousesAndCarsAreEachBuiltByExactlyOneChunk) {
  // Every site lies within 35 m of the origin, inside chunks -1..0; a house
  // sits on the border z = 0.
  std::vector<Vec3> houses, cars;
  for (int kx = -2; kx <= 1; ++kx)
    for (int ky = -2; ky <= 1; ++ky) {
      // The scan goes one chunk beyond the village on all sides, so a house or car that a
      // neighbour builds as well would raise the counts.
      const BrChunkData d = make("94").gen({kx, ky});
      if (const auto it = d.inst.find("pipe:clay"); it != d.inst.end())
        for (const BrInstance& i : it->second)
          if (pipe_r(i) > 2.5f && glm::length(i.xf.origin - Vec3(0.0f, i.xf.origin.y, 0.0f)) > 1.0f)
            houses.push_back(i.xf.origin);  // not the fountain's basin
      for (const BrShape& s : d.shapes)
        if (near(s.size, {3.2f, 1.4f, 1.6f}) && glm::length(Vec2(s.xf.origin.x, s.xf.origin.z)) < 40.0f)
          cars.push_back(s.xf.origin);
    }
  EXPECT_EQ(houses.size(), 15u);
  EXPECT_EQ(cars.size(), 6u);
  // The count alone would miss one house lacking and another built twice. Two copies from
  // neighbouring chunks would share a position, so all pairs must be at least 1 m apart.
  for (size_t a = 0; a < houses.size(); ++a)
    for (size_t b = a + 1; b < houses.size(); ++b) EXPECT_FALSE(near(houses[a], houses[b], 1.0f));
  for (size_t a = 0; a < cars.size(); ++a)
    for (size_t b = a + 1; b < cars.size(); ++b) EXPECT_FALSE(near(cars[a], cars[b], 1.0f));
}

TEST(BrMotion, RandomPiecesOnlyBeyondEightyMetresAndTerrainOnlyForTheHighDraw) {
  BrOut probe = make("94");
  int kinds[4] = {};
  for (int kx = -6; kx <= 6; ++kx)
    for (int ky = -6; ky <= 6; ++ky) {
      if (kx >= -1 && kx <= 0 && ky >= -1 && ky <= 0) continue;  // the village
      SCOPED_TRACE(at({kx, ky}));
      const BrChunkData d = make("94").gen({kx, ky});
      // The distance is that of the chunk's centre. Chunk (1, 0) has it at (72, 24), 75.9 m out,
      // and stays empty; chunk (1, 1) at (72, 72) is 101.8 m out and may get a piece.
      const bool far = std::hypot(kx * 48.0 + 24.0, ky * 48.0 + 24.0) >= 80.0;
      // The draw is repeated here to know which piece to expect, so its arguments and the limits
      // below must match the generator's. A draw of 0.3 gives kind 2, 0.47 gives kind 3, and 0.52
      // or more gives bare ground.
      const double j = BrBuild::h01(kx, ky, 332);
      const int kind = !far || j >= 0.52 ? 0 : j < 0.25 ? 1 : j < 0.45 ? 2 : 3;
      ++kinds[kind];
      EXPECT_EQ(d.surf.count("floor"), 1u);
      EXPECT_FALSE(d.hmap.empty());
      switch (kind) {
        case 0:
          EXPECT_EQ(d.surf.size(), 1u);
          EXPECT_TRUE(d.inst.empty());
          EXPECT_TRUE(d.shapes.empty());
          break;
        case 1: {
          ASSERT_EQ(d.shapes.size(), 1u);
          const BrShape& s = d.shapes[0];
          EXPECT_TRUE(near(s.size, {3.2f, 1.4f, 1.6f}));
          // the car stands on the hills
          EXPECT_NEAR(s.xf.origin.y - 0.7f, probe.hill_h(s.xf.origin.x, s.xf.origin.z), 0.01);
          break;
        }
        case 2:
          EXPECT_EQ(count_inst(d, "ball:glow"), 1u);
          EXPECT_EQ(d.surf.count("clay"), 1u);
          break;
        default:
          EXPECT_EQ(count_inst(d, "pipe:clay"), 4u);
          EXPECT_EQ(count_inst(d, "ball:clay"), 1u);
          EXPECT_TRUE(d.shapes.empty());
          break;
      }
    }
  // A kind that didn't turn up would leave its branch above untested.
  for (int k = 0; k < 4; ++k) EXPECT_GT(kinds[k], 0) << "kind " << k;
}

TEST(BrMotion, HillsAreFlatAboutTheVillageAndRiseBeyond) {
  const BrOut o = make("94");
  // The comparison is exact: within this radius the hills must add nothing at all, not just very
  // little. The points lie up to 43.9 m out, and (30, 30) is 42.4 m from the origin.
  for (const Vec2 p : {Vec2(0, 0), Vec2(30, 30), Vec2(-43.9f, 0), Vec2(0, 43.9f)}) EXPECT_EQ(o.hill_h(p.x, p.y), BrBuild::BASE_Y);
  double spread = 0.0;
  for (int q = 0; q < 16; ++q) {
    // Sixteen steps of 0.39 rad end at 5.85, just short of a full turn of 6.28, so the samples go
    // once round a circle of 150 m.
    const double a = q * 0.39;
    spread = std::max(spread, std::abs(o.hill_h(150 * std::cos(a), 150 * std::sin(a)) - BrBuild::BASE_Y));
  }
  EXPECT_GT(spread, 1.0);
  EXPECT_LT(spread, 15.0);
}

TEST(BrMotion, SirenPolesStandAtTheLevelsSirenPoints) {
  std::vector<Vec3> poles;
  for (int kx = -1; kx <= 0; ++kx)
    for (int ky = -1; ky <= 0; ++ky)
      for (const BrShape& s : make("94").gen({kx, ky}).shapes)
        if (near(s.size, {0.3f, 3.0f, 0.3f})) poles.push_back(s.xf.origin);
  ASSERT_EQ(poles.size(), 4u);
  // A pole is 3 m high and stands on the ground, so its centre is 1.5 m up. Just x and z are taken
  // from the siren point.
  for (const Vec3& s : *cat().find("94")->sirens)
    EXPECT_TRUE(std::any_of(poles.begin(), poles.end(), [&](const Vec3& p) { return near(p, {s.x, B + 1.5f, s.z}); }));
}

// --- the flat

TEST(BrFlat, PointsStandAtTheirFixturesOnTheFloor) {
  BrOut o = make("974");
  const BrChunkData d = o.landmark();
  struct Case {
    const char* tag;
    Vec3 pos;
  };
  ASSERT_EQ(d.exits.size(), 3u);
  for (const Case& c : {Case{"fridge", {9.3f, B, 1.4f}}, Case{"tap", {7.2f, B, 1.1f}}, Case{"computer", {12.0f, B, 1.3f}}}) {
    // A point must match in both its exit index and its position, while its place in the list
    // doesn't matter.
    const int e = *o.tag_exit(c.tag);
    EXPECT_TRUE(std::any_of(d.exits.begin(), d.exits.end(), [&](const BrExitPoint& p) { return p.exit == e && near(p.pos, c.pos); }))
        << c.tag;
  }
}

TEST(BrFlat, LiftedToysStandOverTheBed) {
  // The first bedroom's bed: 1.6 x 0.6 x 2.2 centred (1.1, 8.7), top 0.6 up.
  const BrChunkData d = make("974").landmark();
  int lifted = 0, floor = 0;
  for (const BrInstance& i : d.inst.at("ball:fabric")) {
    // Other fabric balls share this key, so bodies are picked out by their proportions. The scale
    // gives the size s, and half of it below the centre is the foot.
    const Vec3 s = i.xf.basis.scale();
    // toy bodies are s x s x 0.9 s, centred half their size over the foot
    if (std::abs(s.z - 0.9f * s.x) > 1e-4f || std::abs(s.y - s.x) > 1e-4f) continue;
    const float foot = i.xf.origin.y - 0.5f * s.x;
    if (std::abs(foot - (B + 0.6f)) < 1e-3f) {
      ++lifted;
      // These are the bed's edges: 1.1 - 0.8 and 1.1 + 0.8 along x, 8.7 - 1.1 and 8.7 + 1.1 along
      // z.
      EXPECT_GE(i.xf.origin.x, 0.3f);
      EXPECT_LE(i.xf.origin.x, 1.9f);
      EXPECT_GE(i.xf.origin.z, 7.6f);
      EXPECT_LE(i.xf.origin.z, 9.8f);
    } else {
      EXPECT_NEAR(foot, B, 1e-3f);
      ++floor;
    }
  }
  // The total shows that the filter by proportions found all the toys; the next two checks make
  // sure that both places occur.
  EXPECT_EQ(lifted + floor, 22);
  EXPECT_GT(lifted, 0);
  EXPECT_GT(floor, 0);
}
