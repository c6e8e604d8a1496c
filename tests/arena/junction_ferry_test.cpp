// The junction and ferry arenas as built: their arena data, the spawn wall's
// lane gaps, the alley door, the station's upper floor, the skyline towers
// and their generator draws; the ferry's deckhouse spawns, the trailer door,
// the closed edges of the ship, its ramps and the water plane.
#include "arena/arena_boxes.h"
#include "arena/arena_map.h"
#include "arena/arena_water.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorl {
namespace {

struct Built {
  World3D world;
  ArenaMap* map = nullptr;
  Built(const std::string& id, bool server) {
    map = world.make_child<ArenaMap>(id, server);
    map->build();
  }
  PhysicsWorld& physics() { return PhysicsWorld::of(world); }
  std::optional<RayHit> ray(const Vec3& a, const Vec3& b) { return physics().intersect_ray(a, b, G::L_WORLD); }
  // A standing body moved along a path of centres; true when nothing stops it.
  bool walks(const std::vector<Vec3>& path) {
    const ConvexShape body = ConvexShape::capsule(0.36f, 1.8f);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      if (physics().overlaps(body, Transform(path[i]), G::L_WORLD)) return false;
      if (physics().sweep_shape(body, Transform(path[i]), path[i + 1], G::L_WORLD).hit) return false;
    }
    return true;
  }
  int omni_lights_near(const Vec3& p) const {
    int n = 0;
    for (size_t i = 0; i < map->child_count(); ++i)
      if (auto* l = dynamic_cast<OmniLight3D*>(map->child(i)); l && glm::length(l->position() - p) < 0.3f) ++n;
    return n;
  }
  bool collides_at(const Vec3& centre) const {
    for (const BoxPart& b : map->geo()->shapes)
      if (near(b.placement.origin, centre)) return true;
    return false;
  }
};

Vec3 mirror(const Vec3& p) { return {-p.x, p.y, -p.z}; }

