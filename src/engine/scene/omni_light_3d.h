// OmniLight3D: A point light shining in every direction up to its range.
#pragma once

#include "engine/scene/light_3d.h"

namespace quorl {

class OmniLight3D : public Light3D {
 public:
  explicit OmniLight3D(std::string name = "OmniLight3D") : Light3D(std::move(name)) {}
  Kind kind() const override { return Kind::OMNI; }
};

}  // namespace quorl
