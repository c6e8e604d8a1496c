// The freight arena as built: spawns clear for a standing body, half-turn
// symmetry of every colliding box, the one secret door, bounds and zones,
// the ramps, and builds that repeat exactly.
#include "arena/arena_boxes.h"
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace quorl {
namespace {

struct Freight {
  World3D world;
  ArenaMap* map = nullptr;
  explicit Freight(bool server = false) {
    map = world.make_child<ArenaMap>("freight", server);
    map->build();
  }
  PhysicsWorld& physics() { return PhysicsWorld::of(world); }
  const std::vector<BoxPart>& shapes() const { return map->geo()->shapes; }
};

TEST(FreightSpawns, TableAndMirrorOrder) {
  Freight f(true);
  const SpawnTable& s = f.map->spawns;
  ASSERT_EQ(s[0].size(), 8u);
  ASSERT_EQ(s[1].size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s[0][i], Vec3(-29.5f, 0.1f, -21.0f + 6.0f * static_cast<float>(i))) << i;
    EXPECT_EQ(s[1][i], Vec3(-s[0][i].x, s[0][i].y, -s[0][i].z)) << i;
    EXPECT_EQ(f.map->zone_of(s[0][i]), 0);
    EXPECT_EQ(f.map->zone_of(s[1][i]), 1);
  }
  ASSERT_NE(f.map->spawn_point(8), nullptr);
  EXPECT_EQ(*f.map->spawn_point(8), Vec3(29.5f, 0.1f, 21.0f));
  EXPECT_EQ(*f.map->spawn_point(15), Vec3(29.5f, 0.1f, -21.0f));
}

TEST(FreightSpawns, EverySpawnClearForAStandingBodyOnTheGround) {
  Freight f;
  PhysicsWorld& pw = f.physics();
  const ConvexShape body = ConvexShape::capsule(0.36f, 1.8f);
  ASSERT_TRUE(body.valid());
  for (int n = 0; n < 16; ++n) {
    const Vec3 p = *f.map->spawn_point(n);
    EXPECT_FLOAT_EQ(p.y, 0.1f) << n;
    // Standing on the point, and with the centre 1.0 above it as the map check does.
    for (float lift : {0.9f, 1.0f})
      EXPECT_FALSE(pw.overlaps(body, Transform(p + Vec3(0, lift, 0)), G::L_WORLD)) << "spawn " << n;
    // The ground is right below.
    auto down = pw.intersect_ray(p + Vec3(0, 1, 0), p - Vec3(0, 2, 0), G::L_WORLD);
    ASSERT_TRUE(down.has_value()) << n;
    EXPECT_NEAR(down->position.y, 0.0f, 1e-3f);
  }
  // The test can fail: a body in the free-standing wall overlaps.
  EXPECT_TRUE(pw.overlaps(body, Transform(Vec3(-24.5f, 1.0f, 0.0f)), G::L_WORLD));
}

TEST(FreightSymmetry, EveryCollisionBoxHasItsMirror) {
  Freight f(true);
  const auto& shapes = f.shapes();
  ASSERT_GT(shapes.size(), 100u);
  const Basis half = Basis::from_axis_angle(Vec3(0, 1, 0), PI);
  std::vector<BoxKey> keys;
  for (const BoxPart& b : shapes) keys.push_back(key_of(b.placement.origin, b.placement.basis, b.size));
  int self_images = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const BoxPart& b = shapes[i];
    const Vec3 o = b.placement.origin;
    const BoxKey img = key_of(Vec3(-o.x, o.y, -o.z), half * b.placement.basis, b.size);
    size_t found = 0;
    for (size_t j = 0; j < keys.size(); ++j)
      if (j != i && same(keys[j], img)) ++found;
    if (same(keys[i], img)) {
      // The pieces placed once are their own image and must not be doubled.
      ++self_images;
      EXPECT_EQ(found, 0u) << "centre piece doubled at " << o.x << " " << o.y << " " << o.z;
    } else {
      EXPECT_EQ(found, 1u) << "box at " << o.x << " " << o.y << " " << o.z;
    }
  }
  EXPECT_EQ(self_images, 3);  // ground, warehouse roof, catwalk
}

