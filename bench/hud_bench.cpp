// The HUD of one view on freight with 12 actors, a full kill feed and the
// scoreboard held: draw commands and CPU time per frame (goal: at most 1 ms
// per view), on the recording back end and on the GL back end (a hidden
// window; the GL time includes building and submitting the draw lists).
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/render/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gl_canvas_backend.h"
#include "engine/ui/recording_canvas_backend.h"
#include "frontend/hud/hud.h"
#include "frontend/view/player_view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quorl {
namespace {

constexpr Vec2 SCREEN{1280.0f, 720.0f};

// A busy match seen through one view: 12 actors, five feed lines, a streak
// announcement, pings, a turret and a strike, the scoreboard held.
struct BusyMatch {
  SceneTree tree;
  PlayerView* view = nullptr;
  Match* match = nullptr;

  BusyMatch() {
    G::reset();
    G::rng.set_seed(5);
    G::settings.set("show_fps", true);
    auto* world = tree.root()->make_child<World3D>("World");
    auto* arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>("freight", false)));
    tree.step_lockstep();
    tree.step_lockstep();
    Match::hooks.make_view = [this](Match& m, Actor* a, int s, int n) -> std::unique_ptr<Node> {
      auto v = std::make_unique<PlayerView>();
      v->setup(&m, a, s, n);
      view = v.get();
      return v;
    };
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"mode", "tdm"}, {"bots", 11}, {"local_players", 1}, {"net", "off"}});
    m->map = arena;
    m->arena = arena->api();
    match = static_cast<Match*>(world->add_child(std::move(m)));
    for (int i = 0; i < 240; ++i) tree.step_lockstep();
    Match::hooks = {};
    if (!ok()) return;
    Actor* me = view->viewed();
    for (size_t i = 0; i < Match::FEED_MAX; ++i)
      match->feed.push_back({match->now, "Killer" + std::to_string(i), Vec3(1, 0.5f, 0.2f),
                             "Victim" + std::to_string(i), Vec3(0.2f, 0.5f, 1), "KARN7", i % 2 == 0});
    match->announce.push_back({match->now, "Killer0  //  RECON", Vec3(1)});
    for (Actor* a : match->actor_list) {
      a->last_fire_time = match->now;
      if (a->team != me->team) match->recon_pings[me->team][a->actor_id] = {a->feet(), match->now};
    }
    TurretEntry t;
    t.team = me->team;
    t.owner = me->actor_id;
    match->turrets.push_back(t);
    match->strikes.push_back({me->actor_id, Vec3(0.0f)});
  }
  bool ok() const { return view && match && match->actor_list.size() == 12; }
  // Steps the match outside the timing, then times one whole canvas frame
  // of the HUD per iteration; the mean in milliseconds. `build_ms`: the part
  // before end_frame, where the back end only collects (on software GL the
  // rest is mostly the rasteriser's).
  double time_frames(benchmark::State& state, Canvas& c, double* build_ms = nullptr) {
    double total = 0.0, build = 0.0;
    int64_t n = 0;
    for (auto _ : state) {
      tree.step_lockstep();
      const auto t0 = std::chrono::steady_clock::now();
      c.begin_frame(SCREEN);
      view->input->scoreboard = true;
      view->hud->redraw();
      view->hud->draw(c, Rect2(Vec2(0.0f), SCREEN));
      build += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      c.end_frame();
      const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      state.SetIterationTime(dt);
      total += dt;
      ++n;
    }
    if (build_ms) *build_ms = n ? build / static_cast<double>(n) * 1e3 : 0.0;
    return n ? total / static_cast<double>(n) * 1e3 : 0.0;
  }
};

void BM_HudRecording(benchmark::State& state) {
  BusyMatch b;
  if (!b.ok()) {
    state.SkipWithError("the match did not start with 12 actors");
    return;
  }
  RecordingCanvasBackend rec(Hud::fonts());
  Canvas c(rec);
  const double ms = b.time_frames(state, c);
  const size_t commands = rec.commands().size();
  state.counters["draw_commands"] = static_cast<double>(commands);
  std::printf("HUD recording: %zu draw commands, %.3f ms CPU per view (goal <= 1 ms)\n", commands, ms);
}
BENCHMARK(BM_HudRecording)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_HudGl(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Window::hold_video();
  Window::Options o;
  o.width = static_cast<int>(SCREEN.x);
  o.height = static_cast<int>(SCREEN.y);
  o.hidden = true;
  o.resizable = false;
  Window window(o);
  if (!window.is_open()) {
    state.SkipWithError(("no window: " + window.error()).c_str());
    return;
  }
  BusyMatch b;
  if (!b.ok()) {
    state.SkipWithError("the match did not start with 12 actors");
    return;
  }
  GlCanvasBackend gl(Hud::fonts());
  Canvas c(gl);
  double build = 0.0;
  const double ms = b.time_frames(state, c, &build);
  state.counters["draw_calls"] = gl.last_draw_calls();
  state.counters["build_ms"] = build;
  std::printf("HUD GL: %d draw calls, %.3f ms per view with end_frame, %.3f ms before it (goal <= 1 ms)\n",
              gl.last_draw_calls(), ms, build);
  gl.release_gl();
}
BENCHMARK(BM_HudGl)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace quorl
