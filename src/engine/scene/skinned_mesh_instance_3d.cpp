/*
 * Finds the skeleton above a mesh and turns its current pose into one skinning transform per bone.
 */
#include "engine/scene/skinned_mesh_instance_3d.h"

#include "engine/scene/skeleton_3d.h"

namespace quorl {

Skeleton3D* SkinnedMeshInstance3D::skeleton() const {
  for (Node* p = parent(); p; p = p->parent())
    if (auto* s = dynamic_cast<Skeleton3D*>(p)) return s;
  return nullptr;
}

void SkinnedMeshInstance3D::joint_transforms(const Skeleton3D& skel, const Transform& skeleton_in_mesh,
                                             std::vector<Transform>& out) const {
  // `out` holds the global poses first and is then rewritten in place, so its size follows the
  // skeleton, not inverse_binds.
  skel.global_poses(out);
  for (size_t i = 0; i < out.size(); ++i) {
    Transform t = skeleton_in_mesh * out[i];
    out[i] = i < inverse_binds.size() ? t * inverse_binds[i] : t;
  }
}

}  // namespace quorl
