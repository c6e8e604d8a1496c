// Axis-aligned box: corner with the smallest coordinates plus size.
#pragma once

#include "engine/math/math.h"

namespace quorl {

struct Aabb {
  Vec3 position{0.0f};
  Vec3 size{0.0f};

  // The default box is the single point at the origin, not an empty box, so growing it keeps the
  // origin inside. Start from the first point with zero size instead.
  Aabb() = default;
  Aabb(const Vec3& pos, const Vec3& sz) : position(pos), size(sz) {}

  Vec3 end() const { return position + size; }
  Vec3 center() const { return position + size * 0.5f; }
  // Faces count as inside, so a box of zero size holds its own corner.
  bool has_point(const Vec3& p) const {
    Vec3 e = end();
    return p.x >= position.x && p.y >= position.y && p.z >= position.z && p.x <= e.x && p.y <= e.y && p.z <= e.z;
  }
  // Grown to hold p.
  Aabb expanded(const Vec3& p) const {
    Vec3 lo = glm::min(position, p);
    Vec3 hi = glm::max(end(), p);
    return {lo, hi - lo};
  }
  Aabb merged(const Aabb& o) const { return expanded(o.position).expanded(o.end()); }
  bool operator==(const Aabb& o) const = default;
};

}  // namespace quorl
