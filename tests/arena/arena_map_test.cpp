// ArenaMap core on small fixtures: zones, the spawn table, the mirror rule of
// the primitives, the door, the flicker, materials and the server role.
#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "core/config/g.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include "arena/gfx.h"
#include "arena/hd_assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace quorl {
namespace {

// Absolute tolerance in metres for results that take one or two float steps. Checks on longer
// chains, such as the upper ramp end or a ray hit, pass a wider 1e-3 themselves.
constexpr float EPS = 1e-4f;

// Measures the straight-line distance between the two points, so errors on several axes add up and
// are not judged one axis at a time.
bool near(const Vec3& a, const Vec3& b, float eps = EPS) { return glm::length(a - b) <= eps; }

// A World3D holding one arena built with the given layout.
struct Fixture {
  // Owns the arena that map points to, so the raw pointer is good for as long as the fixture
  // lives.
  World3D world;
  ArenaMap* map = nullptr;

  explicit Fixture(const std::function<void(ArenaMap&)>& layout, bool server = false) {
    // The arena is made as a child of the world first, and then the layout runs on it. Once the
    // constructor returns, the shapes, lights and buckets can be read without a further call.
    map = world.make_child<ArenaMap>("freight", server);
    map->build_with(layout);
  }
  // Collision boxes in the order they were added: a primitive's own box comes first and its mirror
  // image after it. The tests index into the list on that basis.
  const std::vector<BoxPart>& shapes() const { return map->geo()->shapes; }
};

// Every box of a bucket (24 vertices each) as its centre.
std::vector<Vec3> box_centres(const GeoBatch& g, std::string_view surface) {
  // The mean of a box's vertices is its centre because six faces of four vertices use each of the
  // eight corners three times, so no corner weighs more than another.
  std::vector<Vec3> out;
  for (const auto& b : g.buckets()) {
    if (b.surface != surface) continue;
    // The bound i + 24 <= size stops before an incomplete group, so a short tail is skipped and
    // never read past its end. An empty bucket adds nothing.
    for (size_t i = 0; i + 24 <= b.positions.size(); i += 24) {
      Vec3 c(0.0f);
      for (size_t k = 0; k < 24; ++k) c += b.positions[i + k];
      out.push_back(c / 24.0f);
    }
  }
  return out;
}

TEST(ArenaZones, ZoneOfByX) {
  ArenaMap m;
  ASSERT_FLOAT_EQ(m.zone_x, 18.0f);
  struct Case {
    float x;
    int zone;
  };
  // The border itself belongs to no zone: x = -18 gives -1 and x = -18.01 gives 0. Side 0 lies
  // toward -x and side 1 toward +x, and the strip between them is neutral.
  const Case cases[] = {{-18.0f, -1}, {-18.01f, 0}, {18.0f, -1}, {25.0f, 1}, {0.0f, -1}, {-40.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(m.zone_of(Vec3(c.x, 3.0f, -7.0f)), c.zone) << "x " << c.x;
  // Never fails: a point with no meaningful x lies in no side's zone.
  EXPECT_EQ(m.zone_of(Vec3(std::nanf(""), 0.0f, 0.0f)), -1);
  // zone_of reads zone_x at the time of the call. At the default of 18 the point x = -9.5 would be
  // neutral; with 9 it falls in side 0.
  m.zone_x = 9.0f;
  EXPECT_EQ(m.zone_of(Vec3(-9.5f, 0.0f, 0.0f)), 0);
}

TEST(ArenaSpawns, SetSpawnsMirrorsInOrder) {
  ArenaMap m;
  std::vector<Vec3> pts;
  // The z values run from -13.5 to -6.5 in steps of one, so no two points are equal and a lookup
  // by position has one answer.
  for (int i = 0; i < 8; ++i) pts.emplace_back(-25.0f, 0.1f, -13.5f + static_cast<float>(i));
  // A value out of step with the others, so that a mirror table in the wrong order would show up
  // at index 5.
  pts[5] = Vec3(-25.0f, 0.1f, 4.2f);
  m.set_spawns(pts);
  ASSERT_EQ(m.spawns[0].size(), 8u);
  ASSERT_EQ(m.spawns[1].size(), 8u);
  // The mirror is a half turn about the vertical axis: x and z change sign and the height stays.
  // (-25, 0.1, 4.2) becomes (25, 0.1, -4.2).
  EXPECT_EQ(m.spawns[1][5], Vec3(25.0f, 0.1f, -4.2f));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(m.spawns[1][i], Vec3(-pts[i].x, pts[i].y, -pts[i].z)) << i;
  EXPECT_EQ(m.spawn_number(Vec3(-25.0f, 0.1f, 4.2f)), 5);
  // Numbers run through side 0 first and then side 1, so entry 5 of side 1 is 8 + 5 = 13.
  EXPECT_EQ(m.spawn_number(Vec3(25.0f, 0.1f, -4.2f)), 13);
  EXPECT_EQ(m.spawn_number(Vec3(25.0f, 0.1f, -4.3f)), -1);  // looked up by exact equality
  ASSERT_NE(m.spawn_point(13), nullptr);
  EXPECT_EQ(*m.spawn_point(13), Vec3(25.0f, 0.1f, -4.2f));
  // With two sides of eight the last valid number is 15. A number outside 0 to 15 gives a null
  // pointer, which callers have to check for.
  EXPECT_EQ(m.spawn_point(16), nullptr);
  EXPECT_EQ(m.spawn_point(-1), nullptr);
}

TEST(ArenaPrimitives, BoxMirrorsUnlessToldNot) {
  // The last flag is the mirror switch. With false the box is added once, which is what a piece
  // standing on the arena's centre needs.
  Fixture once([](ArenaMap& m) { m.box(Vec3(0, 1, 0), Vec3(1), "plain", ArenaMap::C_WHITE, true, false); });
  EXPECT_EQ(once.shapes().size(), 1u);
  // A centre piece with the default mirror is doubled in place: layouts must pass false.
  Fixture twice([](ArenaMap& m) { m.box(Vec3(0, 1, 0), Vec3(1), "plain", ArenaMap::C_WHITE); });
  ASSERT_EQ(twice.shapes().size(), 2u);
  EXPECT_TRUE(near(twice.shapes()[1].placement.origin, Vec3(0, 1, 0)));

  Fixture off([](ArenaMap& m) { m.box(Vec3(3, 1, 5), Vec3(1, 2, 3), "wood", ArenaMap::C_WOOD); });
  ASSERT_EQ(off.shapes().size(), 2u);
  EXPECT_TRUE(near(off.shapes()[1].placement.origin, Vec3(-3, 1, -5)));
  // The size carries over unchanged, since a half turn maps an axis-aligned box onto an
  // axis-aligned box with the same extents.
  EXPECT_TRUE(near(off.shapes()[1].size, Vec3(1, 2, 3)));
}

TEST(ArenaPrimitives, RampRunsAlongItsLongerExtentAndMirrors) {
  Fixture f([](ArenaMap& m) {
    // The run is 6.4 along x and the rise 3.2, so the slope is sqrt(6.4² + 3.2²) = 7.155 long.
    // With the 0.12 of extra length the slab measures 7.275.
    m.ramp(Vec3(-13, 0, -4.8f), Vec3(-19.4f, 3.2f, -4.8f), 1.9f, "plain", ArenaMap::C_STEEL);
  });
  ASSERT_EQ(f.shapes().size(), 2u);
  const BoxPart& r = f.shapes()[0];
  EXPECT_NEAR(r.size.x, 7.28f, 0.01f);  // 7.16 m of slope plus 0.12
  EXPECT_NEAR(r.size.y, 0.2f, EPS);
  EXPECT_NEAR(r.size.z, 1.9f, EPS);
  // Rises toward -x: the slab's local +x end points down.
  const Vec3 ax = r.placement.basis.x();
  EXPECT_LT(ax.y, 0.0f);
  EXPECT_GT(ax.x, 0.0f);
  // The top surface runs through both end points.
  const Vec3 top = r.placement.origin + r.placement.basis.y() * 0.1f;
  EXPECT_TRUE(near(top, Vec3(-16.2f, 1.6f, -4.8f)));
  // The extra 0.12 is shared by the two ends, so the given point lies 0.06 inside the slab's edge.
  // The local x axis points downhill, which is why the step to the upper end is subtracted.
  const Vec3 up_end = top - ax * (r.size.x / 2.0f - 0.06f);
  EXPECT_TRUE(near(up_end, Vec3(-19.4f, 3.2f, -4.8f), 1e-3f));
  // The mirror rises toward +x on the other side of the arena.
  const BoxPart& mr = f.shapes()[1];
  EXPECT_TRUE(near(mr.placement.origin, Vec3(-r.placement.origin.x, r.placement.origin.y, -r.placement.origin.z)));
  const Vec3 mx = mr.placement.basis.x();
  // The mirror turns the basis along with the position. If the origin alone moved, the second ramp
  // would still rise toward -x, away from its own end points.
  EXPECT_TRUE(near(mx, Vec3(-ax.x, ax.y, -ax.z)));
  // Ramps leave no footprint.
  EXPECT_TRUE(f.map->geo()->minimap.empty());

  // Along z, with rails: the rails sit on the slab's top at its edges.
  Fixture z([](ArenaMap& m) {
    // The last two flags switch the mirror off and the rails on, which leaves one slab and two
    // rails, in that order.
    m.ramp(Vec3(0, 0, 2), Vec3(0, 2, 6), 2.0f, "plain", ArenaMap::C_STEEL, false, true);
  });
  ASSERT_EQ(z.shapes().size(), 3u);
  const BoxPart& slab = z.shapes()[0];
  EXPECT_GT(slab.placement.basis.z().y, 0.0f);  // rises toward +z
  EXPECT_NEAR(slab.size.x, 2.0f, EPS);
  for (int i : {1, 2}) {
    const BoxPart& rail = z.shapes()[i];
    EXPECT_TRUE(near(rail.size, Vec3(0.06f, 0.9f, slab.size.z)));
    // (0, 1, 4) is the middle of the ramp's two end points, so it lies on the slab's top face and
    // not at the slab's centre. The offsets below are measured from there.
    const Vec3 off = rail.placement.origin - (Vec3(0, 1, 4));
    // The outer face of a rail is flush with the slab's edge: half the width of 2 less half the
    // rail's 0.06 is 0.97.
    EXPECT_NEAR(std::fabs(off.x), 0.97f, EPS);
    // Half the rail height of 0.9, measured along the tilted slab's up axis and not along world y.
    // The rail therefore stands square on the slope with its foot on the top face.
    EXPECT_NEAR(glm::dot(off, slab.placement.basis.y()), 0.45f, EPS);
  }
}

TEST(ArenaPrimitives, EqualExtentsRunAlongZ) {
  // Both extents are 4, which is the tie case. Along z the slab's x size is the width of 1; had x
  // been chosen, it would be the slope length of about 4.6.
  Fixture f([](ArenaMap& m) { m.ramp(Vec3(0, 0, 0), Vec3(4, 2, 4), 1.0f, "plain", ArenaMap::C_STEEL, false); });
  ASSERT_EQ(f.shapes().size(), 1u);
  EXPECT_NEAR(f.shapes()[0].size.x, 1.0f, EPS);
}

TEST(ArenaPrimitives, BlockerCollidesOnly) {
  Fixture f([](ArenaMap& m) { m.blocker(Vec3(-10, 6, 3), Vec3(0.5f, 12, 8)); });
  ASSERT_EQ(f.shapes().size(), 2u);
  EXPECT_TRUE(near(f.shapes()[1].placement.origin, Vec3(10, 6, -3)));
  // Neither a footprint nor a drawn bucket may appear, or an invisible wall would show on the
  // minimap or in the scene.
  EXPECT_TRUE(f.map->geo()->minimap.empty());
  EXPECT_TRUE(f.map->geo()->buckets().empty());
  // It really blocks: a ray across it stops on its face.
  auto hit = PhysicsWorld::of(f.world).intersect_ray(Vec3(-12, 1, 3), Vec3(-8, 1, 3), G::L_WORLD);
  ASSERT_TRUE(hit.has_value());
  // The ray starts at x = -12 and heads toward +x, so it meets the near face at -10 - 0.5 / 2 =
  // -10.25.
  EXPECT_NEAR(hit->position.x, -10.25f, 1e-3f);
}

TEST(ArenaPrimitives, RoomLightMirrorsIntoRoomLights) {
  Fixture f([](ArenaMap& m) {
    m.room_light(Vec3(-6, 5.4f, 1), Vec4(1, 0.9f, 0.75f, 1), 2.2f, 13.0f);
    m.room_light(Vec3(0, 3, 0), Vec4(1), 1.0f, 5.0f, false);
  });
  // The first call adds a light and its mirror, the second one light alone because its mirror flag
  // is false. Index 1 is thus the mirror of the first light.
  ASSERT_EQ(f.map->room_lights().size(), 3u);
  const OmniLight3D* mirrored = f.map->room_lights()[1].get();
  ASSERT_NE(mirrored, nullptr);
  EXPECT_TRUE(near(mirrored->position(), Vec3(6, 5.4f, -1)));
  const LightData& d = mirrored->light();
  EXPECT_FLOAT_EQ(d.attenuation, 1.2f);
  EXPECT_FLOAT_EQ(d.range, 13.0f);
  // The mask drops the back rooms' layer and keeps the world's, so an arena light does not reach
  // geometry that is on the back rooms' layer alone.
  EXPECT_EQ(d.cull_mask & G::VL_BACKROOMS, 0u);
  EXPECT_NE(d.cull_mask & G::VL_WORLD, 0u);
}

TEST(ArenaDoor, SecretDoorIsBuiltOnceAtItsWall) {
  // The first vector is a point on the floor line of the wall and the second points out of the
  // wall. Unlike most primitives the door takes no mirror flag and is not doubled.
  Fixture f([](ArenaMap& m) { m.secret_door(Vec3(5, 0, 0), Vec3(1, 0, 0)); });
  // Only the leaf collides, and only once.
  ASSERT_EQ(f.shapes().size(), 1u);
  // The leaf is sunk into the wall: its centre is half its 0.08 depth behind x = 5, which puts its
  // front face level with the wall. A centre height of 1.1 is half of 2.2, so it stands on the
  // floor.
  EXPECT_TRUE(near(f.shapes()[0].placement.origin, Vec3(4.96f, 1.1f, 0)));
  EXPECT_TRUE(near(f.shapes()[0].size, Vec3(0.08f, 2.2f, 1.0f)));
  // The stored position is 0.2 in front of the wall at half the leaf's height. The light sits
  // further out, at 0.5.
  EXPECT_TRUE(near(f.map->secret_door_pos, Vec3(5.2f, 1.1f, 0)));
  ASSERT_NE(f.map->door_light(), nullptr);
  EXPECT_TRUE(near(f.map->door_light()->position(), Vec3(5.5f, 0.35f, 0)));
  EXPECT_TRUE(f.map->room_lights().empty());  // the door light is not a room light
  const auto plain = box_centres(*f.map->geo(), "plain");
  EXPECT_EQ(plain.size(), 5u);  // leaf, lintel, two jambs, handle
  for (const Vec3& c : plain) EXPECT_GT(c.x, 4.0f) << "a door piece at the mirror point";
  const auto glow = box_centres(*f.map->geo(), "glow");
  ASSERT_EQ(glow.size(), 1u);
  EXPECT_TRUE(near(glow[0], Vec3(5.02f, 0.02f, 0)));
}

TEST(ArenaDoor, LightFlickersWithDrops) {
  Fixture f([](ArenaMap& m) { m.secret_door(Vec3(0, 0, -10), Vec3(0, 0, 1)); });
  ArenaMap& m = *f.map;
  // The argument is elapsed time that adds up, so this call brings the clock to 7.35. Outside a
  // drop the energy is 0.9 times a value between 0.5 and 1, at least 0.45; a result of 0.135 can
  // therefore come from a drop alone.
  m.update_door_light(7.35);
  EXPECT_NEAR(m.door_light()->light().energy, 0.135f, 1e-5f);
  m.update_door_light(0.15);  // t = 7.5
  const double t = 7.5;
  EXPECT_NEAR(m.door_light()->light().energy, 0.9 * (0.75 + 0.25 * std::sin(37 * t) * std::sin(5.3 * t)), 1e-5);
  // Without a door light nothing happens.
  Fixture none([](ArenaMap&) {});
  // The call has to return quietly when the layout has no door, and it must not create a light as
  // a side effect.
  none.map->update_door_light(1.0);
  EXPECT_EQ(none.map->door_light(), nullptr);
}

TEST(ArenaProps, ContainerBodyCollidesTrimDoesNot) {
  // The base height is 0 here, so the body of height 2.6 is centred at 1.3. The trim is drawn in
  // "plain" but adds no shapes, which keeps the collision down to one box.
  Fixture f([](ArenaMap& m) { m._container(-14.0f, -14.3f, true, 12.0f, 0.0f, ArenaMap::CONTAINER_COLORS[0], false); });
  ASSERT_EQ(f.shapes().size(), 1u);
  EXPECT_TRUE(near(f.shapes()[0].placement.origin, Vec3(-14, 1.3f, -14.3f)));
  EXPECT_TRUE(near(f.shapes()[0].size, Vec3(12, 2.6f, 2.44f)));
  EXPECT_EQ(box_centres(*f.map->geo(), "plain").size(), 6u);  // two rails, four posts

  // Along z the sizes swap; a background container collides not at all.
  Fixture z([](ArenaMap& m) { m._container(0, 0, false, 6.0f, 2.6f, ArenaMap::CONTAINER_COLORS[1], false, false); });
  EXPECT_TRUE(z.shapes().empty());
  const auto body = box_centres(*z.map->geo(), "metal");
  ASSERT_EQ(body.size(), 1u);
  EXPECT_TRUE(near(body[0], Vec3(0, 3.9f, 0)));
}

TEST(ArenaProps, BarrierAndLampPost) {
  Fixture f([](ArenaMap& m) {
    m._barrier(-17.5f, -10.0f, false, 3.0f, false);
    m._lamp_post(-30.0f, -23.0f, Vec3(1, 0, 0), false);
  });
  ASSERT_EQ(f.shapes().size(), 3u);  // two barrier blocks and the pole
  // A wide low block carries a narrower one. With the along-x flag false, the length of 3 goes to
  // z.
  EXPECT_TRUE(near(f.shapes()[0].size, Vec3(0.62f, 0.4f, 3.0f)));
  EXPECT_TRUE(near(f.shapes()[1].size, Vec3(0.34f, 0.6f, 3.0f)));
  EXPECT_TRUE(near(f.shapes()[2].placement.origin, Vec3(-30, 3.6f, -23)));
  const auto glow = box_centres(*f.map->geo(), "glow");
  ASSERT_EQ(glow.size(), 1u);
  // The lamp's glowing face hangs 1.5 from the pole in the given direction: -30 + 1.5 = -28.5. The
  // head adds no collision, as the count of three above shows.
  EXPECT_TRUE(near(glow[0], Vec3(-28.5f, 6.98f, -23)));
}

TEST(ArenaMaterials, BaseSetSharesPlainWithPaint) {
  Fixture f([](ArenaMap&) {});
  const auto& mats = f.map->mats();
  ASSERT_EQ(mats.size(), ArenaMap::SURFACE_KEYS.size());
  // Both keys hold the same material object, so a parameter changed through one of them shows on
  // the other as well.
  EXPECT_EQ(mats.at("paint"), mats.at("plain"));
  // The cast gives null if the entry is some other kind of material, so the check after it guards
  // the reads that follow.
  auto* concrete = dynamic_cast<ShaderMaterial*>(mats.at("concrete").get());
  ASSERT_NE(concrete, nullptr);
  EXPECT_EQ(concrete->shader, "shaders/surface");
  EXPECT_DOUBLE_EQ(concrete->param("panel_size").as_float(), 2.4);
  EXPECT_TRUE(concrete->param("contact").is_null());  // left at the shader's default
  ASSERT_NE(concrete->texture("noise_tex"), nullptr);
  auto* glow = dynamic_cast<ShaderMaterial*>(mats.at("glow").get());
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->shader, "shaders/glow");
  EXPECT_DOUBLE_EQ(glow->param("energy").as_float(), 2.6);
}

TEST(ArenaMaterials, NoiseTextureTiles) {
  const Image img = ArenaMap::make_noise_tex();
  ASSERT_EQ(img.width(), 128);
  ASSERT_EQ(img.height(), 128);
  EXPECT_EQ(img.format(), Image::Format::L8);
  EXPECT_TRUE(img.mipmaps);
  // Across the wrap the step is no larger than the steps between neighbours inside.
  float wrap = 0.0f, inner = 0.0f;
  for (int a = 0; a < 128; ++a) {
    // Compares the last column with the first, and the line below does so for the rows. These are
    // the pairs that touch when the texture repeats.
    wrap = std::max(wrap, std::fabs(img.get_pixel(127, a).r - img.get_pixel(0, a).r));
    wrap = std::max(wrap, std::fabs(img.get_pixel(a, 127).r - img.get_pixel(a, 0).r));
    // Stopping at 127 keeps the wrap pair out of the inner steps; including it would make the
    // comparison below pass for a texture with a visible seam.
    for (int b = 0; b + 1 < 128; ++b) {
      inner = std::max(inner, std::fabs(img.get_pixel(b + 1, a).r - img.get_pixel(b, a).r));
      inner = std::max(inner, std::fabs(img.get_pixel(a, b + 1).r - img.get_pixel(a, b).r));
    }
  }
  // One 8-bit grey level of slack allows for the rounding of the stored pixels.
  EXPECT_LE(wrap, inner + 1.0f / 255.0f);
  float lo = 1.0f, hi = 0.0f;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      lo = std::min(lo, img.get_pixel(x, y).r);
      hi = std::max(hi, img.get_pixel(x, y).r);
    }
  EXPECT_GT(hi - lo, 0.2f);  // real variation, not a flat grey
}

TEST(ArenaRole, ServerBuildsCollisionButNothingVisual) {
  // One layout is used for both roles, so a difference between the two arenas can come from the
  // role flag alone.
  auto layout = [](ArenaMap& m) {
    m.set_spawns({Vec3(-20, 0.1f, 0)});
    m.box(Vec3(-5, 1, 2), Vec3(1), "wood", ArenaMap::C_WOOD);
    m.box(Vec3(-5, 0.01f, 2), Vec3(4, 0.02f, 4), "paint", ArenaMap::C_WHITE, false);
    m.room_light(Vec3(-5, 3, 2), Vec4(1), 1.0f, 5.0f);
    m.secret_door(Vec3(5, 0, 0), Vec3(1, 0, 0));
  };
  Fixture client(layout, false);
  Fixture server(layout, true);
  EXPECT_TRUE(server.map->server_role());
  ASSERT_EQ(server.shapes().size(), client.shapes().size());
  for (size_t i = 0; i < client.shapes().size(); ++i) {
    // Compared exactly and not within a tolerance: both roles must take the same arithmetic path,
    // or client and server would collide with slightly different walls.
    EXPECT_EQ(server.shapes()[i].placement, client.shapes()[i].placement);
    EXPECT_EQ(server.shapes()[i].size, client.shapes()[i].size);
  }
  EXPECT_NE(server.map->body(), NO_BODY);
  EXPECT_EQ(server.map->spawns, client.map->spawns);
  // The door's position is kept on the server even though its light is not made there.
  EXPECT_EQ(server.map->secret_door_pos, client.map->secret_door_pos);
  // No child nodes at all: no meshes, lights, sun or environment.
  EXPECT_EQ(server.map->child_count(), 0u);
  EXPECT_EQ(server.map->door_light(), nullptr);
  EXPECT_TRUE(server.map->room_lights().empty());
  EXPECT_TRUE(server.map->geo()->minimap.empty());
  EXPECT_TRUE(server.map->mats().empty());
  EXPECT_EQ(server.map->minimap_tex, nullptr);
  // The client made all of them.
  EXPECT_GT(client.map->child_count(), 0u);
  EXPECT_NE(client.map->door_light(), nullptr);
  EXPECT_NE(client.map->sun(), nullptr);
  EXPECT_FALSE(client.map->geo()->minimap.empty());
}

TEST(ArenaRole, DefaultsToTheDedicatedServerFlag) {
  // The flag is read while the arena is being constructed. It is set back before the checks, which
  // shows that s keeps its role afterwards and leaves the global as the next test expects it.
  G::server_mode = true;
  ArenaMap s;
  G::server_mode = false;
  ArenaMap c;
  EXPECT_TRUE(s.server_role());
  EXPECT_FALSE(c.server_role());
}

TEST(ArenaLifecycle, UnknownIdBuildsFreightAndCollisionLeavesWithTheArena) {
  SceneTree tree(std::make_unique<World3D>("root"));
  auto* w = static_cast<World3D*>(tree.root());
  auto owned = std::make_unique<ArenaMap>("no-such-arena", true);
  // Taken before the unique_ptr is moved into the world, since owned is empty after that.
  ArenaMap* m = owned.get();
  w->add_child(std::move(owned));  // entering the world builds it
  EXPECT_TRUE(m->is_built());
  EXPECT_EQ(m->map_id, "freight");
  PhysicsWorld& pw = PhysicsWorld::of(*w);
  ASSERT_TRUE(pw.has_body(m->body()));
  // The id is saved before the removal so that the check after it asks for the old body, whatever
  // the arena reports by then.
  const BodyId body = m->body();
  // Ownership comes back to the test, so the arena itself lives on while it is outside the world
  // and can be added again.
  auto back = w->remove_child(m);
  EXPECT_FALSE(pw.has_body(body));
  w->add_child(std::move(back));  // and comes back with it
  // Asks the arena for its id once more, because the body may be a new one after the return.
  EXPECT_TRUE(pw.has_body(m->body()));
  EXPECT_TRUE(pw.intersect_ray(Vec3(0, 10, 0), Vec3(0, -10, 0), G::L_WORLD).has_value());
}

TEST(ArenaMinimap, FootprintsBetweenKneeAndHead) {
  Fixture f([](ArenaMap& m) {
    m.box(Vec3(-6.2f, 0.6f, 2.4f), Vec3(1.2f), "wood", ArenaMap::C_WOOD, true, false);      // low
    m.box(Vec3(-20, 2.5f, -10), Vec3(0.6f, 5, 0.1f), "concrete", ArenaMap::C_CONCRETE, true, false);  // tall, thin
    m.box(Vec3(0, 6.65f, 0), Vec3(4, 0.3f, 4), "plain", ArenaMap::C_STEEL, true, false);      // roof
    m.box(Vec3(0, -0.25f, 0), Vec3(96, 0.5f, 80), "asphalt", ArenaMap::C_ASPHALT, true, false);  // ground
    m.box(Vec3(40, 1, 0), Vec3(2, 2, 2), "plain", ArenaMap::C_STEEL, true, false);            // outside
  });
  ASSERT_NE(f.map->minimap_tex, nullptr);
  const Image& img = *f.map->minimap_tex;
  ASSERT_EQ(img.width(), 256);
  ASSERT_EQ(img.height(), 192);
  const Vec4 ground(0.07f, 0.09f, 0.11f, 0.86f), low(0.34f, 0.39f, 0.44f, 0.95f), tall(0.62f, 0.68f, 0.74f, 0.95f);
  // Compares colour and alpha together. The tolerance of 0.01 is far below the distance of about
  // 0.5 between any two of the three colours.
  auto is = [&](int x, int y, const Vec4& c) { return glm::length(img.get_pixel(x, y) - c) < 0.01f; };
  // A pixel is (x + 32) * 4 across and (z + 24) * 4 down. The box starts at x = -6.8, so at 100.8,
  // which is cut to 100; its width of 4.8 pixels is cut to 4, giving columns 100 to 103. Down, it
  // starts at 103.2 and fills rows 103 to 106.
  EXPECT_TRUE(is(100, 103, low));
  EXPECT_TRUE(is(103, 106, low));
  EXPECT_TRUE(is(104, 103, ground));
  EXPECT_TRUE(is(100, 107, ground));
  // The wall starts at row 55.8, cut to 55, and is 0.4 pixels deep, which would be cut to nothing
  // without a minimum of one pixel.
  EXPECT_TRUE(is(46, 55, tall));  // a 0.1 m wall still paints one row
  EXPECT_TRUE(is(47, 55, tall));
  EXPECT_TRUE(is(46, 56, ground));
  EXPECT_TRUE(is(128, 96, ground));  // the roof leaves no trace
  // The box at x = 40 would start at pixel (39 + 32) * 4 = 284. It must be dropped and not
  // squeezed into the last column.
  EXPECT_TRUE(is(255, 96, ground));
}

TEST(ArenaMinimap, LongThinOutsideAndClipped) {
  const Vec4 ground(0.07f, 0.09f, 0.11f, 0.86f), tall(0.62f, 0.68f, 0.74f, 0.95f);
  struct Px {
    int x, y;
    Vec4 color;
  };
  struct Case {
    const char* name;
    Vec3 center, size;
    std::vector<Px> expect;
    bool all_ground;  // nothing at all is painted
  };
  // Freight's bounds: x -32 .. 32, z -24 .. 24 at 4 pixels per metre.
  const Case cases[] = {
      {"80 m along z is drawn whatever its length", {0, 1, 0}, {0.6f, 2, 80},
       {{126, 0, tall}, {127, 191, tall}, {125, 96, ground}, {128, 96, ground}}, false},
      {"71 m along x is not", {0, 1, 0}, {71, 2, 0.6f}, {}, true},
      {"partly outside is clipped", {-33, 1, 0}, {4, 2, 2},
       {{0, 92, tall}, {3, 99, tall}, {4, 96, ground}, {0, 91, ground}, {0, 100, ground}}, false},
      {"wholly outside to the east", {40, 1, 0}, {2, 2, 2}, {}, true},
      {"wholly outside to the north-west", {-40, 1, -30}, {2, 2, 2}, {}, true},
  };
  // The clipped box spans x -35 to -31, so columns -12 to 3, of which 0 to 3 remain. Its z of -1
  // to 1 gives rows 92 to 99. The first two cases show that the length limit applies to x alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The layout runs inside the Fixture constructor, so capturing the loop's case by reference is
    // fine.
    Fixture f([&](ArenaMap& m) { m.box(c.center, c.size, "concrete", ArenaMap::C_CONCRETE, true, false); });
    ASSERT_NE(f.map->minimap_tex, nullptr);
    const Image& img = *f.map->minimap_tex;
    ASSERT_EQ(img.width(), 256);
    ASSERT_EQ(img.height(), 192);
    for (const Px& p : c.expect)
      EXPECT_LT(glm::length(img.get_pixel(p.x, p.y) - p.color), 0.01f) << p.x << "," << p.y;
    // The full scan is for cases that must paint nothing. The others are judged by their listed
    // pixels, which sit just inside and just outside the box's edges.
    if (!c.all_ground) continue;
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) painted += glm::length(img.get_pixel(x, y) - ground) >= 0.01f;
    EXPECT_EQ(painted, 0);
  }
}

