// One material entry of a level: a surface kind of the level shader with two
// tints and optional further shader values. The driver turns each into a
// material; the builders only name the keys.
#pragma once

#include "engine/math/math.h"

#include <optional>

namespace quorl {

// Surface kinds of the level shader's "kind" parameter.
namespace BrSurf {
inline constexpr int WALLPAPER = 0;
inline constexpr int CARPET = 1;
inline constexpr int CEILING_TILES = 2;
inline constexpr int CONCRETE = 3;
inline constexpr int BRICK = 4;
inline constexpr int PAINT = 5;
inline constexpr int HOTEL_WALLPAPER = 6;
inline constexpr int HOTEL_RUNNER = 7;
inline constexpr int POOL_TILES = 8;
inline constexpr int ROCK = 9;
inline constexpr int KIND_10 = 10;  // reserved: no material uses it
inline constexpr int LINOLEUM = 11;
inline constexpr int METAL = 12;
inline constexpr int ROAD = 13;
inline constexpr int SIDING = 14;
inline constexpr int ROOF = 15;
inline constexpr int FACADE = 16;
inline constexpr int GROUND = 17;
inline constexpr int WOOD = 18;
inline constexpr int GLITCH = 19;
inline constexpr int MARBLE = 20;
inline constexpr int CLAY = 21;
inline constexpr int FABRIC = 22;
inline constexpr int HEDGE = 23;
inline constexpr int BELT = 24;
inline constexpr int COUNT = 25;
}  // namespace BrSurf

// The optional fourth element of a material entry.
struct BrMatOpts {
  std::optional<int> variant;
  std::optional<int> door_style;
  std::optional<bool> clay;
  bool operator==(const BrMatOpts&) const = default;
};

struct BrMatDef {
  int kind = BrSurf::PAINT;
  Vec3 tint{1.0f};
  Vec3 tint2{1.0f};
  std::optional<BrMatOpts> opts;
  bool operator==(const BrMatDef&) const = default;
};

}  // namespace quorl