TEST(JunctionFerryData, ArenaValues) {
  struct Case {
    const char* id;
    Aabb bounds;
    Vec3 door;
    Vec3 spawn0, spawn7;
    Vec3 sun_rot, sky_top;
    double sun_mul, turbidity;
    Vec3 probe0;
  };
  const Case cases[] = {
      {"junction", Aabb(Vec3(-34, 0, -24), Vec3(68, 8, 48)), {-13.0f, 1.1f, -23.8f}, {-31.0f, 0.1f, -17.5f},
       {-31.0f, 0.1f, 17.5f}, {-46, 38, 0}, {0.3f, 0.42f, 0.6f}, 0.9, 13.0, {-13.0f, 3.2f, -16.0f}},
      {"ferry", Aabb(Vec3(-33, 0, -10), Vec3(66, 8, 20)), {5.2f, 1.1f, 0.0f}, {-28.6f, 0.1f, -7.5f},
       {-28.6f, 0.1f, 7.4f}, {-44, 150, 0}, {0.16f, 0.36f, 0.66f}, 1.0, 7.0, {-28.5f, 1.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Built a(c.id, true);
    ArenaMap& m = *a.map;
    EXPECT_EQ(m.map_id, c.id);
    EXPECT_EQ(m.bounds.position, c.bounds.position);
    EXPECT_EQ(m.bounds.size, c.bounds.size);
    EXPECT_FLOAT_EQ(m.zone_x, 21.0f);
    EXPECT_TRUE(near(m.secret_door_pos, c.door));
    ASSERT_EQ(m.spawns[0].size(), 8u);
    ASSERT_EQ(m.spawns[1].size(), 8u);
    EXPECT_EQ(m.spawns[0][0], c.spawn0);
    EXPECT_EQ(m.spawns[0][7], c.spawn7);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(m.spawns[1][i], mirror(m.spawns[0][i])) << i;
    EXPECT_EQ(m.spawn_number(mirror(c.spawn7)), 15);
    EXPECT_TRUE(near(m.theme.get("sun_rot").as_vec3(), c.sun_rot));
    EXPECT_TRUE(near(m.theme.get("sky_top").as_vec3(), c.sky_top));
    EXPECT_DOUBLE_EQ(m.theme.get("sun_mul").as_float(-1.0), c.sun_mul);
    EXPECT_DOUBLE_EQ(m.theme.get("turbidity").as_float(-1.0), c.turbidity);
    EXPECT_EQ(m.theme.size(), ArenaMap::default_theme().size());
    ASSERT_EQ(m.probe_boxes.size(), 2u);
    EXPECT_TRUE(near(m.probe_boxes[0].center, c.probe0));
    EXPECT_TRUE(near(m.probe_boxes[1].center, mirror(c.probe0)));
  }
}

// --- junction ----------------------------------------------------------------

TEST(JunctionSpawnWall, OneGapPerLaneInFrontOfTheSpawnLine) {
  Built j("junction", true);
  // Spawns 0, 3, 4 and 7 face a gap (z -19..-14.5, -4.2..4.2, 14.5..19);
  // the others the wall's west face at x -27.2, 4 m in front of them.
  const bool gap[8] = {true, false, false, true, true, false, false, true};
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 8; ++i) {
      const Vec3 p = *j.map->spawn_point(side * 8 + i) + Vec3(0.0f, 0.9f, 0.0f);
      auto hit = j.ray(p, Vec3(p.x + 10.0f * s, p.y, p.z));
      if (gap[i]) {
        EXPECT_TRUE(!hit || std::fabs(hit->position.x) < 26.8f) << "spawn " << side * 8 + i;
      } else {
        ASSERT_TRUE(hit.has_value()) << "spawn " << side * 8 + i;
        EXPECT_NEAR(hit->position.x, -27.2f * s, 1e-3f) << "spawn " << side * 8 + i;
      }
    }
  }
  // 3 m high: a ray just above it passes.
  const Vec3 p1 = j.map->spawns[0][1] + Vec3(0.0f, 3.05f, 0.0f);
  auto over = j.ray(p1, p1 + Vec3(5.0f, 0.0f, 0.0f));
  EXPECT_FALSE(over.has_value());
}

TEST(JunctionDoor, InTheAlleyBehindTheStationAndOnlyThere) {
  Built j("junction", false);
  const Vec3 door = j.map->secret_door_pos;
  // From spawn 0 through the north gap, up the west end of the alley to the door.
  EXPECT_TRUE(
      j.walks({{-31.0f, 1.0f, -17.5f}, {-25.6f, 1.0f, -17.5f}, {-25.6f, 1.0f, -23.1f}, {-13.0f, 1.0f, -23.1f}}));
  // And in from its east end.
  EXPECT_TRUE(j.walks({{-2.5f, 1.0f, -12.0f}, {-2.5f, 1.0f, -23.1f}, {-13.0f, 1.0f, -23.1f}}));
  // The alley is the 1.8 m between the boundary (the leaf in it) and the station.
  auto north = j.ray({-13.0f, 1.1f, -23.1f}, {-13.0f, 1.1f, -26.0f});
  ASSERT_TRUE(north.has_value());
  EXPECT_NEAR(north->position.z, -24.0f, 1e-3f);
  auto south = j.ray({-13.0f, 1.1f, -23.1f}, {-13.0f, 1.1f, -20.0f});
  ASSERT_TRUE(south.has_value());
  EXPECT_NEAR(south->position.z, -22.175f, 1e-3f);
  EXPECT_FALSE(j.ray(door + Vec3(0.0f, 0.0f, 0.6f), door).has_value());
  // One leaf, one light; nothing at the mirror point.
  EXPECT_TRUE(j.collides_at({-13.0f, 1.1f, -24.04f}));
  EXPECT_FALSE(j.collides_at({13.0f, 1.1f, 24.04f}));
  EXPECT_EQ(j.omni_lights_near({-13.0f, 0.35f, -23.5f}), 1);
  EXPECT_EQ(j.omni_lights_near({13.0f, 0.35f, 23.5f}), 0);
  EXPECT_EQ(j.map->room_lights().size(), 4u);
}

