/*
 * Checks the grid builder as a set of questions about cells: which zone a cell has, what stands on
 * its edges, how high its floor is, what light it carries and whether a ray gets through. Builders
 * come from level_build, which copies a catalogue record, or from uniform, which makes every
 * ordinary edge alike so that one edge rule can be tested by itself. The answers are asked for by
 * cell index, without building any chunk. Many tests therefore sweep large areas on both sides of
 * zero, where blocks and the light map have to wrap by floor division. Sweeps that skip cells
 * often count what they did check, so that they cannot pass on nothing.
 */
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorl;

namespace {

// Built on the first call and shared by all tests, so its records are handed out as const and have
// to be copied before a change.
const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// A builder over a catalogue level with its own light map (first visit).
BrBuild level_build(const std::string& id, BrEpochs eps = {}, void (*edit)(BrLevel&) = nullptr) {
  // The id must be in the catalogue, since the result of find is dereferenced at once. The copy
  // keeps an edit from reaching other tests.
  auto l = std::make_shared<BrLevel>(*cat().find(id));
  // The edit comes before the light map and the builder are made, so both see the changed record.
  if (edit) edit(*l);
  auto m = BrLightMap::make(*l, cat().index_of(id), 1);
  return BrBuild(l, m, std::move(eps));
}

// A level whose every edge outside the corridor and hall rules follows one
// chance: pw 1 and pd 0 walls every edge, pd 1 makes every wall a doorway,
// crawl 1 every doorway a crawl hole, pw 0 opens everything. The entry sits
// far away so its clear area plays no part.
BrBuild uniform(double pw, double pd, double crawl, double cell = 3.2) {
  auto l = std::make_shared<BrLevel>();
  l->id = "uniform";
  l->layout = "rooms";
  l->pw = pw;
  l->pd = pd;
  l->crawl = crawl;
  l->cell = cell;
  l->entry = {1000, 1000};
  // A fresh light map is enough here, because the tests that use this helper ask about edges,
  // sight and wall spots, not lamps.
  return BrBuild(l, std::make_shared<BrLightMap>());
}

constexpr double B = BrBuild::BASE_Y;

}  // namespace

// C++ division rounds toward zero, which would put cell -1 in block 0 with remainder -1. These
// helpers give block -1 and remainder 7 instead, and -9 = -2 * 8 + 7 lands in block -2. Without
// that, the blocks on either side of zero would run into each other.
TEST(BrGridMath, FloorDivisionAndRemainderAgreeOnNegatives) {
  struct Case {
    int64_t a, n, q, r;
  };
  const Case cases[] = {{-1, 8, -1, 7}, {-8, 8, -1, 0}, {-9, 8, -2, 7}, {0, 8, 0, 0},
                        {7, 8, 0, 7},   {8, 8, 1, 0},   {-1, 64, -1, 63}, {-65, 64, -2, 63}};
  for (const Case& c : cases) {
    EXPECT_EQ(floor_div(c.a, c.n), c.q) << c.a << "/" << c.n;
    EXPECT_EQ(mod(c.a, c.n), c.r) << c.a << " mod " << c.n;
    EXPECT_EQ(floor_div(c.a, c.n) * c.n + mod(c.a, c.n), c.a);
  }
}

TEST(BrGridMath, PickNeverChoosesPastTheLastOption) {
  struct Case {
    double h;
    int n, want;
  };
  const Case cases[] = {{0.0, 4, 0}, {0.2499, 4, 0}, {0.25, 4, 1}, {0.999, 4, 3}, {1.0, 4, 3}, {1.0, 1, 0}, {0.5, 3, 1}};
  for (const Case& c : cases) EXPECT_EQ(pick(c.h, c.n), c.want) << c.h << " of " << c.n;
}

