// The water plane of a level: height above the base height, colours and
// the values the water shader takes under the same names.
#pragma once

#include "engine/math/math.h"

namespace quorl {

struct BrWater {
  double y = 0.0;  // above the base height
  Vec3 deep{0.0f};
  Vec3 sky{0.0f};
  double opacity = 1.0;
  double wave = 1.0;
  double panels = 0.0;
};

}  // namespace quorl