TEST(JunctionStation, UpperFloorOverTheRampRoofOutOfReach) {
  Built j("junction", true);
  for (float s : {1.0f, -1.0f}) {
    // The ramp climbs westward along the north wall through the stair opening.
    auto mid = j.ray(Vec3(-11.2f, 5.0f, -20.85f) * Vec3(s, 1, s), Vec3(-11.2f, -1.0f, -20.85f) * Vec3(s, 1, s));
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(mid->position.y, 1.6f, 1e-3f);
    EXPECT_GE(mid->normal.y, 0.888f);
    EXPECT_LE(mid->normal.y, 0.901f);
    EXPECT_GT(mid->normal.x * s, 0.0f);  // leans toward its foot at x -8
    // Headroom over the whole climb.
    for (float x = -8.2f; x > -14.3f; x -= 0.5f) {
      const Vec3 top(x * s, 6.0f, -20.85f * s);
      auto surf = j.ray(top, Vec3(x * s, -1.0f, -20.85f * s));
      ASSERT_TRUE(surf.has_value()) << x;
      auto up = j.ray(surf->position + Vec3(0.0f, 0.05f, 0.0f), surf->position + Vec3(0.0f, 3.0f, 0.0f));
      if (up) {
        EXPECT_GE(up->position.y - surf->position.y, 1.84f) << x;
      }
    }
    // Upper floor at 3.2 with 3.2 m up to the roof, whose top is 6.7.
    auto floor = j.ray(Vec3(-16.0f, 5.0f, -15.0f) * Vec3(s, 1, s), Vec3(-16.0f, 0.5f, -15.0f) * Vec3(s, 1, s));
    ASSERT_TRUE(floor.has_value());
    EXPECT_NEAR(floor->position.y, 3.2f, 1e-3f);
    auto ceiling = j.ray(Vec3(-16.0f, 3.3f, -15.0f) * Vec3(s, 1, s), Vec3(-16.0f, 9.0f, -15.0f) * Vec3(s, 1, s));
    ASSERT_TRUE(ceiling.has_value());
    EXPECT_NEAR(ceiling->position.y, 6.4f, 1e-3f);
    auto roof = j.ray(Vec3(-16.0f, 12.0f, -15.0f) * Vec3(s, 1, s), Vec3(-16.0f, 6.0f, -15.0f) * Vec3(s, 1, s));
    ASSERT_TRUE(roof.has_value());
    EXPECT_NEAR(roof->position.y, 6.7f, 1e-3f);
    // The guard rail closes the opening's south edge upstairs.
    auto rail = j.ray(Vec3(-11.0f, 3.6f, -15.0f) * Vec3(s, 1, s), Vec3(-11.0f, 3.6f, -21.0f) * Vec3(s, 1, s));
    ASSERT_TRUE(rail.has_value());
    EXPECT_NEAR(rail->position.z * s, -19.71f, 1e-3f);
  }
}

