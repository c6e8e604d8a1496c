// DirectionalLight3D: A light from infinitely far along the node's -z axis (the sun); casts cascaded shadows.
#pragma once

#include "engine/scene/light_3d.h"

namespace quorl {

class DirectionalLight3D : public Light3D {
 public:
  explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Light3D(std::move(name)) {}
  Kind kind() const override { return Kind::DIRECTIONAL; }
};

}  // namespace quorl
