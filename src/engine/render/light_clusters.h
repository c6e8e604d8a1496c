// LightClusters: the light lists of clustered forward shading. The view is
// cut into X x Y screen tiles and Z depth slices (logarithmic for a
// perspective camera, even for an orthogonal one); each omni or spot light
// is binned, on the CPU, into every cluster its bounding sphere may touch,
// and so is each decal box. A fragment then reads only its own cluster's
// lists. Lights, lists and the
// cluster table go to the GPU as buffer textures.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <vector>

namespace quorl {

class LightClusters {
 public:
  static constexpr int X = 16, Y = 9, Z = 24;
  static constexpr int MAX_LIGHTS = 1024;
  static constexpr int MAX_DECALS = 512;
  static constexpr int CLUSTERS = X * Y * Z;

  // One light as the shader reads it (4 texels of RGBA32F).
  struct Packed {
    Vec4 t[4];
  };

  LightClusters() = default;
  ~LightClusters();
  LightClusters(const LightClusters&) = delete;
  LightClusters& operator=(const LightClusters&) = delete;

  // `spheres`: view-space centre and radius per light, in the order of
  // `lights`; `decal_spheres` the same per decal.
  void build(const std::vector<Packed>& lights, const std::vector<Vec4>& spheres, const Mat4& proj, bool ortho,
             float near, float far, const std::vector<Vec4>& decal_spheres = {});
  // Sends the lists to the GPU and binds the three buffer textures.
  void upload_and_bind(int unit_lights, int unit_grid, int unit_items);

  // CPU side, for tests and stats
  int light_count() const { return _light_count; }
  size_t item_count() const { return _items.size(); }
  // Number of lights listed for a cluster.
  int cluster_count(int x, int y, int z) const;
  // Number of decals listed for a cluster.
  int cluster_decals(int x, int y, int z) const;
  static int slice_of(float depth, bool ortho, float near, float far);

  float near() const { return _near; }
  float far() const { return _far; }

 private:
  void _ensure_gl();

  std::vector<float> _light_data;
  std::vector<uint32_t> _grid;  // light offset, count, decal offset, count per cluster
  std::vector<uint32_t> _items;
  int _light_count = 0;
  int _decal_count = 0;
  float _near = 0.05f, _far = 100.0f;
  uint32_t _buf[3] = {0, 0, 0};
  uint32_t _tex[3] = {0, 0, 0};
};

}  // namespace quorl
