// A new player's wait: from process start to the first drawn frame of the
// start menu, on an empty data folder at the default settings, Release under
// whatever GL the machine has (llvmpipe in CI). Goal: at most 3 s. The
// figure is split into the start-up (window, renderer, sound, shell) and
// the first frame, so that a slow part shows where it is.
#include "core/config/g.h"
#include "engine/render/window.h"
#include "frontend/client_app.h"
#include "frontend/menu/menu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace quorl {
namespace {

using clock = std::chrono::steady_clock;
const clock::time_point g_process_start = clock::now();

double since(clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); }

void BM_FirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::error_code ec;
    const auto home = std::filesystem::temp_directory_path(ec) / ("quorl_first_frame_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home, ec);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window::hold_video();
    G::reset();
    G::start({});
    ClientApp::Options o;
    o.width = 1280;
    o.height = 720;
    o.windowed = true;  // the size is the figure's, not the display's
    o.hidden = true;
    ClientApp app(o);
    const auto t_start = clock::now();
    if (!app.start()) {
      state.SkipWithError(app.error().c_str());
      break;
    }
    const double start_s = since(t_start);
    const auto t_frame = clock::now();
    int frames = 0;
    while (frames < 600) {
      app.step_lockstep(true);
      ++frames;
      if (Menu* m = Menu::current(); m && m->is_open()) break;
    }
    const double frame_s = since(t_frame);
    const double total = since(g_process_start);
    state.counters["total_s"] = total;
    std::printf("FIRST MENU FRAME %.2f s from process start (goal <= 3 s): start-up %.2f s, first menu frame %.2f s "
                "after %d frame(s) at quality %lld\n",
                total, start_s, frame_s, frames, static_cast<long long>(G::settings.get("quality").as_int()));
    std::filesystem::remove_all(home, ec);
  }
}
BENCHMARK(BM_FirstMenuFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
