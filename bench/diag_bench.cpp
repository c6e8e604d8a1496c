// Diagnostic runs of the program itself, headless and in lockstep: the
// real-time factor of a "play" run (run seconds per wall second) and the wall
// time of the whole fire-rate cycle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Wall seconds of one run, or a negative number when it did not end well.
double run_quorl(const std::string& args) {
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QUORL_LOCKSTEP=1 XDG_DATA_HOME=$(mktemp -d) "
                          "timeout 600 \"" QUORL_EXE "\" " + args + " >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? s : -1.0;
}

void BM_LockstepPlay(benchmark::State& state) {
  constexpr double RUN = 20.0;
  for (auto _ : state) {
    const double wall = run_quorl("--test=play --dur=20");
    if (wall < 0.0) {
      state.SkipWithError("quorl failed");
      return;
    }
    state.SetIterationTime(wall);
    state.counters["realtime_factor"] = RUN / wall;
  }
}
BENCHMARK(BM_LockstepPlay)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

void BM_WeaponsCycle(benchmark::State& state) {
  for (auto _ : state) {
    const double wall = run_quorl("--test=weapons --dur=80");
    if (wall < 0.0) {
      state.SkipWithError("quorl failed");
      return;
    }
    state.SetIterationTime(wall);
  }
}
BENCHMARK(BM_WeaponsCycle)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
