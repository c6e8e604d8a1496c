/*
 * Assigns lights and decals to view clusters on the CPU, then sends the result to the GPU. build()
 * turns each sphere into a box of cluster indices, counts the entries per cluster, converts the
 * counts to offsets and fills one shared item list. upload_and_bind() sends what the last build
 * left, so it follows build() within a frame. GL objects are made at the first upload, so building
 * and querying need no context.
 */
#include "engine/render/light_clusters.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace quorl {

LightClusters::~LightClusters() {
  if (_tex[0]) glDeleteTextures(3, _tex);
  if (_buf[0]) glDeleteBuffers(3, _buf);
}

// Depth is positive in front of the camera. With near 0.1 and far 100, depth 5 falls in slice 13
// for a perspective view (0.566 * 24) but in slice 1 for an orthogonal one (0.049 * 24).
// Perspective needs near > 0 and far > near, which build() ensures for its own calls.
int LightClusters::slice_of(float depth, bool ortho, float near, float far) {
  float zf = ortho ? (depth - near) / std::max(far - near, 1e-3f)
                   : std::log(std::max(depth, near) / near) / std::log(far / near);
  return std::clamp(int(std::floor(zf * Z)), 0, Z - 1);
}

void LightClusters::build(const std::vector<Packed>& lights, const std::vector<Vec4>& spheres, const Mat4& proj,
                          bool ortho, float near, float far, const std::vector<Vec4>& decal_spheres) {
  _near = std::max(near, 1e-3f);
  _far = std::max(far, _near * 1.01f);
  // Lights past the limit are dropped in list order; `spheres` needs an entry for each one kept.
  _light_count = int(std::min(lights.size(), size_t(MAX_LIGHTS)));
  _light_data.assign(size_t(std::max(_light_count, 1)) * 16, 0.0f);
  for (int i = 0; i < _light_count; ++i)
    for (int t = 0; t < 4; ++t)
      for (int c = 0; c < 4; ++c) _light_data[size_t(i) * 16 + t * 4 + c] = lights[size_t(i)].t[t][c];

  // The clusters each sphere may touch, as a box of cluster indices.
  struct Range {
    int x0, x1, y0, y1, z0, z1;
  };
  auto range_of = [&](const Vec4& sphere) {
    Vec3 c(sphere);
    float r = sphere.w;
    // The view looks down -z, so depth is -z: a centre at z = -10 with radius 2 spans depths 8 to
    // 12.
    float dmin = -c.z - r, dmax = -c.z + r;
    // Each upper bound is below its lower one, so each_cluster visits nothing.
    Range none{0, -1, 0, -1, 0, -1};
    if (dmax < _near || dmin > _far) return none;
    float x0 = 1.0f, x1 = -1.0f, y0 = 1.0f, y1 = -1.0f;
    bool behind = false;
    // Projects the corners of the cube around the sphere, which gives a screen box somewhat larger
    // than needed but never misses a tile.
    for (int k = 0; k < 8; ++k) {
      Vec3 p = c + Vec3(k & 1 ? r : -r, k & 2 ? r : -r, k & 4 ? r : -r);
      // A corner nearer than the near plane has no usable perspective projection, so the whole
      // screen is taken and only the depth slices limit the range.
      if (!ortho && -p.z < _near) {
        behind = true;
        break;
      }
      Vec4 q = proj * Vec4(p, 1.0f);
      float w = std::abs(q.w) < 1e-6f ? 1e-6f : q.w;
      x0 = std::min(x0, q.x / w);
      x1 = std::max(x1, q.x / w);
      y0 = std::min(y0, q.y / w);
      y1 = std::max(y1, q.y / w);
    }
    if (behind) {
      x0 = y0 = -1.0f;
      x1 = y1 = 1.0f;
    }
    if (x1 < -1.0f || x0 > 1.0f || y1 < -1.0f || y0 > 1.0f) return none;
    // Maps -1..1 to tiles: 0 gives tile 8 of 16, and 1 gives 16, clamped to 15.
    auto tile = [](float ndc, int n) { return std::clamp(int(std::floor((ndc * 0.5f + 0.5f) * n)), 0, n - 1); };
    return Range{tile(x0, X), tile(x1, X), tile(y0, Y), tile(y1, Y), slice_of(std::max(dmin, _near), ortho, _near, _far),
                 slice_of(std::min(dmax, _far), ortho, _near, _far)};
  };
  auto each_cluster = [](const Range& rg, auto&& fn) {
    for (int z = rg.z0; z <= rg.z1; ++z)
      for (int y = rg.y0; y <= rg.y1; ++y)
        for (int x = rg.x0; x <= rg.x1; ++x) fn(size_t((z * Y + y) * X + x));
  };

  // Two passes per list: count per cluster, then fill, so that each
  // cluster's lights, then its decals, sit contiguously.
  _decal_count = int(std::min(decal_spheres.size(), size_t(MAX_DECALS)));
  std::vector<Range> lr(static_cast<size_t>(_light_count)), dr(static_cast<size_t>(_decal_count));
  std::vector<uint32_t> lcount(CLUSTERS, 0), dcount(CLUSTERS, 0);
  for (int i = 0; i < _light_count; ++i) {
    lr[size_t(i)] = range_of(spheres[size_t(i)]);
    each_cluster(lr[size_t(i)], [&](size_t k) { ++lcount[k]; });
  }
  for (int i = 0; i < _decal_count; ++i) {
    dr[size_t(i)] = range_of(decal_spheres[size_t(i)]);
    each_cluster(dr[size_t(i)], [&](size_t k) { ++dcount[k]; });
  }
  _grid.assign(size_t(CLUSTERS) * 4, 0);
  uint32_t total = 0;
  for (int k = 0; k < CLUSTERS; ++k) {
    // Running offsets: if cluster 0 has 2 lights and 1 decal, its lights start at 0, its decals at
    // 2, and cluster 1 starts at 3. The count fields stay 0 for now.
    _grid[size_t(k) * 4] = total;
    total += lcount[size_t(k)];
    _grid[size_t(k) * 4 + 2] = total;
    total += dcount[size_t(k)];
  }
  _items.assign(std::max<uint32_t>(total, 1), 0);
  // The count field doubles as the write cursor and ends up as the final count. The ranges must be
  // those of the counting pass, or entries would run into the next list.
  for (int i = 0; i < _light_count; ++i)
    each_cluster(lr[size_t(i)], [&](size_t k) { _items[_grid[k * 4] + _grid[k * 4 + 1]++] = uint32_t(i); });
  for (int i = 0; i < _decal_count; ++i)
    each_cluster(dr[size_t(i)], [&](size_t k) { _items[_grid[k * 4 + 2] + _grid[k * 4 + 3]++] = uint32_t(i); });
  // Drops the placeholder so that item_count() reports 0.
  if (total == 0) _items.clear();
}

