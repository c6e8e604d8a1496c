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

// A whole match, warm-up to its end, in lockstep.
void whole_match(benchmark::State& state, const std::string& mode) {
  double sim_s = 0.0, wall_s = 0.0;
  int64_t kills = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bm = std::make_unique<BotMatch>(mode);
    Match& m = *bm->match;
    const int max_steps = static_cast<int>((m.time_left + 10.0) * 60.0);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    int steps = 0;
    while (m.state != "end" && steps < max_steps) {
      bm->tree.step_lockstep();
      ++steps;
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.PauseTiming();
    for (const Actor* a : m.actor_list) kills += a->kills;
    sim_s += static_cast<double>(steps) * STEP;
    wall_s += std::chrono::duration<double>(t1 - t0).count();
    bm.reset();
    state.ResumeTiming();
  }
  const double x = wall_s > 0.0 ? sim_s / wall_s : 0.0;
  state.counters["sim_s"] = sim_s / static_cast<double>(state.iterations());
  state.counters["kills"] = static_cast<double>(kills) / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = x;
  state.counters["core_pct_at_realtime"] = x > 0.0 ? 100.0 / x : 0.0;
  std::printf("12-bot %s match on freight: %.0f s simulated in %.2f s headless, %.0fx real time, %.2f%% of one core at real time\n",
              mode.c_str(), sim_s / static_cast<double>(state.iterations()),
              wall_s / static_cast<double>(state.iterations()), x, x > 0.0 ? 100.0 / x : 0.0);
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
  for (const char* mode : {"tdm", "ffa", "gun"}) {
    const std::string m = mode;
    benchmark::RegisterBenchmark(("BM_WholeBotMatch/freight/" + m).c_str(),
                                 [m](benchmark::State& s) { whole_match(s, m); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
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
