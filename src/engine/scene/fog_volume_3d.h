// FogVolume3D: a shape of extra fog inside the volumetric fog (an ellipsoid
// or a box, `size` its full extents). Plain data; the renderer adds it to
// the fog grid when volumetric fog is on.
#pragma once

#include "engine/mesh/image.h"
#include "engine/scene/node3d.h"

namespace quorl {

class FogVolume3D : public Node3D {
 public:
  enum class Shape : uint8_t { ELLIPSOID, BOX };

  explicit FogVolume3D(std::string name = "FogVolume3D") : Node3D(std::move(name)) {}

  Shape shape = Shape::ELLIPSOID;
  Vec3 size{2.0f, 2.0f, 2.0f};
  float density = 1.0f;
  Vec3 albedo{1.0f};
  Vec3 emission{0.0f};
  float edge_fade = 0.1f;       // fraction of the shape faded at its rim
  float height_falloff = 0.0f;  // density falls by e per 1/falloff metres upward
  // Optional 3D density texture: depth slices of `density_texture`'s height
  // stacked in its rows; empty means uniform.
  ImageRef density_texture;
  int density_texture_depth = 0;
};

}  // namespace quorl
