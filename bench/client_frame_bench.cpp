// The game's own frame: the shell starts a freight TDM match of 12 bots, the
// player view follows one of them (the spectator view, with its HUD) and the
// bots' fire makes the combat effects; every frame runs one fixed step in
// lockstep and draws through the real renderer at 1280 x 720. Per level (LOW
// and a desktop's default) it prints the mean and 95th-percentile frame, the
// main thread's CPU per frame, draw calls, shadow draws and triangles.
// Goals: LOW mean <= 33 ms and p95 <= 50 ms; the default <= 2x the LOW mean.
//
// QUORL_BENCH_FRAMES sets the measured frames (default 600) and
// QUORL_BENCH_LEVELS the levels measured, LOW first (default "0,3"; e.g.
// "0,1,2,3"). Without a display the bench runs itself again under xvfb-run.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/shell/main.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "frontend/client_app.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace quorl {
namespace {

constexpr int W = 1280, H = 720;
constexpr int WARM_UP = 120;

int measured_frames() {
  const char* s = std::getenv("QUORL_BENCH_FRAMES");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 600;
}

double process_cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double thread_cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

const char* level_label(int q) {
  static const char* const names[4] = {"LOW", "MEDIUM", "HIGH", "default"};
  return names[std::clamp(q, 0, 3)];
}

// The levels to measure, from QUORL_BENCH_LEVELS ("0,3" when unset or empty).
std::vector<int> measured_levels() {
  const char* s = std::getenv("QUORL_BENCH_LEVELS");
  std::vector<int> out;
  for (const char* c = s ? s : ""; *c; ++c)
    if (*c >= '0' && *c <= '3' && std::find(out.begin(), out.end(), *c - '0') == out.end()) out.push_back(*c - '0');
  if (out.empty()) out = {0, 3};
  std::sort(out.begin(), out.end());  // LOW first, for the ratios
  return out;
}

// Desktop default level first measured, so that its ratio to LOW is known.
std::array<double, 4> g_mean_ms{};

void BM_ClientFrameAtLevel(benchmark::State& state) {
  const int q = int(state.range(0));
  state.SetLabel(level_label(q));
  Window::hold_video();
  G::reset();
  G::start({"--map=freight"});
  G::settings.set("fullscreen", false);
  G::settings.set("quality", q);
  G::settings.set("fps_cap", 0);
  G::test_mode = "spectate";  // the view follows a bot instead of a player
  G::rng.set_seed(7);
  ClientApp::Options o;
  o.width = W;
  o.height = H;
  o.hidden = true;
  o.windowed = true;
  o.grant_capture = true;
  ClientApp app(o);
  if (!app.start()) {
    state.SkipWithError(app.error().c_str());
    G::test_mode.clear();
    return;
  }
  app.main()->start_match(
      Value::map({{"mode", "tdm"}, {"map", "freight"}, {"bots", 11}, {"local_players", 1}, {"net", "off"}}));
  // past the warm-up countdown into the fight, drawing the last frames so
  // that uploads and shader builds are done before timing
  for (int i = 0; i < 600; ++i) app.step_lockstep(i >= 600 - WARM_UP);
  Match* m = app.main()->game.get();
  if (!m || m->views.size() != 1 || m->actor_list.size() != 12) {
    state.SkipWithError("the match did not start with 12 bots and one view");
    G::test_mode.clear();
    return;
  }
  const int frames = measured_frames();
  std::vector<double> ms;
  ms.reserve(size_t(frames));
  double cpu = 0.0;
  RenderStats sum;
  const double p0 = process_cpu_s();
  for (auto _ : state) {
    for (int i = 0; i < frames; ++i) {
      const double c0 = thread_cpu_s();
      const auto t0 = std::chrono::steady_clock::now();
      app.step_lockstep(true);
      app.renderer().wait_idle();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      cpu += thread_cpu_s() - c0;
      sum.add(app.renderer().frame_stats());
    }
  }
  // every thread's CPU, the rasteriser's included: steadier than the
  // wall clock on a loaded machine
  const double all_cpu = process_cpu_s() - p0;
  G::test_mode.clear();
  const double n = double(ms.size());
  double mean = 0.0;
  for (double v : ms) mean += v;
  mean /= n;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double p95 = sorted[std::min(sorted.size() - 1, size_t(0.95 * n))];
  g_mean_ms[size_t(q)] = mean;
  state.counters["mean_ms"] = mean;
  state.counters["p95_ms"] = p95;
  state.counters["cpu_ms"] = cpu * 1e3 / n;
  state.counters["all_threads_cpu_ms"] = all_cpu * 1e3 / n;
  state.counters["draws"] = sum.draw_calls / n;
  state.counters["shadow_draws"] = sum.shadow_draw_calls / n;
  state.counters["triangles"] = double(sum.triangles) / n;
  std::printf("CLIENT FRAME %s (quality %d, %d frames): mean %.1f ms, p95 %.1f ms, main-thread CPU %.1f ms, "
              "all threads' CPU %.0f ms, %.0f draws, %.0f shadow draws, %.0f triangles\n",
              level_label(q), q, frames, mean, p95, cpu * 1e3 / n, all_cpu * 1e3 / n, sum.draw_calls / n,
              sum.shadow_draw_calls / n, double(sum.triangles) / n);
  if (q > 0 && g_mean_ms[0] > 0.0) {
    state.counters["x_low"] = mean / g_mean_ms[0];
    std::printf("CLIENT FRAME %s / LOW: %.2f%s\n", level_label(q), mean / g_mean_ms[0], q == 3 ? " (goal <= 2)" : "");
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace quorl

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QUORL_BENCH_NO_XVFB")) {
    setenv("QUORL_BENCH_NO_XVFB", "1", 1);  // once only
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x720x24")};
    static char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len > 0) self[len] = 0;
    args.push_back(len > 0 ? self : argv[0]);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");  // not there: SDL's offscreen driver instead
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  // LOW, then the desktop default ("quality" 3), unless other levels are asked
  auto* b = benchmark::RegisterBenchmark("BM_ClientFrameAtLevel", quorl::BM_ClientFrameAtLevel);
  for (int q : quorl::measured_levels()) b->Arg(q);
  b->ArgName("quality")->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