TEST(FreightDoor, OneInteractiveDoorInTheNorthEastOffice) {
  Freight f;
  EXPECT_TRUE(near(f.map->secret_door_pos, Vec3(22.5f, 1.1f, -23.7f)));
  ASSERT_NE(f.map->door_light(), nullptr);
  EXPECT_TRUE(near(f.map->door_light()->position(), Vec3(22.5f, 0.35f, -23.4f)));
  EXPECT_FLOAT_EQ(f.map->door_light()->light().range, 2.8f);
  // The door light is not a room light; the room lights are two pairs.
  ASSERT_EQ(f.map->room_lights().size(), 4u);
  for (const auto& r : f.map->room_lights()) EXPECT_NE(r.get(), f.map->door_light());
  // One omni light stands near the north-east door, none at its mirror.
  int ne = 0, sw = 0;
  for (size_t i = 0; i < f.map->child_count(); ++i) {
    auto* l = dynamic_cast<OmniLight3D*>(f.map->child(i));
    if (!l) continue;
    ne += glm::length(l->position() - Vec3(22.5f, 0.35f, -23.4f)) < 1.0f ? 1 : 0;
    sw += glm::length(l->position() - Vec3(-22.5f, 0.35f, 23.4f)) < 1.0f ? 1 : 0;
  }
  EXPECT_EQ(ne, 1);
  EXPECT_EQ(sw, 0);
  // The glow strip exists once: the south-west door is a plain dummy.
  int glow_ne = 0, glow_sw = 0;
  for (const auto& b : f.map->geo()->buckets()) {
    if (b.surface != "glow") continue;
    for (size_t i = 0; i + 24 <= b.positions.size(); i += 24) {
      Vec3 c(0.0f);
      for (size_t k = 0; k < 24; ++k) c += b.positions[i + k];
      c /= 24.0f;
      glow_ne += near(c, Vec3(22.5f, 0.02f, -23.9f)) ? 1 : 0;
      glow_sw += near(c, Vec3(-22.5f, 0.02f, 23.9f)) ? 1 : 0;
    }
  }
  EXPECT_EQ(glow_ne, 1);
  EXPECT_EQ(glow_sw, 0);
  // The interaction point is reachable: nothing between the office floor and it.
  EXPECT_FALSE(f.physics().intersect_ray(Vec3(22.5f, 1.1f, -21.0f), f.map->secret_door_pos, G::L_WORLD).has_value());
}

TEST(FreightBounds, InnerWallFacesOnTheEdges) {
  Freight f(true);
  const Aabb& b = f.map->bounds;
  EXPECT_EQ(b.position, Vec3(-32, 0, -24));
  EXPECT_EQ(b.size, Vec3(64, 8, 48));
  EXPECT_FLOAT_EQ(f.map->zone_x, 18.0f);
  PhysicsWorld& pw = f.physics();
  struct Case {
    Vec3 from, to;
    float expect;
    int axis;
  };
  const Case cases[] = {
      {{-29.5f, 1, 0}, {-40, 1, 0}, -32.0f, 0},
      {{29.5f, 1, 0}, {40, 1, 0}, 32.0f, 0},
      {{-29.5f, 1, -20}, {-29.5f, 1, -30}, -24.0f, 2},
      {{29.5f, 1, 20}, {29.5f, 1, 30}, 24.0f, 2},
  };
  for (const Case& c : cases) {
    auto hit = pw.intersect_ray(c.from, c.to, G::L_WORLD);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position[c.axis], c.expect, 1e-3f);
  }
  // The free-standing wall shields the centre spawns from the warehouse.
  for (int n : {3, 4}) {
    const Vec3 p = *f.map->spawn_point(n) + Vec3(0, 1.0f, 0);
    auto hit = pw.intersect_ray(p, Vec3(-10.5f, p.y, p.z), G::L_WORLD);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->position.x, -24.7f, 1e-3f);
  }
}

