/*
 * Looks up an arena's layout function by id and supplies the pieces those functions build with.
 * Each piece turns a few measurements into box centres and sizes and hands them to the ArenaMap,
 * with one flag for collision and another for the mirrored twin. Vehicles are measured along their
 * own length, which _off and _sz then lay along x or z. Towers alone draw from the map's
 * generator, so their band counts and call order affect what later draws yield.
 */
#include "arena/map_layouts.h"

#include "arena/arena_map.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace quorl {

namespace {

using LayoutFn = void (*)(ArenaMap&);

// Layouts of the arenas other than freight, by id. Each arena adds its own
// entry together with its map_layouts_<id>.cpp.
const std::vector<std::pair<std::string_view, LayoutFn>>& layouts() {
  static const std::vector<std::pair<std::string_view, LayoutFn>> table = {
      {"checkpoint", &MapLayouts::_checkpoint},
      {"rooftop", &MapLayouts::_rooftop},
      {"crusher", &MapLayouts::_crusher},
      {"junction", &MapLayouts::_junction},
      {"ferry", &MapLayouts::_ferry},
  };
  return table;
}

// Returns a reference into the caller's map, so that map must outlive its use. A missing key
// yields the static empty list, which stays valid after the return.
const WallOpenings& openings_of(const ShellOpenings& o, char key) {
  static const WallOpenings none;
  auto it = o.find(key);
  return it == o.end() ? none : it->second;
}

}  // namespace

void MapLayouts::build(ArenaMap& m, std::string_view id) {
  for (const auto& [key, fn] : layouts()) {
    if (key == id) {
      fn(m);
      return;
    }
  }
}

void MapLayouts::_shell(ArenaMap& m, float x0, float z0, float x1, float z1, float y0, float y1, float th,
                        std::string_view mat, const Vec4& col, const ShellOpenings& o, bool sym) {
  // West and east walls reach th/2 past the corners so the room closes.
  m.wall('z', x0, z0 - th / 2.0f, z1 + th / 2.0f, y0, y1, th, mat, col, openings_of(o, 'w'), sym);
  m.wall('z', x1, z0 - th / 2.0f, z1 + th / 2.0f, y0, y1, th, mat, col, openings_of(o, 'e'), sym);
  m.wall('x', z0, x0, x1, y0, y1, th, mat, col, openings_of(o, 'n'), sym);
  m.wall('x', z1, x0, x1, y0, y1, th, mat, col, openings_of(o, 's'), sym);
}

void MapLayouts::_slab(ArenaMap& m, float x0, float z0, float x1, float z1, float top, std::string_view mat,
                       const Vec4& col, bool sym, float th) {
  // The plate hangs below top, so top is the walking height: 3.2 with th 0.25 fills 2.95 to 3.2.
  // Pass the smaller corner first, or the size turns negative.
  m.box(Vec3((x0 + x1) / 2.0f, top - th / 2.0f, (z0 + z1) / 2.0f), Vec3(x1 - x0, th, z1 - z0), mat, col, true, sym);
}

void MapLayouts::_car(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym) {
  const Vec3 c(x, 0.0f, z);
  m.box(_off(c, 0.0f, along_x, 0.62f), _sz(4.3f, 0.74f, 1.8f, along_x), "plain", col, true, sym);
  m.box(_off(c, -0.2f, along_x, 1.26f), _sz(2.3f, 0.56f, 1.62f, along_x), "plain", darkened(col, 0.08f), true, sym);
  // Stands 0.02 proud of the cabin on all four sides; flush faces would flicker.
  m.box(_off(c, -0.2f, along_x, 1.27f), _sz(2.34f, 0.4f, 1.66f, along_x), "plain", GLASS, false, sym);
  for (float d : {-1.35f, 1.35f})
    m.box(_off(c, d, along_x, 0.33f), _sz(0.7f, 0.66f, 1.86f, along_x), "plain", DARK, false, sym);
}

