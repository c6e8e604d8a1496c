// Seeded random numbers: PCG32 with our own fixed mapping to reals and
// ranges, so results are the same on every machine and library version.
// One draw per statement keeps the order of draws obvious.
#pragma once

#include <cstdint>

namespace quorl {

class Rng {
 public:
  explicit Rng(uint64_t seed = 0) { set_seed(seed); }
  void set_seed(uint64_t seed);

  uint32_t next_u32();
  // Uniform in [0, 1).
  float randf();
  // Uniform in [lo, hi).
  float randf_range(float lo, float hi);
  // Uniform whole number in [lo, hi], both ends included (order of the ends does not matter).
  int64_t randi_range(int64_t lo, int64_t hi);

  uint64_t state() const { return _state; }

 private:
  uint64_t _state = 0;
  static constexpr uint64_t INC = 1442695040888963407ULL;  // odd stream constant
};

}  // namespace quorl
