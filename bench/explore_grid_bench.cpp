// The grid model's queries as a chunk build asks them: from cold caches,
// zones, both edges and the lamp of every cell of one chunk and a one-cell
// border, and a line of sight from each cell centre to every lamp within two
// cells. Target: under 1 ms per chunk on one core. Then warm lookups.
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace quorl;

namespace {

struct Level {
  std::shared_ptr<const BrLevel> rec;
  std::shared_ptr<const BrLightMap> lmap;
  BrEpochs eps;
};

Level level(const std::string& id) {
  static const BrCatalogue cat;
  BrLevel l = *cat.find(id);
  if (id == "!") BrCatalogue::apply_run_length(l, 0);
  auto rec = std::make_shared<const BrLevel>(l);
  BrEpochs eps;
  if (rec->shift)
    for (int cx = -3; cx <= 3; ++cx)
      for (int cz = -3; cz <= 3; ++cz) eps[{cx, cz}] = (cx * 5 + cz * 3 + 40) % 4;
  return {rec, BrLightMap::make(*rec, cat.index_of(id), 1), eps};
}

// Chunk (2, 1), away from the entry: cells 16..23 by 8..15. The corridor's
// lies on its row.
constexpr int CX = 2, CZ = 1;

int chunk_queries(BrBuild& b) {
  const int i0 = CX * BrBuild::CH, j0 = b.layout == BrBuild::Layout::CORRIDOR ? -4 : CZ * BrBuild::CH;
  int seen = 0;
  for (int gj = j0 - 1; gj <= j0 + BrBuild::CH; ++gj)
    for (int gi = i0 - 1; gi <= i0 + BrBuild::CH; ++gi) {
      seen += b.zone(gi, gj);
      seen += b.wall_e(gi, gj) + b.wall_s(gi, gj);
      seen += b.cell_light(gi, gj).on;
    }
  for (int gj = j0; gj < j0 + BrBuild::CH; ++gj)
    for (int gi = i0; gi < i0 + BrBuild::CH; ++gi) {
      const double cx = (gi + 0.5) * b.cell, cz = (gj + 0.5) * b.cell, y = BrBuild::BASE_Y + 1.0;
      for (int dj = -2; dj <= 2; ++dj)
        for (int di = -2; di <= 2; ++di) {
          const BrCellLight l = b.cell_light(gi + di, gj + dj);
          if (l.on) seen += b.vis(cx, y, cz, l.pos.x, l.pos.y, l.pos.z);
        }
    }
  return seen;
}

void BM_ChunkQueriesCold(benchmark::State& state, std::string id) {
  const Level lv = level(id);
  for (auto _ : state) {
    BrBuild b(lv.rec, lv.lmap, lv.eps);
    benchmark::DoNotOptimize(chunk_queries(b));
  }
}

void BM_ZoneWarm(benchmark::State& state, std::string id) {
  const Level lv = level(id);
  BrBuild b(lv.rec, lv.lmap, lv.eps);
  chunk_queries(b);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.zone(CX * 8 + (k & 7), CZ * 8 + ((k >> 3) & 7)));
    ++k;
  }
}

void BM_WallEWarm(benchmark::State& state, std::string id) {
  const Level lv = level(id);
  BrBuild b(lv.rec, lv.lmap, lv.eps);
  chunk_queries(b);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.wall_e(CX * 8 + (k & 7), CZ * 8 + ((k >> 3) & 7)));
    ++k;
  }
}

const int registered = [] {
  for (const char* id : {"0", "1", "2", "3", "4", "5", "5b", "6", "8", "37", "!", "fun"}) {
    benchmark::RegisterBenchmark((std::string("BM_ChunkQueriesCold/") + id).c_str(), BM_ChunkQueriesCold,
                                 std::string(id))
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
  }
  for (const char* id : {"0", "5", "37"}) {
    benchmark::RegisterBenchmark((std::string("BM_ZoneWarm/") + id).c_str(), BM_ZoneWarm, std::string(id));
    benchmark::RegisterBenchmark((std::string("BM_WallEWarm/") + id).c_str(), BM_WallEWarm, std::string(id));
  }
  return 0;
}();

}  // namespace
