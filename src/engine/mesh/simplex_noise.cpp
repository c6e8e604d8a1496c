/*
 * Computes seeded gradient noise on a simplex lattice, either as one octave or as a normalised sum
 * of several. set_seed fills the permutation table that the raw functions read, so the same seed
 * and settings give the same values. raw2, raw3 and raw4 share one scheme: skew the point to find
 * its cell, pick the simplex inside that cell, then add a fading gradient term for each corner.
 * get2, get3 and get4 pass the matching raw function to _fractal, which calls it once per octave.
 */
#include "engine/mesh/simplex_noise.h"
#include "engine/mesh/noise_permutation.h"

#include "engine/core/convert.h"
#include "engine/math/rng.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// Cell index of a coordinate; non-finite or huge inputs saturate instead of
// overflowing (the noise there is meaningless but defined).
int32_t cell(double v) { return real_to_int<int32_t>(std::floor(v)); }
// Keeps the low eight bits, which also works for negative cells: -1 becomes 255 and 256 becomes 0.
// This bounds the table lookups, whose largest index is 255 + 1 + 255 = 511, the last entry of
// _perm.
int wrap(int32_t v) { return int(uint32_t(v) & 255u); }

constexpr int8_t GRAD3[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
                                 {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};

// Each row holds one zero and three entries of 1 or -1. The row count must match the % 32 in raw4.
constexpr int8_t GRAD4[32][4] = {
    {0, 1, 1, 1},  {0, 1, 1, -1},  {0, 1, -1, 1},  {0, 1, -1, -1}, {0, -1, 1, 1},  {0, -1, 1, -1},  {0, -1, -1, 1},
    {0, -1, -1, -1}, {1, 0, 1, 1},  {1, 0, 1, -1},  {1, 0, -1, 1},  {1, 0, -1, -1}, {-1, 0, 1, 1},  {-1, 0, 1, -1},
    {-1, 0, -1, 1}, {-1, 0, -1, -1}, {1, 1, 0, 1},  {1, 1, 0, -1},  {1, -1, 0, 1},  {1, -1, 0, -1}, {-1, 1, 0, 1},
    {-1, 1, 0, -1}, {-1, -1, 0, 1}, {-1, -1, 0, -1}, {1, 1, 1, 0},  {1, 1, -1, 0},  {1, -1, 1, 0},  {1, -1, -1, 0},
    {-1, 1, 1, 0},  {-1, 1, -1, 0}, {-1, -1, 1, 0}, {-1, -1, -1, 0}};

// NaN (from non-finite input) reads as 0
float clamp1(double v) { return std::isfinite(v) ? float(std::clamp(v, -1.0, 1.0)) : 0.0f; }

}  // namespace

void SimplexNoise::set_seed(uint64_t seed) {
  _seed = seed;
  Rng rng(seed);
  _perm = noise_permutation(rng);
}

float SimplexNoise::raw2(double x, double y) const {
  const double F2 = 0.5 * (std::sqrt(3.0) - 1.0), G2 = (3.0 - std::sqrt(3.0)) / 6.0;
  double s = (x + y) * F2;
  // Skewing turns the triangular lattice into unit squares, so a plain floor finds the cell.
  // Subtracting t below undoes the skew, leaving x0 and y0 as offsets from the cell's origin in
  // the caller's coordinates.
  int32_t i = cell(x + s), j = cell(y + s);
  // Added as doubles because i and j may both be saturated, and their int32_t sum would overflow.
  double t = (double(i) + double(j)) * G2;
  double x0 = x - (double(i) - t), y0 = y - (double(j) - t);
  // The middle corner steps along the axis with the larger offset: x0 = 0.3, y0 = 0.1 gives (1,
  // 0). A tie gives (0, 1).
  int i1 = x0 > y0 ? 1 : 0, j1 = 1 - i1;
  double x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
  double x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
  int ii = wrap(i), jj = wrap(j);
  int g0 = _perm[ii + _perm[jj]] % 12, g1 = _perm[ii + i1 + _perm[jj + j1]] % 12, g2 = _perm[ii + 1 + _perm[jj + 1]] % 12;
  auto corner = [](int g, double cx, double cy) {
    double tt = 0.5 - cx * cx - cy * cy;
    // Needed before the squaring, which would turn a negative tt positive and let distant corners
    // contribute.
    if (tt < 0.0) return 0.0;
    tt *= tt;
    return tt * tt * (GRAD3[g][0] * cx + GRAD3[g][1] * cy);
  };
  return clamp1(70.0 * (corner(g0, x0, y0) + corner(g1, x1, y1) + corner(g2, x2, y2)));
}

