#include "engine/physics/a_star.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl {
namespace {

// n x n points 1 m apart on the ground, id = z * n + x, linked to their four
// neighbours; cells listed in `blocked` get no point.
AStar grid(int n, std::initializer_list<int64_t> blocked = {}, bool reverse = false) {
  AStar a;
  auto is_blocked = [&](int64_t id) { return std::find(blocked.begin(), blocked.end(), id) != blocked.end(); };
  for (int i = 0; i < n * n; ++i) {
    int k = reverse ? n * n - 1 - i : i;
    if (!is_blocked(k)) a.add_point(k, Vec3(static_cast<float>(k % n), 0, static_cast<float>(k / n)));
  }
  for (int i = 0; i < n * n; ++i) {
    int k = reverse ? n * n - 1 - i : i;
    int x = k % n, z = k / n;
    if (x + 1 < n) a.connect_points(k, k + 1);
    if (z + 1 < n) a.connect_points(k, k + n);
  }
  return a;
}

float path_length(const std::vector<Vec3>& p) {
  float l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += glm::length(p[i] - p[i - 1]);
  return l;
}

TEST(AStarPath, GoesAroundABlockedCell) {
  // 3 x 3, centre (4) blocked: from 3 (left middle) to 5 (right middle)
  AStar a = grid(3, {4});
  auto ids = a.get_id_path(3, 5);
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.front(), 3);
  EXPECT_EQ(ids.back(), 5);
  for (int64_t id : ids) EXPECT_NE(id, 4);
  auto pts = a.get_point_path(3, 5);
  ASSERT_EQ(pts.size(), ids.size());
  EXPECT_FLOAT_EQ(path_length(pts), 4.0f);
  EXPECT_EQ(pts.front(), Vec3(0, 0, 1));
  EXPECT_EQ(pts.back(), Vec3(2, 0, 1));
  // without the block the straight line is taken
  EXPECT_EQ(grid(3).get_id_path(3, 5), (std::vector<int64_t>{3, 4, 5}));
}

TEST(AStarPath, EqualCostsAlwaysGiveTheSamePath) {
  // both ways around the blocked centre cost the same; the choice must not
  // depend on the order in which the graph was built
  auto first = grid(3, {4}).get_id_path(3, 5);
  EXPECT_EQ(grid(3, {4}, true).get_id_path(3, 5), first);
  AStar a = grid(6);
  auto p = a.get_id_path(0, 35);
  EXPECT_EQ(p.size(), 11u);
  EXPECT_EQ(grid(6, {}, true).get_id_path(0, 35), p);
}

TEST(AStarPath, WeightsMakeAPointCostlier) {
  AStar a = grid(3);
  // entering the centre costs 10x: the detour (4 m) beats 1 + 10
  a.add_point(4, Vec3(1, 0, 1), 10.0f);
  auto ids = a.get_id_path(3, 5);
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 4), 0);
  a.add_point(4, Vec3(1, 0, 1), 1.5f);  // 1 + 1.5 beats 4
  EXPECT_EQ(a.get_id_path(3, 5), (std::vector<int64_t>{3, 4, 5}));
  EXPECT_FLOAT_EQ(a.get_point_weight(4), 1.5f);
}

TEST(AStarPath, UnreachableOrUnknownGivesEmpty) {
  AStar a = grid(3);
  a.add_point(100, Vec3(10, 0, 10));  // an island
  EXPECT_TRUE(a.get_id_path(0, 100).empty());
  EXPECT_TRUE(a.get_point_path(0, 100).empty());
  EXPECT_TRUE(a.get_id_path(0, 999).empty());
  EXPECT_TRUE(a.get_id_path(999, 0).empty());
  EXPECT_EQ(a.get_id_path(2, 2), (std::vector<int64_t>{2}));
  // one-way links
  AStar b;
  b.add_point(0, Vec3(0, 0, 0));
  b.add_point(1, Vec3(1, 0, 0));
  b.connect_points(0, 1, false);
  EXPECT_EQ(b.get_id_path(0, 1).size(), 2u);
  EXPECT_TRUE(b.get_id_path(1, 0).empty());
  EXPECT_TRUE(b.are_points_connected(0, 1, false));
  EXPECT_FALSE(b.are_points_connected(1, 0));
  EXPECT_TRUE(b.are_points_connected(1, 0, false));
  b.disconnect_points(0, 1);
  EXPECT_TRUE(b.get_id_path(0, 1).empty());
}

// Ids 0 .. n-1 are looked up as indices; any other set of ids by search.
TEST(AStarPath, IdsOfADenseGraphAndOfOneThatStopsBeingDense) {
  AStar a = grid(3);  // ids 0 .. 8
  EXPECT_TRUE(a.get_id_path(0, 9).empty());
  EXPECT_TRUE(a.get_id_path(9, 0).empty());
  EXPECT_TRUE(a.get_id_path(-1, 0).empty());
  EXPECT_EQ(a.get_id_path(0, 2), (std::vector<int64_t>{0, 1, 2}));
  ASSERT_TRUE(a.remove_point(0));  // ids 1 .. 8: index 0 is id 1
  EXPECT_EQ(a.get_id_path(1, 7), (std::vector<int64_t>{1, 4, 7}));
  EXPECT_EQ(a.get_point_path(2, 8), (std::vector<Vec3>{Vec3(2, 0, 0), Vec3(2, 0, 1), Vec3(2, 0, 2)}));
  EXPECT_TRUE(a.get_id_path(0, 8).empty());
}

TEST(AStarGraph, RemovingAPointCutsItsLinks) {
  AStar a = grid(3);
  ASSERT_TRUE(a.remove_point(4));
  EXPECT_FALSE(a.has_point(4));
  EXPECT_EQ(a.get_point_connections(3), (std::vector<int64_t>{0, 6}));
  EXPECT_EQ(a.get_id_path(3, 5).size(), 5u);
  EXPECT_FALSE(a.remove_point(4));
}

TEST(AStarGraph, ClosestPointAndBadInput) {
  AStar a;
  EXPECT_EQ(a.get_closest_point(Vec3(0)), -1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(a.add_point(-1, Vec3(0)));
  EXPECT_FALSE(a.add_point(1, Vec3(nan, 0, 0)));
  EXPECT_FALSE(a.add_point(1, Vec3(0), -1.0f));
  EXPECT_FALSE(a.add_point(1, Vec3(0), std::numeric_limits<float>::infinity()));
  EXPECT_EQ(a.get_point_count(), 0u);
  a.add_point(7, Vec3(1, 0, 0));
  a.add_point(3, Vec3(-1, 0, 0));
  a.add_point(5, Vec3(0, 3, 0));
  EXPECT_EQ(a.get_closest_point(Vec3(0.9f, 0, 0)), 7);
  EXPECT_EQ(a.get_closest_point(Vec3(0, 0, 0)), 3);  // a tie: the lower id
  EXPECT_EQ(a.get_closest_point(Vec3(0, 2, 0)), 5);
  EXPECT_EQ(a.get_point_ids(), (std::vector<int64_t>{3, 5, 7}));
  a.connect_points(3, 3);
  EXPECT_TRUE(a.get_point_connections(3).empty());
  a.connect_points(3, 42);
  EXPECT_TRUE(a.get_point_connections(3).empty());
}

}  // namespace
}  // namespace quorl
