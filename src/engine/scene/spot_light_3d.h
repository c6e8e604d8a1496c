// SpotLight3D: A cone of light along the node's -z axis, up to its range.
#pragma once

#include "engine/scene/light_3d.h"

namespace quorl {

class SpotLight3D : public Light3D {
 public:
  explicit SpotLight3D(std::string name = "SpotLight3D") : Light3D(std::move(name)) {}
  Kind kind() const override { return Kind::SPOT; }
};

}  // namespace quorl
