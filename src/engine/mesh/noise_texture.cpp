/*
 * Turns noise settings into a grey value per pixel. Each call first builds seeded generators from
 * the settings, then evaluates the field at pixel coordinates scaled by the image size; make()
 * reuses one set of generators for the whole image, while sample() rebuilds them on every call.
 */
#include "engine/mesh/noise_texture.h"

#include "engine/mesh/cellular_noise.h"
#include "engine/mesh/simplex_noise.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

constexpr double TWO_PI = 6.283185307179586;

struct Sources {
  SimplexNoise simplex;
  CellularNoise cellular;
  int px = 1, py = 1;  // cellular periods in cells
};

Sources sources_for(const NoiseTexture::Settings& s) {
  Sources src{SimplexNoise(s.seed), CellularNoise(s.seed), 1, 1};
  src.simplex.octaves = s.octaves;
  src.simplex.lacunarity = s.lacunarity;
  src.simplex.gain = s.gain;
  double w = std::max(s.width, 1), h = std::max(s.height, 1);
  double f = std::isfinite(s.frequency) ? std::clamp(double(s.frequency), 0.0, 4096.0) : 1.0;
  // Whole cells are needed for the pattern to close at the edge. Frequency 4 on a 256 x 128 image
  // gives 4 by 2 cells, and a frequency of 0.3 still gives one.
  src.px = std::max(1, int(std::lround(f)));
  src.py = std::max(1, int(std::lround(f * h / w)));
  if (s.seamless) {
    src.cellular.period_x = src.px;
    src.cellular.period_y = src.py;
  }
  return src;
}

float sample_with(const NoiseTexture::Settings& s, const Sources& src, double x, double y) {
  double w = std::max(s.width, 1), h = std::max(s.height, 1);
  // Same limits as in sources_for, so both noise kinds treat a non-finite frequency as 1.
  double f = std::isfinite(s.frequency) ? std::clamp(double(s.frequency), 0.0, 4096.0) : 1.0;
  if (s.kind == NoiseTexture::Kind::SIMPLEX) {
    double fy = f * h / w;  // square features whatever the aspect
    double v;
    if (s.seamless) {
      // two circles whose circumferences are f and fy noise units
      double a = x / w * TWO_PI, b = y / h * TWO_PI;
      double rx = f / TWO_PI, ry = fy / TWO_PI;
      v = src.simplex.get4(rx * std::cos(a), rx * std::sin(a), ry * std::cos(b), ry * std::sin(b));
    } else {
      v = src.simplex.get2(x / w * f, y / h * fy);
    }
    // Maps -1 to 0, 0 to 0.5 and 1 to 1.
    return float(std::clamp(0.5 + 0.5 * v, 0.0, 1.0));
  }
  // Moving x by the full width advances exactly px cells, which is one period when seamless.
  CellularNoise::Sample c = src.cellular.get2(x / w * src.px, y / h * src.py);
  double v = 0.0;
  switch (s.cellular_value) {
    case NoiseTexture::CellularValue::F1: v = c.f1; break;
    case NoiseTexture::CellularValue::F2_MINUS_F1: v = c.f2 - c.f1; break;
    case NoiseTexture::CellularValue::CELL: v = c.cell_value; break;
  }
  // Distances are in cell units and may exceed 1; those saturate to white.
  return float(std::clamp(v, 0.0, 1.0));
}

}  // namespace

float NoiseTexture::sample(const Settings& s, double px, double py) {
  Sources src = sources_for(s);
  return sample_with(s, src, px, py);
}

Image NoiseTexture::make(const Settings& s) {
  Image img(s.width, s.height, s.format);
  // Returns before the noise tables are built when the size was refused.
  if (img.is_empty()) return img;
  img.mipmaps = s.mipmaps;
  Sources src = sources_for(s);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      float v = sample_with(s, src, x, y);
      img.set_pixel(x, y, Vec4(v, v, v, 1.0f));
    }
  return img;
}

}  // namespace quorl
