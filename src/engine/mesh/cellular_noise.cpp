/*
 * Computes cellular noise: each whole-numbered cell holds one pseudo-random point, and a sample
 * returns the distances to the nearest and second nearest points found, plus a value tied to the
 * nearest. set_seed fills the permutation and point tables that _hash and both samplers read. The
 * samplers search the cell of the input and its direct neighbours.
 */
#include "engine/mesh/cellular_noise.h"
#include "engine/mesh/noise_permutation.h"

#include "engine/core/convert.h"
#include "engine/math/rng.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// Floor, not truncation: -0.5 belongs to cell -1, not to cell 0.
int32_t cell(double v) { return real_to_int<int32_t>(std::floor(v)); }

int32_t wrap_period(int64_t v, int period) {
  if (period <= 0) return int32_t(v);
  // The remainder keeps the sign of v: with period 4, cell -1 gives -1 and then 3, so the pattern
  // tiles across zero.
  int64_t m = v % period;
  return int32_t(m < 0 ? m + period : m);
}

}  // namespace

void CellularNoise::set_seed(uint64_t seed) {
  _seed = seed;
  Rng rng(seed);
  _perm = noise_permutation(rng);
  // The permutation is drawn before the points; swapping the two would change the pattern of every
  // seed.
  for (float& f : _points) {
    float r = rng.randf();
    f = r;
  }
}

int CellularNoise::_hash(int32_t ix, int32_t iy, int32_t iz) const {
  // The mask turns -1 into 255, and the hash repeats every 256 cells along an axis even without a
  // period.
  return _perm[_perm[_perm[uint32_t(ix) & 255u] + (uint32_t(iy) & 255u)] + (uint32_t(iz) & 255u)];
}

CellularNoise::Sample CellularNoise::get2(double x, double y) const {
  x *= frequency;
  y *= frequency;
  int32_t cx = cell(x), cy = cell(y);
  double best = 1e30, second = 1e30;
  float value = 0.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // 64 bits, so stepping to a neighbour cannot overflow at the ends of int32.
      int64_t ix = int64_t(cx) + dx, iy = int64_t(cy) + dy;
      int h = _hash(wrap_period(ix, period_x), wrap_period(iy, period_y), 0);
      // Only the hash uses the wrapped cell. The position keeps the real one, so distances stay
      // right across a seam.
      double px = double(ix) + _points[size_t(h) * 4], py = double(iy) + _points[size_t(h) * 4 + 1];
      double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best) {
        second = best;
        best = d;
        value = _points[size_t(h) * 4 + 3];
      } else if (d < second) {
        second = d;
      }
    }
  }
  return {float(best), float(second), value};
}

CellularNoise::Sample CellularNoise::get3(double x, double y, double z) const {
  x *= frequency;
  y *= frequency;
  z *= frequency;
  int32_t cx = cell(x), cy = cell(y), cz = cell(z);
  double best = 1e30, second = 1e30;
  float value = 0.0f;
  for (int dz = -1; dz <= 1; ++dz) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int64_t ix = int64_t(cx) + dx, iy = int64_t(cy) + dy, iz = int64_t(cz) + dz;
        int h = _hash(wrap_period(ix, period_x), wrap_period(iy, period_y), wrap_period(iz, period_z));
        // Four floats per hash: the x, y and z offsets, then the value.
        const float* pt = &_points[size_t(h) * 4];
        double px = double(ix) + pt[0], py = double(iy) + pt[1], pz = double(iz) + pt[2];
        double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y) + (pz - z) * (pz - z));
        if (d < best) {
          // The old nearest moves to second before it is overwritten.
          second = best;
          best = d;
          value = pt[3];
        } else if (d < second) {
          second = d;
        }
      }
    }
  }
  return {float(best), float(second), value};
}

}  // namespace quorl
