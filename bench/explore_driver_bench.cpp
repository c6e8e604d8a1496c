// The exploration driver on the main thread: an actor walking Level 0 and
// Level 4 at 5.6 m/s for 60 s, the time per step of streaming and assembly
// (median and worst), a level switch with its synchronous builds, and the
// memory held by loaded chunks after 2 km against after 200 m.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "explore/driver/backrooms.h"
#include "support/arena_match.h"
#include "explore_match.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace quorl {
namespace {

struct Walk : ExploreMatch {
  double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // Main-thread milliseconds of streaming and hand-backs for each step.
  std::vector<double> walk(double seconds, const Vec3& dir) {
    std::vector<double> out;
    Vec3 p = br->entry_pos();
    const std::vector<Actor*> inside{me};
    for (int i = 0; i < int(seconds * 60.0); ++i) {
      p += dir * (5.6f / 60.0f);
      me->teleport(p);
      const auto t0 = std::chrono::steady_clock::now();
      br->_stream(inside, *me);
      tree.main_queue().drain([](uint64_t id) { return Node::from_id(id) != nullptr; });
      out.push_back(ms_since(t0));
      // The workers finish off the clock.
      for (const TaskRef& t : br->_tasks)
        if (t) t->wait();
    }
    return out;
  }
};

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: steps %zu, median %.3f ms, worst %.3f ms (target worst 2 ms)\n", what, ms.size(),
              ms[ms.size() / 2], ms.back());
}

// Bytes of mesh data, instances and lamps held by the loaded chunks.
size_t chunk_bytes(const Backrooms& b) {
  size_t n = 0;
  for (const auto& [k, c] : b.chunks) {
    const Node3D* node = c.node.get();
    if (!node) continue;
    for (size_t i = 0; i < node->child_count(); ++i) {
      if (auto* mi = dynamic_cast<const MeshInstance3D*>(node->child(i)); mi && mi->mesh())
        for (const MeshSurface& s : mi->mesh()->surfaces())
          n += s.positions.size() * sizeof(Vec3) * 2 + s.colors.size() * sizeof(Vec4) + s.uvs.size() * sizeof(Vec2) +
               s.indices.size() * sizeof(uint32_t);
      if (auto* mm = dynamic_cast<const MultiMeshInstance3D*>(node->child(i)))
        n += mm->instance_count() * (sizeof(Transform) + sizeof(Vec4));
    }
    n += c.lamps.size() * sizeof(BrLampState) + c.exits.size() * sizeof(BrExitPoint);
  }
  return n;
}

void BM_ExploreWalkStreaming(benchmark::State& state) {
  for (auto _ : state) {
    Walk w;
    for (const char* id : {"0", "4"}) {
      const auto t0 = std::chrono::steady_clock::now();
      w.br->travel_all(id);
      const double sw = w.ms_since(t0);
      std::printf("level %s: switch with its synchronous builds %.2f ms (target 20 ms)\n", id, sw);
      const std::vector<double> ms = w.walk(60.0, glm::normalize(Vec3(1.0f, 0.0f, 0.35f)));
      report((std::string("level ") + id + " walk 60 s at 5.6 m/s").c_str(), ms);
      std::printf("level %s: %zu chunks loaded\n", id, w.br->chunks.size());
    }
    // Memory of the loaded chunks after 200 m and after 2 km on Level 0.
    w.br->travel_all("0");
    w.walk(200.0 / 5.6, Vec3(1.0f, 0.0f, 0.0f));
    const size_t at200 = chunk_bytes(*w.br);
    w.walk(1800.0 / 5.6, Vec3(1.0f, 0.0f, 0.0f));
    const size_t at2k = chunk_bytes(*w.br);
    std::printf("loaded chunks hold %.1f MiB after 200 m, %.1f MiB after 2 km (%+.1f %%, target within 10 %%)\n",
                double(at200) / 1048576.0, double(at2k) / 1048576.0,
                100.0 * (double(at2k) - double(at200)) / double(at200));
    state.counters["chunk_memory_growth_pct"] = 100.0 * (double(at2k) - double(at200)) / double(at200);
  }
}
BENCHMARK(BM_ExploreWalkStreaming)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quorl
