// Cellular (Worley) noise: one feature point per unit cell, placed by a seeded
// table (our own Rng); a sample reports the distances to the nearest and the
// second nearest point, in cell units, and a per-cell value in [0, 1).
// With a period (in cells) along an axis the pattern repeats exactly after
// that many cells, which makes tileable textures.
#pragma once

#include <array>
#include <cstdint>

namespace quorl {

class CellularNoise {
 public:
  struct Sample {
    float f1 = 0.0f;          // distance to the nearest feature point
    float f2 = 0.0f;          // to the second nearest
    float cell_value = 0.0f;  // of the nearest point's cell, in [0, 1)
  };

  explicit CellularNoise(uint64_t seed = 0) { set_seed(seed); }
  void set_seed(uint64_t seed);
  uint64_t seed() const { return _seed; }

  float frequency = 1.0f;  // multiplies the coordinates
  // Repeat after this many cells along x, y, z (0: never). Applied after `frequency`.
  int period_x = 0, period_y = 0, period_z = 0;

  Sample get2(double x, double y) const;
  Sample get3(double x, double y, double z) const;

 private:
  int _hash(int32_t ix, int32_t iy, int32_t iz) const;

  uint64_t _seed = 0;
  std::array<uint8_t, 512> _perm{};
  std::array<float, 256 * 4> _points{};  // x, y, z offsets in [0, 1) and the cell value
};

}  // namespace quorl