TEST(BrBuild, NegativeCellsUseFloorBlocksAndWrapTheLightMap) {
  auto l = std::make_shared<BrLevel>(*cat().find("0"));
  auto m = std::make_shared<BrLightMap>();
  // The map holds 64 x 64 cells of two bytes, lamp state first and variant second. Cell (63, 63)
  // is the last one, at bytes 8190 and 8191.
  m->bytes[(63 * 64 + 63) * 2] = BrLightMap::FLICKER;
  m->bytes[(63 * 64 + 63) * 2 + 1] = 255;
  BrBuild b(l, m, BrEpochs{{{-1, -1}, 5}});
  struct Case {
    int gi, gj;
    int64_t ep;
    int lit, lvar;
  };
  // Epochs go by blocks of 8 cells, lamps by a map that repeats after 64. Cell (-8, -8) is still
  // in block (-1, -1) and gets 5 * 977, while (-9, -1) is in the next block and gets 0. Cells -1,
  // 63 and -65 all wrap to map index 63, so they share a lamp although their epochs differ.
  const Case cases[] = {{-1, -1, 5 * 977, 128, 255}, {-8, -8, 5 * 977, 0, 0}, {-9, -1, 0, 0, 0},
                        {0, 0, 0, 0, 0},             {63, 63, 0, 128, 255},   {-65, -65, 0, 128, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(b.ep(c.gi, c.gj), c.ep) << c.gi << "," << c.gj;
    EXPECT_EQ(b.lit(c.gi, c.gj), c.lit) << c.gi << "," << c.gj;
    EXPECT_EQ(b.lvar(c.gi, c.gj), c.lvar) << c.gi << "," << c.gj;
  }
  // The epoch is added to the salt, so the same cell draws a new number once its block's epoch
  // changes.
  EXPECT_EQ(b.hl(-1, -1, 20), BrBuild::h01(-1, -1, 20 + 5 * 977));
}

TEST(BrBuild, ReadsTheRecordWithItsDefaults) {
  BrBuild lobby = level_build("0");
  EXPECT_EQ(lobby.layout, BrBuild::Layout::REGIONS);
  EXPECT_EQ(lobby.decor, BrBuild::Decor::LOBBY);
  EXPECT_TRUE(lobby.shift);
  EXPECT_TRUE(lobby.has_lights);
  // A record without a second lamp colour falls back to the first one.
  EXPECT_EQ(lobby.lcol2, lobby.lcol);
  BrBuild cave = level_build("8");
  EXPECT_TRUE(cave.has_lights) << "caves glow without lamps";
  EXPECT_TRUE(cave.displace);
  EXPECT_FALSE(level_build("6").has_lights);
  EXPECT_EQ(level_build("2").lcol2, Vec3(1.0f, 0.6f, 0.25f));
  EXPECT_EQ(level_build("6").decor, BrBuild::Decor::NONE) << "\"dark\" has no zone rules";
  EXPECT_EQ(level_build("!").length, 3334);
  // Neither the empty record nor the null light map may stop the builder. The record's gaps are
  // filled with defaults, and without a map every lamp lookup gives 0, even though has_lights is
  // true.
  BrBuild bare(std::make_shared<BrLevel>(), nullptr);
  EXPECT_EQ(bare.cell, 3.2);
  EXPECT_EQ(bare.H, 2.75);
  EXPECT_EQ(bare.entry_cell, (BrCell{3, 3}));
  EXPECT_EQ(bare.lcol, Vec3(1.0f));
  EXPECT_EQ(bare.amb, Vec3(0.03f));
  EXPECT_TRUE(bare.has_lights) << "the builder reads a missing p_lit as 0.8";
  EXPECT_EQ(bare.lit(5, 5), 0) << "no light map, no lamps";
  EXPECT_EQ(bare.length, 100);
  EXPECT_EQ(lobby.noise().seed(), 11u);
  EXPECT_EQ(lobby.noise().octaves, 5);
}

TEST(BrBuild, WithoutShiftEpochsChangeNothing) {
  BrEpochs eps;
  // The 50 keeps the sum positive: its lowest value is -21 - 9 + 50 = 20. The remainder is then 0
  // to 10 and each epoch 1 to 11, so no block is left at epoch 0. Blocks -3 to 3 cover the swept
  // cells -24 to 23 and one block beyond.
  for (int cx = -3; cx <= 3; ++cx)
    for (int cz = -3; cz <= 3; ++cz) eps[{cx, cz}] = 1 + (cx * 7 + cz * 3 + 50) % 11;
  for (const char* id : {"1", "2", "3", "4", "5", "37"}) {
    BrBuild a = level_build(id), b = level_build(id, eps);
    for (int gj = -24; gj < 24; ++gj)
      for (int gi = -24; gi < 24; ++gi) {
        ASSERT_EQ(a.zone(gi, gj), b.zone(gi, gj)) << id << " " << gi << "," << gj;
        ASSERT_EQ(a.wall_e(gi, gj), b.wall_e(gi, gj)) << id << " " << gi << "," << gj;
        ASSERT_EQ(a.wall_s(gi, gj), b.wall_s(gi, gj)) << id << " " << gi << "," << gj;
        ASSERT_EQ(a.cell_light(gi, gj), b.cell_light(gi, gj)) << id << " " << gi << "," << gj;
      }
  }
}

TEST(BrBuild, OnShiftingLevelsOnlyTheBlockSaltsFollowTheEpoch) {
  // Every decor with zone rules, made to shift; each block gets epoch 1.
  BrEpochs eps;
  // Blocks -8 to 7 are exactly the cells -64 to 63 swept below, so no compared cell falls back to
  // epoch 0.
  for (int cx = -8; cx < 8; ++cx)
    for (int cz = -8; cz < 8; ++cz) eps[{cx, cz}] = 1;
  struct Case {
    const char* id;
    BrZone fixed;  // decided by a salt without epoch: same cells under both tables
    bool follows;  // some zone decided by a salt with epoch moves
  };
  const Case cases[] = {{"0", Z_NONE, true},  {"1", Z_STORE, true}, {"2", Z_HEAT, true},
                        {"3", Z_NONE, true},  {"5", Z_BEV, false},  {"37", Z_PIT, true}};
  for (const Case& c : cases) {
    auto shifting = [](BrLevel& l) { l.shift = true; };
    BrBuild a = level_build(c.id, {}, shifting), b = level_build(c.id, eps, shifting);
    int moved = 0;
    for (int gj = -64; gj < 64; ++gj)
      for (int gi = -64; gi < 64; ++gi) {
        const BrZone za = a.zone(gi, gj), zb = b.zone(gi, gj);
        // Counts cells whose zone differs between the two tables. A level that follows the epoch
        // needs at least one; level 5, whose zones do not depend on it, must have none.
        moved += za != zb;
        if (c.fixed == Z_NONE) continue;
        // A store room yields only to a white block, which moves with the epoch.
        if (c.fixed == Z_STORE && (za == Z_WHITE || zb == Z_WHITE)) continue;
        // Compares membership in the fixed zone, not the whole zone, so other zones may still move
        // around it.
        ASSERT_EQ(za == c.fixed, zb == c.fixed) << c.id << " " << gi << "," << gj;
      }
    EXPECT_EQ(moved > 0, c.follows) << c.id;
  }
}

TEST(BrBuild, CorridorRunsFromCellZeroToItsLengthWithSideRooms) {
  BrBuild b = level_build("!", {}, [](BrLevel& l) { l.length = 30; });
  struct Used {
    int gi, gj;
    bool used;
  };
  // With length 30 the corridor has 31 cells, 0 to 30 inclusive. North rooms lie in row -1, one of
  // them at cells 5 to 7; the south room starts at cell 17 in row 1. Rows 2 and -2 are past the
  // rooms and unused.
  const Used used[] = {{-1, 0, false}, {0, 0, true},   {30, 0, true},   {31, 0, false}, {5, -1, true},
                       {7, -1, true},  {5, 1, false},  {4, -1, false},  {8, -1, false}, {17, 1, true},
                       {17, -1, false}, {29, -1, true}, {6, 2, false},  {6, -2, false}};
  for (const Used& u : used) EXPECT_EQ(b.used(u.gi, u.gj), u.used) << u.gi << "," << u.gj;
  struct Edge {
    int gi, gj;
    bool east;
    BrEdge want;
  };
  // An edge belongs to the cell west or north of it. The corridor's start is therefore the east
  // edge of cell -1, and a north room's doorways are south edges of row -1, while the south room's
  // are south edges of row 0. Two unused neighbours have no wall between them.
  const Edge edges[] = {
      {30, 0, true, E_WALL},   // the end of the corridor
      {-1, 0, true, E_WALL},   // its start
      {10, 0, true, E_OPEN},   // along the corridor
      {5, -1, false, E_DOOR},  // north room: two doorways with a wall between
      {6, -1, false, E_WALL},  {7, -1, false, E_DOOR}, {5, -1, true, E_OPEN}, {7, -1, true, E_WALL},
      {17, 0, false, E_DOOR},  // south room
      {18, 0, false, E_WALL},  {19, 0, false, E_DOOR}, {5, 0, false, E_WALL}, {10, 0, false, E_WALL},
      {40, 0, true, E_OPEN},   // neither cell used
  };
  for (const Edge& e : edges)
    EXPECT_EQ(e.east ? b.wall_e(e.gi, e.gj) : b.wall_s(e.gi, e.gj), e.want)
        << e.gi << "," << e.gj << (e.east ? " east" : " south");
  EXPECT_EQ(b.entry_pos(), Vec3(4.5f, float(B + 0.1), 1.5f));
}

TEST(BrBuild, HallsHaveBallroomsWithOneDoorNorthAndSouth) {
  BrBuild b = level_build("5");
  // Hall block (1, 0) is always a ballroom: cells 7..11 by 1..3.
  for (int gi = 7; gi <= 11; ++gi)
    for (int gj = 1; gj <= 3; ++gj) {
      EXPECT_EQ(b.zone(gi, gj), Z_BEV) << gi << "," << gj;
      EXPECT_TRUE(b.used(gi, gj));
      EXPECT_EQ(b.chh(gi, gj), 5.6);
    }
  // Row 0's south edge is the ballroom's north side and row 3's is its south side. The doorway
  // sits in column 9, the middle of 7 to 11.
  for (int gi = 7; gi <= 11; ++gi) {
    EXPECT_EQ(b.wall_s(gi, 0), gi == 9 ? E_DOOR : E_WALL) << gi;
    EXPECT_EQ(b.wall_s(gi, 3), gi == 9 ? E_DOOR : E_WALL) << gi;
  }
  EXPECT_EQ(b.wall_e(6, 2), E_WALL);
  EXPECT_EQ(b.wall_e(8, 2), E_OPEN);
  // One lamp in the middle column serves the room, which is why the neighbouring cell 8 is off.
  // Its z is 8 - 1.6 = 6.4, the line between rows 1 and 2, and it hangs 1.3 m below the 5.6 m
  // ceiling.
  EXPECT_EQ(b.cell_light(9, 2).pos, Vec3(9.5f * 3.2f, float(B + 4.3), 2.5f * 3.2f - 1.6f));
  EXPECT_FALSE(b.cell_light(8, 2).on);
  EXPECT_EQ(b.entry_pos(), Vec3(1.5f * 3.2f, float(B + 0.1), 0.5f * 3.2f));
}

// A crawl hole counts as closed here although sight can pass through it. Steps have to be one cell
// along one axis; a diagonal, a zero step and a double step are refused even on open ground.
TEST(BrBuild, PassableOnlyThroughOpenEdgesAndDoorways) {
  struct Case {
    const char* what;
    double pw, pd, crawl;
    bool pass;
  };
  const Case cases[] = {{"open", 0.0, 0.0, 0.0, true},
                        {"wall", 1.0, 0.0, 0.0, false},
                        {"doorway", 1.0, 1.0, 0.0, true},
                        {"crawl hole", 1.0, 1.0, 1.0, false}};
  const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const Case& c : cases) {
    BrBuild b = uniform(c.pw, c.pd, c.crawl);
    for (const auto& d : dirs) EXPECT_EQ(b.passable(4, 4, d[0], d[1]), c.pass) << c.what << " " << d[0] << "," << d[1];
  }
  BrBuild open = uniform(0.0, 0.0, 0.0);
  EXPECT_FALSE(open.passable(4, 4, 1, 1)) << "diagonal";
  EXPECT_FALSE(open.passable(4, 4, 0, 0));
  EXPECT_FALSE(open.passable(4, 4, 2, 0));
  BrBuild corridor = level_build("!");
  EXPECT_FALSE(corridor.passable(0, 0, -1, 0)) << "into an unused cell";
  // The step north from (5, 0) crosses the south edge of (5, -1), a doorway. From (6, 0) the same
  // step meets the wall between the two doorways.
  EXPECT_TRUE(corridor.passable(5, 0, 0, -1)) << "into a side room by its doorway";
  EXPECT_FALSE(corridor.passable(6, 0, 0, -1));
}