// Gives 0 for indices outside the grid and before the first build.
int LightClusters::cluster_count(int x, int y, int z) const {
  if (x < 0 || y < 0 || z < 0 || x >= X || y >= Y || z >= Z || _grid.empty()) return 0;
  return int(_grid[size_t((z * Y + y) * X + x) * 4 + 1]);
}

int LightClusters::cluster_decals(int x, int y, int z) const {
  if (x < 0 || y < 0 || z < 0 || x >= X || y >= Y || z >= Z || _grid.empty()) return 0;
  return int(_grid[size_t((z * Y + y) * X + x) * 4 + 3]);
}

void LightClusters::_ensure_gl() {
  if (_buf[0]) return;
  glGenBuffers(3, _buf);
  glGenTextures(3, _tex);
}

void LightClusters::upload_and_bind(int unit_lights, int unit_grid, int unit_items) {
  _ensure_gl();
  // Before any build, a zeroed table gives every cluster empty lists.
  if (_grid.empty()) _grid.assign(size_t(CLUSTERS) * 4, 0);
  std::vector<uint32_t> items = _items;
  if (items.empty()) items.push_back(0);
  // One texel holds a quarter of a light, a cluster's whole table entry, or a single item index.
  const GLenum formats[3] = {GL_RGBA32F, GL_RGBA32UI, GL_R32UI};
  const void* data[3] = {_light_data.data(), _grid.data(), items.data()};
  size_t bytes[3] = {_light_data.size() * 4, _grid.size() * 4, items.size() * 4};
  int units[3] = {unit_lights, unit_grid, unit_items};
  for (int i = 0; i < 3; ++i) {
    glBindBuffer(GL_TEXTURE_BUFFER, _buf[i]);
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(bytes[i]), data[i], GL_STREAM_DRAW);
    glActiveTexture(GLenum(GL_TEXTURE0 + units[i]));
    glBindTexture(GL_TEXTURE_BUFFER, _tex[i]);
    glTexBuffer(GL_TEXTURE_BUFFER, formats[i], _buf[i]);
  }
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  // Later code that binds textures without choosing a unit then does not replace one of the three
  // bound here, unless unit 0 was among them.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace quorl
