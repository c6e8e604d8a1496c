// The rooftop arena: the roof of a tower block, 30 x 26 m inside a 1.2 m
// parapet backed by invisible blockers 12 m high. Stair housings at the
// middle of the north and south edges (the north one holds the secret door),
// plant units, a tank, a sloping skylight, low cover and a short covered
// passage; a dark block with a mast and a beacon marks the centre. A skyline
// of towers, drawn from the scenery generator, stands far below and around.
//
// Everything is placed as on side 0; mirroring gives the rest. Only the roof
// block and the centre block stand once, besides the door.
#include "arena/arena_map.h"
#include "arena/map_layouts.h"

#include <cmath>

namespace quorl {

namespace {

using L = MapLayouts;

constexpr Vec4 ROOF{0.3f, 0.31f, 0.33f, 1.0f};
constexpr Vec4 UNIT{0.62f, 0.64f, 0.66f, 1.0f};
constexpr Vec4 TANK{0.36f, 0.4f, 0.42f, 1.0f};
constexpr Vec4 SKYLIGHT{0.06f, 0.09f, 0.2f, 1.0f};
constexpr Vec4 ROOM_COOL{0.95f, 0.97f, 1.0f, 1.0f};
constexpr Vec4 PASSAGE_LAMP{1.0f, 0.9f, 0.7f, 1.0f};
constexpr Vec4 CENTRE_GLOW{0.55f, 0.75f, 1.0f, 1.0f};
constexpr Vec4 BEACON{1.0f, 0.15f, 0.1f, 1.0f};
constexpr Vec4 MAST_HEAD{1.0f, 0.96f, 0.9f, 1.0f};
constexpr Vec4 FAR_PLANE{0.05f, 0.05f, 0.07f, 1.0f};
constexpr Vec4 SKY_BLOCK{0.035f, 0.045f, 0.075f, 1.0f};
constexpr Vec4 LIT_WARM{1.0f, 0.7f, 0.36f, 1.0f};
constexpr Vec4 LIT_COOL{0.5f, 0.7f, 1.0f, 1.0f};

struct PlantUnit {
  Vec3 c;
  Vec3 size;
};
constexpr PlantUnit PLANT_UNITS[] = {
    {{-8.2f, 0.95f, -3.6f}, {3.0f, 1.9f, 2.0f}},
    {{-3.4f, 0.95f, -7.4f}, {2.0f, 1.9f, 3.2f}},
    {{-3.0f, 0.95f, 4.0f}, {2.4f, 1.9f, 2.0f}},
};

void arena_data(ArenaMap& m) {
  m.bounds = Aabb(Vec3(-15.0f, 0.0f, -13.0f), Vec3(30.0f, 8.0f, 26.0f));
  m.zone_x = 9.0f;
  m.theme = ArenaMap::default_theme();
  m.theme.set("sun_rot", Vec3(-11.0f, -68.0f, 0.0f));
  m.theme.set("sun_col", Vec3(1.0f, 0.76f, 0.56f));
  m.theme.set("sun_mul", 0.85);
  m.theme.set("sky_top", Vec3(0.09f, 0.13f, 0.32f));
  m.theme.set("sky_hor", Vec3(0.95f, 0.52f, 0.3f));
  m.theme.set("fog_col", Vec3(0.7f, 0.5f, 0.42f));
  m.theme.set("turbidity", 12.0);
  m.set_spawns({{-13.7f, 0.1f, -10.5f},
                {-13.7f, 0.1f, -7.5f},
                {-13.7f, 0.1f, -4.5f},
                {-13.7f, 0.1f, -1.5f},
                {-13.7f, 0.1f, 1.5f},
                {-13.7f, 0.1f, 4.5f},
                {-13.7f, 0.1f, 7.5f},
                {-13.7f, 0.1f, 10.5f}});
}

void ground_and_boundary(ArenaMap& m) {
  m.box({0.0f, -40.0f, 0.0f}, {31.0f, 80.0f, 27.0f}, "concrete", ROOF, true, false);
  m.box({-15.25f, 0.6f, 0.0f}, {0.5f, 1.2f, 27.0f}, "concrete", L::CONC);
  m.box({0.0f, 0.6f, -13.25f}, {31.0f, 1.2f, 0.5f}, "concrete", L::CONC);
  // Nobody leaves the roof: the parapet is only 1.2 m high.
  m.blocker({-15.7f, 6.0f, 0.0f}, {0.4f, 12.0f, 28.0f});
  m.blocker({0.0f, 6.0f, -13.7f}, {32.0f, 12.0f, 0.4f});
}

void pieces(ArenaMap& m) {
  m.box({0.0f, 1.6f, -11.5f}, {5.0f, 3.2f, 2.6f}, "concrete", L::WHITE);
  for (const PlantUnit& u : PLANT_UNITS) m.box(u.c, u.size, "plain", UNIT);
  m.box({-10.2f, 1.3f, 5.3f}, {4.4f, 2.6f, 0.25f}, "metal", L::NAVY);
  m.box({-10.2f, 1.3f, 7.7f}, {4.4f, 2.6f, 0.25f}, "metal", L::NAVY);
  m.box({-10.2f, 2.72f, 6.5f}, {4.8f, 0.24f, 3.0f}, "plain", L::STEEL);
  const Vec4 cover = L::darkened(UNIT, 0.1f);
  m.box({-12.4f, 0.5f, -8.4f}, {0.9f, 1.0f, 5.6f}, "plain", cover);
  m.box({-6.6f, 0.5f, 0.9f}, {4.4f, 1.0f, 0.8f}, "plain", cover);
  m.box({5.2f, 1.5f, -10.0f}, {2.6f, 3.0f, 2.6f}, "metal", TANK);
  // Turned about +x, which lowers its south edge onto the curb side.
  const Basis tilt = Basis::from_axis_angle(Vec3(1.0f, 0.0f, 0.0f), 0.5f);
  m.add_box({9.6f, 0.75f, -3.5f}, {3.4f, 0.1f, 2.0f}, "plain", SKYLIGHT, true, tilt, true);
  m.box({9.6f, 0.4f, -2.9f}, {3.2f, 0.8f, 0.3f}, "plain", L::STEEL);
  m._crate({-6.2f, 0.5f, -10.4f}, Vec3(1.0f));
  m._crate({-11.8f, 0.6f, 2.4f}, Vec3(1.2f));
  m.box({0.0f, 0.55f, 0.0f}, {3.2f, 1.1f, 3.2f}, "plain", L::lightened(L::DARK, 0.1f), true, false);

  m.room_light({-8.0f, 5.0f, -7.0f}, ROOM_COOL, 2.4f, 15.0f);
  m.room_light({-8.0f, 5.0f, 7.0f}, ROOM_COOL, 2.4f, 15.0f);
}

// In the south face of the north housing; the south housing stays plain.
void door(ArenaMap& m) { m.secret_door({1.2f, 0.0f, -10.2f}, {0.0f, 0.0f, 1.0f}); }

// Grilles, bands, caps, lamps, masts and paint: nothing here collides.
void details(ArenaMap& m) {
  auto deco = [&m](const Vec3& c, const Vec3& s, const char* mat, const Vec4& col, bool sym = true) {
    m.box(c, s, mat, col, false, sym);
  };
  for (const PlantUnit& u : PLANT_UNITS) {
    const float top = u.c.y + u.size.y / 2.0f;
    deco({u.c.x, top + 0.03f, u.c.z}, {u.size.x * 0.7f, 0.06f, u.size.z * 0.7f}, "plain", L::DARK);
    deco({u.c.x, 0.15f, u.c.z}, {u.size.x + 0.04f, 0.3f, u.size.z + 0.04f}, "plain", L::ORANGE);
  }
  deco({0.0f, 3.28f, -11.5f}, {5.3f, 0.16f, 2.9f}, "plain", L::STEEL);
  deco({5.2f, 3.04f, -10.0f}, {2.7f, 0.08f, 2.7f}, "plain", L::DARK);
  deco({-10.2f, 2.57f, 6.5f}, {1.2f, 0.06f, 0.3f}, "glow", PASSAGE_LAMP);

  deco({0.0f, 1.12f, 0.0f}, {2.8f, 0.04f, 2.8f}, "glow", L::scaled(CENTRE_GLOW, 0.5f), false);
  deco({0.0f, 6.0f, 0.0f}, {0.16f, 9.8f, 0.16f}, "plain", L::STEEL, false);
  deco({0.0f, 10.9f, 0.0f}, Vec3(0.3f), "glow", BEACON, false);

  // Corner light masts; the head leans 0.3 in toward the roof.
  for (float z : {-12.6f, 12.6f}) {
    deco({-14.6f, 3.0f, z}, {0.16f, 6.0f, 0.16f}, "plain", L::STEEL);
    deco({-14.3f, 5.9f, z - std::copysign(0.3f, z)}, {0.7f, 0.3f, 0.7f}, "glow", MAST_HEAD);
  }
  deco({0.0f, 0.008f, -6.0f}, {26.0f, 0.016f, 0.14f}, "paint", L::YELLOW, false);
  deco({0.0f, 0.008f, 6.0f}, {26.0f, 0.016f, 0.14f}, "paint", L::YELLOW, false);
}

// The only generator draws of rooftop, in this order, seven per tower before
// the tower's own two per window band.
void skyline(ArenaMap& m) {
  Rng& r = m.rng();
  for (int i = 0; i < 34; ++i) {
    const float a = 2.0f * PI * static_cast<float>(i) / 34.0f + 0.15f * r.randf();
    const float rad = 60.0f + 150.0f * r.randf();
    const float w = 16.0f + 20.0f * r.randf();
    const float top_draw = r.randf();
    const float top = rad > 110.0f ? -40.0f + top_draw * 95.0f : -40.0f + top_draw * 55.0f;
    const float d = 14.0f + 18.0f * r.randf();
    const Vec4 col = L::lightened(SKY_BLOCK, 0.05f * r.randf());
    const uint32_t band_draw = r.next_u32();
    const int bands = 5 + static_cast<int>(band_draw % 6u);
    const Vec4 lit = i % 3 != 0 ? L::scaled(LIT_WARM, 0.34f) : L::scaled(LIT_COOL, 0.3f);
    L::_tower(m, Vec3(rad * std::cos(a), 0.0f, rad * std::sin(a)), w, d, top, -130.0f, col, lit, bands);
  }
}

}  // namespace

void MapLayouts::_rooftop(ArenaMap& m) {
  arena_data(m);
  ground_and_boundary(m);
  pieces(m);
  door(m);
  details(m);
  if (m.builds_visuals()) {
    skyline(m);
    m.box({0.0f, -130.5f, 0.0f}, {700.0f, 1.0f, 700.0f}, "plain", FAR_PLANE, false, false);
  }
}

}  // namespace quorl