TEST(BrBuild, SightPassesOpeningsOnlyWithinTheirSize) {
  // Cells of 3.2 m: the edge centre lies 1.6 m along it.
  struct Case {
    const char* what;
    double pd, crawl;  // every edge a wall, doorway or crawl hole
    double along;      // offset along the edge from the cell start
    double ly, py;     // heights above the base at the two ends
    bool seen;
  };
  // The cases sit just on either side of each limit: a doorway is 0.55 m to each side of the
  // centre and 2.1 m high, a crawl hole 0.45 m and 1.3 m.
  const Case cases[] = {
      {"doorway centre", 1, 0, 1.6, 1.0, 1.0, true},
      {"doorway just inside", 1, 0, 1.6 + 0.54, 1.0, 1.0, true},
      {"doorway just outside", 1, 0, 1.6 + 0.56, 1.0, 1.0, false},
      {"doorway other side", 1, 0, 1.6 - 0.56, 1.0, 1.0, false},
      {"doorway under lintel", 1, 0, 1.6, 2.09, 2.09, true},
      {"doorway over lintel", 1, 0, 1.6, 2.11, 2.11, false},
      {"doorway crossed low on a rising ray", 1, 0, 1.6, 1.0, 3.0, true},    // 2.0 at the edge
      {"doorway crossed high on a rising ray", 1, 0, 1.6, 1.5, 3.0, false},  // 2.25 at the edge
      {"crawl centre", 1, 1, 1.6, 0.5, 0.5, true},
      {"crawl just inside", 1, 1, 1.6 - 0.44, 0.5, 0.5, true},
      {"crawl just outside", 1, 1, 1.6 + 0.46, 0.5, 0.5, false},
      {"crawl under top", 1, 1, 1.6, 1.29, 1.29, true},
      {"crawl over top", 1, 1, 1.6, 1.31, 1.31, false},
      {"wall", 0, 0, 1.6, 0.5, 0.5, false},
  };
  for (const Case& c : cases) {
    BrBuild b = uniform(1.0, c.pd, c.crawl);
    // East across x = 3.2, west back across it, south across z = 3.2, north back.
    EXPECT_EQ(b.vis(1.6, B + c.ly, c.along, 4.8, B + c.py, c.along), c.seen) << c.what << " east";
    EXPECT_EQ(b.vis(4.8, B + c.ly, c.along, 1.6, B + c.py, c.along), c.seen) << c.what << " west";
    EXPECT_EQ(b.vis(c.along, B + c.ly, 1.6, c.along, B + c.py, 4.8), c.seen) << c.what << " south";
    EXPECT_EQ(b.vis(c.along, B + c.ly, 4.8, c.along, B + c.py, 1.6), c.seen) << c.what << " north";
  }
  BrBuild walls = uniform(1.0, 0.0, 0.0);
  // A ray that stays in its cell crosses no edge, so walls around it do not matter. On open ground
  // there is no height limit either, hence the 9 m.
  EXPECT_TRUE(walls.vis(0.1, B + 1, 0.1, 3.1, B + 1, 3.1)) << "inside one cell";
  EXPECT_TRUE(uniform(0.0, 0.0, 0.0).vis(1.6, B + 9, 1.6, 30.0, B + 9, -20.0)) << "open ground";
  EXPECT_FALSE(walls.vis(1.6, B + 1, 1.6, 1.6, B + 1, 1.6 + 3.2 * 5)) << "several walls";
}