TEST(JunctionTowers, ThirtyTwoInMirroredPairsTwelveDrawsPerPass) {
  Built j("junction", false);
  std::vector<Vec3> towers;
  for (const auto& [lo, hi] : drawn_boxes(*j.map, "plain")) {
    const Vec3 size = hi - lo;
    if (std::fabs(size.x - 22.0f) < 1e-3f && std::fabs(size.z - 16.0f) < 1e-3f && std::fabs(lo.y) < 1e-3f)
      towers.push_back((lo + hi) * 0.5f);
  }
  ASSERT_EQ(towers.size(), 32u);
  int north = 0, south = 0, west = 0, east = 0;
  for (const Vec3& c : towers) {
    // Each stands with a partner at the mirror point (its own top height).
    const auto partners = std::count_if(towers.begin(), towers.end(), [&](const Vec3& d) {
      return std::fabs(c.x + d.x) < 1e-3f && std::fabs(c.z + d.z) < 1e-3f;
    });
    EXPECT_EQ(partners, 1) << c.x << " " << c.z;
    EXPECT_GE(c.y * 2.0f, 12.0f);  // top 12 + 14 x real, bottom 0
    EXPECT_LT(c.y * 2.0f, 26.0f);
    // The west row's x never meets the north row's (t lies near -66, -22, 22, 66).
    if (c.x <= -52.0f && c.x > -62.0f)
      ++west;
    else if (c.x >= 52.0f && c.x < 62.0f)
      ++east;
    else if (c.z <= -40.0f && c.z > -50.0f)
      ++north;
    else if (c.z >= 40.0f && c.z < 50.0f)
      ++south;
  }
  EXPECT_EQ(north, 8);
  EXPECT_EQ(south, 8);
  EXPECT_EQ(west, 8);
  EXPECT_EQ(east, 8);
  // 16 passes of 2 place draws and 2 x (1 top + 2 bands x 2) tower draws,
  // and nothing else of junction draws.
  Rng ref(ArenaMap::SCENERY_SEED);
  for (int i = 0; i < 16 * 12; ++i) ref.next_u32();
  EXPECT_EQ(j.map->rng().state(), ref.state());
  // The server builds no scenery and draws nothing.
  Built s("junction", true);
  EXPECT_EQ(s.map->rng().state(), Rng(ArenaMap::SCENERY_SEED).state());
}

// --- ferry --------------------------------------------------------------------

TEST(FerrySpawns, InTheDeckhouseAndConnectedToTheCarDeck) {
  Built f("ferry", true);
  for (int n = 0; n < 16; ++n) {
    const Vec3 p = *f.map->spawn_point(n);
    EXPECT_TRUE(std::fabs(p.x) > 24.15f && std::fabs(p.x) < 32.85f && std::fabs(p.z) < 8.85f) << n;
    // On the ground floor, under the upper deck.
    auto up = f.ray(p + Vec3(0.0f, 0.5f, 0.0f), p + Vec3(0.0f, 6.0f, 0.0f));
    ASSERT_TRUE(up.has_value()) << n;
    EXPECT_NEAR(up->position.y, 2.75f, 1e-3f) << n;
  }
  // Spawn 3 walks out through the north-east door onto the car deck; the
  // mirror spawn 11 the same way on its side.
  for (float s : {1.0f, -1.0f}) {
    const Vec3 a = *f.map->spawn_point(s > 0 ? 3 : 11) + Vec3(0.0f, 0.9f, 0.0f);
    EXPECT_TRUE(f.walks({a, {a.x, 1.0f, -5.6f * s}, {-20.0f * s, 1.0f, -5.6f * s}})) << s;
  }
  // The window between the doors does not let a body through.
  EXPECT_FALSE(f.walks({{-26.0f, 1.0f, 2.0f}, {-22.0f, 1.0f, 2.0f}}));
}