float SimplexNoise::raw3(double x, double y, double z) const {
  const double F3 = 1.0 / 3.0, G3 = 1.0 / 6.0;
  double s = (x + y + z) * F3;
  int32_t i = cell(x + s), j = cell(y + s), k = cell(z + s);
  double t = (double(i) + double(j) + double(k)) * G3;
  double x0 = x - (double(i) - t), y0 = y - (double(j) - t), z0 = z - (double(k) - t);
  int i1, j1, k1, i2, j2, k2;
  // Orders the offsets to choose which axis is stepped first and second. For (0.3, 0.1, 0.2) that
  // is x, then z, so the middle corners are (1, 0, 0) and (1, 0, 1).
  if (x0 >= y0) {
    if (y0 >= z0) { i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 1; k2 = 0; }
    else if (x0 >= z0) { i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 0; k2 = 1; }
    else { i1 = 0; j1 = 0; k1 = 1; i2 = 1; j2 = 0; k2 = 1; }
  } else {
    if (y0 < z0) { i1 = 0; j1 = 0; k1 = 1; i2 = 0; j2 = 1; k2 = 1; }
    else if (x0 < z0) { i1 = 0; j1 = 1; k1 = 0; i2 = 0; j2 = 1; k2 = 1; }
    else { i1 = 0; j1 = 1; k1 = 0; i2 = 1; j2 = 1; k2 = 0; }
  }
  double x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
  double x2 = x0 - i2 + 2.0 * G3, y2 = y0 - j2 + 2.0 * G3, z2 = z0 - k2 + 2.0 * G3;
  double x3 = x0 - 1.0 + 3.0 * G3, y3 = y0 - 1.0 + 3.0 * G3, z3 = z0 - 1.0 + 3.0 * G3;
  int ii = wrap(i), jj = wrap(j), kk = wrap(k);
  auto g = [&](int di, int dj, int dk) { return _perm[ii + di + _perm[jj + dj + _perm[kk + dk]]] % 12; };
  auto corner = [](int gi, double cx, double cy, double cz) {
    double tt = 0.6 - cx * cx - cy * cy - cz * cz;
    if (tt < 0.0) return 0.0;
    tt *= tt;
    return tt * tt * (GRAD3[gi][0] * cx + GRAD3[gi][1] * cy + GRAD3[gi][2] * cz);
  };
  double n = corner(g(0, 0, 0), x0, y0, z0) + corner(g(i1, j1, k1), x1, y1, z1) + corner(g(i2, j2, k2), x2, y2, z2) +
             corner(g(1, 1, 1), x3, y3, z3);
  return clamp1(32.0 * n);
}

float SimplexNoise::raw4(double x, double y, double z, double w) const {
  const double F4 = (std::sqrt(5.0) - 1.0) / 4.0, G4 = (5.0 - std::sqrt(5.0)) / 20.0;
  double s = (x + y + z + w) * F4;
  int32_t i = cell(x + s), j = cell(y + s), k = cell(z + s), l = cell(w + s);
  double t = (double(i) + double(j) + double(k) + double(l)) * G4;
  double d0[4] = {x - (double(i) - t), y - (double(j) - t), z - (double(k) - t), w - (double(l) - t)};
  // rank each axis by size to find the simplex the point lies in
  int rank[4] = {0, 0, 0, 0};
  // Each pair gives a point to its larger offset, a tie going to the later axis, so the ranks are
  // always 0 to 3 without repeats. Offsets (0.4, 0.1, 0.3, 0.2) get ranks 3, 0, 2, 1.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      if (d0[a] > d0[b]) ++rank[a];
      else ++rank[b];
    }
  int ii = wrap(i), jj = wrap(j), kk = wrap(k), ll = wrap(l);
  double n = 0.0;
  for (int c = 0; c < 5; ++c) {
    int off[4];
    // Corner c has stepped along the c highest-ranked axes. With ranks 3, 0, 2, 1, corner 1 steps
    // x, corner 2 x and z, corner 3 all but y.
    for (int a = 0; a < 4; ++a) off[a] = c == 0 ? 0 : (c == 4 ? 1 : (rank[a] >= 4 - c ? 1 : 0));
    double d[4];
    for (int a = 0; a < 4; ++a) d[a] = d0[a] - off[a] + c * G4;
    double tt = 0.6 - d[0] * d[0] - d[1] * d[1] - d[2] * d[2] - d[3] * d[3];
    if (tt < 0.0) continue;
    int gi = _perm[ii + off[0] + _perm[jj + off[1] + _perm[kk + off[2] + _perm[ll + off[3]]]]] % 32;
    tt *= tt;
    n += tt * tt * (GRAD4[gi][0] * d[0] + GRAD4[gi][1] * d[1] + GRAD4[gi][2] * d[2] + GRAD4[gi][3] * d[3]);
  }
  return clamp1(27.0 * n);
}

template <class F>
float SimplexNoise::_fractal(F&& octave) const {
  int n = std::clamp(octaves, 1, 16);
  double f = frequency, amp = 1.0, sum = 0.0, norm = 0.0;
  for (int o = 0; o < n; ++o) {
    sum += amp * octave(f);
    norm += amp;
    f *= lacunarity;
    amp *= gain;
  }
  // Dividing by the summed amplitudes keeps the range independent of the octave count: three
  // octaves at gain 0.5 divide by 1.75. A negative gain can bring norm to 0 or below, which yields
  // 0.
  return norm > 0.0 ? clamp1(sum / norm) : 0.0f;
}

float SimplexNoise::get2(double x, double y) const {
  return _fractal([&](double f) { return raw2(x * f, y * f); });
}
float SimplexNoise::get3(double x, double y, double z) const {
  return _fractal([&](double f) { return raw3(x * f, y * f, z * f); });
}
float SimplexNoise::get4(double x, double y, double z, double w) const {
  return _fractal([&](double f) { return raw4(x * f, y * f, z * f, w * f); });
}

}  // namespace quorl
