// WorldEnvironment: gives its 3D world the default Environment and camera
// exposure of every camera there. One per world; the first in tree order wins.
#pragma once

#include "engine/mesh/revision.h"
#include "engine/scene/environment.h"
#include "engine/scene/node.h"

namespace quorl {

class WorldEnvironment : public Node {
 public:
  explicit WorldEnvironment(std::string name = "WorldEnvironment") : Node(std::move(name)) {}

  const Environment& environment() const { return _env; }
  Environment& edit_environment() {
    _revision = next_revision();
    return _env;
  }
  const CameraAttributes& camera_attributes() const { return _cam; }
  CameraAttributes& edit_camera_attributes() {
    _revision = next_revision();
    return _cam;
  }
  uint64_t revision() const { return _revision; }

 private:
  Environment _env;
  CameraAttributes _cam;
  uint64_t _revision = next_revision();
};

}  // namespace quorl
