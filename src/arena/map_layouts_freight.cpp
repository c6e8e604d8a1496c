// The freight arena: a 64 x 48 m container yard inside 5 m walls, a
// warehouse of 20 x 14 m in the middle with a catwalk at 3.2 m reached by two
// ramps, container stacks and a flatbed in the north and south yards, an
// office in the north-east corner (with the secret door) and its mirror in
// the south-west, and the spawn lines along the west and east walls.
//
// Everything is placed as on the west or north side; mirroring gives the
// rest. Only the ground, the warehouse roof and the catwalk stand once.
#include "arena/arena_map.h"
#include "arena/map_layouts.h"

#include <cmath>

namespace quorl {

namespace {

using A = ArenaMap;
using L = MapLayouts;

constexpr Vec4 CRANE_ORANGE{0.85f, 0.4f, 0.08f, 1.0f};
constexpr Vec4 CRANE_BLUE{0.18f, 0.3f, 0.5f, 1.0f};
constexpr Vec4 BACKDROP_DARK{0.1f, 0.12f, 0.16f, 1.0f};
constexpr Vec4 DOOR_LEAF{0.78f, 0.74f, 0.55f, 1.0f};
constexpr Vec4 DOOR_HANDLE{0.7f, 0.6f, 0.3f, 1.0f};
constexpr Vec4 DOOR_GLOW{1.0f, 0.82f, 0.3f, 1.0f};
constexpr Vec4 MACHINE{0.75f, 0.6f, 0.1f, 1.0f};
constexpr Vec4 CABINET{0.15f, 0.4f, 0.42f, 1.0f};
constexpr Vec4 CHASSIS{0.12f, 0.12f, 0.13f, 1.0f};
constexpr Vec4 FLOOR_GREY{0.46f, 0.47f, 0.48f, 1.0f};
constexpr Vec4 CEILING_GLOW{1.0f, 0.95f, 0.86f, 1.0f};

void ground_and_boundary(ArenaMap& m) {
  m.add_box({0.0f, -0.25f, 0.0f}, {96.0f, 0.5f, 80.0f}, "asphalt", A::C_ASPHALT);
  m.add_box({-32.3f, 2.5f, 0.0f}, {0.6f, 5.0f, 49.8f}, "concrete", A::C_CONCRETE, true, Basis(), true);
  m.add_box({0.0f, 2.5f, -24.3f}, {65.2f, 5.0f, 0.6f}, "concrete", A::C_CONCRETE, true, Basis(), true);
}

void warehouse(ArenaMap& m) {
  const WallOpenings west = {{-4.0f, -2.0f, 1.0f, 2.3f}, {0.5f, 4.5f, 0.0f, 3.2f}};
  const WallOpenings north = {{-1.5f, 1.5f, 4.1f, 5.4f}, {4.5f, 6.5f, 0.0f, 2.6f}};
  m.wall('z', -10.0f, -7.0f, 7.0f, 0.0f, 2.4f, 0.4f, "concrete", A::C_CONCRETE, west, true);
  m.wall('z', -10.0f, -7.0f, 7.0f, 2.4f, 6.5f, 0.4f, "metal", A::C_NAVY, west, true);
  m.wall('x', -7.0f, -10.2f, 10.2f, 0.0f, 2.4f, 0.4f, "concrete", A::C_CONCRETE, north, true);
  m.wall('x', -7.0f, -10.2f, 10.2f, 2.4f, 6.5f, 0.4f, "metal", A::C_NAVY, north, true);

  m.add_box({0.0f, 6.65f, 0.0f}, {20.8f, 0.3f, 14.8f}, "plain", A::C_STEEL);
  m.add_box({0.0f, 3.1f, 0.0f}, {4.0f, 0.2f, 13.6f}, "plain", A::C_STEEL);
  m.add_box({-2.0f, 3.7f, 1.0f}, {0.08f, 1.0f, 11.6f}, "plain", L::lightened(A::C_STEEL, 0.1f), true, Basis(), true);

  // Ramp from the floor at x -8.4 up to the catwalk's west edge at x -2,
  // along the north wall: tilted about z by atan(0.5), rising toward +x.
  const Basis tilt = Basis::from_axis_angle(Vec3(0.0f, 0.0f, 1.0f), std::atan(0.5f));
  m.add_box(Vec3(-5.2f, 1.6f, -5.7f) - tilt.y() * 0.1f, {7.16f, 0.2f, 1.8f}, "plain", A::C_STEEL, true, tilt, true);
  m.add_box({-5.2f, 2.2f, -4.76f}, {7.16f, 0.9f, 0.06f}, "plain", A::C_YELLOW, true, tilt, true);

  m._crate({-6.2f, 0.6f, 2.4f}, Vec3(1.2f));
  m._crate({-6.2f, 0.5f, 3.6f}, Vec3(1.0f));
  m._crate({-5.5f, 0.55f, -1.2f}, {2.2f, 1.1f, 1.1f});
  m._crate({-3.4f, 0.6f, 5.6f}, Vec3(1.2f));
  m._crate({-3.4f, 1.65f, 5.6f}, Vec3(0.9f));
  m.add_box({-8.6f, 0.75f, 6.0f}, {1.6f, 1.5f, 1.0f}, "plain", MACHINE, true, Basis(), true);
}

void yards(ArenaMap& m) {
  const auto& cc = A::CONTAINER_COLORS;
  m._container(-14.0f, -14.3f, true, 12.0f, 0.0f, cc[0]);
  m._container(-17.0f, -14.3f, true, 6.0f, 2.6f, cc[3]);
  m._container(-1.8f, -18.0f, false, 6.0f, 0.0f, cc[1]);
  m._container(10.0f, -17.8f, true, 12.0f, 0.0f, cc[2]);
  m._container(13.0f, -17.8f, true, 6.0f, 2.6f, cc[4]);
  m._container(-23.0f, -19.5f, false, 6.0f, 0.0f, cc[5]);
  m._crate({-7.2f, 0.6f, -14.3f}, Vec3(1.2f));
  m._crate({3.2f, 0.6f, -17.8f}, Vec3(1.2f));
  m._barrier(-4.5f, -11.0f, true);
  m._barrier(10.5f, -12.0f, true);
  m._barrier(-17.5f, -10.0f, false);
  m._barrier(2.5f, -22.0f, false);
  m._crate({20.5f, 0.55f, -11.5f}, {1.1f, 1.1f, 2.2f});
  m._crate({20.5f, 1.5f, -11.0f}, Vec3(0.8f));
  m._crate({4.5f, 0.5f, -9.6f}, Vec3(1.0f));

  // Flatbed truck, cab facing west.
  m.add_box({-10.0f, 0.95f, -21.2f}, {6.0f, 0.3f, 2.4f}, "plain", A::C_STEEL, true, Basis(), true);
  m.add_box({-10.4f, 0.5f, -21.2f}, {6.6f, 0.6f, 1.0f}, "plain", CHASSIS, true, Basis(), true);
  m.add_box({-14.3f, 1.45f, -21.2f}, {2.2f, 2.5f, 2.4f}, "plain", A::C_WHITE, true, Basis(), true);
  m._crate({-8.4f, 1.6f, -21.2f}, Vec3(1.0f));
  m.add_box({-15.42f, 1.95f, -21.2f}, {0.04f, 0.8f, 2.0f}, "plain", L::GLASS, false, Basis(), true);
  for (float x : {-14.3f, -9.4f, -8.2f}) {
    for (float dz : {-1.0f, 1.0f})
      m.add_box({x, 0.45f, -21.2f + dz}, {0.9f, 0.9f, 0.4f}, "plain", L::DARK, false, Basis(), true);
  }

  m._lamp_post(-16.0f, -8.4f, {0.0f, 0.0f, -1.0f});
  m._lamp_post(14.0f, -23.6f, {0.0f, 0.0f, 1.0f});
}

void office(ArenaMap& m) {
  m.wall('x', -18.0f, 17.85f, 25.15f, 0.0f, 3.2f, 0.3f, "concrete", A::C_WHITE, {{19.8f, 21.2f, 0.0f, 2.3f}}, true);
  m.wall('z', 18.0f, -24.0f, -18.0f, 0.0f, 3.2f, 0.3f, "concrete", A::C_WHITE, {{-22.0f, -20.5f, 1.0f, 2.2f}}, true);
  m.wall('z', 25.0f, -24.0f, -18.0f, 0.0f, 3.2f, 0.3f, "concrete", A::C_WHITE, {}, true);
  m.add_box({21.5f, 3.33f, -21.0f}, {7.6f, 0.26f, 6.6f}, "plain", A::C_STEEL, true, Basis(), true);
  m.add_box({24.2f, 0.6f, -19.4f}, {1.0f, 1.2f, 1.6f}, "plain", CABINET, true, Basis(), true);
  m.add_box({19.0f, 0.45f, -23.3f}, {1.2f, 0.9f, 0.9f}, "wood", A::C_WOOD, true, Basis(), true);

  // Details: floor plate, shelf, ceiling strip, sign over the door.
  m.add_box({21.5f, 0.01f, -21.0f}, {6.7f, 0.02f, 5.7f}, "floor", FLOOR_GREY, false, Basis(), true);
  m.add_box({24.5f, 1.0f, -22.8f}, {0.5f, 2.0f, 1.6f}, "plain", A::C_STEEL, false, Basis(), true);
  m.add_box({21.5f, 3.17f, -21.0f}, {1.6f, 0.05f, 0.3f}, "glow", CEILING_GLOW, false, Basis(), true);
  m.add_box({20.5f, 2.65f, -17.83f}, {1.2f, 0.3f, 0.04f}, "plain", A::C_YELLOW, false, Basis(), true);

  m.room_light({21.5f, 2.6f, -21.0f}, {0.9f, 0.95f, 1.0f, 1.0f}, 1.3f, 7.0f);
}

// The door on the north wall inside the north-east office. Leaf, lintel,
// jambs and handle are mirrored into the south-west office as a dummy door;
// the glow strip, the light and the interaction point exist once.
void door(ArenaMap& m) {
  m.add_box({22.5f, 1.1f, -23.95f}, {1.0f, 2.2f, 0.08f}, "plain", DOOR_LEAF, true, Basis(), true);
  m.add_box({22.5f, 2.25f, -23.94f}, {1.2f, 0.1f, 0.1f}, "plain", A::C_CONCRETE_D, false, Basis(), true);
  m.add_box({21.95f, 1.1f, -23.94f}, {0.1f, 2.3f, 0.1f}, "plain", A::C_CONCRETE_D, false, Basis(), true);
  m.add_box({23.05f, 1.1f, -23.94f}, {0.1f, 2.3f, 0.1f}, "plain", A::C_CONCRETE_D, false, Basis(), true);
  m.add_box({22.9f, 1.05f, -23.89f}, {0.05f, 0.14f, 0.06f}, "plain", DOOR_HANDLE, false, Basis(), true);
  m.add_box({22.5f, 0.02f, -23.9f}, {0.94f, 0.035f, 0.04f}, "glow", DOOR_GLOW, false);
  m.secret_door_pos = Vec3(22.5f, 1.1f, -23.7f);
  m.set_door_light(m._omni({22.5f, 0.35f, -23.4f}, {1.0f, 0.8f, 0.3f, 1.0f}, 0.9f, 2.8f));
}

void spawn_cover(ArenaMap& m) {
  m.wall('z', -24.5f, -4.0f, 4.0f, 0.0f, 3.0f, 0.4f, "concrete", A::C_CONCRETE, {}, true);
  m._crate({-27.0f, 0.6f, 9.5f}, Vec3(1.2f));
  m._crate({-27.0f, 0.5f, 10.7f}, Vec3(1.0f));
  m._crate({-26.5f, 0.6f, -9.0f}, {2.4f, 1.2f, 1.2f});
  m._barrier(-20.5f, -2.5f, false);
  m._barrier(-14.5f, 5.5f, false);
  m._lamp_post(-30.0f, -23.0f, {1.0f, 0.0f, 0.0f});
}

// Paint, caps, stripes, signs and glow strips: nothing here collides.
void details(ArenaMap& m) {
  const Basis id;
  m.add_box({0.0f, 0.008f, -8.2f}, {62.0f, 0.016f, 0.16f}, "paint", A::C_YELLOW, false, id, true);
  m.add_box({-23.5f, 0.008f, 0.0f}, {0.16f, 0.016f, 46.0f}, "paint", A::C_WHITE, false, id, true);
  for (int i = 0; i < 10; ++i)
    m.add_box({-27.0f + 6.0f * static_cast<float>(i), 0.008f, -16.0f}, {2.4f, 0.016f, 0.14f}, "paint", A::C_WHITE,
              false, id, true);

  m.add_box({-32.3f, 5.1f, 0.0f}, {0.7f, 0.2f, 50.0f}, "plain", A::C_NAVY, false, id, true);
  m.add_box({0.0f, 5.1f, -24.3f}, {65.4f, 0.2f, 0.7f}, "plain", A::C_NAVY, false, id, true);
  m.add_box({0.0f, 0.9f, -23.99f}, {64.0f, 0.25f, 0.02f}, "plain", A::C_ORANGE, false, id, true);

  // Warehouse: floor plate, orange bands on the outer faces of the west and
  // north walls (broken at the doors), sign over the vehicle door, ceiling strips.
  m.add_box({0.0f, 0.01f, 0.0f}, {19.6f, 0.02f, 13.6f}, "floor", FLOOR_GREY, false, id, false);
  m.add_box({-10.21f, 2.4f, -3.35f}, {0.02f, 0.3f, 7.7f}, "plain", A::C_ORANGE, false, id, true);
  m.add_box({-10.21f, 2.4f, 5.85f}, {0.02f, 0.3f, 2.7f}, "plain", A::C_ORANGE, false, id, true);
  m.add_box({-2.85f, 2.4f, -7.21f}, {14.7f, 0.3f, 0.02f}, "plain", A::C_ORANGE, false, id, true);
  m.add_box({8.35f, 2.4f, -7.21f}, {3.7f, 0.3f, 0.02f}, "plain", A::C_ORANGE, false, id, true);
  m.add_box({-10.25f, 3.6f, 2.5f}, {0.06f, 0.5f, 2.4f}, "plain", A::C_YELLOW, false, id, true);
  m.add_box({-6.0f, 6.3f, 0.0f}, {2.4f, 0.08f, 0.5f}, "glow", CEILING_GLOW, false, id, true);
}

// Background container stacks beyond the north and west walls: the only
// generator draws of freight, in this fixed order.
void container_stacks(ArenaMap& m) {
  Rng& r = m.rng();
  const auto& cc = A::CONTAINER_COLORS;
  auto color = [&]() {
    const uint32_t pick = r.next_u32();
    return cc[pick % 7u];
  };
  for (int i = 0; i < 12; ++i) {
    const float x = -36.0f + 6.4f * static_cast<float>(i);
    const uint32_t nd = r.next_u32();
    const int n = 1 + static_cast<int>(nd % 3u);
    for (int s = 0; s < n; ++s) {
      const Vec4 c = color();
      m._container(x, -28.5f, true, 6.0f, 2.6f * static_cast<float>(s), c, true, false);
    }
    const float second = r.randf();
    if (second < 0.7f) {
      const uint32_t kd = r.next_u32();
      const int k = 2 + static_cast<int>(kd % 3u);
      for (int s = 0; s < k; ++s) {
        const Vec4 c = color();
        m._container(x + 1.0f, -32.0f, true, 6.0f, 2.6f * static_cast<float>(s), c, true, false);
      }
    }
  }
  for (int i = 0; i < 8; ++i) {
    const float z = -21.0f + 6.4f * static_cast<float>(i);
    const uint32_t nd = r.next_u32();
    const int n = 1 + static_cast<int>(nd % 3u);
    for (int s = 0; s < n; ++s) {
      const Vec4 c = color();
      m._container(-36.5f, z, false, 6.0f, 2.6f * static_cast<float>(s), c, true, false);
    }
  }
}

void backdrop(ArenaMap& m) {
  const Basis id;
  for (const auto& [cx, col] : {std::pair{-22.0f, CRANE_ORANGE}, std::pair{20.0f, CRANE_BLUE}}) {
    for (float dx : {-7.0f, 7.0f}) {
      for (float z : {-44.0f, -37.0f})
        m.add_box({cx + dx, 13.0f, z}, {1.0f, 26.0f, 1.0f}, "plain", col, false, id, true);
    }
    m.add_box({cx, 26.5f, -40.5f}, {16.0f, 1.6f, 8.5f}, "plain", col, false, id, true);
    m.add_box({cx, 24.0f, -30.0f}, {2.0f, 1.8f, 34.0f}, "plain", col, false, id, true);
    m.add_box({cx, 22.4f, -22.0f}, {3.0f, 1.6f, 3.0f}, "plain", A::C_WHITE, false, id, true);
  }
  m.add_box({0.0f, 6.0f, -66.0f}, {150.0f, 14.0f, 18.0f}, "plain", BACKDROP_DARK, false, id, true);
  m.add_box({40.0f, 18.0f, -66.0f}, {16.0f, 12.0f, 14.0f}, "plain", A::C_WHITE, false, id, true);
  m.add_box({0.0f, 13.4f, -57.2f}, {150.0f, 0.8f, 0.2f}, "plain", A::C_ORANGE, false, id, true);
}

}  // namespace

void MapLayouts::_freight(ArenaMap& m) {
  // Arena data first. Bounds, zones, theme and the door point are the
  // arena's defaults; the spawn lines run along the west wall.
  m.bounds = Aabb(Vec3(-32.0f, 0.0f, -24.0f), Vec3(64.0f, 8.0f, 48.0f));
  m.zone_x = 18.0f;
  m.theme = ArenaMap::default_theme();
  std::vector<Vec3> side0;
  for (int i = 0; i < ArenaMap::SPAWNS_PER_SIDE; ++i)
    side0.emplace_back(-29.5f, 0.1f, -21.0f + 6.0f * static_cast<float>(i));
  m.set_spawns(side0);
  m.probe_boxes = {{{0.0f, 3.25f, 0.0f}, {20.4f, 6.5f, 14.4f}},
                   {{21.5f, 1.6f, -21.0f}, {7.0f, 3.2f, 6.0f}},
                   {{-21.5f, 1.6f, 21.0f}, {7.0f, 3.2f, 6.0f}}};

  ground_and_boundary(m);
  warehouse(m);
  m.room_light({-6.0f, 5.4f, 0.0f}, {1.0f, 0.9f, 0.75f, 1.0f}, 2.2f, 13.0f);
  yards(m);
  office(m);
  door(m);
  spawn_cover(m);
  details(m);
  if (m.builds_visuals()) {
    container_stacks(m);
    backdrop(m);
  }
}

}  // namespace quorl