TEST(BrBuild, ARayThroughACornerStepsInZFirst) {
  // Maze edges on 2 m cells: each cell opens either east or south. A ray from
  // a cell centre to the centre of its south-east neighbour meets the corner
  // exactly; it must cross the south edge first, then the east edge below.
  auto l = std::make_shared<BrLevel>();
  l->layout = "maze";
  l->loops = 0.0;
  // With 2 m cells the centres are whole numbers and the ray meets the corner exactly. Sizes such
  // as 3.2 have no exact binary form, and rounding could then decide which edge comes first.
  l->cell = 2.0;
  l->entry = {1000, 1000};
  BrBuild b(l, std::make_shared<BrLightMap>());
  int z_first_only = 0, x_first_only = 0;
  for (int gj = 0; gj < 30; ++gj)
    for (int gi = 0; gi < 30; ++gi) {
      // Each path takes two edges. South first uses this cell's south edge and then the east edge
      // of the cell below; east first uses the east edge and then the south edge of the cell to
      // the right.
      const bool z_path = b.wall_s(gi, gj) == E_OPEN && b.wall_e(gi, gj + 1) == E_OPEN;
      const bool x_path = b.wall_e(gi, gj) == E_OPEN && b.wall_s(gi + 1, gj) == E_OPEN;
      // Where both paths are open, or both closed, the result says nothing about the order.
      if (z_path == x_path) continue;
      const bool seen = b.vis(gi * 2.0 + 1.0, B + 1, gj * 2.0 + 1.0, gi * 2.0 + 3.0, B + 1, gj * 2.0 + 3.0);
      ASSERT_EQ(seen, z_path) << gi << "," << gj;
      (z_path ? z_first_only : x_first_only)++;
    }
  // Both kinds of cell have to occur. With south-first cells alone, a ray that tried either path
  // would also pass.
  EXPECT_GT(z_first_only, 0);
  EXPECT_GT(x_first_only, 0);
}

