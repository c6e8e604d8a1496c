// Diagnostic runs of the program itself in lockstep: the real-time factor of
// a "play" run (run seconds per wall second), the wall time of the whole
// fire-rate cycle, and the long forms of the render and asset checks (drawn
// through SDL's offscreen driver at the default quality; the map check
// headless), with wall time per mode and per frame waited.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Wall seconds of one run, or a negative number when it did not end well.
// `drawn` gives it a window through the offscreen driver.
double run_quorl(const std::string& args, bool drawn = false) {
  const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QUORL_LOCKSTEP=1 XDG_DATA_HOME=$(mktemp -d) ") +
                          (drawn ? "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " : "") +
                          "timeout 1800 \"" QUORL_EXE "\" " + args + " >/dev/null 2>&1";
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

// One timed run per iteration; `frames` the frames it waits in all.
void timed_run(benchmark::State& state, const std::string& args, bool drawn, int frames) {
  for (auto _ : state) {
    const double wall = run_quorl(args, drawn);
    if (wall < 0.0) {
      state.SkipWithError(("quorl failed: " + args).c_str());
      return;
    }
    state.SetIterationTime(wall);
    state.counters["wall_s"] = wall;
    if (frames > 0) state.counters["ms_per_frame"] = wall * 1000.0 / frames;
  }
}

const char* const ARENAS[] = {"freight", "checkpoint", "rooftop", "crusher", "junction", "ferry"};

void BM_ArenaAllViews(benchmark::State& state) { timed_run(state, "--test=arena --dur=60", true, 10 * 40); }
BENCHMARK(BM_ArenaAllViews)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_MapShots(benchmark::State& state) {
  const char* map = ARENAS[state.range(0)];
  state.SetLabel(map);
  timed_run(state, std::string("--test=mapshots --map=") + map, true, 5 * 10);
}
BENCHMARK(BM_MapShots)->DenseRange(0, 5)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Gallery(benchmark::State& state) {
  const bool front = state.range(0) != 0, fp = state.range(1) != 0;
  state.SetLabel(std::string(front ? "front" : "side") + (fp ? " fp" : ""));
  // two pages, three frames each
  timed_run(state, std::string("--test=guns --view=") + (front ? "front" : "side") + (fp ? " --fp=1" : ""), true, 6);
}
BENCHMARK(BM_Gallery)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_MapCheck(benchmark::State& state) {
  const char* map = ARENAS[state.range(0)];
  state.SetLabel(map);
  timed_run(state, std::string("--test=mapcheck --map=") + map, false, 0);
}
BENCHMARK(BM_MapCheck)->DenseRange(0, 5)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
