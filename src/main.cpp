// quorl: the game, or with --server a headless dedicated match server.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/shell/main.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "diag/headless_run.h"
#include "diag/tester.h"
#include "engine/io/console.h"
#include "engine/net/step_wait.h"
#include "explore/driver/backrooms.h"
#include "engine/os/os.h"
#include "engine/render/render_target.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "frontend/client_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_frame_cap{0};

void on_signal(int) { g_stop = true; }

// A dedicated server draws nothing between its 60 Hz steps, so it wakes
// once per step.
constexpr int SERVER_FPS = 60;

// Frame times of a dedicated server for the load tool, which names a file in
// QUORL_STEP_TIMES: counts per 10 us up to 250 ms, written at exit.
class StepTimes {
 public:
  static constexpr int BUCKETS = 25000;
  void add(double seconds) {
    const int b = std::clamp(static_cast<int>(seconds * 1e5), 0, BUCKETS - 1);
    ++_counts[static_cast<size_t>(b)];
    ++_n;
    _max = std::max(_max, seconds);
  }
  void write(const char* path) const {
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::fprintf(f, "steps=%llu p50_ms=%.2f p99_ms=%.2f max_ms=%.2f\n", static_cast<unsigned long long>(_n),
                 quantile_ms(0.50), quantile_ms(0.99), _max * 1e3);
    std::fclose(f);
  }

 private:
  double quantile_ms(double q) const {
    const auto want = static_cast<uint64_t>(q * static_cast<double>(_n));
    uint64_t seen = 0;
    for (size_t b = 0; b < _counts.size(); ++b) {
      seen += _counts[b];
      if (seen > want) return static_cast<double>(b + 1) * 0.01;
    }
    return _max * 1e3;
  }
  std::vector<uint64_t> _counts = std::vector<uint64_t>(BUCKETS, 0);
  uint64_t _n = 0;
  double _max = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quorl;
  OS::set_cmdline(argc, argv);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  // Process-wide services first: G (command line, settings), then Net.
  G::hooks.set_frame_cap = [](int cap) { g_frame_cap = cap < 0 ? 0 : cap; };
  G::start(OS::cmdline_args());
  Backrooms::install_hook();

  if (!G::server_mode) {
    // Diagnostic runs in lockstep step as fast as they can, without sleeping.
    const char* ls = std::getenv("QUORL_LOCKSTEP");
    const bool lockstep = !G::test_mode.empty() && ls && std::strcmp(ls, "1") == 0;
    if (!G::test_mode.empty() && !OS::has_display()) return HeadlessRun::run(lockstep, &g_stop);
    ClientApp::Options options;
    options.make_tester = [](Main& m, ClientApp& app) -> std::unique_ptr<Node> {
      Tester::Platform p;
      p.capture = [&app] { return app.capture(); };
      p.input = &app.input();
      p.show_camera = [&app](Camera3D* cam) {
        if (const auto& t = app.own_target()) {
          t->set_camera(cam);
          t->visible = true;
        }
      };
      return std::make_unique<Tester>(&m, std::move(p));
    };
    ClientApp app(std::move(options));
    if (!app.start()) {
      Console::stdout_console().line(ClientApp::no_window_line(app.error()));
      return 1;
    }
    return app.run(&g_stop, lockstep);
  }

  SceneTree tree;
  tree.root()->make_child<Net>();

  MainHooks hooks;
  hooks.arenas = ArenaMap::factory();
  // The shell, its backdrop arena and its matches share one 3D world; a
  // hosted server builds its own inside it.
  auto* world = tree.root()->make_child<World3D>("World");
  world->add_child(std::make_unique<Main>(std::move(hooks)));

  // Nothing is drawn from the server's tree.
  tree.set_headless(true);

  using clock = std::chrono::steady_clock;
  const char* step_times_path = G::server_mode ? std::getenv("QUORL_STEP_TIMES") : nullptr;
  StepTimes step_times;
  auto last = clock::now();
  while (!tree.should_quit() && !g_stop) {
    int cap = g_frame_cap.load();
    int fps = (cap > 0 && cap < SERVER_FPS) ? cap : SERVER_FPS;
    StepWait::sleep_until(last + std::chrono::microseconds(1000000 / fps), &g_stop);
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    tree.run_frame(dt);
    if (step_times_path) step_times.add(std::chrono::duration<double>(clock::now() - now).count());
  }
  if (step_times_path) step_times.write(step_times_path);
  int code = tree.should_quit() ? tree.exit_code() : OS::exit_code();
  return code;
}
