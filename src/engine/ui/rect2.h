// Axis-aligned rectangle in pixels: top-left position and size, y down.
#pragma once

#include "engine/math/math.h"

#include <algorithm>

namespace quorl {

struct Rect2 {
  Vec2 pos{0.0f};
  Vec2 size{0.0f};

  constexpr Rect2() = default;
  constexpr Rect2(Vec2 p, Vec2 s) : pos(p), size(s) {}
  constexpr Rect2(float x, float y, float w, float h) : pos(x, y), size(w, h) {}
  static Rect2 from_corners(Vec2 a, Vec2 b) {
    Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return {lo, hi - lo};
  }

  Vec2 end() const { return pos + size; }
  Vec2 center() const { return pos + size * 0.5f; }
  float left() const { return pos.x; }
  float top() const { return pos.y; }
  float right() const { return pos.x + size.x; }
  float bottom() const { return pos.y + size.y; }
  bool empty() const { return !(size.x > 0.0f) || !(size.y > 0.0f); }

  // Half-open: the right and bottom edges are outside.
  bool contains(Vec2 p) const { return p.x >= pos.x && p.y >= pos.y && p.x < right() && p.y < bottom(); }
  bool intersects(const Rect2& o) const {
    return pos.x < o.right() && o.pos.x < right() && pos.y < o.bottom() && o.pos.y < bottom();
  }
  // Overlap of the two; empty (zero size) when they don't meet.
  Rect2 intersection(const Rect2& o) const {
    Vec2 lo = glm::max(pos, o.pos), hi = glm::min(end(), o.end());
    return {lo, glm::max(hi - lo, Vec2(0.0f))};
  }
  Rect2 merged(const Rect2& o) const { return from_corners(glm::min(pos, o.pos), glm::max(end(), o.end())); }
  Rect2 grown(float by) const { return {pos - Vec2(by), size + Vec2(2.0f * by)}; }

  friend bool operator==(const Rect2& a, const Rect2& b) { return a.pos == b.pos && a.size == b.size; }
};

}  // namespace quorl
