// Navigation grid build time on every arena (the costliest moment of an
// authoritative match start), with the grid's size as counters: graph
// points, main-set points, links and columns. The arena is built once per
// benchmark (collision only, as a server would); only the grid build is
// timed. A query benchmark gives the cost of the bots' path requests.
//
// Then the bots: the cost of one brain step per bot in a running 12-bot
// match on freight, and how many times faster than real time a whole
// 12-bot match (warm-up to its end) simulates headless, with the share of
// one core that the same match would take running at real time.
//
// Cold mode: a server sleeps 16.7 ms between steps, and on a quiet machine
// each step then reads its code and data from memory with cold TLBs, which
// costs several times the step run back to back. QUORL_NAV_BENCH_COLD_MIB=128
// adds BM_ColdBotMatch/freight/*: the same matches, with that many MiB read
// and written (one line per 64 bytes, 4 KiB pages) before every step, outside
// the timed steps. Warm and cold both print the mean and p95 step cost.
// 128 MiB, four times the last-level cache, reads colder than 64 MiB here;
// a real 16.7 ms sleep on a quiet machine still reads colder than either.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/bots/nav_grid.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorl {
namespace {

struct Arena {
  World3D world;
  ArenaMap* map = nullptr;
  explicit Arena(const std::string& id) {
    map = world.make_child<ArenaMap>(id, true);
    map->build();
  }
  const PhysicsWorld& physics() { return PhysicsWorld::of(world); }
  Vec3 seed() const { return map->spawns[0].size() > 3 ? map->spawns[0][3] : Vec3(0.0f); }
};

size_t link_count(const NavGrid& g) {
  size_t n = 0;
  for (int64_t id : g.astar.get_point_ids()) n += g.astar.get_point_connections(id).size();
  return n / 2;
}

void build_grid(benchmark::State& state, const std::string& id) {
  Arena arena(id);
  NavGrid grid;
  for (auto _ : state) {
    grid.build(arena.physics(), arena.map->bounds, arena.seed());
    benchmark::DoNotOptimize(grid.points.data());
  }
  state.counters["points"] = static_cast<double>(grid.astar.get_point_count());
  state.counters["main_set"] = static_cast<double>(grid.points.size());
  state.counters["links"] = static_cast<double>(link_count(grid));
  state.counters["columns"] = static_cast<double>(grid.columns_x() * grid.columns_z());
}

// A bot's repath: two nearest lookups and one A* search between random
// main-set points.
void find_paths(benchmark::State& state, const std::string& id) {
  Arena arena(id);
  NavGrid grid;
  grid.build(arena.physics(), arena.map->bounds, arena.seed());
  Rng rng(7);
  size_t total = 0;
  for (auto _ : state) {
    const Vec3 a = grid.random_point(rng);
    const Vec3 b = grid.random_point(rng);
    auto path = grid.find_path(a, b);
    total += path.size();
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["mean_path_points"] =
      benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

// An offline match of twelve bots on freight, as the soak test runs it:
// the spectator mode hands the local player's place to a bot.
struct BotMatch {
  SceneTree tree;
  ArenaMap* arena = nullptr;
  Match* match = nullptr;
  explicit BotMatch(const std::string& mode) {
    G::reset();
    G::rng.set_seed(99);
    G::test_mode = "spectate";
    arena = build_arena(tree, "freight");
    match = start_match(*arena, Value::map({{"mode", mode}, {"bots", 11}, {"local_players", 1}, {"net", "off"}}));
  }
  ~BotMatch() { G::reset(); }
};

constexpr double STEP = 1.0 / 60.0;

// One brain step per bot, in a match that keeps playing (no clock, no
// limit). The brains are taken off the match and stepped here, before each
// untimed match step, so each runs once per step as in play.
void brain_tick(benchmark::State& state) {
  BotMatch bm("tdm");
  Match& m = *bm.match;
  m.limit = 1 << 30;
  m.time_left = 1e9;
  std::vector<BotBrain*> brains;
  for (Actor* a : m.actor_list) {
    if (auto* b = dynamic_cast<BotBrain*>(a->brain.get())) brains.push_back(b);
    a->brain.reset();
  }
  // into play and a few seconds of fighting first
  while (m.state != "play") bm.tree.step_lockstep();
  for (int i = 0; i < 600; ++i) {
    for (BotBrain* b : brains) b->tick(static_cast<float>(STEP));
    bm.tree.step_lockstep();
  }
  double brain_s = 0.0;
  int64_t ticks = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (BotBrain* b : brains) b->tick(static_cast<float>(STEP));
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    brain_s += s;
    ticks += static_cast<int64_t>(brains.size());
    bm.tree.step_lockstep();
  }
  state.counters["bots"] = static_cast<double>(brains.size());
  state.counters["us_per_bot_step"] = ticks > 0 ? 1e6 * brain_s / static_cast<double>(ticks) : 0.0;
}

// A buffer larger than the last-level cache, in small pages so that
// walking it also pushes the step's pages out of the TLBs.
class Evictor {
 public:
  explicit Evictor(size_t mib) : _size(mib << 20) {
    void* p = ::mmap(nullptr, _size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      _size = 0;
      return;
    }
    ::madvise(p, _size, MADV_NOHUGEPAGE);
    _bytes = static_cast<unsigned char*>(p);
  }
  ~Evictor() {
    if (_bytes) ::munmap(_bytes, _size);
  }
  Evictor(const Evictor&) = delete;
  Evictor& operator=(const Evictor&) = delete;
  bool ok() const { return _bytes != nullptr; }

  // Kept out of line so that a profile shows it apart from the step.
  __attribute__((noinline)) void evict() {
    for (size_t i = 0; i < _size; i += 64) _bytes[i] = static_cast<unsigned char>(_bytes[i] + 1);
    benchmark::ClobberMemory();
  }

 private:
  size_t _size;
  unsigned char* _bytes = nullptr;
};

size_t cold_mib() {
  const char* s = std::getenv("QUORL_NAV_BENCH_COLD_MIB");
  const long v = s ? std::atol(s) : 0;
  return v > 0 ? static_cast<size_t>(v) : 0;
}

struct StepCosts {
  double mean_us = 0.0;
  double p95_us = 0.0;
};

StepCosts step_costs(std::vector<double> us) {
  StepCosts c;
  if (us.empty()) return c;
  double sum = 0.0;
  for (double v : us) sum += v;
  c.mean_us = sum / static_cast<double>(us.size());
  const size_t k = std::min(us.size() - 1, us.size() * 95 / 100);
  std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(k), us.end());
  c.p95_us = us[k];
  return c;
}

// A whole match, warm-up to its end, in lockstep. With an evictor, the
// caches are emptied before each step and only the steps are timed.
void whole_match(benchmark::State& state, const std::string& mode, size_t evict_mib) {
  std::unique_ptr<Evictor> evictor;
  if (evict_mib > 0) {
    evictor = std::make_unique<Evictor>(evict_mib);
    if (!evictor->ok()) {
      state.SkipWithError("could not map the eviction buffer");
      return;
    }
  }
  double sim_s = 0.0, wall_s = 0.0;
  int64_t kills = 0;
  std::vector<double> step_us;
  for (auto _ : state) {
    auto bm = std::make_unique<BotMatch>(mode);
    Match& m = *bm->match;
    const int max_steps = static_cast<int>((m.time_left + 10.0) * 60.0);
    step_us.reserve(static_cast<size_t>(max_steps));
    int steps = 0;
    double steps_s = 0.0;
    const auto begin = std::chrono::steady_clock::now();
    while (m.state != "end" && steps < max_steps) {
      if (evictor) evictor->evict();
      const auto t0 = std::chrono::steady_clock::now();
      bm->tree.step_lockstep();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
      steps_s += took.count();
      step_us.push_back(took.count() * 1e6);
      ++steps;
    }
    // Warm, the loop itself is the figure; cold, this match's steps alone.
    const double loop_s =
        evictor ? steps_s : std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(loop_s);
    for (const Actor* a : m.actor_list) kills += a->kills;
    sim_s += static_cast<double>(steps) * STEP;
    wall_s += loop_s;
    bm.reset();
  }
  const double iters = static_cast<double>(state.iterations());
  const double x = wall_s > 0.0 ? sim_s / wall_s : 0.0;
  const StepCosts c = step_costs(std::move(step_us));
  state.counters["sim_s"] = sim_s / iters;
  state.counters["kills"] = static_cast<double>(kills) / iters;
  state.counters["x_realtime"] = x;
  state.counters["core_pct_at_realtime"] = x > 0.0 ? 100.0 / x : 0.0;
  state.counters["step_us_mean"] = c.mean_us;
  state.counters["step_us_p95"] = c.p95_us;
  if (evictor) {
    std::printf("12-bot %s match on freight, cold (%zu MiB evicted before each step): %.0f s simulated, steps %.2f s, "
                "step %.1f us mean, %.1f us p95, %.2f%% of one core at real time\n",
                mode.c_str(), evict_mib, sim_s / iters, wall_s / iters, c.mean_us, c.p95_us, x > 0.0 ? 100.0 / x : 0.0);
  } else {
    std::printf("12-bot %s match on freight: %.0f s simulated in %.2f s headless, %.0fx real time, %.2f%% of one core "
                "at real time, step %.1f us mean, %.1f us p95\n",
                mode.c_str(), sim_s / iters, wall_s / iters, x, x > 0.0 ? 100.0 / x : 0.0, c.mean_us, c.p95_us);
  }
}

void register_arenas() {
  for (const std::string& id : G::MAP_IDS) {
    benchmark::RegisterBenchmark(("BM_NavGridBuild/" + id).c_str(),
                                 [id](benchmark::State& s) { build_grid(s, id); })
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::string& id : G::MAP_IDS) {
    benchmark::RegisterBenchmark(("BM_NavFindPath/" + id).c_str(),
                                 [id](benchmark::State& s) { find_paths(s, id); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_BrainTick/freight/12_bots", brain_tick)->UseManualTime()->Unit(benchmark::kMicrosecond);
  const size_t cold = cold_mib();
  for (const char* mode : {"tdm", "ffa", "gun"}) {
    const std::string m = mode;
    benchmark::RegisterBenchmark(("BM_WholeBotMatch/freight/" + m).c_str(),
                                 [m](benchmark::State& s) { whole_match(s, m, 0); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    if (cold > 0) {
      benchmark::RegisterBenchmark(("BM_ColdBotMatch/freight/" + m).c_str(),
                                   [m, cold](benchmark::State& s) { whole_match(s, m, cold); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
}

}  // namespace
}  // namespace quorl

int main(int argc, char** argv) {
  // The matches write telemetry files: into a folder of their own, removed after.
  std::string data = (std::filesystem::temp_directory_path() / "quorl_bench_XXXXXX").string();
  const bool own_data = ::mkdtemp(data.data()) != nullptr;
  if (own_data) ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quorl::register_arenas();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (own_data) std::filesystem::remove_all(data, ec);
  return 0;
}