TEST(BrBuild, WallSpotsWrapTheirPick) {
  BrBuild walls = uniform(1.0, 0.0, 0.0);
  const float c = 3.2f, f = float(B);
  struct Case {
    int pick;
    Vec3 pos, normal;
  };
  // The candidates are listed south, north, east, west, and the pick wraps by floor remainder: -1
  // becomes 3, -6 becomes 2 and 9 becomes 1. A spot lies at floor height, halfway along the edge
  // and 0.09 m inside the cell, with its normal pointing into the cell.
  const Case cases[] = {{0, {2.5f * c, f, 3 * c - 0.09f}, {0, 0, -1}},  // south
                        {1, {2.5f * c, f, 2 * c + 0.09f}, {0, 0, 1}},   // north
                        {2, {3 * c - 0.09f, f, 2.5f * c}, {-1, 0, 0}},  // east
                        {3, {2 * c + 0.09f, f, 2.5f * c}, {1, 0, 0}},   // west
                        {-1, {2 * c + 0.09f, f, 2.5f * c}, {1, 0, 0}},
                        {-6, {3 * c - 0.09f, f, 2.5f * c}, {-1, 0, 0}},
                        {9, {2.5f * c, f, 2 * c + 0.09f}, {0, 0, 1}}};
  for (const Case& k : cases) {
    auto s = walls.wall_spot(2, 2, k.pick);
    ASSERT_TRUE(s) << k.pick;
    EXPECT_EQ(s->pos, k.pos) << k.pick;
    EXPECT_EQ(s->normal, k.normal) << k.pick;
  }
  EXPECT_FALSE(uniform(0.0, 0.0, 0.0).wall_spot(2, 2)) << "no walls";
  // With no solid wall there is nothing to wrap the pick over, so the result has to be empty for a
  // negative pick too.
  EXPECT_FALSE(uniform(1.0, 1.0, 0.0).wall_spot(2, 2, -3)) << "doorways give no spot";
  // A corridor cell has two walls, south then north.
  BrBuild corridor = level_build("!");
  // The pick wraps over the walls that exist, not over four sides: with two of them, -5 gives 1,
  // the north wall.
  for (int pick = -5; pick <= 5; ++pick) {
    auto s = corridor.wall_spot(2, 0, pick);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->normal.z, mod(pick, 2) == 0 ? -1.0f : 1.0f) << pick;
  }
}

