// Properties every outdoor chunk and landmark must hold, over the outdoor
// levels' 7 x 7 chunks around the origin and the three landmarks. The chunks
// are built once for the whole suite.
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"
#include "support/br_chunk_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorl;

namespace {

// Built on first use and then kept for the rest of the run, so the level pointers that find()
// hands out can be dereferenced without storing them.
const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// "94" stands in both lists, so its chunks and its landmark are both built. The suite holds 5 * 49
// + 3 = 248 entries.
const char* const OUTDOOR[] = {"7", "9", "10", "11", "94"};
const char* const LANDMARKS[] = {"94", "188", "974"};

struct Built {
  std::string what;
  std::string id;
  BrChunkData d;
};

// Copies the level out of the catalogue so the builder can share ownership of it. The result of
// find() is dereferenced unchecked, so the id must exist.
std::shared_ptr<const BrLevel> level(const std::string& id) { return std::make_shared<const BrLevel>(*cat().find(id)); }

class BrOutSweep : public ::testing::Test {
 protected:
  // gtest calls this once before the suite's first test. The tests only read the list, so their
  // order does not matter.
  static void SetUpTestSuite() {
    all = new std::vector<Built>();
    for (const char* id : OUTDOOR) {
      auto l = level(id);
      auto lmap = BrLightMap::make(*l, cat().index_of(id), 1);
      for (int kx = -3; kx <= 3; ++kx)
        for (int ky = -3; ky <= 3; ++ky) {
          // Each chunk gets a new builder, while the 49 chunks of a level share one light map.
          BrOut b(l, lmap);
          const std::string what = "level " + std::string(id) + " chunk (" + std::to_string(kx) + ", " +
                                   std::to_string(ky) + ") ";
          all->push_back({what, id, b.gen({kx, ky})});
        }
    }
    for (const char* id : LANDMARKS) {
      auto l = level(id);
      BrOut b(l, BrLightMap::make(*l, cat().index_of(id), 1));
      all->push_back({"landmark of " + std::string(id) + " ", id, b.landmark()});
    }
  }
  static void TearDownTestSuite() {
    delete all;
    all = nullptr;
  }
  static std::vector<Built>* all;
};
std::vector<Built>* BrOutSweep::all = nullptr;

}  // namespace

TEST_F(BrOutSweep, BuffersAreWellFormed) {
  for (const Built& b : *all) {
    br_checks::triangles_in_range(b.d, b.what);
    br_checks::channels_as_long_as_positions(b.d, b.what);
    br_checks::unit_normals(b.d, b.what);
    br_checks::finite_colours(b.d, b.what);
    br_checks::boxes_have_size(b.d, b.what);
  }
}

TEST_F(BrOutSweep, TrianglesFaceTheirStoredNormals) {
  for (const Built& b : *all) br_checks::triangles_face_their_normals(b.d, b.what);
}

TEST_F(BrOutSweep, MaterialsExistInTheLevelOrTheStandardSet) {
  for (const Built& b : *all)
    br_checks::known_materials(b.d, *cat().find(b.id), b.what, {"pipe", "cone", "ball", "wheat"});
}

TEST_F(BrOutSweep, HeightMapsAreSquareAndFinite) {
  for (const Built& b : *all) br_checks::height_map_is_square(b.d, b.what);
}

TEST_F(BrOutSweep, HeightMapsSampleEveryMetreOfTheChunk) {
  // Counted because chunks without terrain are skipped below; without the count the test would
  // pass even if no chunk had a height map.
  int maps = 0;
  for (const Built& b : *all) {
    if (b.d.hmap.empty()) continue;
    ++maps;
    // Samples sit on both edges, hence the extra one: a 40 m chunk needs 41. Asking for the size
    // takes no light map, so null is passed.
    EXPECT_EQ(b.d.hmap.m, int(BrOut(level(b.id), nullptr).chunk_size()) + 1) << b.what;
  }
  // the ocean and the clay village carry terrain in every chunk
  EXPECT_GE(maps, 2 * 49);
}

TEST_F(BrOutSweep, InteractionPointsNameExitsOfTheLevel) {
  for (const Built& b : *all)
    for (const BrExitPoint& e : b.d.exits) {
      ASSERT_GE(e.exit, 0) << b.what;
      ASSERT_LT(size_t(e.exit), cat().find(b.id)->exits.size()) << b.what;
    }
}

// Building the same chunk must give the same hash on any thread. Each build has its own BrOut, and
// only the level and the light map are shared between threads.
TEST(BrOutHash, FourThreadsAndTheMainThreadAgree) {
  struct Job {
    const char* id;
    BrKey k;
    bool landmark;
  };
  std::vector<Job> jobs;
  for (const char* id : OUTDOOR)
    for (BrKey k : {BrKey{0, 0}, BrKey{0, 3}, BrKey{-2, 1}}) jobs.push_back({id, k, false});
  for (const char* id : LANDMARKS) jobs.push_back({id, {0, 0}, true});
  for (const Job& j : jobs) {
    auto l = level(j.id);
    auto lmap = BrLightMap::make(*l, cat().index_of(j.id), 1);
    // Captures by reference, which holds because the threads are joined before the locals of this
    // loop pass go away.
    auto build = [&] {
      BrOut o(l, lmap);
      return br_chunk_hash(j.landmark ? o.landmark() : o.gen(j.k));
    };
    const uint64_t main_hash = build();
    uint64_t got[4] = {};
    std::vector<std::thread> ts;
    // t is captured by value since the loop goes on changing it. Each thread writes only its own
    // slot of got, so no lock is needed.
    for (int t = 0; t < 4; ++t) ts.emplace_back([&, t] { got[t] = build(); });
    for (auto& t : ts) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(got[t], main_hash) << j.id << " thread " << t;
  }
}
