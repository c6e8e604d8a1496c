// The layouts of the render and asset checks: overview cameras per arena
// size, pose placement, gallery pages and slots, triangle counts, the
// weapon-id filter and the map check's summary on small box worlds.
#include "diag/scenarios/render_checks.h"

#include "core/bots/nav_grid.h"
#include "engine/mesh/mesh.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace quorl {
namespace {

// Compares each axis on its own, so a failure shows which one is off; what names the row or view.
void expect_near3(const Vec3& a, const Vec3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(MapShots, OverviewFromEachArenaSize) {
  // The six arenas' bounds sizes; "over" rises with the longer side.
  struct Row {
    const char* arena;
    Vec3 size;
    Vec3 over;
  };
  // Each camera point follows from the size as -0.42 x, 0.62 x and 0.75 z. For freight, 64 by 48,
  // that is -26.88, 39.68 and 36. In every row x is at least as long as z.
  const Row rows[] = {
      {"freight", {64, 8, 48}, {-26.88f, 39.68f, 36.0f}},   {"checkpoint", {54, 8, 32}, {-22.68f, 33.48f, 24.0f}},
      {"rooftop", {30, 8, 26}, {-12.6f, 18.6f, 19.5f}},      {"crusher", {38, 8, 38}, {-15.96f, 23.56f, 28.5f}},
      {"junction", {68, 8, 48}, {-28.56f, 42.16f, 36.0f}},  {"ferry", {66, 8, 20}, {-27.72f, 40.92f, 15.0f}},
  };
  for (const Row& r : rows) {
    const std::vector<MapShot> v = mapshot_views(r.size, {});
    ASSERT_EQ(v.size(), 5u) << r.arena;
    EXPECT_EQ(v[0].name, "over");
    expect_near3(v[0].from, r.over, r.arena);
    expect_near3(v[0].at, Vec3(0.0f), r.arena);
  }
  const std::vector<MapShot> f = mapshot_views({64, 8, 48}, {});
  const char* names[] = {"over", "mid", "north", "south", "high"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f[i].name, names[i]);
  expect_near3(f[1].from, {-23.04f, 1.7f, 0.6f}, "mid");
  expect_near3(f[1].at, {0.0f, 1.4f, 0.0f}, "mid");
  // The side views scale with the bounds too: -19.2 is -0.3 of 64 and -15.84 is -0.33 of 48, while
  // the eye height stays a plain 1.7. South is the same view with z negated.
  expect_near3(f[2].from, {-19.2f, 1.7f, -15.84f}, "north");
  expect_near3(f[2].at, {12.8f, 1.4f, -12.0f}, "north");
  expect_near3(f[3].from, {-19.2f, 1.7f, 15.84f}, "south");
  expect_near3(f[3].at, {12.8f, 1.4f, 12.0f}, "south");
  expect_near3(f[4].from, {-11.52f, 5.2f, -4.8f}, "high");
  expect_near3(f[4].at, {19.2f, 0.5f, 4.8f}, "high");
}

TEST(MapShots, OnlyKeepsTableOrderAndDropsUnknownNames) {
  const Vec3 size(30, 8, 26);
  const std::vector<MapShot> two = mapshot_views(size, {"high", "over"});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].name, "over");
  EXPECT_EQ(two[1].name, "high");
  // A filter that matches nothing gives no views, unlike an empty filter, which gives all five.
  EXPECT_TRUE(mapshot_views(size, {"nope"}).empty());
}

TEST(ArenaPoses, PlacedInFrontOfTheViewAndFacingIt) {
  for (float yaw : {0.0f, -PI / 2.0f, 0.15f, PI / 2.0f - 0.35f}) {
    const Vec3 view(-22.0f, 0.1f, 6.5f);
    // The offset is (right, forward) in the view's own frame, so (0, 3) is three metres ahead
    // whatever the yaw.
    const Vec3 p = pose_position(view, yaw, Vec2(0.0f, 3.0f));
    const Vec3 fwd(-std::sin(yaw), 0.0f, -std::cos(yaw));  // yaw 0 faces -z
    expect_near3(p, view + 3.0f * fwd, "3 m ahead");
    // Turned by pi, the pose's own forward points back at the view.
    const float back = yaw + PI;
    const Vec3 pose_fwd(-std::sin(back), 0.0f, -std::cos(back));
    // The dot product of two unit vectors is 1 only when they point the same way. The offset is
    // level, so view and pose share their height and no pitch comes in.
    EXPECT_NEAR(glm::dot(pose_fwd, glm::normalize(view - p)), 1.0f, 1e-5f) << yaw;
  }
  // At yaw -pi/2 the view looks along +x and its right is +z.
  expect_near3(pose_position(Vec3(0.0f), 0.0f, Vec2(1.0f, 0.0f)), Vec3(1.0f, 0.0f, 0.0f), "right at yaw 0");
  expect_near3(pose_position(Vec3(0.0f), -PI / 2.0f, Vec2(0.0f, 1.0f)), Vec3(1.0f, 0.0f, 0.0f), "forward at -pi/2");
  expect_near3(pose_position(Vec3(0.0f), -PI / 2.0f, Vec2(1.0f, 0.0f)), Vec3(0.0f, 0.0f, 1.0f), "right at -pi/2");
}