TEST(ArenaSun, DefaultThemeShinesDownFromTheSouthWest) {
  Fixture f([](ArenaMap&) {});
  ASSERT_NE(f.map->sun(), nullptr);
  // The light shines along its own -z axis.
  const Vec3 dir = f.map->sun()->global_transform().basis.xform(Vec3(0, 0, -1));
  EXPECT_NEAR(glm::degrees(std::asin(-dir.y)), 37.0f, 1e-3f);
  // The yaw of -128 degrees turns -z toward +x and +z.
  const float c = std::cos(glm::radians(37.0f));
  EXPECT_NEAR(dir.x, std::sin(glm::radians(128.0f)) * c, 1e-4f);
  EXPECT_NEAR(dir.z, -std::cos(glm::radians(128.0f)) * c, 1e-4f);
}

TEST(ArenaQuality, MaterialSwapFollowsHd) {
  Fixture f([](ArenaMap& m) { m.box(Vec3(-5, 1, 0), Vec3(1), "wood", ArenaMap::C_WOOD); });
  // No high-detail textures here: every surface keeps its base material.
  f.map->_apply_materials(true);
  EXPECT_TRUE(f.map->mats_hd().empty());
  for (const auto& inst : f.map->geo()->instances) {
    ASSERT_NE(inst.mesh.get(), nullptr);
    // Without an override the mesh shows its own material, which must be the base one stored under
    // the instance's key.
    EXPECT_EQ(inst.mesh->material_override(), nullptr);
    EXPECT_EQ(inst.mesh->active_material(0), f.map->mats().at(inst.key));
  }
}

