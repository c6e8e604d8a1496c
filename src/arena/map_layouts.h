// MapLayouts: the layout kit shared by every arena (rooms, floor plates,
// vehicles, the boundary, backdrop towers, colour arithmetic) and the
// dispatcher that runs an arena's layout on an ArenaMap while it is built.
//
// Static functions only, no state. Each arena's layout lives in its own file
// (map_layouts_<id>.cpp); pieces mirror themselves by default so that every
// arena stays symmetric under a half turn about the vertical axis.
#pragma once

#include "engine/math/math.h"

#include <map>
#include <string_view>
#include <vector>

namespace quorl {

class ArenaMap;

// One opening of a wall: its extent along the wall and its absolute heights.
struct WallOpening {
  float from = 0.0f;
  float to = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
};
using WallOpenings = std::vector<WallOpening>;

// Openings of a rectangular room by wall key: 'w', 'e', 'n' (smaller z), 's'.
using ShellOpenings = std::map<char, WallOpenings>;

class MapLayouts {
 public:
  // colours (opaque)
  static constexpr Vec4 WHITE{0.82f, 0.82f, 0.8f, 1.0f};
  static constexpr Vec4 WARM{0.78f, 0.74f, 0.66f, 1.0f};
  static constexpr Vec4 STEEL{0.3f, 0.32f, 0.35f, 1.0f};
  static constexpr Vec4 NAVY{0.16f, 0.22f, 0.3f, 1.0f};
  static constexpr Vec4 YELLOW{0.95f, 0.72f, 0.1f, 1.0f};
  static constexpr Vec4 ORANGE{0.95f, 0.42f, 0.1f, 1.0f};
  static constexpr Vec4 DARK{0.08f, 0.09f, 0.1f, 1.0f};
  static constexpr Vec4 GLASS{0.07f, 0.11f, 0.15f, 1.0f};
  static constexpr Vec4 TAN{0.52f, 0.42f, 0.3f, 1.0f};
  static constexpr Vec4 CONC{0.63f, 0.63f, 0.61f, 1.0f};
  static constexpr Vec4 CONC_D{0.42f, 0.43f, 0.44f, 1.0f};
  static constexpr Vec4 ASPHALT{0.2f, 0.21f, 0.23f, 1.0f};

  // colour arithmetic; alpha stays except in `scaled` and `blend`
  static Vec4 darkened(const Vec4& c, float k) { return {c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), c.a}; }
  static Vec4 lightened(const Vec4& c, float k) {
    return {c.r + (1.0f - c.r) * k, c.g + (1.0f - c.g) * k, c.b + (1.0f - c.b) * k, c.a};
  }
  static Vec4 scaled(const Vec4& c, float f) { return c * f; }
  static Vec4 blend(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * t; }

  // dispatch: the layout of a non-freight arena id; an unknown id places nothing
  static void build(ArenaMap& m, std::string_view id);
  // The freight arena; ArenaMap runs it for "freight" (map_layouts_freight.cpp).
  static void _freight(ArenaMap& m);
  // The other five arenas, one file each (map_layouts_<id>.cpp).
  static void _checkpoint(ArenaMap& m);
  static void _rooftop(ArenaMap& m);
  static void _crusher(ArenaMap& m);
  static void _junction(ArenaMap& m);
  static void _ferry(ArenaMap& m);

  // kit: sizes and offsets of pieces whose length runs along x or along z
  static Vec3 _sz(float length, float h, float w, bool along_x) {
    return along_x ? Vec3(length, h, w) : Vec3(w, h, length);
  }
  static Vec3 _off(const Vec3& c, float d, bool along_x, float y = 0.0f) {
    return along_x ? Vec3(c.x + d, c.y + y, c.z) : Vec3(c.x, c.y + y, c.z + d);
  }

  // kit: rooms and floors
  static void _shell(ArenaMap& m, float x0, float z0, float x1, float z1, float y0, float y1, float th,
                     std::string_view mat, const Vec4& col, const ShellOpenings& o, bool sym = true);
  static void _slab(ArenaMap& m, float x0, float z0, float x1, float z1, float top, std::string_view mat,
                    const Vec4& col, bool sym = true, float th = 0.25f);

  // kit: vehicles standing on the ground at (x, z); vans and trucks face +along
  static void _car(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym = true);
  static void _van(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym = true);
  static void _truck(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym = true);

  // kit: the boundary (always mirrored) and backdrop towers (never mirrored;
  // two generator draws per window band)
  static void _perimeter(ArenaMap& m, float hx, float hz, float h, std::string_view mat, const Vec4& col,
                         const Vec4& cap);
  static void _tower(ArenaMap& m, const Vec3& c, float w, float d, float top, float bottom, const Vec4& col,
                     const Vec4& lit, int bands);
};

}  // namespace quorl
