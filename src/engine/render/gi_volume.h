// GiVolume: what global illumination marches its rays through, built on the
// CPU from the static geometry of one cascade: a cubic grid of `res` cells
// per side over a box (`origin` its low corner, `extent` its size), holding
// each cell's distance to the nearest surface (metres, unsigned) and that
// surface's colour. Cells a triangle passes through are at distance 0; the
// others take the distance of a chamfer sweep over the grid.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <vector>

namespace quorl {

struct GiTriangle {
  Vec3 a, b, c;  // world space
  Vec3 color;    // linear albedo
};

class GiVolume {
 public:
  void build(const std::vector<GiTriangle>& tris, const Vec3& origin, const Vec3& extent, int res);

  int res() const { return _res; }
  Vec3 cell() const { return _cell; }
  // res^3 cells, x fastest, then y, then z
  const std::vector<float>& distance() const { return _dist; }
  const std::vector<uint8_t>& color() const { return _rgba; }  // RGBA8, alpha 255 on surfaces
  float distance_at(int x, int y, int z) const { return _dist[index(x, y, z)]; }

 private:
  size_t index(int x, int y, int z) const { return (size_t(z) * size_t(_res) + size_t(y)) * size_t(_res) + size_t(x); }

  int _res = 0;
  Vec3 _cell{1.0f};
  std::vector<float> _dist;
  std::vector<uint8_t> _rgba;
};

}  // namespace quorl
