// The seeded permutation table that the simplex and cellular noises share:
// 0..255 shuffled by our Rng, repeated twice so lookups need no wrap.
#pragma once

#include "engine/math/rng.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorl {

inline std::array<uint8_t, 512> noise_permutation(Rng& rng) {
  std::array<uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = uint8_t(i);
  for (int i = 255; i > 0; --i) {
    int64_t j = rng.randi_range(0, i);
    std::swap(p[i], p[static_cast<std::size_t>(j)]);
  }
  std::array<uint8_t, 512> perm{};
  for (int i = 0; i < 512; ++i) perm[i] = p[i & 255];
  return perm;
}

}  // namespace quorl
