// Seamless noise images: the field wraps around both image edges, so the
// texture tiles without a visible seam. Simplex noise is sampled on a torus
// in 4D (two circles); cellular noise uses whole-cell periods.
#pragma once

#include "engine/mesh/image.h"

#include <cstdint>

namespace quorl {

class NoiseTexture {
 public:
  enum class Kind : uint8_t { SIMPLEX, CELLULAR };
  // What a cellular texture shows: distance to the nearest point, the gap
  // between the two nearest (cell borders), or a flat value per cell.
  enum class CellularValue : uint8_t { F1, F2_MINUS_F1, CELL };

  struct Settings {
    int width = 128, height = 128;
    Kind kind = Kind::SIMPLEX;
    uint64_t seed = 0;
    float frequency = 4.0f;  // features across the image width (cellular: rounded to whole cells)
    int octaves = 4;         // simplex only
    float lacunarity = 2.0f;
    float gain = 0.5f;
    CellularValue cellular_value = CellularValue::F1;
    bool seamless = true;
    Image::Format format = Image::Format::L8;  // values 0 .. 1 (grey in RGBA8)
    bool mipmaps = true;
  };

  // Empty image when the size is invalid.
  static Image make(const Settings& s);
  // The field at pixel coordinates (fractional allowed), in 0 .. 1; with
  // `seamless` it repeats every width and height pixels.
  static float sample(const Settings& s, double px, double py);
};

}  // namespace quorl
