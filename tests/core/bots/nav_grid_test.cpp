// The navigation grid on small box worlds: which floors get nodes (height,
// slope, headroom, levels), which neighbours link (step limit, corners,
// walls), the connected part around the seed, the three queries and the
// empty grid. Then the match's own grid: built where it has authority,
// absent on a client, and a source of spawn candidates.
#include "core/match/match_fixture.h"
#include "core/bots/nav_grid.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

namespace quorl {
namespace {

// A 12 x 12 m grid of columns at -5.5 .. 5.5 in x and z.
const Aabb BOUNDS(Vec3(-6.0f, 0.0f, -6.0f), Vec3(12.0f, 8.0f, 12.0f));

class NavBox : public ::testing::Test {
 protected:
  World3D world;
  PhysicsWorld& pw = PhysicsWorld::of(world);
  NavGrid grid;

  void box(const Vec3& centre, const Vec3& size, const Basis& turn = Basis()) {
    BoxPart b;
    b.placement = Transform(turn, centre);
    b.size = size;
    pw.add_boxes(std::span<const BoxPart>(&b, 1));
  }
  // Ground over the whole grid, top at y 0.
  void ground() { box(Vec3(0.0f, -0.5f, 0.0f), Vec3(12.0f, 1.0f, 12.0f)); }
  void build(const Vec3& seed = Vec3(-5.5f, 0.0f, -5.5f)) { grid.build(pw, BOUNDS, seed); }