// TEST_F uses the class name as the suite name, so this empty class groups the tests that need the
// high-detail files under a name of their own.
class ArenaHd : public HdAssets {};

TEST_F(ArenaHd, KeysWithAllThreeTexturesSwapWithoutRebuild) {
  write_webp("ultra/tex/macro.webp");
  for (const char* k : ArenaMap::HD_MATS) {
    const std::string key = k;
    write_webp("ultra/tex/" + key + "_albedo.webp");
    write_webp("ultra/tex/" + key + "_normal.webp");
    // Wood is left one texture short on purpose: a key with an incomplete set must be passed over
    // as a whole and not half replaced.
    if (key != "wood") write_webp("ultra/tex/" + key + "_orm.webp");
  }
  ASSERT_TRUE(Gfx::hd());
  Fixture f([](ArenaMap& m) {
    m.box(Vec3(-5, 1, 0), Vec3(1), "wood", ArenaMap::C_WOOD);
    m.box(Vec3(-5, 2.5f, 8), Vec3(1, 5, 1), "concrete", ArenaMap::C_CONCRETE);
    m.box(Vec3(-5, 6, 8), Vec3(1, 0.1f, 1), "glow", Vec4(1), false);
  });
  const auto& hd = f.map->mats_hd();
  EXPECT_EQ(hd.size(), 7u);  // every key but wood (and glow, which has none)
  EXPECT_EQ(hd.count("wood"), 0u);
  auto* concrete = dynamic_cast<ShaderMaterial*>(hd.at("concrete").get());
  ASSERT_NE(concrete, nullptr);
  EXPECT_EQ(concrete->shader, "shaders/surface_hd");
  EXPECT_NE(concrete->texture("macro_tex"), nullptr);
  EXPECT_DOUBLE_EQ(concrete->param("detail_ref").as_float(), 0.296);
  EXPECT_TRUE(concrete->param("puddles").is_null());

  // Collects the override by surface key, null where the base material shows. If a key had several
  // instances, the last one would stand for it.
  auto overrides = [&]() {
    std::map<std::string, MaterialRef> out;
    for (const auto& inst : f.map->geo()->instances) out[inst.key] = inst.mesh->material_override();
    return out;
  };
  // The count and the first mesh's id are taken before any change of quality, so that a rebuild,
  // even one with the same number of meshes, would be noticed.
  const size_t meshes = f.map->geo()->instances.size();
  const NodeId first = f.map->geo()->instances.front().mesh.id();
  auto on = overrides();
  EXPECT_EQ(on["concrete"], hd.at("concrete"));
  EXPECT_EQ(on["wood"], nullptr);  // keeps the base look
  EXPECT_EQ(on["glow"], nullptr);

  // Leaving HIGH has to clear the overrides, not just stop setting them, or the high-detail look
  // would stay on the meshes.
  G::settings.set("quality", 1);
  f.map->apply_quality();
  for (const auto& [k, m] : overrides()) EXPECT_EQ(m, nullptr) << k;
  G::settings.set("quality", 2);
  f.map->apply_quality();
  EXPECT_EQ(overrides()["concrete"], hd.at("concrete"));
  // The same material object as before the switch, so going down and up again reuses the set.
  EXPECT_EQ(f.map->mats_hd().at("concrete"), on["concrete"]);  // made once
  EXPECT_EQ(f.map->geo()->instances.size(), meshes);
  EXPECT_EQ(f.map->geo()->instances.front().mesh.id(), first);  // no rebuild
}

