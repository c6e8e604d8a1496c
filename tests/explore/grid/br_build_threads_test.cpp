/*
 * Checks that grid queries give equal numbers on one thread and on several at once. For each of
 * four levels a single thread records the answers for four patches of 24 by 24 cells, then four
 * threads recompute every patch with builders of their own. The level record, the light map and
 * the epochs are shared, so a mismatch means an answer depends on concurrent use or on what was
 * asked before.
 */
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quorl;

namespace {

// Everything one chunk task would ask over a patch of cells, in a fixed order.
std::vector<double> answers(BrBuild& b, int ox, int oz) {
  std::vector<double> out;
  for (int gj = oz; gj < oz + 24; ++gj)
    for (int gi = ox; gi < ox + 24; ++gi) {
      out.push_back(b.used(gi, gj));
      out.push_back(b.zone(gi, gj));
      out.push_back(b.wall_e(gi, gj));
      out.push_back(b.wall_s(gi, gj));
      out.push_back(b.fy(gi, gj));
      const BrCellLight c = b.cell_light(gi, gj);
      out.insert(out.end(), {double(c.on), c.pos.x, c.pos.y, c.pos.z, c.col.r, c.col.g, c.col.b, c.down});
      const double cx = (gi + 0.5) * b.cell, cz = (gj + 0.5) * b.cell;
      out.push_back(b.vis(cx, BrBuild::BASE_Y + 1.0, cz, cx + 2.1 * b.cell, BrBuild::BASE_Y + 1.5, cz - 1.3 * b.cell));
      auto s = b.wall_spot(gi, gj, gi - gj);
      // A cell without a spot still adds a number, so each cell gives exactly 15 and equal
      // positions in two vectors belong to the same query.
      out.push_back(s ? s->pos.x + s->pos.z : -1.0);
    }
  return out;
}

}  // namespace

TEST(BrBuildThreads, SeparateBuildersOverOneRecordAgreeWithOneThread) {
  const BrCatalogue cat;
  for (const char* id : {"0", "2", "5", "37"}) {
    auto level = std::make_shared<const BrLevel>(*cat.find(id));
    auto lmap = BrLightMap::make(*level, cat.index_of(id), 3);
    const BrEpochs eps{{{0, 0}, 2}, {{-1, 1}, 1}, {{2, -1}, 4}};
    const int origins[4][2] = {{-12, -12}, {0, 0}, {-30, 17}, {40, -5}};

    std::vector<std::vector<double>> want(4);
    for (int t = 0; t < 4; ++t) {
      BrBuild b(level, lmap, eps);
      want[t] = answers(b, origins[t][0], origins[t][1]);
    }
    // Each thread asks every patch, starting at a different one, so the
    // threads read the same record and map at the same time.
    std::vector<std::vector<std::vector<double>>> got(4, std::vector<std::vector<double>>(4));
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
      workers.emplace_back([&, t] {
        for (int k = 0; k < 4; ++k) {
          // Thread 1, for example, takes the patches in the order 1, 2, 3, 0.
          const int p = (t + k) % 4;
          BrBuild b(level, lmap, eps);
          // Each thread writes only its own row, sized beforehand, so no lock is needed.
          got[t][p] = answers(b, origins[p][0], origins[p][1]);
        }
      });
    for (auto& w : workers) w.join();
    for (int t = 0; t < 4; ++t)
      for (int p = 0; p < 4; ++p) EXPECT_EQ(got[t][p], want[p]) << id << " thread " << t << " patch " << p;
  }
}
