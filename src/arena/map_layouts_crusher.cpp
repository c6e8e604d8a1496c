// The crusher arena: a 38 x 38 m quarry yard inside 6 m walls around a
// sorting tower (a crusher block on the ground, a first deck at 2.8 m reached
// from the yard by two railed ramps, a second deck at 5.6 m reached from the
// first by two more, a block on top and a roof that does not collide). Tin
// sheds in the north-west and south-east corners, a loader on each side,
// stepped dirt heaps in the south-west and north-east corners (the north-east
// one before the secret door), generator sets, a pipe run, crates, barriers.
//
// Everything is placed as on side 0; mirroring gives the rest. The ground,
// both decks, the crusher block and the block on top stand once, besides the
// door. Crusher draws nothing from the scenery generator.
#include "arena/arena_map.h"
#include "arena/map_layouts.h"

#include <cmath>

namespace quorl {

namespace {

using L = MapLayouts;

constexpr Vec4 ROCK{0.55f, 0.47f, 0.38f, 1.0f};
constexpr Vec4 PLANT{0.85f, 0.62f, 0.1f, 1.0f};
constexpr Vec4 TIN{0.5f, 0.47f, 0.42f, 1.0f};
constexpr Vec4 CRUSHER{0.45f, 0.3f, 0.2f, 1.0f};
constexpr Vec4 PIPE{0.42f, 0.3f, 0.22f, 1.0f};
constexpr Vec4 YARD_BOX{0.15f, 0.4f, 0.42f, 1.0f};
constexpr Vec4 SIGN_RED{0.7f, 0.1f, 0.08f, 1.0f};
constexpr Vec4 ROOM_AMBER{1.0f, 0.85f, 0.6f, 1.0f};

void arena_data(ArenaMap& m) {
  m.bounds = Aabb(Vec3(-19.0f, 0.0f, -19.0f), Vec3(38.0f, 8.0f, 38.0f));
  m.zone_x = 11.0f;
  m.theme = ArenaMap::default_theme();
  m.theme.set("sun_rot", Vec3(-60.0f, -34.0f, 0.0f));
  m.theme.set("sun_col", Vec3(1.0f, 0.96f, 0.88f));
  m.theme.set("sun_mul", 1.12);
  m.theme.set("sky_top", Vec3(0.2f, 0.42f, 0.75f));
  m.theme.set("sky_hor", Vec3(0.86f, 0.8f, 0.7f));
  m.theme.set("fog_col", Vec3(0.85f, 0.76f, 0.62f));
  m.theme.set("turbidity", 6.0);
  m.set_spawns({{-17.3f, 0.1f, -14.0f},
                {-17.3f, 0.1f, -10.0f},
                {-17.3f, 0.1f, -6.0f},
                {-17.3f, 0.1f, -2.0f},
                {-17.3f, 0.1f, 2.0f},
                {-17.3f, 0.1f, 6.0f},
                {-17.3f, 0.1f, 10.0f},
                {-17.3f, 0.1f, 14.0f}});
}

void ground_and_boundary(ArenaMap& m) {
  m.box({0.0f, -0.25f, 0.0f}, {130.0f, 0.5f, 130.0f}, "dirt", L::TAN, true, false);
  L::_perimeter(m, 19.0f, 19.0f, 6.0f, "concrete", ROCK, L::darkened(ROCK, 0.2f));
}

void sorting_tower(ArenaMap& m) {
  m.box({-3.7f, 4.25f, -3.7f}, {0.6f, 8.5f, 0.6f}, "plain", PLANT);
  m.box({-3.7f, 4.25f, 3.7f}, {0.6f, 8.5f, 0.6f}, "plain", PLANT);
  m.box({0.0f, 2.7f, 0.0f}, {8.0f, 0.2f, 8.0f}, "plain", L::STEEL, true, false);
  m.ramp({-9.8f, 0.0f, -3.0f}, {-4.0f, 2.8f, -3.0f}, 1.9f, "plain", L::STEEL, true, true);
  m.ramp({-2.8f, 2.8f, 3.0f}, {2.8f, 5.6f, 3.0f}, 1.8f, "plain", L::STEEL);
  m.box({0.0f, 5.5f, 0.0f}, {8.0f, 0.2f, 4.0f}, "plain", L::STEEL, true, false);
  m.box({3.4f, 5.5f, 2.95f}, {1.2f, 0.2f, 1.9f}, "plain", L::STEEL);
  // Rails leave their last stretch open where a ramp arrives.
  m.box({-3.95f, 6.1f, 0.0f}, {0.1f, 1.0f, 4.0f}, "plain", L::YELLOW);
  m.box({0.6f, 6.1f, -2.0f}, {6.8f, 1.0f, 0.08f}, "plain", L::YELLOW);
  m.box({-3.97f, 3.3f, 1.0f}, {0.08f, 1.0f, 6.0f}, "plain", L::YELLOW);
  m.box({0.0f, 3.3f, 3.97f}, {8.0f, 1.0f, 0.08f}, "plain", L::YELLOW);
  m.box({0.0f, 1.3f, 0.0f}, Vec3(2.6f), "metal", CRUSHER, true, false);
  m.box({0.0f, 6.3f, 0.0f}, {1.6f, 1.4f, 1.6f}, "plain", PLANT, true, false);
  m.box({9.0f, 2.3f, 9.0f}, {0.4f, 4.6f, 0.4f}, "plain", PLANT);
  m.room_light({-2.0f, 2.3f, 0.0f}, ROOM_AMBER, 1.0f, 7.0f);
}

// Side 0's shed in the north-west; open to the east.
void tin_shed(ArenaMap& m) {
  m.wall('z', -15.5f, -15.0f, -10.0f, 0.0f, 3.0f, 0.2f, "metal", TIN, {}, true);
  m.wall('x', -15.0f, -15.5f, -10.5f, 0.0f, 3.0f, 0.2f, "metal", TIN, {}, true);
  m.wall('x', -10.0f, -15.5f, -10.5f, 0.0f, 3.0f, 0.2f, "metal", TIN, {{-13.5f, -12.0f, 0.0f, 2.2f}}, true);
  m.box({-13.0f, 3.1f, -12.5f}, {5.4f, 0.2f, 5.4f}, "metal", L::darkened(TIN, 0.15f));
  m._crate({-14.6f, 0.6f, -14.0f}, Vec3(1.2f));
}

void yard(ArenaMap& m) {
  m.box({10.5f, 1.9f, -11.2f}, {3.0f, 2.2f, 4.6f}, "plain", PLANT);
  m.box({10.5f, 1.6f, -8.0f}, {2.6f, 2.4f, 1.8f}, "plain", L::lightened(PLANT, 0.1f));
  m.box({10.5f, 0.55f, -10.4f}, {1.4f, 0.7f, 6.4f}, "plain", L::DARK);
  const Vec4 heap = L::lightened(L::TAN, 0.08f);
  m.box({-14.5f, 0.45f, 15.5f}, {4.5f, 0.9f, 4.5f}, "dirt", heap);
  m.box({-14.5f, 1.35f, 15.5f}, {3.0f, 0.9f, 3.0f}, "dirt", heap);
  m.box({-14.5f, 2.2f, 15.5f}, {1.5f, 0.8f, 1.5f}, "dirt", heap);
  m.box({4.0f, 1.4f, -14.6f}, {5.0f, 2.0f, 2.0f}, "plain", L::WHITE);
  m.box({4.0f, 0.2f, -14.6f}, {4.0f, 0.4f, 1.4f}, "concrete", L::CONC);
  m.box({-12.5f, 0.9f, 2.0f}, {0.6f, 0.6f, 7.0f}, "metal", PIPE);
  for (float z : {-1.0f, 2.0f, 5.0f}) m.box({-12.5f, 0.3f, z}, {0.9f, 0.6f, 0.3f}, "concrete", L::CONC);
  m._crate({-7.4f, 0.6f, -8.6f}, Vec3(1.2f));
  m._crate({-6.4f, 0.6f, 9.2f}, {1.2f, 1.2f, 2.4f});
  m._crate({-6.4f, 1.65f, 9.6f}, Vec3(0.9f));
  m._barrier(-7.2f, 5.6f, true, 3.0f);
  m._barrier(-1.6f, -8.6f, false, 3.0f);
  m.box({-16.6f, 0.45f, 8.0f}, Vec3(0.9f), "plain", YARD_BOX);
}

// On the north wall, in the 1.25 m gap behind the north-east dirt heap.
void door(ArenaMap& m) { m.secret_door({14.5f, 0.0f, -19.0f}, {0.0f, 0.0f, 1.0f}); }

// Tower roof, conveyor booms, loader and generator details, quarry
// backdrop: nothing here collides.
void details(ArenaMap& m) {
  auto deco = [&m](const Vec3& c, const Vec3& s, const char* mat, const Vec4& col, bool sym = true,
                   const Basis& b = Basis()) { m.add_box(c, s, mat, col, false, b, sym); };
  deco({0.0f, 8.6f, 0.0f}, {8.4f, 0.25f, 8.4f}, "metal", TIN, false);

  // Tilted about z, then turned a quarter of a half turn about the vertical:
  // from about (17, 2.5, 17) up to (3, 7, 3).
  const Basis boom = Basis::from_axis_angle(Vec3(0.0f, 1.0f, 0.0f), -PI / 4.0f) *
                     Basis::from_axis_angle(Vec3(0.0f, 0.0f, 1.0f), -0.223f);
  deco({10.0f, 4.75f, 10.0f}, {20.3f, 0.5f, 1.2f}, "plain", PLANT, true, boom);
  deco({10.0f, 5.1f, 10.0f}, {20.3f, 0.1f, 0.9f}, "plain", L::DARK, true, boom);

  deco({10.5f, 2.1f, -7.08f}, {2.2f, 0.8f, 0.04f}, "plain", L::GLASS);
  for (float z : {-12.8f, -10.4f, -8.2f}) deco({10.5f, 0.7f, z}, {3.3f, 1.4f, 1.3f}, "plain", L::DARK);
  deco({4.0f, 1.6f, -13.58f}, {1.2f, 0.6f, 0.04f}, "plain", SIGN_RED);

  // Quarry beyond the walls.
  deco({-28.0f, 5.0f, 0.0f}, {16.0f, 10.0f, 96.0f}, "dirt", L::darkened(L::TAN, 0.1f));
  deco({0.0f, 5.0f, -28.0f}, {96.0f, 10.0f, 16.0f}, "dirt", L::darkened(L::TAN, 0.1f));
  deco({-46.0f, 10.0f, 0.0f}, {20.0f, 20.0f, 140.0f}, "dirt", L::darkened(L::TAN, 0.18f));
  deco({0.0f, 10.0f, -46.0f}, {140.0f, 20.0f, 20.0f}, "dirt", L::darkened(L::TAN, 0.18f));
  deco({-24.0f, 11.2f, -9.0f}, {3.2f, 2.4f, 4.4f}, "plain", PLANT);
  deco({-24.0f, 14.0f, -4.4f}, {0.6f, 0.6f, 6.5f}, "plain", PLANT, true,
       Basis::from_axis_angle(Vec3(1.0f, 0.0f, 0.0f), 0.6f));
}

}  // namespace

void MapLayouts::_crusher(ArenaMap& m) {
  arena_data(m);
  ground_and_boundary(m);
  sorting_tower(m);
  tin_shed(m);
  yard(m);
  door(m);
  details(m);
}

}  // namespace quorl
