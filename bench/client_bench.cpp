// The client's frame on freight against bots at the default quality (or
// QUORL_BENCH_QUALITY, 0 LOW .. 3 ULTRA), 1280 x 720 on whatever GL the
// machine has (llvmpipe in CI): one local player, then
// four in split-screen, with the ratio (goal: at most 2.5). Then one player
// view's own per-frame and fixed-step work in a headless match of 12 actors
// (goal: at most 0.2 ms of CPU).
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/shell/main.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "frontend/client_app.h"
#include "frontend/view/player_view.h"
#include "support/arena_match.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quorl {
namespace {

double g_one_player_s = 0.0;

void BM_ClientFrame(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  Window::hold_video();
  G::reset();
  G::start({"--map=freight"});
  G::settings.set("fullscreen", false);
  if (const char* q = std::getenv("QUORL_BENCH_QUALITY")) G::settings.set("quality", std::atoi(q));
  G::rng.set_seed(7);
  ClientApp::Options o;
  o.width = 1280;
  o.height = 720;
  o.hidden = true;
  o.windowed = true;
  o.grant_capture = true;
  ClientApp app(o);
  if (!app.start()) {
    state.SkipWithError(app.error().c_str());
    return;
  }
  app.main()->start_match(Value::map(
      {{"mode", "tdm"}, {"map", "freight"}, {"bots", 12 - players}, {"local_players", players}, {"net", "off"}}));
  for (int i = 0; i < 240; ++i) app.step_lockstep(false);
  // The first drawn frames compile the shading variants each view's state
  // needs (seconds apiece on a software rasteriser); the figure is the
  // running frame.
  for (int i = 0; i < 4; ++i) app.step_lockstep(true);
  Match* m = app.main()->game.get();
  if (!m || static_cast<int>(m->views.size()) != players) {
    state.SkipWithError("the match did not start");
    return;
  }
  double total = 0.0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    app.step_lockstep(true);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  const double per = n ? total / static_cast<double>(n) : 0.0;
  state.counters["frame_ms"] = per * 1e3;
  if (players == 1) g_one_player_s = per;
  if (players == 4 && g_one_player_s > 0.0) {
    state.counters["vs_1_player"] = per / g_one_player_s;
    std::printf("CLIENT frame: 1 player %.2f ms, 4 players %.2f ms, ratio %.2f (goal <= 2.5)\n",
                g_one_player_s * 1e3, per * 1e3, per / g_one_player_s);
  }
}
// QUORL_BENCH_FRAMES sets the measured frames (default 30): a loaded
// machine draws a 4-player frame in seconds.
int measured_frames() {
  const char* e = std::getenv("QUORL_BENCH_FRAMES");
  const int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : 30;
}
BENCHMARK(BM_ClientFrame)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("players")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()  // the rasteriser's threads too
    ->Iterations(measured_frames());

// One view's work alone: its frame (look, camera, prompt, HUD) and its fixed
// step (commands), with the rest of the match stepped outside the timing.
void BM_ViewWork(benchmark::State& state) {
  G::reset();
  G::rng.set_seed(11);
  SceneTree tree;
  ArenaMap* arena = build_arena(tree, "freight");
  PlayerView* view = nullptr;
  Match::hooks.make_view = [&view](Match& m, Actor* a, int s, int n) -> std::unique_ptr<Node> {
    auto v = std::make_unique<PlayerView>();
    v->setup(&m, a, s, n);
    view = v.get();
    return v;
  };
  Match* m = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 11}, {"local_players", 1}, {"net", "off"}}));
  G::settings.set("aim_assist", true);
  for (int i = 0; i < 120; ++i) tree.step_lockstep();
  if (!view || m->actor_list.size() != 12) {
    state.SkipWithError("the match did not start with 12 actors");
    Match::hooks = {};
    return;
  }
  view->input->last_device = "pad";
  for (auto _ : state) {
    tree.step_lockstep();
    const auto t0 = std::chrono::steady_clock::now();
    view->input->last_device = "pad";
    view->fixed_step(1.0 / 60.0);
    view->frame(1.0 / 60.0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  Match::hooks = {};
}
BENCHMARK(BM_ViewWork)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace quorl