TEST_F(ArenaHd, MissingMacroLeavesEverySurfaceOnItsBase) {
  for (const char* k : ArenaMap::HD_MATS) {
    const std::string key = k;
    write_webp("ultra/tex/" + key + "_albedo.webp");
    write_webp("ultra/tex/" + key + "_normal.webp");
    write_webp("ultra/tex/" + key + "_orm.webp");
  }
  Fixture f([](ArenaMap& m) { m.box(Vec3(-5, 2.5f, 8), Vec3(1, 5, 1), "concrete", ArenaMap::C_CONCRETE); });
  // All eight keys have their three textures here, so the absent macro texture alone holds back
  // the whole set.
  EXPECT_TRUE(f.map->mats_hd().empty());
  for (const auto& inst : f.map->geo()->instances) EXPECT_EQ(inst.mesh->material_override(), nullptr);
  // A later request tries again once the gate file is there.
  write_webp("ultra/tex/macro.webp");
  // An empty result must not be remembered as final. If it were, the set would stay empty here and
  // not grow to eight.
  f.map->apply_quality();
  EXPECT_EQ(f.map->mats_hd().size(), 8u);
}

TEST_F(ArenaHd, HighOnTheFullAndTheReducedRenderer) {
  struct Row {
    const char* name;
    RendererKind kind;
    int quality;
    bool hd;  // the full renderer alone has the high-detail gate
  };
  const Row rows[] = {
      {"full renderer at HIGH", RendererKind::FORWARD_PLUS, 2, true},
      {"compatibility renderer at HIGH", RendererKind::COMPATIBILITY, 2, false},
      {"compatibility renderer asked for ULTRA", RendererKind::COMPATIBILITY, 3, false},
      {"phone renderer asked for ULTRA", RendererKind::MOBILE, 3, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Gfx::set_platform(r.kind, true);
    G::settings.set("quality", r.quality);
    // The rows that ask for 3 on a reduced renderer must come out at HIGH, so from here on all
    // four rows are expected to differ in nothing but the hd column.
    ASSERT_EQ(Gfx::level(), Gfx::HIGH);
    Fixture f([](ArenaMap& m) { m.room_light(Vec3(-6, 5, 0), Vec4(1), 2.0f, 10.0f); });
    const LightData& sun = f.map->sun()->light();
    const Environment& e = f.map->world_environment()->environment();
    EXPECT_TRUE(sun.shadow_enabled);
    EXPECT_EQ(sun.shadow_mode, LightData::DirectionalShadowMode::PARALLEL_4_SPLITS);
    EXPECT_FLOAT_EQ(sun.shadow_max_distance, 80.0f);
    // Split blending and, below, ambient occlusion follow the high-detail gate and not the level,
    // so they are off on the reduced renderers although the level is the same.
    EXPECT_EQ(sun.shadow_blend_splits, r.hd);
    EXPECT_FLOAT_EQ(sun.size, 0.0f);
    EXPECT_FLOAT_EQ(sun.energy, 1.7f);
    EXPECT_EQ(e.ssao.enabled, r.hd);
    EXPECT_FALSE(e.ssil.enabled);
    EXPECT_FALSE(e.ssr.enabled);
    EXPECT_FALSE(e.sdfgi.enabled);
    EXPECT_FALSE(e.volumetric_fog.enabled);
    EXPECT_TRUE(e.glow.enabled);
    EXPECT_EQ(e.sky.kind, Environment::SkyKind::PROCEDURAL);
    EXPECT_EQ(e.sky.radiance_size, 128);
    EXPECT_EQ(e.tonemap.mapper, Environment::ToneMapper::FILMIC);
    EXPECT_FLOAT_EQ(e.tonemap.exposure, 1.0f);
    EXPECT_FLOAT_EQ(e.fog.density, 0.002f);
    EXPECT_FALSE(f.map->world_environment()->camera_attributes().auto_exposure);
    EXPECT_FALSE(f.map->room_lights()[0]->light().shadow_enabled);
  }
}

TEST_F(ArenaHd, UltraToMediumAndBackKeepsItsProbes) {
  // Set before the arena is built, because the build itself applies the quality and makes the
  // probes at once.
  G::settings.set("quality", 3);
  Fixture f([](ArenaMap& m) {
    // Pairs of centre and size. Probe boxes are not mirrored, so a layout lists both sides itself:
    // two entries give two probes.
    m.probe_boxes = {{Vec3(-17, 3.2f, 0), Vec3(10, 6.4f, 12)}, {Vec3(17, 3.2f, 0), Vec3(10, 6.4f, 12)}};
  });
  const auto& probes = f.map->probes();
  ASSERT_EQ(probes.size(), 2u);
  const ReflectionProbe3D* p1 = probes[1].get();
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->parent(), f.map);
  EXPECT_TRUE(near(p1->position(), Vec3(17, 3.2f, 0)));
  const ReflectionProbeData& d = p1->probe();
  EXPECT_TRUE(near(d.size, Vec3(10, 6.4f, 12)));
  EXPECT_TRUE(d.box_projection);
  EXPECT_TRUE(d.interior);
  EXPECT_TRUE(d.enable_shadows);
  EXPECT_EQ(d.update_mode, ReflectionProbeData::UpdateMode::ONCE);
  EXPECT_EQ(d.ambient_mode, ReflectionProbeData::AmbientMode::DISABLED);
  EXPECT_FLOAT_EQ(d.blend_distance, 0.6f);
  EXPECT_FLOAT_EQ(d.max_distance, 40.0f);
  EXPECT_EQ(d.cull_mask & G::VL_BACKROOMS, 0u);
  // Together with the check above, this pins the mask to all layers except the back rooms' one.
  EXPECT_EQ(d.cull_mask | G::VL_BACKROOMS, GeometryInstance3D::LAYER_MASK_ALL);
  // A reference, kept across the quality changes below, so the later checks read the current
  // values. It relies on the environment being altered in place.
  const Environment& e = f.map->world_environment()->environment();
  EXPECT_EQ(e.sky.kind, Environment::SkyKind::PHYSICAL);
  EXPECT_EQ(e.sky.radiance_size, 256);
  EXPECT_EQ(e.tonemap.mapper, Environment::ToneMapper::AGX);
  EXPECT_TRUE(f.map->world_environment()->camera_attributes().auto_exposure);
  // Ids tell a reused probe from a new one in the same slot, and the child count catches a probe
  // added beside the old ones.
  const NodeId ids[2] = {probes[0].id(), probes[1].id()};
  const size_t children = f.map->child_count();

  struct Step {
    int quality;
    bool ultra;
  };
  // Goes down to MEDIUM first and then back, so the second step shows that hidden probes return
  // and that the ULTRA values are set again.
  for (const Step& s : {Step{1, false}, Step{3, true}}) {
    SCOPED_TRACE(s.quality);
    G::settings.set("quality", s.quality);
    f.map->apply_quality();
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].id(), ids[0]);  // made once
    EXPECT_EQ(probes[1].id(), ids[1]);
    EXPECT_EQ(f.map->child_count(), children);
    // Below ULTRA the probes are hidden and not removed, which is why their number, ids and the
    // child count hold.
    for (const auto& p : probes) EXPECT_EQ(p->is_visible(), s.ultra);
    EXPECT_EQ(e.sky.kind, s.ultra ? Environment::SkyKind::PHYSICAL : Environment::SkyKind::PROCEDURAL);
    EXPECT_EQ(e.sky.radiance_size, s.ultra ? 256 : 128);
    EXPECT_EQ(e.tonemap.mapper, s.ultra ? Environment::ToneMapper::AGX : Environment::ToneMapper::FILMIC);
    EXPECT_FLOAT_EQ(e.tonemap.exposure, s.ultra ? 1.12f : 1.0f);
    EXPECT_EQ(e.ssao.enabled, s.ultra);  // MEDIUM has no high-detail gate
    EXPECT_EQ(f.map->world_environment()->camera_attributes().auto_exposure, s.ultra);
    EXPECT_EQ(e.sky.process, Environment::SkyProcess::QUALITY);  // kept once set
  }
}