  // Cell index of a world coordinate on this grid.
  static int64_t ci(float v) { return static_cast<int64_t>(std::floor(v + 6.0f)); }
  std::vector<NavGrid::Node> nodes_at(float x, float z) const {
    const auto* n = grid.cell(ci(x), ci(z));
    return n ? *n : std::vector<NavGrid::Node>{};
  }
  int64_t node_at(float x, float z, float y) const {
    for (const NavGrid::Node& n : nodes_at(x, z))
      if (std::abs(n.y - y) < 0.01f) return n.id;
    return -1;
  }
  bool linked(int64_t a, int64_t b) const { return a >= 0 && b >= 0 && grid.astar.are_points_connected(a, b); }
};

TEST_F(NavBox, FlatFloorGivesOneLinkedNodePerColumn) {
  ground();
  build();
  EXPECT_EQ(grid.columns_x(), 12);
  EXPECT_EQ(grid.columns_z(), 12);
  ASSERT_EQ(grid.astar.get_point_count(), 144u);
  EXPECT_EQ(grid.points.size(), 144u);
  EXPECT_EQ(grid.points.size(), grid.point_ids.size());
  // ids in probing order: x columns outer, z inner; points at cell centres on the floor
  EXPECT_EQ(grid.astar.get_point_position(0), Vec3(-5.5f, 0.0f, -5.5f));
  EXPECT_EQ(grid.astar.get_point_position(1), Vec3(-5.5f, 0.0f, -4.5f));
  EXPECT_EQ(grid.astar.get_point_position(12), Vec3(-4.5f, 0.0f, -5.5f));
  // the flood starts at the point nearest the seed
  EXPECT_EQ(grid.point_ids.front(), 0);
  // an inner node has all eight neighbours, a corner three
  const int64_t inner = node_at(0.5f, 0.5f, 0.0f);
  EXPECT_EQ(grid.astar.get_point_connections(inner).size(), 8u);
  EXPECT_EQ(grid.astar.get_point_connections(0).size(), 3u);
  for (const Vec3& p : grid.points) EXPECT_TRUE(is_finite(p));
}

TEST_F(NavBox, WhichFloorsGetNodes) {
  struct Case {
    const char* name;
    float top;         // height of a 2 x 2 m platform top over (2..4, 2..4)
    float tilt_deg;    // about z
    float ceiling;     // bottom of a ceiling above the platform, 0 for none
    bool node;
  };
  const Case cases[] = {
      {"low deck", 1.0f, 0.0f, 0.0f, true},
      {"high deck under the limit", 5.9f, 0.0f, 0.0f, true},
      {"deck at 6 m", 6.02f, 0.0f, 0.0f, false},
      {"roof far above", 7.5f, 0.0f, 0.0f, false},
      {"slope of 40 degrees", 1.0f, 40.0f, 0.0f, true},
      {"slope of 50 degrees", 1.0f, 50.0f, 0.0f, false},
      {"ceiling 1.9 m above", 1.0f, 0.0f, 2.9f, true},
      {"ceiling 1.8 m above", 1.0f, 0.0f, 2.8f, false},
      {"ceiling 1.2 m above", 1.0f, 0.0f, 2.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World3D w;
    PhysicsWorld& p = PhysicsWorld::of(w);
    BoxPart deck;
    deck.placement = Transform(Basis::from_axis_angle(Vec3(0, 0, 1), deg_to_rad(c.tilt_deg)),
                               Vec3(3.0f, c.top - 0.1f, 3.0f));
    deck.size = Vec3(2.0f, 0.2f, 2.0f);
    p.add_boxes(std::span<const BoxPart>(&deck, 1));
    if (c.ceiling > 0.0f) {
      BoxPart roof;
      roof.placement.origin = Vec3(3.0f, c.ceiling + 0.1f, 3.0f);
      roof.size = Vec3(4.0f, 0.2f, 4.0f);
      p.add_boxes(std::span<const BoxPart>(&roof, 1));
    }
    NavGrid g;
    g.build(p, BOUNDS, Vec3(3.0f, c.top, 3.0f));
    // the column at (2.5, 2.5) on the platform (a ceiling's own top gets a node too)
    const auto* nodes = g.cell(ci(2.5f), ci(2.5f));
    bool on_deck = false;
    if (nodes)
      for (const NavGrid::Node& n : *nodes) on_deck = on_deck || std::abs(n.y - c.top) < 0.6f;
    EXPECT_EQ(on_deck, c.node);
    if (on_deck && c.tilt_deg == 0.0f) {
      EXPECT_NEAR(nodes->back().y, c.top, 1e-3f);
    }
  }
}

TEST_F(NavBox, FloorsOnSeveralLevelsOfOneColumn) {
  ground();
  box(Vec3(0.0f, 2.9f, 0.0f), Vec3(4.0f, 0.2f, 4.0f));   // walkway, top 3.0
  box(Vec3(4.0f, 3.5f, 4.0f), Vec3(2.0f, 1.0f, 2.0f));   // thick slab, top 4.0, bottom 3.0
  build();
  // the walkway and the ground below it, upper first
  const auto two = nodes_at(0.5f, 0.5f);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].y, 3.0f, 1e-3f);
  EXPECT_NEAR(two[1].y, 0.0f, 1e-3f);
  EXPECT_LT(two[0].id, two[1].id);
  // a slab thicker than the ray drop is passed through to the ground below
  const auto slab = nodes_at(4.5f, 4.5f);
  ASSERT_EQ(slab.size(), 2u);
  EXPECT_NEAR(slab[0].y, 4.0f, 1e-3f);
  EXPECT_NEAR(slab[1].y, 0.0f, 1e-3f);
  // the walkway 3 m up is not linked to the ground beside it
  const int64_t walk_edge = node_at(1.5f, 0.5f, 3.0f), under_edge = node_at(1.5f, 0.5f, 0.0f);
  const int64_t beside = node_at(2.5f, 0.5f, 0.0f);
  EXPECT_FALSE(linked(walk_edge, beside));
  EXPECT_TRUE(linked(under_edge, beside));
  EXPECT_TRUE(linked(walk_edge, two[0].id));
}

TEST_F(NavBox, StepLimitOfALink) {
  struct Case {
    float step;
    bool linked;
  };
  for (const Case c : {Case{0.3f, true}, Case{0.65f, true}, Case{0.66f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.step);
    World3D w;
    PhysicsWorld& p = PhysicsWorld::of(w);
    BoxPart floor, block;
    floor.placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    floor.size = Vec3(12.0f, 1.0f, 12.0f);
    block.placement.origin = Vec3(3.0f, 0.5f * c.step, 0.0f);  // x 0 .. 6: a raised half
    block.size = Vec3(6.0f, c.step, 12.0f);
    p.add_boxes(std::span<const BoxPart>(&floor, 1));
    p.add_boxes(std::span<const BoxPart>(&block, 1));
    NavGrid g;
    g.build(p, BOUNDS, Vec3(-5.5f, 0.0f, 0.5f));
    const auto* low = g.cell(ci(-0.5f), ci(0.5f));
    const auto* high = g.cell(ci(0.5f), ci(0.5f));
    ASSERT_TRUE(low && high);
    EXPECT_EQ(g.astar.are_points_connected(low->front().id, high->front().id), c.linked);
    // only the step connects the raised half: it joins the seed's set or stays out
    EXPECT_EQ(g.in_main_set(high->front().id), c.linked);
    EXPECT_EQ(g.points.size(), c.linked ? 144u : 72u);
  }
}

TEST_F(NavBox, RampCarriesPathsUpToADeck) {
  ground();
  // deck at 2 m over x 2..6, reached by a ramp rising along +x from x -4 to 2
  box(Vec3(4.0f, 1.0f, 0.0f), Vec3(4.0f, 2.0f, 4.0f));
  const float run = 6.0f, rise = 2.0f;
  const float len = std::sqrt(run * run + rise * rise);
  const float angle = std::atan2(rise, run);
  // a slab 0.2 thick whose top runs from (-4, 0) to (2, 2)
  const Vec3 mid(-1.0f, 1.0f, 0.0f);
  const Vec3 down(std::sin(angle) * 0.1f, -std::cos(angle) * 0.1f, 0.0f);
  box(mid + down, Vec3(len, 0.2f, 2.0f), Basis::from_axis_angle(Vec3(0, 0, 1), angle));
  build();
  const Vec3 from(-5.5f, 0.0f, 0.5f), to(4.5f, 2.0f, 0.5f);
  const auto path = grid.find_path(from, to);
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path.front().y, 0.0f, 1e-3f);
  EXPECT_NEAR(path.back().y, 2.0f, 1e-3f);
  EXPECT_NEAR(path.back().x, 4.5f, 1e-3f);
  bool on_ramp = false;
  for (size_t i = 1; i < path.size(); ++i) {
    EXPECT_LE(std::abs(path[i].y - path[i - 1].y), NavGrid::MAX_STEP + 1e-3f);
    if (path[i].y > 0.2f && path[i].y < 1.8f) on_ramp = true;
  }
  EXPECT_TRUE(on_ramp);
}

TEST_F(NavBox, WallsSplitTheGridAndGapsJoinIt) {
  for (const bool gap : {true, false}) {
    SCOPED_TRACE(gap ? "gap" : "no gap");
    World3D w;
    PhysicsWorld& p = PhysicsWorld::of(w);
    BoxPart parts[3];
    parts[0].placement.origin = Vec3(0.0f, -0.5f, 0.0f);
    parts[0].size = Vec3(12.0f, 1.0f, 12.0f);
    // a wall along z at x 0, open between z 1 and 2 when there is a gap
    const float open_lo = gap ? 1.0f : 6.0f;
    parts[1].placement.origin = Vec3(0.0f, 1.5f, 0.5f * (-6.0f + open_lo));
    parts[1].size = Vec3(0.5f, 3.0f, open_lo + 6.0f);
    parts[2].placement.origin = Vec3(0.0f, 1.5f, 4.0f);
    parts[2].size = Vec3(0.5f, 3.0f, 4.0f);
    p.add_boxes(std::span<const BoxPart>(parts, gap ? 3 : 2));
    NavGrid g;
    g.build(p, BOUNDS, Vec3(-4.5f, 0.0f, -4.5f));
    const Vec3 west(-4.5f, 0.0f, -4.5f), east(4.5f, 0.0f, -4.5f);
    const auto path = g.find_path(west, east);
    ASSERT_FALSE(path.empty());
    if (gap) {
      EXPECT_EQ(path.back(), east);
      bool through_gap = false;
      for (const Vec3& q : path)
        if (std::abs(q.x) < 1.0f) {
          through_gap = true;
          EXPECT_FLOAT_EQ(q.z, 1.5f);
        }
      EXPECT_TRUE(through_gap);
    } else {
      // the far side is not reachable: the path ends on the near one
      for (const Vec3& q : path) EXPECT_LT(q.x, 0.0f);
      EXPECT_GE(g.nearest(east), 0);
      EXPECT_LT(g.astar.get_point_position(g.nearest(east)).x, 0.0f);
    }
  }
}

TEST_F(NavBox, NoDiagonalPastACorner) {
  ground();
  // a thin post in cell (1, 0) leaves it without a node; the diagonal from
  // (0, 0) to (1, 1) passes the post's cell corner with both rays free
  box(Vec3(1.5f, 1.0f, 0.5f), Vec3(0.2f, 2.0f, 0.2f));
  build();
  // (its top, 2 m up, has a node, but none near the ground)
  ASSERT_EQ(node_at(1.5f, 0.5f, 0.0f), -1);
  const int64_t a = node_at(0.5f, 0.5f, 0.0f), b = node_at(1.5f, 1.5f, 0.0f);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_FALSE(pw.intersect_ray(Vec3(0.5f, 0.45f, 0.5f), Vec3(1.5f, 0.45f, 1.5f)));
  EXPECT_FALSE(linked(a, b));
  // the same diagonal away from the post is made
  EXPECT_TRUE(linked(node_at(-2.5f, -2.5f, 0.0f), node_at(-1.5f, -1.5f, 0.0f)));
  EXPECT_TRUE(linked(node_at(-2.5f, -1.5f, 0.0f), node_at(-1.5f, -2.5f, 0.0f)));
}

TEST_F(NavBox, IslandsAreNeverReturned) {
  // main floor x -6 .. 0, an island x 2 .. 6 across a gap without floor
  box(Vec3(-3.0f, -0.5f, 0.0f), Vec3(6.0f, 1.0f, 12.0f));
  box(Vec3(4.0f, -0.5f, 0.0f), Vec3(4.0f, 1.0f, 12.0f));
  build();
  ASSERT_EQ(grid.astar.get_point_count(), 6u * 12u + 4u * 12u);
  ASSERT_EQ(grid.points.size(), 72u);
  for (const Vec3& q : grid.points) EXPECT_LT(q.x, 0.0f);
  // a position over the island snaps to the main set
  const Vec3 above_island(4.5f, 0.0f, 0.5f);
  const int64_t n = grid.nearest(above_island);
  ASSERT_GE(n, 0);
  EXPECT_TRUE(grid.in_main_set(n));
  EXPECT_EQ(grid.astar.get_point_position(n), Vec3(-0.5f, 0.0f, 0.5f));
  const auto path = grid.find_path(Vec3(-5.5f, 0.0f, 0.5f), above_island);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), Vec3(-0.5f, 0.0f, 0.5f));
  Rng rng(3);
  for (int i = 0; i < 200; ++i) EXPECT_LT(grid.random_point(rng).x, 0.0f);
}

