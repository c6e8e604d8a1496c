// The junction arena: a 68 x 48 m town square inside 5 m brick walls, cut
// into three lanes running east to west. The centre lane holds two tram
// tracks with a tram on each, a clock pillar and catenary poles; the north
// lane a two-storey station (west) and an arcade with market stalls (east),
// the south lane its mirror. A 3 m wall with one gap per lane stands in front
// of each spawn line. The secret door is in the north boundary wall, in the
// alley behind the station.
//
// Pieces are placed as on the west (station, spawn line) or south-west
// (arcade) side; mirroring gives the rest. Of the colliding pieces only the
// ground, the clock pillar and the four catenary poles stand once.
#include "arena/arena_map.h"
#include "arena/map_layouts.h"

namespace quorl {

namespace {

using L = MapLayouts;

constexpr Vec4 BRICK{0.56f, 0.36f, 0.27f, 1.0f};
constexpr Vec4 CREAM{0.8f, 0.75f, 0.62f, 1.0f};
constexpr Vec4 TRAM{0.75f, 0.16f, 0.12f, 1.0f};

constexpr Vec4 BENCH_WOOD{0.45f, 0.32f, 0.2f, 1.0f};
constexpr Vec4 COUNTER_WOOD{0.42f, 0.3f, 0.2f, 1.0f};
constexpr Vec4 FURNITURE_WOOD{0.5f, 0.36f, 0.22f, 1.0f};
constexpr Vec4 CRATE_WOOD{0.6f, 0.45f, 0.28f, 1.0f};
constexpr Vec4 KIOSK{0.15f, 0.4f, 0.42f, 1.0f};
constexpr Vec4 SLEEPER{0.3f, 0.24f, 0.18f, 1.0f};
constexpr Vec4 CLOCK_FACE{1.0f, 0.95f, 0.8f, 1.0f};
constexpr Vec4 STATION_FLOOR{0.55f, 0.52f, 0.48f, 1.0f};
constexpr Vec4 STATION_GLOW{1.0f, 0.94f, 0.82f, 1.0f};
constexpr Vec4 MARKET_FLOOR{0.6f, 0.55f, 0.48f, 1.0f};
constexpr Vec4 TOWER_WINDOWS{0.06f, 0.08f, 0.1f, 1.0f};
constexpr Vec4 ROOM_LIGHT{1.0f, 0.92f, 0.8f, 1.0f};

// Stall counters of the market, with the colour of the awning over each.
struct Stall {
  Vec3 at;
  Vec4 awning;
};
constexpr Stall STALLS[] = {
    {{-21.0f, 0.55f, 16.6f}, {0.7f, 0.2f, 0.15f, 1.0f}},
    {{-14.5f, 0.55f, 21.0f}, {0.15f, 0.4f, 0.5f, 1.0f}},
    {{-8.4f, 0.55f, 16.2f}, {0.8f, 0.6f, 0.15f, 1.0f}},
};

void ground_and_boundary(ArenaMap& m) {
  m.box({0.0f, -0.25f, 0.0f}, {110.0f, 0.5f, 90.0f}, "asphalt", L::ASPHALT, true, false);
  L::_perimeter(m, 34.0f, 24.0f, 5.0f, "concrete", BRICK, L::CONC_D);
  // One gap per lane in front of the spawn line.
  const WallOpenings gaps = {{-19.0f, -14.5f, 0.0f, 3.0f}, {-4.2f, 4.2f, 0.0f, 3.0f}, {14.5f, 19.0f, 0.0f, 3.0f}};
  m.wall('z', -27.0f, -24.0f, 24.0f, 0.0f, 3.0f, 0.4f, "concrete", BRICK, gaps, true);
  m._crate({-29.0f, 0.6f, -9.0f}, Vec3(1.2f));
  m._crate({-29.5f, 0.6f, 9.6f}, {2.4f, 1.2f, 1.2f});
}

void centre_lane(ArenaMap& m) {
  m.box({-10.0f, 1.85f, -2.2f}, {12.0f, 2.9f, 2.6f}, "plain", TRAM);
  m.box({-10.0f, 0.3f, -2.2f}, {11.0f, 0.6f, 1.8f}, "plain", L::DARK);
  m.box({0.0f, 2.6f, 0.0f}, {1.6f, 5.2f, 1.6f}, "concrete", CREAM, true, false);
  m.box({-20.5f, 0.45f, 6.2f}, {3.0f, 0.9f, 0.7f}, "wood", BENCH_WOOD);
  m.box({-22.0f, 0.9f, -6.0f}, {0.9f, 1.8f, 1.2f}, "plain", L::YELLOW);
  m._barrier(-17.5f, 0.0f, false, 2.4f);
  // The four poles are each other's mirrors already.
  for (const Vec3& p : {Vec3(-9.0f, 3.0f, -5.2f), Vec3(-9.0f, 3.0f, 5.2f), Vec3(9.0f, 3.0f, -5.2f),
                        Vec3(9.0f, 3.0f, 5.2f)})
    m.box(p, {0.3f, 6.0f, 0.3f}, "plain", L::STEEL, true, false);
}

void station(ArenaMap& m) {
  const ShellOpenings ground = {
      {'w', {{-17.5f, -15.5f, 0.0f, 2.3f}}},
      {'e', {{-15.0f, -13.0f, 0.0f, 2.3f}}},
      {'s', {{-20.0f, -17.5f, 1.0f, 2.3f}, {-15.0f, -11.5f, 0.0f, 2.6f}, {-9.0f, -6.5f, 1.0f, 2.3f}}},
  };
  const ShellOpenings upper = {
      {'s', {{-20.5f, -16.0f, 4.2f, 5.6f}, {-14.5f, -11.5f, 4.2f, 5.6f}, {-10.0f, -5.5f, 4.2f, 5.6f}}},
      {'e', {{-18.5f, -16.0f, 4.2f, 5.6f}}},
      {'w', {{-14.0f, -11.5f, 4.2f, 5.6f}}},
  };
  L::_shell(m, -22.0f, -22.0f, -4.0f, -10.0f, 0.0f, 3.2f, 0.35f, "concrete", BRICK, ground);
  L::_shell(m, -22.0f, -22.0f, -4.0f, -10.0f, 3.2f, 6.4f, 0.35f, "concrete", CREAM, upper);

  // Upper floor around the stair opening x -14.4 .. -7.8, z -22 .. -19.8.
  L::_slab(m, -22.0f, -19.8f, -4.0f, -10.0f, 3.2f, "concrete", L::CONC_D);
  L::_slab(m, -22.0f, -22.0f, -14.4f, -19.8f, 3.2f, "concrete", L::CONC_D);
  L::_slab(m, -7.8f, -22.0f, -4.0f, -19.8f, 3.2f, "concrete", L::CONC_D);
  m.ramp({-8.0f, 0.0f, -20.85f}, {-14.4f, 3.2f, -20.85f}, 1.9f, "plain", L::STEEL);
  m.box({-11.1f, 3.65f, -19.75f}, {6.6f, 0.9f, 0.08f}, "plain", L::YELLOW);
  m.box({-13.0f, 6.55f, -16.0f}, {18.8f, 0.3f, 12.8f}, "plain", L::STEEL);

  m.box({-17.5f, 0.55f, -13.6f}, {4.0f, 1.1f, 0.8f}, "wood", COUNTER_WOOD);
  m.box({-9.5f, 0.45f, -15.0f}, {0.7f, 0.9f, 3.0f}, "wood", FURNITURE_WOOD);
  m.box({-7.0f, 0.45f, -15.0f}, {0.7f, 0.9f, 3.0f}, "wood", FURNITURE_WOOD);
  m.box({-6.0f, 3.75f, -12.0f}, {2.4f, 1.1f, 1.0f}, "wood", FURNITURE_WOOD);
  m.box({-19.0f, 3.7f, -15.0f}, Vec3(1.0f), "wood", CRATE_WOOD);
  m.box({-24.2f, 0.6f, -20.5f}, Vec3(1.2f), "wood", CRATE_WOOD);
  m.box({0.0f, 1.4f, -16.5f}, {3.0f, 2.8f, 3.0f}, "plain", KIOSK);

  m.room_light({-13.0f, 2.6f, -15.5f}, ROOM_LIGHT, 2.0f, 12.0f);
  m.room_light({-13.0f, 5.8f, -15.5f}, ROOM_LIGHT, 1.8f, 12.0f);
}

void arcade(ArenaMap& m) {
  for (int i = 0; i < 6; ++i)
    m.box({-24.5f + 4.0f * static_cast<float>(i), 1.75f, 10.6f}, {0.6f, 3.5f, 0.6f}, "concrete", CREAM);
  m.box({-14.5f, 3.65f, 12.0f}, {21.5f, 0.3f, 4.2f}, "concrete", CREAM);
  for (const Stall& s : STALLS) m.box(s.at, {2.6f, 1.1f, 1.3f}, "wood", FURNITURE_WOOD);
  m.box({-13.8f, 0.45f, 14.6f}, {3.2f, 0.9f, 3.2f}, "concrete", L::CONC);
  m.box({-13.8f, 1.3f, 14.6f}, {1.0f, 0.9f, 1.0f}, "concrete", L::CONC_D);
  m.box({-6.0f, 0.55f, 20.0f}, {0.4f, 1.1f, 6.0f}, "concrete", CREAM);
  L::_van(m, -21.5f, 21.6f, true, L::WHITE);
  m._lamp_post(-25.0f, 7.6f, {0.0f, 0.0f, 1.0f});
  m._lamp_post(-3.0f, 23.4f, {0.0f, 0.0f, -1.0f});
}

// Track bed, rails, sleepers, kerbs, tram trim, the clock, catenary beams and
// wires, station and market trim, awnings: nothing here collides.
void details(ArenaMap& m) {
  m.box({0.0f, 0.012f, 0.0f}, {68.0f, 0.024f, 8.4f}, "dirt", L::darkened(L::TAN, 0.25f), false, false);
  for (float z : {-2.9f, -1.5f, 1.5f, 2.9f})
    m.box({0.0f, 0.07f, z}, {68.0f, 0.14f, 0.1f}, "plain", L::STEEL, false, false);
  for (int i = 0; i < 34; ++i)
    m.box({-33.0f + 2.0f * static_cast<float>(i), 0.035f, -2.2f}, {0.3f, 0.07f, 2.4f}, "wood", SLEEPER, false);
  m.box({0.0f, 0.1f, -4.5f}, {68.0f, 0.2f, 0.6f}, "concrete", L::CONC, false);

  // Tram trim: window band, stripe under it, roof unit.
  m.box({-10.0f, 2.45f, -2.2f}, {11.4f, 0.8f, 2.64f}, "plain", L::GLASS, false);
  m.box({-10.0f, 1.75f, -2.2f}, {12.04f, 0.18f, 2.64f}, "plain", CREAM, false);
  m.box({-10.0f, 3.5f, -2.2f}, {4.0f, 0.4f, 1.4f}, "plain", L::STEEL, false);

  // Clock on the pillar, lit faces to the north and south.
  m.box({0.0f, 5.6f, 0.0f}, {2.0f, 1.2f, 2.0f}, "plain", L::NAVY, false, false);
  m.box({0.0f, 5.6f, -1.01f}, {0.9f, 0.9f, 0.02f}, "glow", CLOCK_FACE, false);

  m.box({-9.0f, 5.9f, 0.0f}, {0.24f, 0.24f, 10.6f}, "plain", L::STEEL, false);
  m.box({0.0f, 5.6f, -2.2f}, {68.0f, 0.04f, 0.04f}, "plain", L::DARK, false);

  // Station: floor plate, navy band on the south face between the storeys,
  // ceiling strips on both storeys.
  m.box({-13.0f, 0.01f, -16.0f}, {17.6f, 0.02f, 11.6f}, "floor", STATION_FLOOR, false);
  m.box({-13.0f, 3.2f, -9.815f}, {18.35f, 0.3f, 0.02f}, "plain", L::NAVY, false);
  for (float x : {-17.0f, -9.0f})
    for (float y : {2.95f, 6.15f}) m.box({x, y, -15.5f}, {1.6f, 0.06f, 0.3f}, "glow", STATION_GLOW, false);
  m.box({0.0f, 2.88f, -16.5f}, {3.8f, 0.16f, 3.8f}, "plain", CREAM, false);

  // Market: floor plate, an awning on two poles over each stall.
  m.box({-14.5f, 0.01f, 16.5f}, {21.5f, 0.02f, 12.6f}, "floor", MARKET_FLOOR, false);
  for (const Stall& s : STALLS) {
    m.box({s.at.x, 2.5f, s.at.z}, {3.2f, 0.1f, 2.2f}, "plain", s.awning, false);
    for (float dx : {-1.4f, 1.4f})
      m.box({s.at.x + dx, 1.25f, s.at.z + 0.9f}, {0.08f, 2.5f, 0.08f}, "plain", L::STEEL, false);
  }
}

// Skyline north and west of the square, each tower paired with one at the
// mirror point: the only generator draws of junction, twelve per pass.
void towers(ArenaMap& m) {
  Rng& r = m.rng();
  const Vec4 near_cols[] = {BRICK, CREAM, L::CONC};
  const Vec4 far_cols[] = {CREAM, L::CONC, BRICK};
  for (int i = 0; i < 16; ++i) {
    const float t_draw = r.randf();
    const float t = -70.0f + 44.0f * static_cast<float>(i / 4) + 8.0f * t_draw;
    const float c_draw = r.randf();
    const Vec3 c = (i % 4 < 2) ? Vec3(t, 0.0f, -40.0f - 10.0f * c_draw) : Vec3(-52.0f - 10.0f * c_draw, 0.0f, 0.6f * t);
    const float top_a = 12.0f + 14.0f * r.randf();
    L::_tower(m, c, 22.0f, 16.0f, top_a, 0.0f, L::darkened(near_cols[i % 3], 0.15f), TOWER_WINDOWS, 2);
    const float top_b = 12.0f + 14.0f * r.randf();
    L::_tower(m, -c, 22.0f, 16.0f, top_b, 0.0f, L::darkened(far_cols[i % 3], 0.15f), TOWER_WINDOWS, 2);
  }
}

}  // namespace

void MapLayouts::_junction(ArenaMap& m) {
  m.bounds = Aabb(Vec3(-34.0f, 0.0f, -24.0f), Vec3(68.0f, 8.0f, 48.0f));
  m.zone_x = 21.0f;
  m.theme = ArenaMap::default_theme();
  m.theme.set("sun_rot", Vec3(-46.0f, 38.0f, 0.0f));
  m.theme.set("sun_col", Vec3(1.0f, 0.95f, 0.9f));
  m.theme.set("sun_mul", 0.9);
  m.theme.set("sky_top", Vec3(0.3f, 0.42f, 0.6f));
  m.theme.set("sky_hor", Vec3(0.8f, 0.8f, 0.78f));
  m.theme.set("fog_col", Vec3(0.78f, 0.78f, 0.76f));
  m.theme.set("turbidity", 13.0);
  std::vector<Vec3> side0;
  for (int i = 0; i < ArenaMap::SPAWNS_PER_SIDE; ++i)
    side0.emplace_back(-31.0f, 0.1f, -17.5f + 5.0f * static_cast<float>(i));
  m.set_spawns(side0);
  m.probe_boxes = {{{-13.0f, 3.2f, -16.0f}, {18.0f, 6.4f, 12.0f}}, {{13.0f, 3.2f, 16.0f}, {18.0f, 6.4f, 12.0f}}};

  ground_and_boundary(m);
  centre_lane(m);
  station(m);
  arcade(m);
  // In the north boundary wall, at the middle of the alley behind the station.
  m.secret_door({-13.0f, 0.0f, -24.0f}, {0.0f, 0.0f, 1.0f});
  details(m);
  if (m.builds_visuals()) towers(m);
}

}  // namespace quorl