TEST_F(ArenaHd, NoProbesBelowUltraOrWithoutProbeBoxes) {
  auto with_boxes = [](ArenaMap& m) { m.probe_boxes = {{Vec3(0, 3.25f, 0), Vec3(20.4f, 6.5f, 14.4f)}}; };
  {
    // Never made below ULTRA, then made at the first update at ULTRA.
    Fixture f(with_boxes);
    EXPECT_TRUE(f.map->probes().empty());
    G::settings.set("quality", 3);
    f.map->apply_quality();
    EXPECT_EQ(f.map->probes().size(), 1u);
  }
  {
    Fixture f([](ArenaMap&) {});
    // The quality is still 3 from the block above, so it is the lack of probe boxes that keeps the
    // list empty here.
    f.map->apply_quality();
    EXPECT_TRUE(f.map->probes().empty());
  }
  // A dedicated server at "quality" 3: its own arena builds nothing visual,
  // and even an arena that does takes the lower column there.
  const bool old = G::server_mode;
  G::server_mode = true;
  {
    Fixture server(with_boxes, G::server_mode);
    EXPECT_TRUE(server.map->probes().empty());
    EXPECT_EQ(server.map->sun(), nullptr);
    // The role is given as false, so sun and environment are built although the process runs as a
    // server. The level check then still refuses ULTRA: the shadow distance is 80, not the 120 of
    // ULTRA.
    Fixture drawn(with_boxes, false);
    EXPECT_FALSE(Gfx::ultra());
    EXPECT_TRUE(drawn.map->probes().empty());
    EXPECT_FLOAT_EQ(drawn.map->sun()->light().shadow_max_distance, 80.0f);
    EXPECT_EQ(drawn.map->world_environment()->environment().sky.kind, Environment::SkyKind::PROCEDURAL);
  }
  G::server_mode = old;
}