TEST_F(NavBox, NearestWeighsHeightTwiceAndFallsBackFarAway) {
  ground();
  box(Vec3(0.0f, 2.4f, 0.0f), Vec3(4.0f, 0.2f, 4.0f));  // walkway over x, z -2..2, top 2.5
  // stairs of 0.5 m down its west side along the row z 0..1, so that the
  // walkway belongs to the seed's set
  for (int k = 1; k <= 4; ++k) {
    const float top = 2.5f - 0.5f * static_cast<float>(k);
    box(Vec3(-1.5f - static_cast<float>(k), 0.5f * top, 0.5f), Vec3(1.0f, top, 1.0f));
  }
  build();
  const int64_t low = node_at(0.5f, 0.5f, 0.0f), high = node_at(0.5f, 0.5f, 2.5f);
  const int64_t edge = node_at(1.5f, 0.5f, 2.5f);
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  ASSERT_TRUE(grid.in_main_set(high));
  ASSERT_TRUE(grid.in_main_set(edge));
  EXPECT_EQ(grid.nearest(Vec3(0.5f, 1.0f, 0.5f)), low);
  EXPECT_EQ(grid.nearest(Vec3(0.5f, 2.0f, 0.5f)), high);
  // a node of the next ring that costs less wins over the own cell's
  // (just off the walkway at its height)
  EXPECT_EQ(grid.nearest(Vec3(2.05f, 2.5f, 0.5f)), edge);
  // over the ground 1 m off the walkway's edge: height counts twice, so at
  // 1.6 m up the walkway wins (3.2 against 1 + 1.8), at 1.4 m the ground
  const int64_t beside = node_at(2.5f, 0.5f, 0.0f);
  EXPECT_EQ(grid.nearest(Vec3(2.5f, 1.6f, 0.5f)), edge);
  EXPECT_EQ(grid.nearest(Vec3(2.5f, 1.4f, 0.5f)), beside);
  // far outside every ring: the straight-line nearest point
  EXPECT_EQ(grid.astar.get_point_position(grid.nearest(Vec3(40.0f, 0.0f, 40.0f))), Vec3(5.5f, 0.0f, 5.5f));
  EXPECT_EQ(grid.astar.get_point_position(grid.nearest(Vec3(-1000.0f, 0.0f, 2.5f))), Vec3(-5.5f, 0.0f, 2.5f));
  EXPECT_GE(grid.nearest(Vec3(-1e30f, 1e30f, 1e30f)), 0);
  EXPECT_EQ(grid.nearest(Vec3(NAN, 0.0f, 0.0f)), -1);
  // one node: a path of that single point
  const auto one = grid.find_path(Vec3(2.6f, 0.0f, -3.4f), Vec3(2.4f, 0.0f, -3.6f));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], Vec3(2.5f, 0.0f, -3.5f));
}

