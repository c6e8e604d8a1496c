// The navigation grid on the real arenas: every spawn point stands on the
// connected part, the secret door can be walked to, the two sides are joined
// by a path whose steps a soldier can take, and the same arena always gives
// the same grid.
#include "arena/arena_map.h"
#include "core/config/g.h"
#include "core/bots/nav_grid.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace quorl {
namespace {

struct BuiltArena {
  World3D world;
  ArenaMap* map = nullptr;
  NavGrid grid;
  explicit BuiltArena(const std::string& id) {
    map = world.make_child<ArenaMap>(id, true);
    map->build();
    grid.build(PhysicsWorld::of(world), map->bounds, map->spawns[0].at(3));
  }
};

float horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Every step of a path is one link of the grid: a neighbouring cell, a
// height step within the limit.
void expect_walkable(const NavGrid& g, const std::vector<Vec3>& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_LE(horizontal(path[i], path[i - 1]), std::sqrt(2.0f) + 1e-3f);
    EXPECT_LE(std::abs(path[i].y - path[i - 1].y), NavGrid::MAX_STEP + 2e-3f);
  }
  for (const Vec3& p : path) EXPECT_TRUE(is_finite(p));
  (void)g;
}

class NavArenas : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { G::reset(); }
  void TearDown() override { G::reset(); }
};

TEST_P(NavArenas, SpawnsDoorAndBothSidesConnected) {
  BuiltArena a(GetParam());
  const NavGrid& g = a.grid;
  ASSERT_FALSE(g.empty());
  // most walkable floor is one piece with the seed
  EXPECT_GT(g.points.size(), g.astar.get_point_count() / 2);
  for (const Vec3& p : g.points) {
    EXPECT_TRUE(is_finite(p));
    EXPECT_LT(p.y, NavGrid::MAX_FLOOR_Y);
  }

  // every spawn point has a main-set node right under it
  for (int side = 0; side < 2; ++side) {
    for (const Vec3& s : a.map->spawns[static_cast<size_t>(side)]) {
      SCOPED_TRACE(::testing::Message() << "spawn " << s.x << " " << s.y << " " << s.z);
      const int64_t n = g.nearest(s);
      ASSERT_GE(n, 0);
      const Vec3 p = g.astar.get_point_position(n);
      EXPECT_LE(horizontal(p, s), 1.5f);
      EXPECT_LE(std::abs(p.y - s.y), 0.5f);
      const auto path = g.find_path(a.map->spawns[0][3], s);
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(path.back(), p);
      expect_walkable(g, path);
    }
  }

  // the secret door: a node on the floor in front of it, reachable from a spawn
  const Vec3 door = a.map->secret_door_pos;
  const int64_t d = g.nearest(door);
  ASSERT_GE(d, 0);
  const Vec3 dp = g.astar.get_point_position(d);
  EXPECT_LE(horizontal(dp, door), 2.5f) << "door at " << door.x << " " << door.z << ", node at " << dp.x << " "
                                        << dp.z;
  EXPECT_LE(dp.y, 1.0f);
  const auto to_door = g.find_path(a.map->spawns[1][0], door);
  ASSERT_GE(to_door.size(), 2u);
  EXPECT_EQ(to_door.back(), dp);
  expect_walkable(g, to_door);

  // west to east: a path across the arena
  const Vec3 west = a.map->spawns[0][0], east = a.map->spawns[1][0];
  const auto across = g.find_path(west, east);
  ASSERT_GE(across.size(), 2u);
  EXPECT_LE(horizontal(across.front(), west), 1.5f);
  EXPECT_LE(horizontal(across.back(), east), 1.5f);
  EXPECT_LT(across.front().x, 0.0f);
  EXPECT_GT(across.back().x, 0.0f);
  expect_walkable(g, across);
}

TEST_P(NavArenas, SameArenaSameGrid) {
  BuiltArena a(GetParam());
  BuiltArena b(GetParam());
  ASSERT_EQ(a.grid.astar.get_point_count(), b.grid.astar.get_point_count());
  EXPECT_EQ(a.grid.points, b.grid.points);
  EXPECT_EQ(a.grid.point_ids, b.grid.point_ids);
  for (int64_t id : a.grid.astar.get_point_ids()) {
    ASSERT_EQ(a.grid.astar.get_point_position(id), b.grid.astar.get_point_position(id));
    ASSERT_EQ(a.grid.astar.get_point_connections(id), b.grid.astar.get_point_connections(id));
  }
}

INSTANTIATE_TEST_SUITE_P(AllArenas, NavArenas, ::testing::ValuesIn(G::MAP_IDS),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace quorl