void MapLayouts::_van(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym) {
  const Vec3 c(x, 0.0f, z);
  m.box(_off(c, 0.0f, along_x, 1.2f), _sz(5.0f, 1.9f, 2.0f, along_x), "plain", col, true, sym);
  // The body ends at 2.5 and this pane fills 2.50 to 2.54, marking the front.
  m.box(_off(c, 2.52f, along_x, 1.55f), _sz(0.04f, 0.7f, 1.7f, along_x), "plain", GLASS, false, sym);
  m.box(_off(c, 0.0f, along_x, 0.36f), _sz(4.6f, 0.3f, 1.5f, along_x), "plain", DARK, true, sym);
  for (float d : {-1.6f, 1.6f})
    m.box(_off(c, d, along_x, 0.36f), _sz(0.74f, 0.72f, 2.06f, along_x), "plain", DARK, false, sym);
}

void MapLayouts::_truck(ArenaMap& m, float x, float z, bool along_x, const Vec4& col, bool sym) {
  const Vec3 c(x, 0.0f, z);
  m.box(_off(c, -0.9f, along_x, 1.85f), _sz(4.8f, 2.6f, 2.4f, along_x), "metal", col, true, sym);
  m.box(_off(c, 2.5f, along_x, 1.5f), _sz(1.8f, 2.1f, 2.3f, along_x), "plain", WHITE, true, sym);
  m.box(_off(c, 3.42f, along_x, 1.95f), _sz(0.04f, 0.8f, 2.0f, along_x), "plain", GLASS, false, sym);
  // Collides, closing most of the space under the box and cab, and bridges the 0.1 gap between
  // them at 1.5 to 1.6.
  m.box(_off(c, 0.0f, along_x, 0.4f), _sz(6.4f, 0.5f, 1.1f, along_x), "plain", DARK, true, sym);
  for (float d : {-2.4f, -1.3f, 2.4f})
    m.box(_off(c, d, along_x, 0.45f), _sz(0.9f, 0.9f, 2.44f, along_x), "plain", DARK, false, sym);
}

void MapLayouts::_perimeter(ArenaMap& m, float hx, float hz, float h, std::string_view mat, const Vec4& col,
                            const Vec4& cap) {
  // Only the west and north walls are placed; the half turn supplies east and south. Inner faces
  // lie exactly on hx and hz, and the extra 1.2 of length covers the corners.
  m.box(Vec3(-hx - 0.3f, h / 2.0f, 0.0f), Vec3(0.6f, h, 2.0f * hz + 1.2f), mat, col, true, true);
  m.box(Vec3(0.0f, h / 2.0f, -hz - 0.3f), Vec3(2.0f * hx + 1.2f, h, 0.6f), mat, col, true, true);
  m.box(Vec3(-hx - 0.3f, h + 0.1f, 0.0f), Vec3(0.7f, 0.2f, 2.0f * hz + 1.3f), "plain", cap, false, true);
  m.box(Vec3(0.0f, h + 0.1f, -hz - 0.3f), Vec3(2.0f * hx + 1.3f, 0.2f, 0.7f), "plain", cap, false, true);
}

void MapLayouts::_tower(ArenaMap& m, const Vec3& c, float w, float d, float top, float bottom, const Vec4& col,
                        const Vec4& lit, int bands) {
  // Backdrop only: nothing of it exists in the server role, draws included
  // (scenery draws never touch what collides).
  if (!m.builds_visuals()) return;
  m.box(Vec3(c.x, (top + bottom) / 2.0f, c.z), Vec3(w, top - bottom, d), "plain", col, false, false);
  // Keeps bands 3 m from either end and within 60 m of the topmost: top 80 and bottom 0 give
  // centres from 77 down to 17. A tower under 6 m would make this negative.
  const float span = std::min(top - bottom - 6.0f, 60.0f);
  for (int i = 0; i < bands; ++i) {
    // Height is drawn before brightness; swapping the two changes every tower's look.
    const float hdraw = m.rng().randf();
    const float y = top - 3.0f - hdraw * span;
    const float bright = m.rng().randf();
    m.box(Vec3(c.x, y, c.z), Vec3(w + 0.2f, 0.9f, d + 0.2f), "glow", lit * (0.5f + 0.5f * bright), false, false);
  }
}

}  // namespace quorl
