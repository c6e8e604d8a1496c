// The menu's CPU work at 1280 x 720, headless: the settings screen built and
// laid out (goal: at most 2 ms), one menu frame drawn into a recording canvas
// and the LAN list rebuilt with 64 matches (goals: at most 1 ms each).
#include "core/config/g.h"
#include "core/net/net.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_set.h"
#include "engine/ui/recording_canvas_backend.h"
#include "frontend/menu/menu.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace quorl {
namespace {

const Vec2 SCREEN(1280.0f, 720.0f);

struct MenuRig {
  MenuRig() {
    G::reset();
    tree = std::make_unique<SceneTree>();
    menu = tree->root()->make_child<Menu>();
    menu->services = {};
    RecordingCanvasBackend rec(FontSet::default_set());
    Canvas c(rec);
    c.begin_frame(SCREEN);
    menu->draw_overlay(c, SCREEN);
    c.end_frame();
  }
  std::unique_ptr<SceneTree> tree;
  Menu* menu = nullptr;
};

void BM_MenuSettingsScreen(benchmark::State& state) {
  MenuRig rig;
  for (auto _ : state) {
    rig.menu->show_screen("settings");
    rig.menu->frame(0.0);  // lays out and frees the last screen's widgets
  }
}
BENCHMARK(BM_MenuSettingsScreen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MenuFrameDrawn(benchmark::State& state) {
  MenuRig rig;
  rig.menu->show_screen("settings");
  rig.menu->frame(0.0);
  RecordingCanvasBackend rec(FontSet::default_set());
  Canvas c(rec);
  for (auto _ : state) {
    c.begin_frame(SCREEN);
    rig.menu->draw_overlay(c, SCREEN);
    c.end_frame();
    rig.menu->frame(1.0 / 60.0);
  }
}
BENCHMARK(BM_MenuFrameDrawn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MenuLanList64(benchmark::State& state) {
  MenuRig rig;
  // The screen is built before the network service exists, so it listens on
  // no port; the list then reads the service's entries.
  rig.menu->show_screen("online");
  Net* net = rig.tree->root()->make_child<Net>();
  net->clock = [] { return 1.0e6; };
  Value found = Value::map();
  for (int i = 0; i < 64; ++i)
    found.set("10.0.0." + std::to_string(i + 1), Value::map({{"name", "Host " + std::to_string(i)},
                                                              {"mode", G::MODE_IDS[size_t(i) % G::MODE_IDS.size()]},
                                                              {"players", i % 12},
                                                              {"port", 24565},
                                                              {"t", 1.0e6 - 100.0},
                                                              {"map", G::MAP_IDS[size_t(i) % G::MAP_IDS.size()]}}));
  net->found = found;
  for (auto _ : state) rig.menu->frame(0.6);  // every call is past the half-second refresh
  state.counters["listed"] = static_cast<double>(rig.menu->lan_box()->child_count());
}
BENCHMARK(BM_MenuLanList64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace quorl
