// Decal3D: a box projector. It paints its textures onto the surfaces inside
// its box, projected along its own -y (the box's up axis points away from
// the surface it marks). Plain data; the renderer reads it.
#pragma once

#include "engine/mesh/image.h"
#include "engine/scene/node3d.h"

#include <cstdint>

namespace quorl {

class Decal3D : public Node3D {
 public:
  explicit Decal3D(std::string name = "Decal3D") : Node3D(std::move(name)) {}

  Vec3 size{2.0f, 2.0f, 2.0f};  // full extents of the box, metres
  ImageRef albedo_texture;
  ImageRef normal_texture;
  Vec4 modulate{1.0f};
  // Fades toward the box's top and bottom faces (fractions of the half
  // height) and on surfaces turned away from the projection (0..1).
  float upper_fade = 0.3f;
  float lower_fade = 0.3f;
  float normal_fade = 0.0f;
  // Fades out beyond `fade_begin` over `fade_length` metres from the camera.
  bool distance_fade = false;
  float fade_begin = 40.0f;
  float fade_length = 10.0f;
  // Render layers it paints on.
  uint32_t cull_mask = (1u << 20) - 1u;
};

}  // namespace quorl
