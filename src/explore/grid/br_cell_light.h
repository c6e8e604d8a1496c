// The lamp of a grid cell: world position, colour times intensity, and
// whether it is a ceiling fixture whose direct light reaches only points
// below it. A dark cell has no lamp (`on` false).
#pragma once

#include "engine/math/math.h"

namespace quorl {

struct BrCellLight {
  bool on = false;
  Vec3 pos{0.0f};
  Vec3 col{0.0f};
  float down = 0.0f;
  bool operator==(const BrCellLight&) const = default;
};

}  // namespace quorl
