// Comparing an arena's boxes: collision boxes under the mirror rule and the
// drawn boxes of one surface.
#pragma once

#include "arena/arena_map.h"
#include "arena/geo_batch.h"
#include "engine/math/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

inline bool near(const Vec3& a, const Vec3& b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }

// A box as its centre and its three half axes, each with a fixed sign and
// sorted, so that equal boxes compare equal however their basis was written.
struct BoxKey {
  Vec3 c;
  std::array<Vec3, 3> axes;
};

inline BoxKey key_of(const Vec3& centre, const Basis& b, const Vec3& size) {
  BoxKey k{centre, {}};
  const Basis o = b.orthonormalized();
  for (int i = 0; i < 3; ++i) {
    Vec3 v = o.m[i] * (size[i] * 0.5f);
    for (int j = 0; j < 3; ++j) {
      if (std::fabs(v[j]) > 1e-4f) {
        if (v[j] < 0.0f) v = -v;
        break;
      }
    }
    k.axes[static_cast<size_t>(i)] = v;
  }
  std::sort(k.axes.begin(), k.axes.end(), [](const Vec3& a, const Vec3& b) {
    for (int j = 0; j < 3; ++j)
      if (std::fabs(a[j] - b[j]) > 1e-4f) return a[j] < b[j];
    return false;
  });
  return k;
}

inline bool same(const BoxKey& a, const BoxKey& b) {
  if (!near(a.c, b.c)) return false;
  for (size_t i = 0; i < 3; ++i)
    if (!near(a.axes[i], b.axes[i])) return false;
  return true;
}

// The drawn boxes of one surface key as (min corner, max corner), one per
// 24 vertices, in order.
inline std::vector<std::pair<Vec3, Vec3>> drawn_boxes(const ArenaMap& m, std::string_view surface) {
  std::vector<std::pair<Vec3, Vec3>> out;
  for (const auto& b : m.geo()->buckets()) {
    if (b.surface != surface) continue;
    for (size_t i = 0; i + 24 <= b.positions.size(); i += 24) {
      Vec3 lo = b.positions[i], hi = b.positions[i];
      for (size_t k = 1; k < 24; ++k) {
        lo = glm::min(lo, b.positions[i + k]);
        hi = glm::max(hi, b.positions[i + k]);
      }
      out.emplace_back(lo, hi);
    }
  }
  return out;
}

}  // namespace quorl