TEST(ArenaPoses, TableNamesAndPoseCounts) {
  // Stops the test before the fixed indices 5 and 9 below could reach past a shorter table.
  ASSERT_EQ(ARENA_VIEWS.size(), 10u);
  EXPECT_STREQ(ARENA_VIEWS[5].name, "soldiers");
  EXPECT_EQ(ARENA_VIEWS[5].poses.size(), 3u);
  EXPECT_EQ(ARENA_VIEWS[5].poses[2].stance, 1);
  EXPECT_STREQ(ARENA_VIEWS[9].name, "closeup");
  EXPECT_EQ(ARENA_VIEWS[9].poses.size(), 2u);
}

TEST(Gallery, PagesRowsAndOrthographicSize) {
  struct Row {
    int ids;
    std::vector<GalleryPage> want;  // first, count, rows, size
  };
  // The least orthographic size, 1.5975. Pages of one or two rows stay at it, while four rows need
  // 1.68. Rows are half the count rounded up, so 3 ids take 2 rows, and 9 ids leave one for a
  // second page.
  const float floor_size = 2.84f * 9.0f / 16.0f;
  const Row rows[] = {
      {16, {{0, 8, 4, 1.68f}, {8, 8, 4, 1.68f}}},
      {3, {{0, 3, 2, floor_size}}},
      {9, {{0, 8, 4, 1.68f}, {8, 1, 1, floor_size}}},
      {0, {}},
  };
  for (const Row& r : rows) {
    const std::vector<GalleryPage> got = gallery_pages(r.ids);
    ASSERT_EQ(got.size(), r.want.size()) << r.ids;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, r.want[i].first) << r.ids;
      EXPECT_EQ(got[i].count, r.want[i].count) << r.ids;
      EXPECT_EQ(got[i].rows, r.want[i].rows) << r.ids;
      EXPECT_NEAR(got[i].ortho_size, r.want[i].ortho_size, 1e-5f) << r.ids;
    }
  }
}

TEST(Gallery, TwoColumnsRowsApartCentred) {
  // Slots fill a row before the next one: 0 and 1 share the top row, 2 starts the row below in the
  // column of 0, and 7 ends the fourth.
  const Vec3 a = gallery_slot(0, 4), b = gallery_slot(1, 4), c = gallery_slot(2, 4), last = gallery_slot(7, 4);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_NE(a.z, b.z);
  EXPECT_FLOAT_EQ(a.z, c.z);
  EXPECT_NEAR(a.y - c.y, GALLERY_ROW, 1e-6f);
  EXPECT_NEAR(a.y, -last.y, 1e-6f);  // centred on the camera's axis
  EXPECT_NEAR(gallery_slot(0, 1).y, 0.0f, 1e-6f);
}

TEST(Triangles, IndexedAndPlainSurfacesOverATree) {
  MeshSurface indexed;
  indexed.positions.assign(8, Vec3(0.0f));
  indexed.indices.assign(12, 0u);  // 4 triangles over 8 vertices
  MeshSurface plain;
  plain.positions.assign(9, Vec3(0.0f));  // 3 triangles
  auto mesh = std::make_shared<Mesh>();
  mesh->add_surface(indexed);
  mesh->add_surface(plain);
  // Where there are indices they are what counts: 12 / 3 = 4, whatever the 8 vertices. Without
  // them the positions count: 9 / 3 = 3.
  EXPECT_EQ(mesh_triangles(*mesh), 7);

  Node3D root;
  root.add_child(std::make_unique<MeshInstance3D>("a", mesh));
  auto* holder = root.make_child<Node3D>("holder");
  holder->add_child(std::make_unique<MeshInstance3D>("b", std::make_shared<Mesh>(plain)));
  holder->make_child<MeshInstance3D>("empty");  // no mesh
  // The 7 of the first mesh plus 3 from the one nested under holder; the instance without a mesh
  // adds nothing.
  EXPECT_EQ(tree_triangles(root), 10);
}

TEST(WeaponFilter, KeepsKnownIdsAndNamesTheRest) {
  EXPECT_EQ(split_list("karn7,,p5,"), (std::vector<std::string>{"karn7", "p5"}));
  EXPECT_TRUE(split_list("").empty());
  std::vector<std::string> unknown;
  // Ids must match exactly, case included, and both lists keep the order of the input.
  const std::vector<std::string> kept = known_weapons({"p5", "nope", "../x", "karn7", "KARN7"}, unknown);
  EXPECT_EQ(kept, (std::vector<std::string>{"p5", "karn7"}));
  EXPECT_EQ(unknown, (std::vector<std::string>{"nope", "../x", "KARN7"}));
}

