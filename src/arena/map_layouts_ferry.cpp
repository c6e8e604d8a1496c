// The ferry arena: a car ferry seen from its deck. A 70 x 21 m car deck
// inside a 1.1 m bulwark backed by invisible blockers, a deckhouse at each
// end (the spawn line on its ground floor, an upper deck at 3.0 with a small
// bridge), two galleries at 3.0 along the bulwarks reached by railed ramps,
// cars and vans on the deck and, once in the middle, a trailer truck whose
// rear face holds the secret door. Water, shores and another ship around it.
//
// Pieces are placed as on the west deckhouse and the north gallery;
// mirroring gives the rest. Of the colliding pieces the deck, the trailer
// with its cab, the door and the inner gallery rails stand once.
#include "arena/arena_map.h"
#include "arena/arena_water.h"
#include "arena/map_layouts.h"

#include <utility>

namespace quorl {

namespace {

using L = MapLayouts;

constexpr Vec4 DECK{0.22f, 0.32f, 0.3f, 1.0f};
constexpr Vec4 HULL{0.1f, 0.13f, 0.2f, 1.0f};
constexpr Vec4 HOUSE{0.84f, 0.84f, 0.82f, 1.0f};

constexpr Vec4 BENCH{0.15f, 0.3f, 0.42f, 1.0f};
constexpr Vec4 COUNTER_WOOD{0.45f, 0.32f, 0.2f, 1.0f};
constexpr Vec4 TRAILER{0.3f, 0.45f, 0.25f, 1.0f};
constexpr Vec4 HOUSE_FLOOR{0.42f, 0.36f, 0.3f, 1.0f};
constexpr Vec4 CEILING_GLOW{1.0f, 0.95f, 0.85f, 1.0f};
constexpr Vec4 FUNNEL{0.75f, 0.2f, 0.12f, 1.0f};
constexpr Vec4 NORTH_SHORE{0.2f, 0.27f, 0.24f, 1.0f};
constexpr Vec4 SOUTH_SHORE{0.24f, 0.3f, 0.27f, 1.0f};
constexpr Vec4 ROOM_LIGHT{1.0f, 0.93f, 0.82f, 1.0f};

constexpr float WATER_Y = -4.4f;

void deck_and_boundary(ArenaMap& m) {
  m.box({0.0f, -3.0f, 0.0f}, {70.0f, 6.0f, 21.0f}, "plain", DECK, true, false);
  m.box({0.0f, 0.55f, -10.25f}, {70.0f, 1.1f, 0.3f}, "plain", HOUSE);
  m.blocker({0.0f, 6.0f, -10.7f}, {72.0f, 12.0f, 0.5f});
  m.blocker({-33.7f, 6.0f, 0.0f}, {0.5f, 12.0f, 22.0f});
}

void deckhouse(ArenaMap& m) {
  const ShellOpenings o = {
      {'e', {{-6.6f, -4.6f, 0.0f, 2.2f}, {-2.6f, 2.6f, 1.0f, 2.2f}, {4.6f, 6.6f, 0.0f, 2.2f}}},
      {'w', {{-6.0f, -2.0f, 1.1f, 2.1f}, {2.0f, 6.0f, 1.1f, 2.1f}}},
  };
  L::_shell(m, -33.0f, -9.0f, -24.0f, 9.0f, 0.0f, 3.0f, 0.3f, "plain", HOUSE, o);

  // Upper deck around the stair opening x -32.6 .. -30.4, z 0.3 .. 6.7.
  L::_slab(m, -33.0f, -9.0f, -24.0f, 0.3f, 3.0f, "plain", HOUSE);
  L::_slab(m, -30.4f, 0.3f, -24.0f, 9.0f, 3.0f, "plain", HOUSE);
  L::_slab(m, -33.0f, 6.7f, -30.4f, 9.0f, 3.0f, "plain", HOUSE);
  L::_slab(m, -33.0f, 0.3f, -32.6f, 6.7f, 3.0f, "plain", HOUSE);
  m.ramp({-31.5f, 0.0f, 6.6f}, {-31.5f, 3.0f, 0.5f}, 2.0f, "plain", L::STEEL);
  m.box({-30.36f, 3.45f, 3.6f}, {0.08f, 0.9f, 6.2f}, "plain", L::YELLOW);
  m.box({-29.5f, 4.3f, -4.5f}, {4.0f, 2.6f, 4.0f}, "plain", HOUSE);

  // Upper railings: the east edge leaves its ends open to the galleries and
  // two gaps over the car deck.
  for (const auto& [z0, z1] : {std::pair{-7.4f, -4.0f}, std::pair{-1.5f, 1.5f}, std::pair{4.0f, 7.4f}})
    m.box({-24.1f, 3.5f, (z0 + z1) / 2.0f}, {0.2f, 1.0f, z1 - z0}, "plain", HOUSE);
  m.box({-28.5f, 3.5f, -8.9f}, {9.0f, 1.0f, 0.2f}, "plain", HOUSE);
  m.box({-32.9f, 3.5f, 0.0f}, {0.2f, 1.0f, 18.0f}, "plain", HOUSE);
  m.box({-27.2f, 3.6f, 5.6f}, Vec3(1.2f), "plain", L::ORANGE);

  m.box({-25.8f, 0.45f, -8.2f}, {0.8f, 0.9f, 1.4f}, "plain", BENCH);
  m.box({-25.8f, 0.45f, 8.2f}, {0.8f, 0.9f, 1.4f}, "plain", BENCH);
  m.box({-25.8f, 0.45f, 0.0f}, {0.8f, 0.9f, 3.0f}, "plain", BENCH);
  m.box({-30.2f, 0.55f, -6.6f}, {2.4f, 1.1f, 0.8f}, "wood", COUNTER_WOOD);

  m.room_light({-28.4f, 2.5f, -4.0f}, ROOM_LIGHT, 1.5f, 8.0f);
  m.room_light({-28.0f, 2.5f, 4.5f}, ROOM_LIGHT, 1.3f, 7.0f);
}

void galleries(ArenaMap& m) {
  m.box({0.0f, 2.9f, -8.7f}, {48.0f, 0.2f, 2.4f}, "plain", L::STEEL);
  m.box({0.0f, 3.5f, -9.95f}, {48.0f, 1.0f, 0.1f}, "plain", HOUSE);
  // Both galleries' inner rails at once: the spans are symmetric in x, so
  // the set is its own mirror. Gaps at x -15..-11, -3..3 and 11..15.
  for (float z : {-7.54f, 7.54f}) {
    for (const auto& [x0, x1] :
         {std::pair{-24.0f, -15.0f}, std::pair{-11.0f, -3.0f}, std::pair{3.0f, 11.0f}, std::pair{15.0f, 24.0f}})
      m.box({(x0 + x1) / 2.0f, 3.5f, z}, {x1 - x0, 1.0f, 0.08f}, "plain", L::YELLOW, true, false);
  }
  for (int i = 0; i < 7; ++i)
    m.box({-24.0f + 8.0f * static_cast<float>(i), 1.4f, -7.6f}, {0.3f, 2.8f, 0.3f}, "plain", HOUSE);
  m.ramp({-6.0f, 0.0f, -6.2f}, {-0.2f, 3.0f, -6.2f}, 1.6f, "plain", L::STEEL, true, true);
  m.box({0.4f, 2.9f, -6.6f}, {1.2f, 0.2f, 2.0f}, "plain", L::STEEL);
}

void car_deck(ArenaMap& m) {
  m.box({0.0f, 2.0f, 0.0f}, {10.0f, 3.0f, 2.5f}, "metal", TRAILER, true, false);
  m.box({0.0f, 0.3f, 0.0f}, {9.0f, 0.6f, 1.2f}, "plain", L::DARK, true, false);
  m.box({-6.3f, 1.5f, 0.0f}, {2.0f, 2.2f, 2.4f}, "plain", L::WHITE, true, false);
  L::_van(m, -12.5f, -4.4f, true, {0.8f, 0.8f, 0.82f, 1.0f});
  L::_car(m, -17.8f, 2.2f, true, {0.12f, 0.25f, 0.5f, 1.0f});
  L::_car(m, -9.4f, 5.2f, true, {0.55f, 0.12f, 0.1f, 1.0f});
  L::_car(m, -19.5f, -1.6f, true, {0.65f, 0.66f, 0.68f, 1.0f});
  L::_van(m, -15.2f, 6.4f, true, {0.85f, 0.6f, 0.12f, 1.0f});
  m.box({-21.6f, 0.5f, 4.0f}, Vec3(1.0f), "plain", L::ORANGE);
  m.box({-22.4f, 0.45f, -8.8f}, {1.6f, 0.9f, 1.0f}, "plain", L::ORANGE);
}

// Hull, caps, deck paint, deckhouse trim, funnel, mast, lifeboats, trailer
// trim and the far scenery: nothing here collides.
void details(ArenaMap& m) {
  m.box({0.0f, -3.2f, 0.0f}, {70.3f, 5.6f, 21.3f}, "plain", HULL, false, false);
  m.box({-38.0f, -3.2f, 0.0f}, {7.0f, 5.6f, 14.0f}, "plain", HULL, false);
  m.box({0.0f, 1.14f, -10.25f}, {70.0f, 0.08f, 0.4f}, "plain", L::STEEL, false);

  for (float z : {-3.2f, 3.2f}) m.box({0.0f, 0.008f, z}, {46.0f, 0.016f, 0.14f}, "paint", L::WHITE, false, false);
  for (int i = 0; i < 6; ++i)
    m.box({-20.0f + 8.0f * static_cast<float>(i), 0.008f, 0.0f}, {3.0f, 0.016f, 0.14f}, "paint", L::YELLOW, false,
          false);

  // Deckhouse: floor plate, ceiling strips, bridge window and roof cap,
  // funnel with its top, mast on the bridge.
  m.box({-28.5f, 0.01f, 0.0f}, {8.7f, 0.02f, 17.7f}, "floor", HOUSE_FLOOR, false);
  for (float z : {-4.5f, 4.5f}) m.box({-28.0f, 2.84f, z}, {0.3f, 0.06f, 1.6f}, "glow", CEILING_GLOW, false);
  m.box({-27.48f, 4.6f, -4.5f}, {0.04f, 0.8f, 3.4f}, "plain", L::GLASS, false);
  m.box({-29.5f, 5.64f, -4.5f}, {4.2f, 0.08f, 4.2f}, "plain", L::STEEL, false);
  m.box({-30.0f, 7.4f, 5.0f}, {2.2f, 5.0f, 3.0f}, "plain", FUNNEL, false);
  m.box({-30.0f, 9.95f, 5.0f}, {2.24f, 0.1f, 3.04f}, "plain", L::DARK, false);
  m.box({-28.5f, 9.0f, -4.5f}, {0.16f, 7.0f, 0.16f}, "plain", L::STEEL, false);

  for (float x : {-14.0f, 14.0f}) m.box({x, 5.0f, -9.6f}, {5.0f, 1.2f, 1.6f}, "plain", L::ORANGE, false);

  // Trailer: windscreen on the cab's west face, wheel blocks.
  m.box({-7.32f, 1.9f, 0.0f}, {0.04f, 0.8f, 2.0f}, "plain", L::GLASS, false, false);
  for (float x : {-6.3f, -3.4f, 2.4f, 3.8f})
    m.box({x, 0.48f, 0.0f}, {0.96f, 0.96f, 2.56f}, "plain", L::DARK, false, false);

  m.box({0.0f, 4.0f, -420.0f}, {1400.0f, 22.0f, 60.0f}, "plain", NORTH_SHORE, false, false);
  m.box({0.0f, 4.0f, 420.0f}, {1400.0f, 14.0f, 60.0f}, "plain", SOUTH_SHORE, false, false);
  m.box({160.0f, 1.0f, -210.0f}, {90.0f, 12.0f, 16.0f}, "plain", HULL, false, false);
  m.box({190.0f, 12.0f, -210.0f}, {18.0f, 12.0f, 12.0f}, "plain", HOUSE, false, false);
}

}  // namespace

void MapLayouts::_ferry(ArenaMap& m) {
  m.bounds = Aabb(Vec3(-33.0f, 0.0f, -10.0f), Vec3(66.0f, 8.0f, 20.0f));
  m.zone_x = 21.0f;
  m.theme = ArenaMap::default_theme();
  m.theme.set("sun_rot", Vec3(-44.0f, 150.0f, 0.0f));
  m.theme.set("sun_col", Vec3(1.0f, 0.95f, 0.88f));
  m.theme.set("sun_mul", 1.0);
  m.theme.set("sky_top", Vec3(0.16f, 0.36f, 0.66f));
  m.theme.set("sky_hor", Vec3(0.78f, 0.84f, 0.88f));
  m.theme.set("fog_col", Vec3(0.74f, 0.8f, 0.84f));
  m.theme.set("turbidity", 7.0);
  // Inside the west deckhouse, on its ground floor.
  m.set_spawns({{-28.6f, 0.1f, -7.5f},
                {-28.6f, 0.1f, -5.5f},
                {-28.6f, 0.1f, -3.5f},
                {-28.6f, 0.1f, -1.5f},
                {-28.6f, 0.1f, 0.5f},
                {-28.6f, 0.1f, 2.5f},
                {-28.6f, 0.1f, 4.5f},
                {-28.6f, 0.1f, 7.4f}});
  m.probe_boxes = {{{-28.5f, 1.5f, 0.0f}, {9.0f, 3.0f, 18.0f}}, {{28.5f, 1.5f, 0.0f}, {9.0f, 3.0f, 18.0f}}};

  deck_and_boundary(m);
  deckhouse(m);
  galleries(m);
  car_deck(m);
  // On the trailer's rear face; below the body the leaf stands free.
  m.secret_door({5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  details(m);
  // The sea: outside the batch, so it neither collides nor shows on the map.
  if (m.builds_visuals()) m.make_child<ArenaWater>(WATER_Y);
}

}  // namespace quorl