TEST_F(NavBox, EmptyGridAnswersNothing) {
  struct Case {
    const char* name;
    bool floor;
    Aabb bounds;
  };
  const Case cases[] = {
      {"no floor", false, BOUNDS},
      {"bounds of no size", true, Aabb(Vec3(-6.0f, 0.0f, -6.0f), Vec3(0.5f, 8.0f, 12.0f))},
      {"non-finite bounds", true, Aabb(Vec3(NAN, 0.0f, 0.0f), Vec3(12.0f, 8.0f, 12.0f))},
      {"huge bounds", true, Aabb(Vec3(-6.0f, 0.0f, -6.0f), Vec3(1e9f, 8.0f, 12.0f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World3D w;
    PhysicsWorld& p = PhysicsWorld::of(w);
    if (c.floor) {
      BoxPart floor;
      floor.placement.origin = Vec3(0.0f, -0.5f, 0.0f);
      floor.size = Vec3(12.0f, 1.0f, 12.0f);
      p.add_boxes(std::span<const BoxPart>(&floor, 1));
    }
    NavGrid g;
    g.build(p, c.bounds, Vec3(0.0f));
    Rng rng(1);
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(g.main_set.empty());
    EXPECT_EQ(g.nearest(Vec3(0.5f, 0.0f, 0.5f)), -1);
    EXPECT_TRUE(g.find_path(Vec3(-3.0f, 0.0f, 0.0f), Vec3(3.0f, 0.0f, 0.0f)).empty());
    EXPECT_EQ(g.random_point(rng), Vec3(0.0f));
    EXPECT_TRUE(is_finite(g.origin));
  }
}

TEST_F(NavBox, RebuildReplacesTheGrid) {
  ground();
  build();
  ASSERT_EQ(grid.points.size(), 144u);
  World3D bare;
  grid.build(PhysicsWorld::of(bare), BOUNDS, Vec3(0.0f));
  EXPECT_EQ(grid.astar.get_point_count(), 0u);
  EXPECT_TRUE(grid.empty());
  EXPECT_EQ(grid.cell(0, 0), nullptr);
}

// --- the match's grid ------------------------------------------------------------------

class NavMatch : public test::MatchTest {};

TEST_F(NavMatch, AuthoritativeMatchesBuildOneClientsHaveNone) {
  struct Case {
    const char* net;
    bool has_grid;
  };
  for (const Case& c : {Case{"off", true}, Case{"server", true}, Case{"client", false}}) {
    SCOPED_TRACE(c.net);
    TearDown();
    SetUp();
    start(Value::map({{"net", c.net}, {"bots", 1}}));
    EXPECT_EQ(match->nav != nullptr, c.has_grid);
    if (!match->nav) continue;
    // the fixture's floor under the default bounds: 64 x 48 columns, all connected
    EXPECT_EQ(match->nav->points.size(), 64u * 48u);
    EXPECT_EQ(match->nav->point_ids.front(), match->nav->astar.get_closest_point(arena.spawns[0][3]));
  }
}

TEST_F(NavMatch, NoSeedPointLeavesTheGridEmpty) {
  arena.spawns[0].resize(3);
  start(Value::map({{"bots", 1}}));
  ASSERT_NE(match->nav, nullptr);
  EXPECT_TRUE(match->nav->empty());
}

TEST_F(NavMatch, GridPointsSpawnWhenNoTablePointIsSafe) {
  // every table point lies within 15 m of an enemy; the grid points of the
  // far end of the box are the only safe candidates
  for (auto& side : arena.spawns)
    for (Vec3& q : side) q = Vec3(-28.0f + 0.1f * q.z, 0.1f, -20.0f);
  // a wall across the box that hides its east half, open at the north end
  // so that the grid stays one piece
  wall(Vec3(0.0f, 2.0f, -12.0f), Vec3(1.0f, 4.0f, 64.0f));
  start(Value::map({{"mode", "ffa"}, {"bots", 1}}));
  ASSERT_NE(match->nav, nullptr);
  for (Actor* a : match->actor_list) a->set_alive_state(false);
  Actor& me = *match->actor_list[0];
  Actor& foe = *match->actor_list[1];
  foe.teleport(Vec3(-26.0f, 0.1f, -18.0f));
  foe.set_alive_state(true);
  int from_grid = 0;
  for (int k = 0; k < 20; ++k) {
    const SpawnPick p = match->pick_spawn(me);
    if (p.number != -1) continue;
    ++from_grid;
    EXPECT_GT(p.pos.x, 0.0f);  // behind the wall, out of the enemy's sight
    EXPECT_NEAR(p.pos.y, 0.1f, 1e-4f);
    EXPECT_GE(match->nav->nearest(p.pos), 0);
  }
  EXPECT_EQ(from_grid, 20);
}

}  // namespace
}  // namespace quorl