TEST(BrBuild, TheEntryAreaIsClearOnEveryGridLevel) {
  for (const auto& id : cat().order) {
    const BrLevel& rec = *cat().find(id);
    // The entry rules tested here are for grid levels, so records of other generators are left
    // out.
    if (*rec.gen != "grid") continue;
    BrBuild b = level_build(id);
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj) {
        const int gi = rec.entry.i + di, gj = rec.entry.j + dj;
        const BrZone z = b.zone(gi, gj);
        EXPECT_NE(z, Z_STORE) << id << " " << gi << "," << gj;
        EXPECT_NE(z, Z_PIT) << id << " " << gi << "," << gj;
        // Deep water may reach into the entry area, so its sunk floor is exempt; every other zone
        // there has to be level.
        if (z != Z_DEEP) {
          EXPECT_EQ(b.fy(gi, gj), 0.0) << id << " " << gi << "," << gj;
        }
      }
  }
}

TEST(BrBuild, SunkFloorsOnlyOnSunkLevels) {
  BrBuild pool = level_build("37");
  int sunk = 0, deep = 0;
  for (int gj = -40; gj < 40; ++gj)
    for (int gi = -40; gi < 40; ++gi) {
      const double f = pool.fy(gi, gj);
      const BrZone z = pool.zone(gi, gj);
      if (z == Z_DEEP) {
        EXPECT_EQ(f, -0.75);
        ++deep;
      } else if (z == Z_PIT) {
        EXPECT_EQ(f, -0.9);
      } else {
        // Outside deep and pit cells the floor has just two heights, level or 0.35 m down.
        EXPECT_TRUE(f == 0.0 || f == -0.35) << f;
        sunk += f < 0;
        // sunk patches are 2 x 2 cells
        if (pool.zone(gi ^ 1, gj) != Z_DEEP && pool.zone(gi ^ 1, gj) != Z_PIT && !pool._in_clear(gi ^ 1, gj) &&
            !pool._in_clear(gi, gj)) {
          EXPECT_EQ(f, pool.fy(gi ^ 1, gj)) << gi << "," << gj;
        }
      }
    }
  EXPECT_GT(sunk, 0);
  EXPECT_GT(deep, 0);
  BrBuild lobby = level_build("0");
  for (int gi = -20; gi < 20; ++gi) EXPECT_EQ(lobby.fy(gi, gi * 3), 0.0);
}