TEST_F(ArenaHd, QualityDrivesSunAndRoomLights) {
  Fixture f([](ArenaMap& m) { m.room_light(Vec3(-6, 5, 0), Vec4(1), 2.0f, 10.0f); });
  ASSERT_NE(f.map->sun(), nullptr);
  EXPECT_EQ(f.map->sun()->light().shadow_mode, LightData::DirectionalShadowMode::PARALLEL_4_SPLITS);
  EXPECT_FLOAT_EQ(f.map->sun()->light().shadow_max_distance, 80.0f);
  EXPECT_FLOAT_EQ(f.map->sun()->light().energy, 1.7f);
  EXPECT_TRUE(f.map->world_environment()->environment().ssao.enabled);
  EXPECT_FALSE(f.map->room_lights()[0]->light().shadow_enabled);
  G::settings.set("quality", 3);
  // The same arena is updated in place, so what follows compares two levels on one set of lights.
  f.map->apply_quality();
  EXPECT_FLOAT_EQ(f.map->sun()->light().shadow_max_distance, 120.0f);
  EXPECT_FLOAT_EQ(f.map->sun()->light().energy, 2.6f);
  // Index 1 is the mirrored light, which shows that the update reaches the mirror as well as the
  // light the layout asked for.
  EXPECT_TRUE(f.map->room_lights()[1]->light().shadow_enabled);
  EXPECT_FLOAT_EQ(f.map->room_lights()[1]->light().size, 0.25f);
  EXPECT_EQ(f.map->world_environment()->environment().sky.kind, Environment::SkyKind::PHYSICAL);
  // Straight from the highest level to the lowest: what ULTRA switched on, such as room light
  // shadows, has to be switched off again and not merely left alone.
  G::settings.set("quality", 0);
  f.map->apply_quality();
  EXPECT_EQ(f.map->sun()->light().shadow_mode, LightData::DirectionalShadowMode::ORTHOGONAL);
  EXPECT_FALSE(f.map->world_environment()->environment().glow.enabled);
  EXPECT_FALSE(f.map->room_lights()[0]->light().shadow_enabled);
  // The sky keeps its high-quality processing once ULTRA has set it.
  EXPECT_EQ(f.map->world_environment()->environment().sky.process, Environment::SkyProcess::QUALITY);
}

}  // namespace
}  // namespace quorl
