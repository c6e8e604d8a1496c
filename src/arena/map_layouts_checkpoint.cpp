// The checkpoint arena: a 54 x 32 m walled compound. A two-storey guard
// house on each side (the upper floor reached by an inner ramp), between them
// the inspection lane under a canopy with a box truck parked once in the
// middle, vehicles and cover in the north and south lanes, a kiosk against
// the north wall with the secret door in the gap behind it (its mirror on the
// south wall has none), and the spawn line along the west wall on dirt.
//
// Everything is placed as on side 0 (west, or the north lane); mirroring
// gives the rest. Only the ground, the canopy and the truck under it stand
// once, besides the door.
#include "arena/arena_map.h"
#include "arena/map_layouts.h"

#include <cmath>

namespace quorl {

namespace {

using L = MapLayouts;

constexpr Vec4 SPAWN_BOX{0.75f, 0.6f, 0.1f, 1.0f};
constexpr Vec4 COUNTER{0.5f, 0.36f, 0.22f, 1.0f};
constexpr Vec4 CABINET{0.3f, 0.36f, 0.34f, 1.0f};
constexpr Vec4 DESK{0.55f, 0.42f, 0.26f, 1.0f};
constexpr Vec4 TRUCK_NORTH{0.22f, 0.32f, 0.5f, 1.0f};
constexpr Vec4 TRUCK_LANE{0.62f, 0.2f, 0.14f, 1.0f};
constexpr Vec4 CAR_RED{0.5f, 0.12f, 0.1f, 1.0f};
constexpr Vec4 CAR_SILVER{0.75f, 0.76f, 0.78f, 1.0f};
constexpr Vec4 FENCE{0.4f, 0.42f, 0.4f, 1.0f};
constexpr Vec4 FLOOR_GREY{0.46f, 0.47f, 0.48f, 1.0f};
constexpr Vec4 CEILING_GLOW{1.0f, 0.95f, 0.86f, 1.0f};
constexpr Vec4 BOOM_RED{1.0f, 0.25f, 0.1f, 1.0f};
constexpr Vec4 HILL_A{0.33f, 0.37f, 0.33f, 1.0f};
constexpr Vec4 HILL_B{0.48f, 0.48f, 0.46f, 1.0f};
constexpr Vec4 ROOM_WARM{1.0f, 0.92f, 0.8f, 1.0f};
constexpr Vec4 LANE_LIGHT{1.0f, 0.95f, 0.88f, 1.0f};

void arena_data(ArenaMap& m) {
  m.bounds = Aabb(Vec3(-27.0f, 0.0f, -16.0f), Vec3(54.0f, 8.0f, 32.0f));
  m.zone_x = 12.0f;
  m.theme = ArenaMap::default_theme();
  m.theme.set("sun_rot", Vec3(-31.0f, -52.0f, 0.0f));
  m.theme.set("sun_col", Vec3(1.0f, 0.94f, 0.86f));
  m.theme.set("sun_mul", 1.0);
  m.theme.set("sky_top", Vec3(0.2f, 0.4f, 0.68f));
  m.theme.set("sky_hor", Vec3(0.82f, 0.84f, 0.86f));
  m.theme.set("fog_col", Vec3(0.78f, 0.8f, 0.82f));
  m.theme.set("turbidity", 5.0);
  m.set_spawns({{-25.0f, 0.1f, -13.5f},
                {-25.0f, 0.1f, -10.0f},
                {-25.0f, 0.1f, -6.5f},
                {-25.0f, 0.1f, -2.0f},
                {-25.0f, 0.1f, 0.8f},
                {-25.0f, 0.1f, 4.2f},
                {-25.0f, 0.1f, 7.8f},
                {-25.0f, 0.1f, 11.5f}});
}

void ground_and_spawn_area(ArenaMap& m) {
  m.box({0.0f, -0.25f, 0.0f}, {90.0f, 0.5f, 70.0f}, "asphalt", L::ASPHALT, true, false);
  L::_perimeter(m, 27.0f, 16.0f, 5.0f, "concrete", L::CONC, L::NAVY);
  m.box({-25.6f, 0.7f, 14.0f}, {2.0f, 1.4f, 1.6f}, "plain", SPAWN_BOX);
  m._crate({-23.2f, 0.6f, -8.5f}, Vec3(1.2f));
  m.box({-22.3f, 0.5f, 9.5f}, {0.5f, 1.0f, 5.0f}, "concrete", L::CONC);
}

// Side 0's guard house: x -22 to -12, z -6 to 6, two storeys of 3.2 m.
void guard_house(ArenaMap& m) {
  const ShellOpenings ground = {
      {'w', {{-4.5f, -3.0f, 0.0f, 2.2f}}},
      {'e', {{-5.0f, -3.0f, 1.0f, 2.2f}, {-1.0f, 1.0f, 0.0f, 2.3f}, {3.0f, 5.0f, 1.0f, 2.2f}}},
      {'s', {{-17.0f, -15.5f, 0.0f, 2.2f}}},
  };
  const ShellOpenings upper = {
      {'e', {{-4.5f, -0.4f, 4.2f, 5.7f}, {0.4f, 4.5f, 4.2f, 5.7f}}},
      {'n', {{-16.0f, -13.5f, 4.2f, 5.5f}}},
      {'s', {{-19.0f, -16.5f, 4.2f, 5.5f}}},
  };
  L::_shell(m, -22.0f, -6.0f, -12.0f, 6.0f, 0.0f, 3.2f, 0.3f, "concrete", L::WARM, ground);
  L::_shell(m, -22.0f, -6.0f, -12.0f, 6.0f, 3.2f, 6.4f, 0.3f, "metal", L::NAVY, upper);

  // Three plates leave the stair opening x -19.4 to -12.8, z -6 to -3.8.
  L::_slab(m, -22.0f, -3.8f, -12.0f, 6.0f, 3.2f, "concrete", L::CONC_D);
  L::_slab(m, -22.0f, -6.0f, -19.4f, -3.8f, 3.2f, "concrete", L::CONC_D);
  L::_slab(m, -12.8f, -6.0f, -12.0f, -3.8f, 3.2f, "concrete", L::CONC_D);
  m.ramp({-13.0f, 0.0f, -4.8f}, {-19.4f, 3.2f, -4.8f}, 1.9f, "plain", L::STEEL);
  m.box({-16.1f, 3.65f, -3.72f}, {6.6f, 0.9f, 0.08f}, "plain", L::YELLOW);
  m.box({-17.0f, 6.55f, 0.0f}, {10.8f, 0.3f, 12.8f}, "plain", L::STEEL);

  m.box({-15.4f, 0.55f, 2.6f}, {0.8f, 1.1f, 3.0f}, "wood", COUNTER);
  m.box({-21.4f, 1.0f, 2.5f}, {0.6f, 2.0f, 3.0f}, "plain", CABINET);
  m.box({-20.6f, 3.75f, 3.5f}, {1.6f, 1.1f, 0.9f}, "wood", DESK);

  m.room_light({-17.0f, 2.6f, 0.5f}, ROOM_WARM, 1.6f, 8.5f);
  m.room_light({-17.0f, 5.8f, 0.5f}, ROOM_WARM, 1.4f, 8.5f);
}

void lanes(ArenaMap& m) {
  // North lane (its mirror is the south lane's east half).
  L::_truck(m, -15.5f, -10.6f, true, TRUCK_NORTH);
  m.box({-5.2f, 0.6f, -10.0f}, {6.0f, 1.2f, 0.4f}, "concrete", L::CONC);
  m._barrier(-9.6f, -13.4f, false, 3.0f);
  m.box({0.0f, 1.4f, -13.2f}, {4.0f, 2.8f, 2.6f}, "concrete", L::WHITE);
  m._lamp_post(-11.0f, -15.4f, {0.0f, 0.0f, 1.0f});
  // South lane.
  L::_car(m, -16.0f, 11.4f, true, CAR_RED);
  L::_car(m, -8.2f, 13.2f, false, CAR_SILVER);
  m.box({-8.0f, 1.1f, 8.8f}, {6.0f, 2.2f, 0.3f}, "metal", FENCE);
  m._crate({-3.6f, 0.6f, 9.6f}, Vec3(1.2f));
  m._crate({-3.6f, 0.5f, 10.8f}, Vec3(1.0f));
  m._lamp_post(-26.4f, 15.4f, {1.0f, 0.0f, 0.0f});
}

void inspection_lane(ArenaMap& m) {
  m.box({-4.6f, 2.3f, -5.5f}, {0.5f, 4.6f, 0.5f}, "plain", L::WHITE);
  m.box({-4.6f, 2.3f, 5.5f}, {0.5f, 4.6f, 0.5f}, "plain", L::WHITE);
  m.box({0.0f, 4.75f, 0.0f}, {11.0f, 0.3f, 13.0f}, "plain", L::WHITE, true, false);
  // Parked once under the canopy, cab toward +z.
  L::_truck(m, 0.0f, 0.3f, false, TRUCK_LANE, false);
  m.box({-4.3f, 1.3f, 3.3f}, {1.8f, 2.6f, 1.8f}, "plain", L::WHITE);
  m._barrier(-8.6f, -2.6f, false, 3.0f);
  m._barrier(-7.4f, 4.6f, true, 2.4f);
  m.box({-4.6f, 0.5f, -7.6f}, {0.3f, 1.0f, 0.3f}, "plain", L::YELLOW);
  m.box({4.6f, 0.5f, -7.6f}, {0.3f, 1.0f, 0.3f}, "plain", L::YELLOW);
  m.room_light({-2.5f, 4.0f, -3.0f}, LANE_LIGHT, 1.2f, 9.0f);
}

// The door in the north wall, in the 1.5 m gap behind the kiosk.
void door(ArenaMap& m) { m.secret_door({0.0f, 0.0f, -16.0f}, {0.0f, 0.0f, 1.0f}); }

// Paint, plates, caps, glass and glow: nothing here collides.
void details(ArenaMap& m) {
  auto deco = [&m](const Vec3& c, const Vec3& s, const char* mat, const Vec4& col, bool sym = true) {
    m.box(c, s, mat, col, false, sym);
  };
  deco({-24.5f, 0.01f, 0.0f}, {5.0f, 0.02f, 32.0f}, "dirt", L::TAN);
  deco({-5.0f, 0.008f, 0.0f}, {0.16f, 0.016f, 32.0f}, "paint", L::WHITE);
  deco({0.0f, 0.008f, -9.0f}, {10.0f, 0.016f, 0.4f}, "paint", L::WHITE);
  for (int i = 0; i < 5; ++i)
    deco({-20.0f + 3.4f * static_cast<float>(i), 0.008f, 12.6f}, {0.14f, 0.016f, 4.6f}, "paint", L::WHITE);

  // Guard house: floor plate, orange band on the east wall's outer face at
  // the storey line, ceiling strips of both storeys.
  deco({-17.0f, 0.01f, 0.0f}, {9.7f, 0.02f, 11.7f}, "floor", FLOOR_GREY);
  deco({-11.84f, 3.2f, 0.0f}, {0.02f, 0.3f, 12.3f}, "plain", L::ORANGE);
  deco({-17.0f, 2.95f, 0.5f}, {1.4f, 0.06f, 0.3f}, "glow", CEILING_GLOW);
  deco({-17.0f, 6.15f, 0.5f}, {1.4f, 0.06f, 0.3f}, "glow", CEILING_GLOW);

  deco({0.0f, 2.87f, -13.2f}, {4.3f, 0.14f, 2.9f}, "plain", L::STEEL);
  deco({0.0f, 4.7f, -6.53f}, {11.0f, 0.5f, 0.06f}, "plain", L::ORANGE);
  deco({-4.6f, 4.5f, -5.5f}, {0.4f, 0.1f, 0.4f}, "glow", CEILING_GLOW);
  deco({-4.3f, 1.7f, 2.38f}, {1.2f, 0.8f, 0.04f}, "plain", L::GLASS);
  deco({0.5f, 1.0f, -7.6f}, {9.0f, 0.12f, 0.12f}, "glow", BOOM_RED);
}

// Low hills far around the compound; placed once each, no generator.
void hills(ArenaMap& m) {
  for (int i = 0; i < 9; ++i) {
    const float fi = static_cast<float>(i);
    const float a = 2.0f * PI * fi / 9.0f + 0.2f;
    const float r = 95.0f + 30.0f * std::sin(2.1f * fi);
    const float h = 20.0f + 12.0f * std::cos(1.7f * fi);
    const Vec3 c(r * std::cos(a), 0.0f, r * std::sin(a));
    const Basis turn = Basis::from_axis_angle(Vec3(0.0f, 1.0f, 0.0f), -a + 0.4f * std::sin(3.3f * fi));
    const Vec4 k = L::blend(HILL_A, HILL_B, 0.25f * static_cast<float>(i % 3));
    m.add_box(c + Vec3(0.0f, h / 4.0f, 0.0f), {50.0f, h / 2.0f, 80.0f}, "concrete", k, false, turn);
    m.add_box(c + turn.xform(Vec3(8.0f, 0.6f * h, 4.0f)), {34.0f, h / 2.0f, 56.0f}, "concrete", L::darkened(k, 0.06f),
              false, turn);
    m.add_box(c + turn.xform(Vec3(14.0f, 0.95f * h, -6.0f)), {20.0f, 0.4f * h, 30.0f}, "concrete",
              L::lightened(k, 0.12f), false, turn);
  }
}

}  // namespace

void MapLayouts::_checkpoint(ArenaMap& m) {
  arena_data(m);
  m.probe_boxes = {{{-17.0f, 3.2f, 0.0f}, {10.0f, 6.4f, 12.0f}}, {{17.0f, 3.2f, 0.0f}, {10.0f, 6.4f, 12.0f}}};
  ground_and_spawn_area(m);
  guard_house(m);
  lanes(m);
  inspection_lane(m);
  door(m);
  details(m);
  if (m.builds_visuals()) hills(m);
}

}  // namespace quorl
