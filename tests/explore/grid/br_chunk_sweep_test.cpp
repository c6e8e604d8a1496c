// Properties every grid chunk must hold, over every grid level and the 9 x 9
// chunks around the origin. The chunks are built once for the whole suite.
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "support/br_chunk_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quorl;

namespace {

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// A level that names no generator counts as a grid level, hence the default in value_or. The ids
// keep the catalogue's order.
std::vector<std::string> grid_levels() {
  std::vector<std::string> ids;
  for (const std::string& id : cat().order)
    if (cat().find(id)->gen.value_or("grid") == "grid") ids.push_back(id);
  return ids;
}

struct Built {
  std::string id;
  BrKey k;
  BrChunkData d;
};

// Builds 81 chunks per grid level once and shares them through a static pointer. The tests only
// read the list, so they can run in any order; a test that changed a chunk would alter what the
// later ones see.
class BrChunkSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    all = new std::vector<Built>();
    for (const std::string& id : grid_levels()) {
      auto level = std::make_shared<const BrLevel>(*cat().find(id));
      auto lmap = BrLightMap::make(*level, cat().index_of(id), 1);
      for (int kx = -4; kx <= 4; ++kx)
        for (int ky = -4; ky <= 4; ++ky) {
          // A fresh builder per chunk keeps the output of one chunk out of the next.
          BrOut b(level, lmap);
          all->push_back({id, {kx, ky}, b.gen({kx, ky})});
        }
    }
  }
  static void TearDownTestSuite() {
    delete all;
    all = nullptr;
  }
  static std::vector<Built>* all;
};
std::vector<Built>* BrChunkSweep::all = nullptr;

std::string where(const Built& b, const std::string& mat = "") {
  return "level " + b.id + " chunk (" + std::to_string(b.k.first) + ", " + std::to_string(b.k.second) + ") " + mat;
}

}  // namespace

TEST(BrChunkLevels, TwelveGridLevels) { EXPECT_EQ(grid_levels().size(), 12u); }

TEST_F(BrChunkSweep, IndicesAreTrianglesInRange) {
  for (const Built& b : *all) br_checks::triangles_in_range(b.d, where(b));
}

TEST_F(BrChunkSweep, ChannelsAreAsLongAsThePositions) {
  for (const Built& b : *all) br_checks::channels_as_long_as_positions(b.d, where(b));
}

TEST_F(BrChunkSweep, NormalsAreUnitLength) {
  for (const Built& b : *all) br_checks::unit_normals(b.d, where(b));
}

TEST_F(BrChunkSweep, ColoursAreFinite) {
  for (const Built& b : *all) br_checks::finite_colours(b.d, where(b));
}

TEST_F(BrChunkSweep, CollisionBoxesHaveSize) {
  for (const Built& b : *all) br_checks::boxes_have_size(b.d, where(b));
}

TEST_F(BrChunkSweep, TrianglesFaceTheirStoredNormals) {
  for (const Built& b : *all) br_checks::triangles_face_their_normals(b.d, where(b));
}

TEST_F(BrChunkSweep, MaterialsExistInTheLevelOrTheStandardSet) {
  for (const Built& b : *all) br_checks::known_materials(b.d, *cat().find(b.id), where(b));
}

// A wall on the border of two chunks must be built by exactly one of them, or its boxes would be
// doubled. The chunk to the west or north owns it, so this test looks for thin boxes centred on a
// chunk's own west and north borders and expects none, then counts those that the west neighbour
// put on the shared line.
TEST_F(BrChunkSweep, BorderWallsComeOnlyFromTheWestOrNorthChunk) {
  std::map<std::pair<std::string, BrKey>, const Built*> by;
  // The map points into the suite's list, which does not grow after the set-up, so the pointers
  // stay valid.
  for (const Built& b : *all) by[{b.id, b.k}] = &b;
  for (const Built& b : *all) {
    auto level = std::make_shared<const BrLevel>(*cat().find(b.id));
    BrBuild probe(level, BrLightMap::make(*level, cat().index_of(b.id), 1));
    const float size = float(probe.chunk_size());
    const float ox = float(b.k.first) * size, oz = float(b.k.second) * size;
    auto on_west = [&](const BrShape& s) { return s.size.x < 0.2f && std::abs(s.xf.origin.x - ox) < 1e-3f; };
    auto on_north = [&](const BrShape& s) { return s.size.z < 0.2f && std::abs(s.xf.origin.z - oz) < 1e-3f; };
    for (const BrShape& s : b.d.shapes) {
      EXPECT_FALSE(on_west(s)) << where(b) << " builds its west border";
      EXPECT_FALSE(on_north(s)) << where(b) << " builds its north border";
    }
    // The west neighbour carries the walls of this chunk's west border.
    auto west = by.find({b.id, {b.k.first - 1, b.k.second}});
    // Chunks at kx = -4 have no west neighbour in the sweep, so only the first half of the check
    // applies to them.
    if (west == by.end()) continue;
    // The shared border is the east edge of the neighbour's last column. With 8 cells to a chunk,
    // chunk 1 starts at cell 8 and the walls in question belong to cell 7.
    const int gi = b.k.first * BrBuild::CH - 1;
    int want = 0;
    // Every edge that is not open counts, doors and crawlways included, since they too need some
    // wall around the gap.
    for (int j = 0; j < BrBuild::CH; ++j) want += probe.wall_e(gi, b.k.second * BrBuild::CH + j) != E_OPEN;
    int got = 0;
    for (const BrShape& s : west->second->d.shapes) got += on_west(s);
    if (want == 0) {
      EXPECT_EQ(got, 0) << where(b);
    } else {
      // The count is a lower bound because one edge may be made of several boxes, such as the
      // pieces beside a doorway.
      EXPECT_GE(got, want) << where(b);
    }
  }
}

