#include "engine/scene/skinned_mesh_instance_3d.h"

#include "engine/scene/skeleton_3d.h"

namespace quorl {

Skeleton3D* SkinnedMeshInstance3D::skeleton() const {
  for (Node* p = parent(); p; p = p->parent())
    if (auto* s = dynamic_cast<Skeleton3D*>(p)) return s;
  return nullptr;
}

}  // namespace quorl