// A flat 12 by 12 m floor with its top at y 0. A test must call ground() before it uses grid,
// which is otherwise still unbuilt.
class MapSummaryBox : public ::testing::Test {
 protected:
  World3D world;
  PhysicsWorld& pw = PhysicsWorld::of(world);
  NavGrid grid;
  void ground() {
    BoxPart b;
    b.placement = Transform(Basis(), Vec3(0.0f, -0.5f, 0.0f));
    b.size = Vec3(12.0f, 1.0f, 12.0f);
    pw.add_boxes(std::span<const BoxPart>(&b, 1));
    // The floor box has to be in the physics world by now, since the grid is built from it. The
    // last point lies half a metre in from the corner of the bounds.
    grid.build(pw, Aabb(Vec3(-6.0f, 0.0f, -6.0f), Vec3(12.0f, 8.0f, 12.0f)), Vec3(-5.5f, 0.0f, -5.5f));
  }
  // Side 0 stands at x -4.5 and side 1 at x 4.5, each with z from -4.5 to -1.5 in steps of one
  // metre.
  static std::array<std::vector<Vec3>, 2> four_each() {
    std::array<std::vector<Vec3>, 2> s;
    for (int i = 0; i < 4; ++i) {
      s[0].push_back(Vec3(-4.5f, 0.0f, -4.5f + static_cast<float>(i)));
      s[1].push_back(Vec3(4.5f, 0.0f, -4.5f + static_cast<float>(i)));
    }
    return s;
  }
};

TEST_F(MapSummaryBox, FlatFloorHasAPathAndADoorPoint) {
  ground();
  const MapSummary s = map_summary(&grid, four_each(), Vec3(0.5f, 1.1f, 0.5f), nullptr);
  // One node for each square metre of the floor: 12 * 12 = 144.
  EXPECT_EQ(s.nav, 144);
  EXPECT_EQ(s.total, 144);
  EXPECT_EQ(s.upper, 0);
  EXPECT_NEAR(s.top, 0.0f, 0.01f);
  EXPECT_GT(s.path, 0);
  // The door point is 1.1 above the floor and still comes out below 0.1, so its height does not
  // count in full.
  EXPECT_LT(s.door_dist, 0.1f);
  EXPECT_TRUE(s.bad.empty());
}

TEST_F(MapSummaryBox, BadSpawnsFarFromTheGridOrBlocked) {
  ground();
  auto spawns = four_each();
  // The floor ends at x 6, so this spawn is at least 24 m from any node, far over the 1.6 limit.
  spawns[1][2] = Vec3(30.0f, 0.0f, 0.0f);  // off the floor
  const Vec3 walled = spawns[0][1];
  const MapSummary s =
      map_summary(&grid, spawns, Vec3(0.5f, 1.1f, 0.5f), [&](const Vec3& feet) { return feet == walled; });
  // Either ground is enough by itself: the first spawn is near the grid but blocked, the second is
  // free but too far away. They come out in side order.
  ASSERT_EQ(s.bad.size(), 2u);
  EXPECT_EQ(s.bad[0].side, 0);
  EXPECT_TRUE(s.bad[0].blocked);
  EXPECT_LT(s.bad[0].nav_dist, 1.6f);
  EXPECT_EQ(s.bad[1].side, 1);
  EXPECT_FALSE(s.bad[1].blocked);
  EXPECT_GT(s.bad[1].nav_dist, 1.6f);
}

TEST_F(MapSummaryBox, ShortSpawnTablesAndAnEmptyGridGiveNoPath) {
  ground();
  auto short_side = four_each();
  // Three spawns on one side are too few for a path, even though the grid still covers the whole
  // floor.
  short_side[1].resize(3);
  EXPECT_EQ(map_summary(&grid, short_side, Vec3(0.0f, 1.1f, 0.0f), nullptr).path, 0);

  NavGrid empty;
  const MapSummary e = map_summary(&empty, four_each(), Vec3(0.0f, 1.1f, 0.0f), nullptr);
  EXPECT_EQ(e.nav, 0);
  EXPECT_EQ(e.path, 0);
  // With no node to measure to, the distance is 99. That is over the 1.6 limit, so all 2 * 4
  // spawns count as bad.
  EXPECT_FLOAT_EQ(e.door_dist, 99.0f);
  ASSERT_EQ(e.bad.size(), 8u);
  EXPECT_FLOAT_EQ(e.bad[0].nav_dist, 99.0f);
  // A null grid is accepted and gives the same eight bad spawns as an empty one.
  EXPECT_EQ(map_summary(nullptr, four_each(), Vec3(0.0f), nullptr).bad.size(), 8u);
}

}  // namespace
}  // namespace quorl
