// What the exploration builder benchmarks share: a level ready to build,
// the timing of its 25 chunks around the origin and their median.
#pragma once

#include "explore/outdoor/br_out.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quorl {

struct BenchLevel {
  std::string id;
  std::shared_ptr<const BrLevel> rec;
  std::shared_ptr<const BrLightMap> lmap;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
}

// Milliseconds of each of the 25 chunks (-2..2 in both axes), each on a fresh builder.
inline std::vector<double> time_chunks(const BenchLevel& l) {
  std::vector<double> ms;
  for (int kx = -2; kx <= 2; ++kx)
    for (int ky = -2; ky <= 2; ++ky) {
      const auto t0 = std::chrono::steady_clock::now();
      BrOut b(l.rec, l.lmap);
      BrChunkData d = b.gen({kx, ky});
      benchmark::DoNotOptimize(d);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  return ms;
}

}  // namespace quorl
