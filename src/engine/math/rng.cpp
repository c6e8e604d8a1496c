/*
 * Steps one 64-bit state and maps its output to reals and whole ranges. Every draw goes through
 * next_u32, so results depend on the seed and on the draws made before.
 */
#include "engine/math/rng.h"

namespace quorl {

void Rng::set_seed(uint64_t seed) {
  _state = 0;
  next_u32();
  _state += seed;
  next_u32();
}

uint32_t Rng::next_u32() {
  uint64_t old = _state;
  _state = old * 6364136223846793005ULL + INC;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below 1.
float Rng::randf() { return static_cast<float>(next_u32() >> 8) * (1.0f / 16777216.0f); }

float Rng::randf_range(float lo, float hi) { return lo + (hi - lo) * randf(); }

int64_t Rng::randi_range(int64_t lo, int64_t hi) {
  if (lo > hi) {
    int64_t t = lo;
    lo = hi;
    hi = t;
  }
  // Unsigned arithmetic wraps, so the full int64 range gives span 0.
  uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
  if (span == 0 || span > 0xFFFFFFFFull) {
    // Wider than 32 bits: two draws make 64 random bits.
    uint64_t hi32 = next_u32();
    uint64_t v = (hi32 << 32) | next_u32();
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + (span ? v % span : v));
  }
  // Rejection keeps the draw unbiased.
  uint32_t bound = static_cast<uint32_t>(span);
  // This is 2^32 mod bound: for bound 10 it is 6, leaving 4294967290 accepted values, a multiple
  // of 10.
  uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
  for (;;) {
    uint32_t r = next_u32();
    if (r >= threshold) return lo + static_cast<int64_t>(r % bound);
  }
}

}  // namespace quorl
