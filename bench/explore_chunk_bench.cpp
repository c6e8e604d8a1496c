// One grid chunk built on one core (gen: geometry, baked light, walls,
// decor, exits), 25 chunks around the origin on each of the twelve grid
// levels. Target: a median of 4 ms or less over all of them, and no level's
// median above 8 ms. Then painting the decal atlas with its mipmaps once.
#include "explore/levels/br_art.h"
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"
#include "explore_bench_util.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quorl;

namespace {


const std::vector<BenchLevel>& levels() {
  static const std::vector<BenchLevel> all = [] {
    const BrCatalogue cat;
    std::vector<BenchLevel> v;
    for (const std::string& id : cat.order) {
      BrLevel l = *cat.find(id);
      if (l.gen.value_or("grid") != "grid") continue;
      if (id == "!") BrCatalogue::apply_run_length(l, 0);
      auto rec = std::make_shared<const BrLevel>(l);
      v.push_back({id, rec, BrLightMap::make(*rec, cat.index_of(id), 1)});
    }
    return v;
  }();
  return all;
}

void BM_GridChunkGen(benchmark::State& state) {
  const BenchLevel& l = levels()[size_t(state.range(0))];
  state.SetLabel("level " + l.id);
  std::vector<double> all;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> ms = time_chunks(l);
    all.insert(all.end(), ms.begin(), ms.end());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 25.0);
  }
  state.counters["median_ms"] = median(all);
}
BENCHMARK(BM_GridChunkGen)->DenseRange(0, 11)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridChunkGenAllLevels(benchmark::State& state) {
  double overall = 0.0, worst = 0.0;
  for (auto _ : state) {
    std::vector<double> all;
    worst = 0.0;
    for (const BenchLevel& l : levels()) {
      std::vector<double> ms = time_chunks(l);
      worst = std::max(worst, median(ms));
      all.insert(all.end(), ms.begin(), ms.end());
    }
    overall = median(all);
  }
  state.counters["median_ms"] = overall;
  state.counters["worst_level_median_ms"] = worst;
  std::printf("grid chunk gen: median %.2f ms over %zu levels x 25 chunks (target <= 4), worst level median %.2f ms "
              "(target <= 8)\n",
              overall, levels().size(), worst);
}
BENCHMARK(BM_GridChunkGenAllLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MakeAtlas(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Image> mips = BrArt::make_atlas();
    benchmark::DoNotOptimize(mips);
  }
}
BENCHMARK(BM_MakeAtlas)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
