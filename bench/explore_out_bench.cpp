// One outdoor chunk built on one core, 25 chunks around the origin on each
// outdoor level: target a median of 4 ms or less over these levels and no
// chunk above 12 ms. Then each landmark, built at once on a level switch:
// target 15 ms or less.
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


// Times chunk and landmark builds on records copied out of the catalogue, each paired with its
// light map. The chunk benchmarks share one list of five levels that is made once per process, so
// the copies and light maps stay out of the per-chunk times; the landmark benchmark makes its own
// level before its loop. Chunk times are pooled over iterations or levels first, and the median
// and maximum are then taken over the pool.
BenchLevel level(const char* id) {
  static const BrCatalogue cat;
  auto rec = std::make_shared<const BrLevel>(*cat.find(id));
  return {id, rec, BrLightMap::make(*rec, cat.index_of(id), 1)};
}

// The position in this list is the benchmark argument, so DenseRange(0, 4) below has to change
// with the number of ids.
const std::vector<BenchLevel>& outdoor() {
  static const std::vector<BenchLevel> all = [] {
    std::vector<BenchLevel> v;
    for (const char* id : {"7", "9", "10", "11", "94"}) v.push_back(level(id));
    return v;
  }();
  return all;
}

template <typename F>
double ms_of(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OutdoorChunkGen(benchmark::State& state) {
  const BenchLevel& l = outdoor()[size_t(state.range(0))];
  state.SetLabel("level " + l.id);
  std::vector<double> all;
  for (auto _ : state) {
    std::vector<double> ms = time_chunks(l);
    all.insert(all.end(), ms.begin(), ms.end());
    double sum = 0.0;
    for (double m : ms) sum += m;
    // Manual time is in seconds for one chunk: 25 chunks that sum to 75 ms give 0.003 s, shown as
    // 3 ms.
    state.SetIterationTime(sum / 1000.0 / 25.0);
  }
  state.counters["median_ms"] = median(all);
  state.counters["max_ms"] = *std::max_element(all.begin(), all.end());
}
BENCHMARK(BM_OutdoorChunkGen)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OutdoorChunkGenAllLevels(benchmark::State& state) {
  double overall = 0.0, worst = 0.0;
  for (auto _ : state) {
    std::vector<double> all;
    // When this benchmark runs alone, the first call to outdoor() builds the list here, inside the
    // library's own timing but outside the clocks behind the counters.
    for (const BenchLevel& l : outdoor()) {
      std::vector<double> ms = time_chunks(l);
      std::printf("outdoor chunk gen, level %s: median %.2f ms, max %.2f ms\n", l.id.c_str(), median(ms),
                  *std::max_element(ms.begin(), ms.end()));
      all.insert(all.end(), ms.begin(), ms.end());
    }
    overall = median(all);
    worst = *std::max_element(all.begin(), all.end());
  }
  state.counters["median_ms"] = overall;
  state.counters["max_ms"] = worst;
  std::printf("outdoor chunk gen: median %.2f ms over %zu levels x 25 chunks (target <= 4), slowest chunk %.2f ms "
              "(target <= 12)\n",
              overall, outdoor().size(), worst);
}
BENCHMARK(BM_OutdoorChunkGenAllLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Landmark(benchmark::State& state) {
  static const char* const ids[] = {"94", "188", "974"};
  const BenchLevel l = level(ids[state.range(0)]);
  state.SetLabel("level " + l.id);
  std::vector<double> ms;
  for (auto _ : state)
    ms.push_back(ms_of([&] {
      // Both objects die before ms_of reads the clock again, so freeing them counts towards the
      // time.
      BrOut b(l.rec, l.lmap);
      BrChunkData d = b.landmark();
      benchmark::DoNotOptimize(d);
    }));
  const double worst = *std::max_element(ms.begin(), ms.end());
  state.counters["max_ms"] = worst;
  std::printf("landmark of level %s: median %.2f ms, max %.2f ms (target <= 15)\n", l.id.c_str(), median(ms), worst);
}
BENCHMARK(BM_Landmark)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
