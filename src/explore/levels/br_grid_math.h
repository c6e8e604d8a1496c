// Integer helpers every exploration builder shares: the coordinate hash,
// floor division and non-negative remainder for blocks, chunks and the light
// map, and the choice of one of n options from a hash.
#pragma once

#include "core/config/g.h"

#include <cstdint>

namespace quorl {

// The coordinate hash of G, not a copy: the art painter and the diagnostic
// runner hash with it too, and all must agree.
inline double h01(int64_t a, int64_t b, int64_t c) { return G::hash01(a, b, c); }

// Floor division: -1 / 8 is -1, so cell -1 lies in block -1.
inline int64_t floor_div(int64_t a, int64_t n) {
  int64_t q = a / n;
  return (a % n != 0 && ((a < 0) != (n < 0))) ? q - 1 : q;
}

// Remainder 0 .. n - 1, also for negative a (n > 0).
inline int64_t mod(int64_t a, int64_t n) {
  int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// One of n options from a hash in 0..1. The hash can be exactly 1.0, which
// would otherwise choose option n.
inline int pick(double h, int n) {
  int i = static_cast<int>(h * n);
  return i < n - 1 ? (i < 0 ? 0 : i) : n - 1;
}

}  // namespace quorl
