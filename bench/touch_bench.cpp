// The on-screen controls of one view drawn at 1920 x 1080 with the layout
// editor open (every button, the toolbar, the header): draw commands and CPU
// time per frame on the recording back end (goal: at most 0.5 ms).
#include "arena/arena_map.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/recording_canvas_backend.h"
#include "frontend/hud/hud.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace quorl {
namespace {

// Builds an offline one-player match, takes hold of its view through the match's hook, and times
// the drawing of the touch layer into a recording canvas. The match has to be stepped before the
// view and its controls can be used, and the run is skipped if they do not appear. Each frame is
// timed by hand, and the same figures feed both the benchmark and the printed average.
constexpr Vec2 SCREEN{1920.0f, 1080.0f};

void BM_TouchEditorOverlay(benchmark::State& state) {
  G::reset();
  G::mobile = true;
  SceneTree tree;
  auto* world = tree.root()->make_child<World3D>("World");
  auto* arena = static_cast<ArenaMap*>(world->add_child(std::make_unique<ArenaMap>("freight", false)));
  tree.step_lockstep();
  PlayerView* view = nullptr;
  // The returned pointer hands ownership to the caller, while the local one only borrows the view
  // for the measurement.
  Match::hooks.make_view = [&view](Match& m, Actor* a, int s, int n) -> std::unique_ptr<Node> {
    auto v = std::make_unique<PlayerView>();
    v->setup(&m, a, s, n);
    view = v.get();
    return v;
  };
  auto m = std::make_unique<Match>();
  m->cfg = Value::map({{"mode", "tdm"}, {"bots", 0}, {"local_players", 1}, {"net", "off"}});
  m->map = arena;
  m->arena = arena->api();
  world->add_child(std::move(m));
  for (int i = 0; i < 10; ++i) tree.step_lockstep();
  // The hook holds a reference to a local variable, so it must be gone before this function
  // returns by either path.
  Match::hooks = {};
  if (!view || !view->touch || !view->viewed()) {
    state.SkipWithError("no view with on-screen controls");
    return;
  }
  TouchControls& tc = *view->touch;
  tc.start_edit(nullptr);
  RecordingCanvasBackend rec(Hud::fonts());
  Canvas c(rec);
  double total = 0.0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    c.begin_frame(SCREEN);
    tc.draw(c, SCREEN);
    c.end_frame();
    const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(dt);
    total += dt;
    ++n;
  }
  // Seconds become milliseconds per frame: a total of 0.15 s over 500 frames gives 0.3 ms.
  const double ms = n ? total / static_cast<double>(n) * 1e3 : 0.0;
  state.counters["draw_commands"] = static_cast<double>(rec.commands().size());
  std::printf("On-screen controls with the editor open at 1920 x 1080: %zu draw commands, %.3f ms CPU per frame "
              "(goal <= 0.5 ms)\n",
              rec.commands().size(), ms);
  G::reset();
}
// A fixed count stops the library from calling the function again with growing counts, which would
// rebuild the match and print the line each time.
BENCHMARK(BM_TouchEditorOverlay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace quorl
