#include "engine/scene/world3d.h"

namespace quorl {

World3D::~World3D() {
  // Later attachments may refer to earlier ones (a render scene to the physics world).
  while (!_attachments.empty()) {
    std::shared_ptr<void> last = std::move(_attachments.back().object);
    _attachments.pop_back();
  }
  _as_world = nullptr;  // from here on it is a plain Node
}

}  // namespace quorl
