// Small pieces the HUD's drawings share: colours from the match's Vec3s, the
// score bar's fill, a carried weapon looked up safely, ASCII capitals, and the
// one map frame of the minimap and the targeting map.
#pragma once

#include "core/actor/actor.h"
#include "core/api/arena_api.h"
#include "core/config/g.h"
#include "engine/ui/canvas_image.h"
#include "engine/ui/color.h"
#include "engine/ui/rect2.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorl {

inline Color rgba(const Vec3& c, float a = 1.0f) { return Color(c.x, c.y, c.z, a); }

// A team's share of the score limit, 0..1. A limit of 0 or less never
// divides: full once the team has scored, empty before.
inline float score_fraction(int score, int64_t limit) {
  if (limit <= 0) return score > 0 ? 1.0f : 0.0f;
  return std::clamp(static_cast<float>(score) / static_cast<float>(limit), 0.0f, 1.0f);
}

// The carried weapon's data; the default weapon's when the index is off its list.
inline const WeaponData& weapon_of(const Actor& a) {
  if (a.weapons.empty() || a.widx < 0 || a.widx >= static_cast<int>(a.weapons.size()) || !a.cur().d)
    return G::wdata("");
  return *a.cur().d;
}
inline const CarriedWeapon* carried(const Actor& a) {
  if (a.widx < 0 || a.widx >= static_cast<int>(a.weapons.size())) return nullptr;
  return &a.weapons[static_cast<size_t>(a.widx)];
}

// ASCII letters only: names come from players and may hold any text.
inline std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Where the arena's bounds lie on a drawn map: one scale for both axes (map
// width over the bounds' width). `ok` is false without an image or for
// bounds without width or depth.
struct MapFrame {
  Rect2 rect;
  float scale = 0.0f;  // pixels per metre
  Vec2 origin{0.0f};   // bounds corner (x, z)
  bool ok = false;

  // `at` gives the position and the width; the height follows the image.
  static MapFrame make(const ArenaApi& arena, const ImageHandle& img, const Rect2& at) {
    MapFrame f;
    const float bw = arena.bounds_size.x, bd = arena.bounds_size.z;
    if (!img || !(bw > 0.0f) || !(bd > 0.0f) || !std::isfinite(bw) || !std::isfinite(bd) || !(at.size.x > 0.0f))
      return f;
    const float aspect = static_cast<float>(img->height()) / static_cast<float>(img->width());
    f.rect = Rect2(at.pos, {at.size.x, at.size.x * aspect});
    f.scale = at.size.x / bw;
    f.origin = Vec2(arena.bounds_pos.x, arena.bounds_pos.z);
    f.ok = true;
    return f;
  }
  Vec2 to_map(const Vec3& p) const { return rect.pos + (Vec2(p.x, p.z) - origin) * scale; }
};

}  // namespace quorl