TEST(FreightRamps, BothRampsReachTheCatwalkAtTheirSlope) {
  Freight f(true);
  PhysicsWorld& pw = f.physics();
  for (float s : {1.0f, -1.0f}) {
    // Middle of the ramp: top at 1.6, normal of a 26.57 degree slope.
    auto mid = pw.intersect_ray(Vec3(-5.2f * s, 5.0f, -5.7f * s), Vec3(-5.2f * s, -1.0f, -5.7f * s), G::L_WORLD);
    ASSERT_TRUE(mid.has_value());
    EXPECT_NEAR(mid->position.y, 1.6f, 1e-3f);
    EXPECT_GE(mid->normal.y, 0.888f);
    EXPECT_LE(mid->normal.y, 0.901f);
    EXPECT_LT(mid->normal.x * s, 0.0f);  // it leans toward the floor end
    // Catwalk at 3.2 right past the ramp's top end.
    auto top = pw.intersect_ray(Vec3(-1.5f * s, 5.0f, -5.7f * s), Vec3(-1.5f * s, -1.0f, -5.7f * s), G::L_WORLD);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->position.y, 3.2f, 1e-3f);
  }
}

TEST(FreightBuild, RepeatsExactlyAndCollisionIgnoresTheRole) {
  Freight a;
  Freight b;
  Freight server(true);
  ASSERT_EQ(a.shapes().size(), b.shapes().size());
  ASSERT_EQ(a.shapes().size(), server.shapes().size());
  for (size_t i = 0; i < a.shapes().size(); ++i) {
    EXPECT_EQ(a.shapes()[i].placement, b.shapes()[i].placement) << i;
    EXPECT_EQ(a.shapes()[i].size, b.shapes()[i].size) << i;
    EXPECT_EQ(a.shapes()[i].placement, server.shapes()[i].placement) << i;
    EXPECT_EQ(a.shapes()[i].size, server.shapes()[i].size) << i;
  }
  // The scenery (generator draws) repeats too.
  const auto& ba = a.map->geo()->buckets();
  const auto& bb = b.map->geo()->buckets();
  ASSERT_EQ(ba.size(), bb.size());
  for (size_t i = 0; i < ba.size(); ++i) {
    EXPECT_EQ(ba[i].surface, bb[i].surface);
    EXPECT_EQ(ba[i].positions, bb[i].positions) << ba[i].surface;
    EXPECT_EQ(ba[i].colors, bb[i].colors) << ba[i].surface;
  }
  // Background stacks beyond the north wall exist only in the drawn arena.
  auto stacks = [](const ArenaMap& m) {
    int n = 0;
    for (const auto& bk : m.geo()->buckets()) {
      if (bk.surface != "metal") continue;
      for (size_t i = 0; i + 24 <= bk.positions.size(); i += 24) {
        Vec3 c(0.0f);
        for (size_t k = 0; k < 24; ++k) c += bk.positions[i + k];
        n += (c.z / 24.0f) < -28.0f ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GE(stacks(*a.map), 12);
  EXPECT_EQ(stacks(*server.map), 0);
  EXPECT_EQ(server.map->child_count(), 0u);
}

TEST(FreightMinimap, SizeAndACrate) {
  Freight f;
  ASSERT_NE(f.map->minimap_tex, nullptr);
  const Image& img = *f.map->minimap_tex;
  EXPECT_EQ(img.width(), 256);
  EXPECT_EQ(img.height(), 192);
  // The 1.2 m crate at (-6.2, 0.6, 2.4) is dark from pixel (100, 103).
  const Vec4 low(0.34f, 0.39f, 0.44f, 0.95f);
  for (int y = 103; y < 107; ++y)
    for (int x = 100; x < 104; ++x) EXPECT_LT(glm::length(img.get_pixel(x, y) - low), 0.01f) << x << "," << y;
}

}  // namespace
}  // namespace quorl