TEST(BrBuild, EverySingleDoorRoomHasExactlyOneDoorway) {
  for (const auto& id : cat().order) {
    if (*cat().find(id)->gen != "grid") continue;
    BrBuild b = level_build(id);
    int rooms = 0;
    for (int gj = -120; gj < 120; ++gj)
      for (int gi = -120; gi < 120; ++gi) {
        const BrZone z = b.zone(gi, gj);
        if (z != Z_MANILA && z != Z_STORE) continue;
        const BrZone nb[4] = {b.zone(gi + 1, gj), b.zone(gi - 1, gj), b.zone(gi, gj + 1), b.zone(gi, gj - 1)};
        bool lone = true;
        // Two such rooms side by side share an edge, and the doorway of one would be counted for
        // the other, so rooms with a neighbour of either kind are passed over.
        for (BrZone n : nb) lone = lone && n != Z_MANILA && n != Z_STORE;
        if (!lone) continue;
        // The four sides in the order east, west, south, north; the west and north ones are stored
        // with the neighbouring cells.
        const BrEdge e[4] = {b.wall_e(gi, gj), b.wall_e(gi - 1, gj), b.wall_s(gi, gj), b.wall_s(gi, gj - 1)};
        int doors = 0, walls = 0;
        for (BrEdge x : e) {
          doors += x == E_DOOR;
          walls += x == E_WALL;
        }
        // One doorway and three walls account for all four sides, so neither an open edge nor a
        // crawl hole can slip through.
        ASSERT_EQ(doors, 1) << id << " " << gi << "," << gj;
        ASSERT_EQ(walls, 3) << id << " " << gi << "," << gj;
        ++rooms;
      }
    // These two levels must yield rooms, or the checks above would prove nothing. Other grid
    // levels may have none.
    if (id == "0" || id == "1") {
      EXPECT_GT(rooms, 10) << id;  // manila rooms, store rooms
    }
  }
}

TEST(BrBuild, LobbyZonesKeepToTheirBlocks) {
  BrBuild b = level_build("0");
  // Blocks (1, 0) and (-1, 0) always hold a manila room, somewhere in 2..5.
  for (int bx : {1, -1}) {
    int manila = 0;
    // Scans the whole 8 x 8 block, not just its middle, so a second manila room or one near the
    // border would be caught. Block -1 covers cells -8 to -1.
    for (int li = 0; li < 8; ++li)
      for (int lj = 0; lj < 8; ++lj)
        if (b.zone(bx * 8 + li, lj) == Z_MANILA) {
          ++manila;
          EXPECT_TRUE(li >= 2 && li <= 5 && lj >= 2 && lj <= 5);
        }
    EXPECT_EQ(manila, 1) << bx;
  }
  // A red room fills the 4 x 4 middle of its block; only a manila room may
  // stand in it. Never in the entry block.
  int red_blocks = 0;
  for (int by = -20; by < 20; ++by)
    for (int bx = -20; bx < 20; ++bx) {
      int red = 0, inside = 0;
      for (int lj = 0; lj < 8; ++lj)
        for (int li = 0; li < 8; ++li) {
          const BrZone z = b.zone(bx * 8 + li, by * 8 + lj);
          const bool mid = li >= 2 && li <= 5 && lj >= 2 && lj <= 5;
          red += z == Z_RED;
          // A manila room takes its cell from the red zone, so both are counted: the 4 x 4 middle
          // has to come to 16.
          if (mid) inside += z == Z_RED || z == Z_MANILA;
          if (z == Z_RED) {
            EXPECT_TRUE(mid) << bx << "," << by;
          }
        }
      if (red == 0) continue;
      ++red_blocks;
      EXPECT_EQ(inside, 16) << bx << "," << by;
      EXPECT_FALSE(bx == 0 && by == 0);
    }
  EXPECT_GT(red_blocks, 0);
}

