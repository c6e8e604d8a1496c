// The loaded point of one exit entry nearest a position, if any.
#pragma once

#include "explore/driver/backrooms.h"

#include <optional>

namespace quorl::test {

inline std::optional<BrExitPoint> nearest_point(const Backrooms& b, int exit, const Vec3& from) {
  std::optional<BrExitPoint> best;
  for (const auto& [k, c] : b.chunks)
    for (const BrExitPoint& p : c.exits)
      if (p.exit == exit && (!best || glm::distance(p.pos, from) < glm::distance(best->pos, from))) best = p;
  return best;
}

}  // namespace quorl::test