TEST(FerryDoor, OnTheTrailersRearFaceOnceInTheNeutralBand) {
  Built f("ferry", false);
  EXPECT_EQ(f.map->zone_of(f.map->secret_door_pos), -1);
  // 0.2 m out from the rear face.
  auto face = f.ray(f.map->secret_door_pos, f.map->secret_door_pos - Vec3(2.0f, 0.0f, 0.0f));
  ASSERT_TRUE(face.has_value());
  EXPECT_NEAR(face->position.x, 5.0f, 1e-3f);
  // Below the body the leaf stands free: low down it is what a ray meets
  // (not the chassis 0.5 m further in), and beside it the ray passes under.
  auto low = f.ray({7.0f, 0.3f, 0.0f}, {0.0f, 0.3f, 0.0f});
  ASSERT_TRUE(low.has_value());
  EXPECT_NEAR(low->position.x, 5.0f, 1e-3f);
  auto beside = f.ray({7.0f, 0.3f, 0.7f}, {-20.0f, 0.3f, 0.7f});
  EXPECT_TRUE(!beside || beside->position.x < -7.0f);
  EXPECT_TRUE(f.collides_at({4.96f, 1.1f, 0.0f}));
  EXPECT_FALSE(f.collides_at({-4.96f, 1.1f, 0.0f}));
  EXPECT_EQ(f.omni_lights_near({5.5f, 0.35f, 0.0f}), 1);
  EXPECT_EQ(f.omni_lights_near({-5.5f, 0.35f, 0.0f}), 0);
  // The trailer with its cab stands once: the cab faces west, nothing faces east.
  EXPECT_TRUE(f.collides_at({-6.3f, 1.5f, 0.0f}));
  EXPECT_FALSE(f.collides_at({6.3f, 1.5f, 0.0f}));
}

TEST(FerryEdges, NoWayOffTheShipAndTheWaterDoesNotCollide) {
  Built f("ferry", true);
  struct Case {
    const char* what;
    Vec3 from, to;
  };
  const Case cases[] = {
      {"north gallery, rail height", {0.0f, 3.5f, -8.7f}, {0.0f, 3.5f, -14.0f}},
      {"north gallery, over the rail", {0.0f, 5.0f, -8.7f}, {0.0f, 5.0f, -14.0f}},
      {"south gallery", {10.0f, 3.5f, 8.7f}, {10.0f, 3.5f, 14.0f}},
      {"upper deck, west", {-28.5f, 3.5f, 0.0f}, {-40.0f, 3.5f, 0.0f}},
      {"upper deck, west, high", {-28.5f, 8.0f, 0.0f}, {-40.0f, 8.0f, 0.0f}},
      {"upper deck, north", {-28.5f, 3.5f, -8.0f}, {-28.5f, 3.5f, -14.0f}},
      {"upper deck, south", {-28.5f, 3.5f, 8.0f}, {-28.5f, 3.5f, 14.0f}},
      {"east upper deck, east", {28.5f, 8.0f, 3.0f}, {40.0f, 8.0f, 3.0f}},
      {"car deck, bulwark", {-10.0f, 0.5f, 9.0f}, {-10.0f, 0.5f, 14.0f}},
      {"car deck, over the bulwark", {-10.0f, 6.0f, 9.0f}, {-10.0f, 6.0f, 14.0f}},
      {"car deck, top of the blockers", {-10.0f, 11.9f, -9.0f}, {-10.0f, 11.9f, -14.0f}},
  };
  for (const Case& c : cases) {
    auto hit = f.ray(c.from, c.to);
    ASSERT_TRUE(hit.has_value()) << c.what;
    EXPECT_LE(std::fabs(hit->position.x), 33.95f) << c.what;
    EXPECT_LE(std::fabs(hit->position.z), 10.95f) << c.what;
  }
  // Over the sea beside the ship and past its ends nothing stops a fall.
  EXPECT_FALSE(f.ray({0.0f, 5.0f, -12.0f}, {0.0f, -20.0f, -12.0f}).has_value());
  EXPECT_FALSE(f.ray({-36.0f, 5.0f, 0.0f}, {-36.0f, -20.0f, 0.0f}).has_value());
}

