// DecalSet: the decals one view draws. Each decal is packed into a buffer
// texture (its world-to-box transform, colour, texture layers and fades) and
// binned into the light clusters beside the lights, so a fragment tests only
// the decals whose boxes may touch its cluster. Their pictures share one
// texture array: every distinct image (by revision) takes a layer, resampled
// to LAYER_SIZE, and a layer no view used lately goes to the next newcomer.
// The forward pass blends them into the material before lighting.
#pragma once

#include "engine/math/math.h"
#include "engine/math/transform.h"
#include "engine/mesh/image.h"
#include "engine/scene/rendering_settings.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorl {

class Decal3D;

struct DecalItem {
  const Decal3D* node = nullptr;
  Transform xform;
};

class DecalSet {
 public:
  static constexpr int MAX_DECALS = 512;
  static constexpr int LAYERS = 16;
  static constexpr int LAYER_SIZE = 256;
  static constexpr int TEXELS = 6;  // RGBA32F texels per packed decal

  DecalSet() = default;
  ~DecalSet();
  DecalSet(const DecalSet&) = delete;
  DecalSet& operator=(const DecalSet&) = delete;

  // Packs the decals whose boxes reach into the view (`in_view` tests a
  // world-space sphere) and are not faded out by distance, nearest first, at
  // most MAX_DECALS, and gives their bounding spheres in view space for the
  // clusters. Texture layers are chosen here; they upload in upload_and_bind.
  void prepare(const std::vector<DecalItem>& decals, const Mat4& view, const Vec3& cam_pos,
               const std::function<bool(const Vec3&, float)>& in_view);
  const std::vector<Vec4>& spheres() const { return _spheres; }
  int count() const { return int(_spheres.size()); }
  // Sends the packed table and binds it and the texture array; `max_aniso`
  // is the most anisotropy the renderer allows (1: none).
  void upload_and_bind(int unit_table, int unit_array, TextureFilter filter, float max_aniso);

  // The box-to-texture mapping of one decal as the shader reads it, for tests:
  // rows of the world -> box matrix, the box spanning -0.5 .. 0.5 on each axis.
  static void box_rows(const Transform& xf, const Vec3& size, Vec4 out[3]);
  int layers_used() const;

 private:
  struct Layer {
    uint64_t revision = 0;
    uint64_t last_used = 0;
    ImageRef image;  // held so its revision stays its own
  };
  int _layer_of(const ImageRef& img);
  void _ensure_gl();

  std::vector<float> _table;
  std::vector<Vec4> _spheres;
  Layer _layers[LAYERS];
  std::vector<int> _pending_upload;
  uint64_t _frame = 0;
  uint32_t _buf = 0, _tex = 0, _array = 0, _sampler = 0;
  int _filter = -1;  // the TextureFilter the sampler was made for
};

}  // namespace quorl