TEST(BrBuild, CellLightsFollowZoneDecorAndLamp) {
  BrBuild lobby = level_build("0");
  int lamps = 0;
  for (int gj = -80; gj < 80; ++gj)
    for (int gi = -80; gi < 80; ++gi) {
      const BrCellLight c = lobby.cell_light(gi, gj);
      const BrZone z = lobby.zone(gi, gj);
      // A manila room has its own light colour and ignores the lamp state, so the lamp checks
      // below do not apply to it.
      if (z == Z_MANILA) {
        EXPECT_EQ(c.col, Vec3(0.6f, 0.3f, 0.09f));
        EXPECT_EQ(c.down, 0.0f);
        continue;
      }
      ASSERT_EQ(c.on, lobby.lit(gi, gj) != 0) << gi << "," << gj;
      if (!c.on) continue;
      ++lamps;
      // A flickering lamp reads 128 and shines at 0.6, a steady one at full strength. Red rooms
      // halve that again, so a flickering lamp there ends at 0.3 of the red colour.
      const float k = lobby.lit(gi, gj) < 200 ? 0.6f : 1.0f;
      const Vec3 want = z == Z_RED ? Vec3(1.0f, 0.1f, 0.07f) * (k * 0.5f) : lobby.lcol * k;
      EXPECT_EQ(c.col, want) << gi << "," << gj;
      EXPECT_EQ(c.down, 1.0f);
      EXPECT_FLOAT_EQ(c.pos.x, (gi + 0.4f) * 3.2f);
      EXPECT_FLOAT_EQ(c.pos.y, float(B + 2.75 - 0.05));
    }
  EXPECT_GT(lamps, 1000);
  // Variant lamps take the second colour.
  BrBuild pipes = level_build("2");
  bool saw_variant = false;
  for (int gi = 0; gi < 64 && !saw_variant; ++gi)
    for (int gj = 0; gj < 64; ++gj)
      if (pipes.lit(gi, gj) == 255 && pipes.lvar(gi, gj) > 0) {
        EXPECT_EQ(pipes.cell_light(gi, gj).col, pipes.lcol2);
        saw_variant = true;
        break;
      }
  EXPECT_TRUE(saw_variant);
  // Caves ignore the light map and glow from the floor; dark levels stay dark.
  BrBuild cave = level_build("8");
  int glows = 0;
  // The glow is drawn by chance, so the count has a range: 6 to 34 of 100 cells.
  for (int gi = 0; gi < 100; ++gi) {
    const BrCellLight c = cave.cell_light(gi, 0);
    if (!c.on) continue;
    ++glows;
    EXPECT_FLOAT_EQ(c.pos.y, float(B + 0.4));
    EXPECT_EQ(c.down, 0.0f);
  }
  EXPECT_GT(glows, 5);
  EXPECT_LT(glows, 35);
  BrBuild dark = level_build("6");
  for (int gi = -30; gi < 30; ++gi) EXPECT_FALSE(dark.cell_light(gi, -gi).on);
  // Hotel sconces hang on the hall walls, pool lamps under the ceiling.
  BrBuild hotel = level_build("5");
  for (int gj = 1; gj < 4; ++gj) {
    const BrCellLight c = hotel.cell_light(0, gj);
    // Not every cell has a lamp, so the position is checked just where one is on.
    if (c.on) {
      EXPECT_FLOAT_EQ(c.pos.x, 0.3f);
    }
  }
  BrBuild pool = level_build("37");
  for (int gi = 0; gi < 20; ++gi) {
    const BrCellLight c = pool.cell_light(gi, 2);
    if (c.on) {
      EXPECT_FLOAT_EQ(c.pos.y, float(B + 4.2 - 0.7));
    }
  }
  EXPECT_FALSE(level_build("!").cell_light(3, 5).on) << "unused cells have no lamp";
}

TEST(BrBuild, TagsPointAtTheLastEntryWithThatTag) {
  BrBuild city = level_build("11");
  EXPECT_EQ(city.tag_exit("drink"), 5);
  EXPECT_EQ(city.tag_exit("tap"), 4);
  EXPECT_FALSE(city.tag_exit("manila"));
  // Level 4's own exits fill indexes 0 to 6, so the added entry gets 7. A search from the front
  // that stopped at an earlier match would not return it.
  BrBuild twice = level_build("4", {}, [](BrLevel& l) {
    BrExitDef e;
    e.tag = "drink";
    l.exits.push_back(e);
  });
  EXPECT_EQ(twice.tag_exit("drink"), 7);
}
