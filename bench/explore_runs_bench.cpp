// The exploration runs of the program itself, headless and in real time
// (their waits are for chunk tasks): the first build of every level, the
// chunk wait of every tour view (its time in the view before the 0.7 s
// shot delay), and the long forms, the whole mechanics run and the tour of
// all nineteen levels, as timed runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Run {
  double wall = -1.0;  // negative when it did not end well
  std::vector<std::string> lines;
};

Run run_quorl(const std::string& args) {
  const std::string cmd =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QUORL_LOCKSTEP XDG_DATA_HOME=$(mktemp -d) timeout 1800 \"" QUORL_EXE "\" " +
      args + " 2>/dev/null";
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (fgets(buf.data(), static_cast<int>(buf.size()), p)) {
    std::string l(buf.data());
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    r.lines.push_back(std::move(l));
  }
  const int rc = pclose(p);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.wall = rc == 0 ? s : -1.0;
  return r;
}

// One run per iteration, timed; false (and the benchmark skipped) when it failed.
bool timed(benchmark::State& state, const std::string& args, Run& r) {
  r = run_quorl(args);
  if (r.wall < 0.0) {
    state.SkipWithError(("quorl failed: " + args).c_str());
    return false;
  }
  state.SetIterationTime(r.wall);
  return true;
}

void BM_FirstBuildPerLevel(benchmark::State& state) {
  // Step 17 leaves at once after the builds of step 1.
  for (auto _ : state) {
    Run r;
    if (!timed(state, "--test=brlogic --only=17 --dur=120", r)) return;
    int n = 0;
    double total = 0.0;
    for (const std::string& l : r.lines) {
      char id[32];
      long long ms = 0;
      if (std::sscanf(l.c_str(), "TEST %*f level %31s first build %lld ms", id, &ms) != 2) continue;
      std::string name(id);
      if (!name.empty() && name.back() == ':') name.pop_back();
      std::printf("first build  level %-4s %6lld ms\n", name.c_str(), ms);
      total += static_cast<double>(ms);
      ++n;
    }
    state.counters["levels"] = n;
    state.counters["total_ms"] = total;
  }
}
BENCHMARK(BM_FirstBuildPerLevel)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The views of a tour with the seconds each waited for its chunks.
void tour(benchmark::State& state, const std::string& args) {
  for (auto _ : state) {
    Run r;
    if (!timed(state, args, r)) return;
    double prev = -1.0, worst = 0.0;
    int views = 0;
    for (const std::string& l : r.lines) {
      double t = 0.0;
      char tag[64];
      // sscanf counts conversions only: the words after the time are checked apart.
      if (l.find(" entered: ") != std::string::npos && std::sscanf(l.c_str(), "TEST %lf", &t) == 1) {
        prev = t;
        continue;
      }
      const size_t c = l.find("': chunks=");
      if (std::sscanf(l.c_str(), "TEST %lf lv_%63s", &t, tag) != 2 || c == std::string::npos) continue;
      // From the view's start to its shot, less the shot's own delay.
      const double wait = prev < 0.0 ? 0.0 : t - prev - 0.7;
      prev = t;
      std::printf("chunk wait  lv_%-24s %5.2f s  chunks=%d\n", tag, wait, std::atoi(l.c_str() + c + 10));
      worst = std::max(worst, wait);
      ++views;
    }
    state.counters["views"] = views;
    state.counters["worst_wait_s"] = worst;
  }
}

void BM_TourLevel0And11(benchmark::State& state) { tour(state, "--test=backrooms --levels=0,11 --dur=200"); }
BENCHMARK(BM_TourLevel0And11)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_TourAllLevels(benchmark::State& state) { tour(state, "--test=backrooms --dur=400"); }
BENCHMARK(BM_TourAllLevels)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_MechanicsWhole(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    if (!timed(state, "--test=brlogic --dur=900", r)) return;
    int failed = 0;
    for (const std::string& l : r.lines)
      if (l.find("FAILED:") != std::string::npos) {
        std::printf("%s\n", l.c_str());
        ++failed;
      }
    state.counters["failed_lines"] = failed;
  }
}
BENCHMARK(BM_MechanicsWhole)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
