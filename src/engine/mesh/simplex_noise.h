// Simplex noise in 2, 3 and 4 dimensions, seeded and deterministic (the
// permutation comes from our own Rng), with an optional fractal sum.
// Raw values lie in [-1, 1]; so do the fractal sums, which are divided by
// the sum of the octave amplitudes.
#pragma once

#include <array>
#include <cstdint>

namespace quorl {

class SimplexNoise {
 public:
  explicit SimplexNoise(uint64_t seed = 0) { set_seed(seed); }
  void set_seed(uint64_t seed);
  uint64_t seed() const { return _seed; }

  // fractal settings for get2/get3/get4
  float frequency = 1.0f;  // multiplies the coordinates
  int octaves = 1;         // 1 .. 16
  float lacunarity = 2.0f; // frequency factor per octave
  float gain = 0.5f;       // amplitude factor per octave

  // One octave at the coordinates as given.
  float raw2(double x, double y) const;
  float raw3(double x, double y, double z) const;
  float raw4(double x, double y, double z, double w) const;
  // Frequency and fractal sum applied.
  float get2(double x, double y) const;
  float get3(double x, double y, double z) const;
  float get4(double x, double y, double z, double w) const;

 private:
  template <class F>
  float _fractal(F&& octave) const;

  uint64_t _seed = 0;
  std::array<uint8_t, 512> _perm{};
};

}  // namespace quorl
