// ArenaWater: the sea around the ferry. One flat plane far larger than the
// view distance, drawn on the world layer with its own lit material; it casts
// no shadow and never collides (it is not part of the arena's batch, so the
// minimap and the collision body never see it). Lives and goes with its arena.
#pragma once

#include "engine/mesh/surface_material.h"
#include "engine/scene/mesh_instance_3d.h"

#include <memory>

namespace quorl {

class ArenaWater : public MeshInstance3D {
 public:
  static constexpr float SIZE = 3000.0f;  // full side of the square, metres
  static constexpr Vec4 ALBEDO{0.02f, 0.07f, 0.1f, 1.0f};
  static constexpr float ROUGHNESS = 0.07f;
  static constexpr float METALLIC = 0.0f;
  // The lit material has no specular slot yet; kept here for when it does.
  static constexpr float SPECULAR = 0.9f;

  // A plane at height y under the arena's origin.
  explicit ArenaWater(float y);

  const std::shared_ptr<SurfaceMaterial>& material() const { return _material; }
  float specular() const { return SPECULAR; }

 private:
  std::shared_ptr<SurfaceMaterial> _material;
};

}  // namespace quorl