TEST_F(BrChunkSweep, ChanceExitsKeepApartAndOutOfTheEntryAndZones) {
  for (const Built& b : *all) {
    const BrLevel& l = *cat().find(b.id);
    auto level = std::make_shared<const BrLevel>(l);
    BrBuild probe(level, BrLightMap::make(l, cat().index_of(b.id), 1));
    std::set<std::pair<int, int>> cells;
    for (const BrExitPoint& e : b.d.exits) {
      ASSERT_GE(e.exit, 0);
      ASSERT_LT(size_t(e.exit), l.exits.size());
      const BrExitDef& def = l.exits[size_t(e.exit)];
      // Exits with a fixed place, and those without a chance of their own, are not bound by these
      // placement rules.
      if (def.at || def.p <= 0.0) continue;
      // Floor rather than a plain cast, because chunks west and north of the origin have negative
      // positions: -0.5 cells must give cell -1, while a cast would give 0.
      const int gi = int(std::floor(e.pos.x / probe.cell)), gj = int(std::floor(e.pos.z / probe.cell));
      // The insert reports false for a cell already in the set, which is how two exits in one cell
      // are found.
      EXPECT_TRUE(cells.insert({gi, gj}).second) << where(b) << " two exits in cell " << gi << "," << gj;
      EXPECT_FALSE(probe._in_clear(gi, gj)) << where(b);
      EXPECT_EQ(probe.zone(gi, gj), Z_NONE) << where(b);
      EXPECT_TRUE(probe.used(gi, gj)) << where(b);
    }
  }
}

// Rebuilds the inner 3 by 3 chunks of each level that does not shift, this time with epochs, and
// compares them with the suite's chunks built without any. Two of the epochs, at (0, 0) and (1,
// -1), lie on rebuilt chunks, so an epoch that leaked into such a level would have a chance to
// show.
TEST_F(BrChunkSweep, LevelsWithoutShiftIgnoreTheEpochs) {
  const BrEpochs eps{{{0, 0}, 3}, {{1, -1}, 7}, {{-2, 2}, 1}, {{3, 0}, 12}};
  for (const Built& b : *all) {
    if (cat().find(b.id)->shift) continue;
    if (std::abs(b.k.first) > 1 || std::abs(b.k.second) > 1) continue;
    auto level = std::make_shared<const BrLevel>(*cat().find(b.id));
    BrOut o(level, BrLightMap::make(*level, cat().index_of(b.id), 1), eps);
    EXPECT_TRUE(o.gen(b.k) == b.d) << where(b);
  }
}

// Guards two things: the main thread and four workers must get the same hash for chunk (0, 0), and
// that hash must equal the stored one. The first can hold while the second fails, which means the
// output changed in a repeatable way.
TEST(BrChunkHash, FourThreadsAndTheMainThreadAgreeAndMatchTheGoldenValues) {
  // Changing a value here is a deliberate change of what every level looks like.
  const std::map<std::string, uint64_t> golden = {
      {"0", 963461864023251219u},
      {"1", 15476610232210288165u},
      {"2", 18093738821199215901u},
      {"3", 15565552807842200393u},
      {"4", 130243570391146856u},
      {"5", 9768697911801211916u},
      {"5b", 7255278207987407454u},
      {"6", 6565459451570665535u},
      {"8", 16237796681386397020u},
      {"37", 15904885193654471985u},
      {"!", 2106013577863870006u},
      {"fun", 7553603902543921260u},
  };
  for (const std::string& id : grid_levels()) {
    auto level = std::make_shared<const BrLevel>(*cat().find(id));
    auto lmap = BrLightMap::make(*level, cat().index_of(id), 1);
    const uint64_t main_hash = br_chunk_hash(BrOut(level, lmap).gen({0, 0}));
    uint64_t got[4] = {};
    std::vector<std::thread> ts;
    // The loop variable is captured by value because it moves on while the thread runs. Each
    // worker writes its own slot of got, which is read only after the joins.
    for (int t = 0; t < 4; ++t) ts.emplace_back([&, t] { got[t] = br_chunk_hash(BrOut(level, lmap).gen({0, 0})); });
    for (auto& t : ts) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(got[t], main_hash) << id << " thread " << t;
    const auto g = golden.find(id);
    if (g == golden.end()) {
      // A new grid level fails here with its entry printed in the form the table takes.
      ADD_FAILURE() << "no golden value for level " << id << ": {\"" << id << "\", " << main_hash << "u},";
      continue;
    }
    EXPECT_EQ(main_hash, g->second) << "level " << id;
  }
}
