// ShadowMaps: the two depth atlases and the maths that places shadow views
// in them. The directional atlas holds the sun's splits (one whole, two side
// by side, or four quarters); the positional atlas is a grid of square tiles,
// one per spot light and six per omni light (a cube face each).
#pragma once

#include "engine/math/math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorl {

struct ShadowView {
  Mat4 view_proj{1.0f};  // world -> clip of the shadow camera
  Mat4 atlas{1.0f};      // world -> atlas uv and depth (0 .. 1)
  Vec4 tile{0.0f};       // uv rectangle in the atlas
  int px = 0, py = 0, size = 0;  // pixel rectangle
  float split_far = 0.0f;        // view depth where a cascade ends
  float texel_world = 0.0f;      // world size of one texel
};

class ShadowMaps {
 public:
  static constexpr int POSITIONAL_GRID = 8;  // tiles per side
  static constexpr int POSITIONAL_TILES = POSITIONAL_GRID * POSITIONAL_GRID;

  ShadowMaps() = default;
  ~ShadowMaps();
  ShadowMaps(const ShadowMaps&) = delete;
  ShadowMaps& operator=(const ShadowMaps&) = delete;

  // (Re)makes an atlas when its size or precision changed; false without GL support.
  bool ensure_directional(int size, bool bits16);
  bool ensure_positional(int size, bool bits16);
  uint32_t directional_fbo() const { return _dir_fbo; }
  uint32_t directional_texture() const { return _dir_tex; }
  int directional_size() const { return _dir_size; }
  uint32_t positional_fbo() const { return _pos_fbo; }
  uint32_t positional_texture() const { return _pos_tex; }
  int positional_size() const { return _pos_size; }
  // Bumped whenever that atlas is made anew: what was drawn into it is gone.
  uint64_t directional_generation() const { return _dir_generation; }
  uint64_t positional_generation() const { return _pos_generation; }

  // Split distances of `count` cascades (1, 2 or 4) from near to max_dist:
  // a blend of even and logarithmic steps.
  static std::array<float, 4> split_distances(int count, float near, float max_dist);
  // The cascades of a directional light shining along `dir`, fitted around
  // bounding spheres of the camera's frustum slices and snapped to texels so
  // they do not shimmer as the camera moves. The tiles of these and of the
  // views below share the `used` square in the atlas's corner (the whole
  // atlas when 0): a small view fills less of it.
  static void cascades(const Mat4& cam_view, const Mat4& cam_proj, const Vec3& dir, int count, float max_dist,
                       float near, int atlas_size, ShadowView out[4], int used = 0);
  // A spot light's view: a perspective cone in tile `tile` of the grid.
  static ShadowView spot_view(const Vec3& pos, const Vec3& dir, float angle_deg, float range, int tile, int atlas,
                              int used = 0);
  // Cube face `face` (+x, -x, +y, -y, +z, -z) of an omni light.
  static ShadowView omni_view(const Vec3& pos, int face, float range, int tile, int atlas, int used = 0);

 private:
  bool _make(uint32_t& fbo, uint32_t& tex, int size, bool bits16);

  uint32_t _dir_fbo = 0, _dir_tex = 0, _pos_fbo = 0, _pos_tex = 0;
  int _dir_size = 0, _pos_size = 0;
  bool _dir_16 = true, _pos_16 = true;
  uint64_t _dir_generation = 0, _pos_generation = 0;
};

// What a shadow tile was drawn from: the view and every caster's mesh,
// pose and program. A tile whose signature is unchanged is left as drawn.
class ShadowSignature {
 public:
  void add_bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      mix(w);
    }
    for (; i < n; ++i) mix(b[i]);
  }
  template <class T>
  void add(const T& v) {
    add_bytes(&v, sizeof v);
  }
  uint64_t value() const { return _h; }

 private:
  void mix(uint64_t w) {
    _h ^= w + 0x9e3779b97f4a7c15ull + (_h << 6) + (_h >> 2);
    _h *= 0xff51afd7ed558ccdull;
  }

  uint64_t _h = 1469598103934665603ull;
};

}  // namespace quorl
