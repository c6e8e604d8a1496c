// StrikeEntry: one artillery barrage, kept in `strikes` of Match on every
// machine; the authority's copy drops the shells, a client's only times the
// map marker.
#pragma once

#include "engine/math/math.h"

#include <cstdint>

namespace quorl {

struct StrikeEntry {
  int64_t owner = -1;  // the caller's actor id
  Vec3 pos{0.0f};      // target point
  float t = 3.0f;      // seconds to the next shell
  int n = 0;           // shells fallen
};

}  // namespace quorl
