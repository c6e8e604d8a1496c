/*
 * Turns triangles into a grid of distances and colours in three stages over shared arrays.
 * Triangles near a cell's centre set its distance to 0 and add to its colour sum, and the averaged
 * colours and zero distances then seed a forward and a backward sweep that spread both outwards.
 * The last stage packs the colours into bytes. Each build refills the grids, so nothing carries
 * over from an earlier box.
 */
#include "engine/render/gi_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl {
namespace {

// Squared distance from p to the triangle abc.
float tri_dist2(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return glm::dot(ap, ap);
  Vec3 bp = p - b;
  float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return glm::dot(bp, bp);
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    Vec3 q = a + ab * (d1 / (d1 - d3));
    return glm::dot(p - q, p - q);
  }
  Vec3 cp = p - c;
  float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return glm::dot(cp, cp);
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    Vec3 q = a + ac * (d2 / (d2 - d6));
    return glm::dot(p - q, p - q);
  }
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    Vec3 q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    return glm::dot(p - q, p - q);
  }
  float den = 1.0f / (va + vb + vc);
  Vec3 q = a + ab * (vb * den) + ac * (vc * den);
  return glm::dot(p - q, p - q);
}

}  // namespace

void GiVolume::build(const std::vector<GiTriangle>& tris, const Vec3& origin, const Vec3& extent, int res) {
  _res = std::clamp(res, 2, 128);
  // The floor on the extent keeps a flat box from giving a zero cell size, which the divisions
  // below could not take.
  _cell = glm::max(extent, Vec3(1e-3f)) / float(_res);
  size_t n = size_t(_res) * size_t(_res) * size_t(_res);
  const float far = std::numeric_limits<float>::max();
  _dist.assign(n, far);
  std::vector<Vec3> sum(n, Vec3(0.0f));
  std::vector<float> weight(n, 0.0f);
  // a cell is on a surface when the triangle passes within half its diagonal of the centre
  float reach2 = 0.25f * glm::dot(_cell, _cell);
  for (const GiTriangle& t : tris) {
    Vec3 lo = (glm::min(t.a, glm::min(t.b, t.c)) - origin) / _cell;
    Vec3 hi = (glm::max(t.a, glm::max(t.b, t.c)) - origin) / _cell;
    // Written as a negated "inside" test so that a NaN bound fails its comparison and skips the
    // triangle before any cast to int.
    if (!(hi.x >= 0.0f && hi.y >= 0.0f && hi.z >= 0.0f && lo.x < _res && lo.y < _res && lo.z < _res)) continue;
    // One cell of margin each side, because a triangle can be within reach of a centre in the next
    // cell: with unit cells, x from 3.2 to 3.9 tests cells 2 to 4, and centre 2.5 is only 0.7
    // away.
    int x0 = std::max(int(std::floor(lo.x)) - 1, 0), x1 = std::min(int(std::floor(hi.x)) + 1, _res - 1);
    int y0 = std::max(int(std::floor(lo.y)) - 1, 0), y1 = std::min(int(std::floor(hi.y)) + 1, _res - 1);
    int z0 = std::max(int(std::floor(lo.z)) - 1, 0), z1 = std::min(int(std::floor(hi.z)) + 1, _res - 1);
    for (int z = z0; z <= z1; ++z)
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          Vec3 p = origin + (Vec3(float(x), float(y), float(z)) + 0.5f) * _cell;
          if (tri_dist2(p, t.a, t.b, t.c) > reach2) continue;
          size_t i = index(x, y, z);
          _dist[i] = 0.0f;
          // Triangles count equally whatever their size: one red and one blue give (0.5, 0, 0.5).
          sum[i] += t.color;
          weight[i] += 1.0f;
        }
  }
  std::vector<Vec3> col(n, Vec3(0.0f));
  for (size_t i = 0; i < n; ++i)
    if (weight[i] > 0.0f) col[i] = sum[i] / weight[i];
  // two chamfer sweeps over the 26 neighbours; each cell takes the colour
  // of the surface it is nearest to
  auto sweep = [&](int dir) {
    int b = dir > 0 ? 0 : _res - 1, e = dir > 0 ? _res : -1;
    for (int z = b; z != e; z += dir)
      for (int y = b; y != e; y += dir)
        for (int x = b; x != e; x += dir) {
          size_t i = index(x, y, z);
          for (int dz = -1; dz <= 0; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                // the neighbours already swept in this direction
                if (dz == 0 && (dy > 0 || (dy == 0 && dx >= 0))) continue;
                int nx = x + dx * dir, ny = y + dy * dir, nz = z + dz * dir;
                if (nx < 0 || ny < 0 || nz < 0 || nx >= _res || ny >= _res || nz >= _res) continue;
                size_t j = index(nx, ny, nz);
                if (_dist[j] == far) continue;
                // Steps are measured in world units, so cells that are not cubes still get the
                // right length along each axis.
                float d = _dist[j] + glm::length(Vec3(float(dx), float(dy), float(dz)) * _cell);
                if (d < _dist[i]) {
                  _dist[i] = d;
                  col[i] = col[j];
                }
              }
        }
  };
  sweep(1);
  sweep(-1);
  _rgba.assign(n * 4, 0);
  for (size_t i = 0; i < n; ++i) {
    if (_dist[i] == far) _dist[i] = glm::length(extent);  // nothing in the box
    for (int k = 0; k < 3; ++k) _rgba[i * 4 + size_t(k)] = uint8_t(std::lround(std::clamp(col[i][k], 0.0f, 1.0f) * 255.0f));
    // Alpha marks only cells a triangle reached; the others carry a borrowed colour with alpha 0.
    _rgba[i * 4 + 3] = weight[i] > 0.0f ? 255 : 0;
  }
}

}  // namespace quorl