TEST(FerryRamps, DeckhouseAndGalleryRampsReachTheUpperLevels) {
  Built f("ferry", true);
  struct Case {
    const char* what;
    Vec3 mid;       // middle of the ramp
    float height;   // its top surface there
    Vec3 lean;      // the horizontal direction its normal leans (toward its foot)
    Vec3 upper;     // a point of the level it reaches, at 3.0
  };
  const Case cases[] = {
      {"deckhouse stair", {-31.5f, 0.0f, 3.55f}, 1.5f, {0, 0, 1}, {-31.5f, 0.0f, 0.0f}},
      {"north gallery ramp", {-3.1f, 0.0f, -6.2f}, 1.5f, {-1, 0, 0}, {0.4f, 0.0f, -6.6f}},
  };
  for (const Case& c : cases) {
    for (float s : {1.0f, -1.0f}) {
      const Vec3 m = c.mid * Vec3(s, 1, s);
      auto mid = f.ray(m + Vec3(0, 8, 0), m - Vec3(0, 1, 0));
      ASSERT_TRUE(mid.has_value()) << c.what;
      EXPECT_NEAR(mid->position.y, c.height, 1e-3f) << c.what;
      EXPECT_GE(mid->normal.y, 0.888f) << c.what;
      EXPECT_LE(mid->normal.y, 0.901f) << c.what;
      EXPECT_GT(glm::dot(mid->normal, c.lean * s), 0.0f) << c.what;
      const Vec3 u = c.upper * Vec3(s, 1, s);
      auto up = f.ray(u + Vec3(0, 5.5f, 0), u + Vec3(0, 0.5f, 0));
      ASSERT_TRUE(up.has_value()) << c.what;
      EXPECT_NEAR(up->position.y, 3.0f, 1e-3f) << c.what;
    }
  }
  // The gallery ramp has rails on both sides.
  auto rail = f.ray({-3.1f, 2.2f, -4.0f}, {-3.1f, 2.2f, -6.2f});
  ASSERT_TRUE(rail.has_value());
  EXPECT_NEAR(rail->position.z, -6.2f + 0.8f, 1e-3f);
  // The landing leads through the middle gap of the inner rail onto the
  // gallery; the rail spans either side of the gap stop a body.
  auto through = f.ray({0.4f, 3.5f, -6.6f}, {0.4f, 3.5f, -12.0f});
  ASSERT_TRUE(through.has_value());
  EXPECT_NEAR(through->position.z, -9.9f, 1e-3f);  // the outer rail
  auto span = f.ray({-7.0f, 3.5f, -6.0f}, {-7.0f, 3.5f, -9.0f});
  ASSERT_TRUE(span.has_value());
  EXPECT_NEAR(span->position.z, -7.5f, 1e-3f);
}

TEST(FerryWater, OnePlaneOutsideTheBatchOnlyWhereDrawn) {
  auto waters = [](const ArenaMap& m) {
    std::vector<const ArenaWater*> out;
    for (size_t i = 0; i < m.child_count(); ++i)
      if (auto* w = dynamic_cast<const ArenaWater*>(m.child(i))) out.push_back(w);
    return out;
  };
  Built f("ferry", false);
  const auto w = waters(*f.map);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_FLOAT_EQ(w[0]->position().y, -4.4f);
  EXPECT_EQ(w[0]->layers(), G::VL_WORLD);
  EXPECT_FALSE(w[0]->cast_shadows());
  const Aabb box = w[0]->local_aabb();
  EXPECT_NEAR(box.size.x, 3000.0f, 1e-2f);
  EXPECT_NEAR(box.size.z, 3000.0f, 1e-2f);
  ASSERT_NE(w[0]->material(), nullptr);
  EXPECT_EQ(w[0]->active_material(0), w[0]->material());
  EXPECT_TRUE(near(Vec3(w[0]->material()->albedo), Vec3(0.02f, 0.07f, 0.1f), 1e-6f));
  EXPECT_FLOAT_EQ(w[0]->material()->roughness, 0.07f);
  EXPECT_FLOAT_EQ(w[0]->material()->metallic, 0.0f);
  // The batch never sees it: no mesh of the arena's instances is the water.
  for (const auto& inst : f.map->geo()->instances) EXPECT_NE(inst.mesh.get(), w[0]);
  // Neither the server's ferry nor junction has water.
  Built s("ferry", true);
  EXPECT_TRUE(waters(*s.map).empty());
  Built j("junction", false);
  EXPECT_TRUE(waters(*j.map).empty());
}

}  // namespace
}  // namespace quorl
