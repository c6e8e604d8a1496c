// One outdoor chunk built on one core, 25 chunks around the origin on the
// ocean, suburb, wheat-field and clay-village levels (target: a median of
// 4 ms over them, none above 12 ms), and each landmark, built at once at a
// level switch (target: 15 ms or less).
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace quorl;

namespace {

// Builds chunks and landmarks from catalogue records and times them with its own clock. level()
// makes a new record and light map on every call and keeps only the catalogue, so the single-level
// benchmarks call it before their loop. time_chunks returns one time per chunk; its callers pool
// these for the median and the maximum. Benchmarks registered with manual time also hand the
// library seconds.
struct Level {
  std::string id;
  std::shared_ptr<const BrLevel> rec;
  std::shared_ptr<const BrLightMap> lmap;
};

Level level(const std::string& id) {
  static const BrCatalogue cat;
  auto rec = std::make_shared<const BrLevel>(*cat.find(id));
  return {id, rec, BrLightMap::make(*rec, cat.index_of(id), 1)};
}

// Benchmark arguments index these two arrays, so each DenseRange has to match its array's length.
const char* const STREAMED[] = {"7", "9", "10", "94"};
const char* const LANDMARKS[] = {"94", "188", "974"};

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy because it sorts. The two indices coincide for an odd count (75 values: 37 and 37)
// and are the middle pair for an even one (100 values: 49 and 50).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
}

std::vector<double> time_chunks(const Level& l) {
  std::vector<double> ms;
  for (int kx = -2; kx <= 2; ++kx)
    for (int ky = -2; ky <= 2; ++ky) {
      const auto t0 = std::chrono::steady_clock::now();
      // Constructed within the clock, so its setup counts, and no state held in it carries over
      // from the chunk before.
      BrOut b(l.rec, l.lmap);
      BrChunkData d = b.gen({kx, ky});
      benchmark::DoNotOptimize(d);
      // Read while b and d are still alive, so their destruction is not in this figure.
      ms.push_back(ms_since(t0));
    }
  return ms;
}

void BM_OutChunkGen(benchmark::State& state) {
  const Level l = level(STREAMED[state.range(0)]);
  state.SetLabel("level " + l.id);
  std::vector<double> all;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> ms = time_chunks(l);
    all.insert(all.end(), ms.begin(), ms.end());
    // This clock spans the whole call, destruction included, unlike the per-chunk times: 100 ms in
    // all gives 0.004 s per chunk.
    state.SetIterationTime(ms_since(t0) / 1000.0 / 25.0);
  }
  state.counters["median_ms"] = median(all);
  state.counters["max_ms"] = *std::max_element(all.begin(), all.end());
  std::printf("outdoor chunk gen, level %s: median %.2f ms, slowest %.2f ms over 25 chunks x %zu\n", l.id.c_str(),
              median(all), *std::max_element(all.begin(), all.end()), all.size() / 25);
}
BENCHMARK(BM_OutChunkGen)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OutChunkGenAllLevels(benchmark::State& state) {
  double overall = 0.0, worst = 0.0;
  for (auto _ : state) {
    std::vector<double> all;
    for (const char* id : STREAMED) {
      // The temporary level lives until time_chunks returns; making it adds to the library's time
      // but not to ms.
      std::vector<double> ms = time_chunks(level(id));
      all.insert(all.end(), ms.begin(), ms.end());
    }
    overall = median(all);
    worst = *std::max_element(all.begin(), all.end());
  }
  state.counters["median_ms"] = overall;
  state.counters["max_ms"] = worst;
  std::printf("outdoor chunk gen: median %.2f ms over 4 levels x 25 chunks (target <= 4), slowest chunk %.2f ms "
              "(target <= 12)\n",
              overall, worst);
}
BENCHMARK(BM_OutChunkGenAllLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Landmark(benchmark::State& state) {
  const Level l = level(LANDMARKS[state.range(0)]);
  state.SetLabel("level " + l.id);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    BrOut b(l.rec, l.lmap);
    BrChunkData d = b.landmark();
    benchmark::DoNotOptimize(d);
    ms.push_back(ms_since(t0));
    state.SetIterationTime(ms.back() / 1000.0);
  }
  state.counters["median_ms"] = median(ms);
  std::printf("landmark of level %s: median %.2f ms (target <= 15)\n", l.id.c_str(), median(ms));
}
BENCHMARK(BM_Landmark)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
