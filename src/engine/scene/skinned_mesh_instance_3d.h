// SkinnedMeshInstance3D: a mesh bound to the nearest Skeleton3D above it.
// Skin data is CPU side: per vertex, up to four bone indices in `custom0`
// and their weights in `custom1` of each surface; per bone of the skeleton,
// the inverse bind transform from mesh space to that bone's rest space.
//
// The renderer skins it on the GPU from `joint_transforms`; without a
// skeleton it draws as a plain mesh in its bind pose.
#pragma once

#include "engine/math/transform.h"
#include "engine/scene/mesh_instance_3d.h"

#include <string>
#include <vector>

namespace quorl {

class Skeleton3D;

class SkinnedMeshInstance3D : public MeshInstance3D {
 public:
  explicit SkinnedMeshInstance3D(std::string name = "SkinnedMeshInstance3D") : MeshInstance3D(std::move(name)) {}

  // Indexed by skeleton bone.
  std::vector<Transform> inverse_binds;
  // The material name each surface came with in its source file (empty
  // when it had none), so a dresser can pick materials by name.
  std::vector<std::string> source_material_names;

  // Extra bounds around the rest mesh for culling, since a posed mesh
  // reaches outside them.
  void set_extra_cull_margin(float m) { _cull_margin = m < 0.0f ? 0.0f : m; touch(); }
  float extra_cull_margin() const { return _cull_margin; }

  // The nearest Skeleton3D among the ancestors, or null.
  Skeleton3D* skeleton() const;

  // Per bone of `skel`, the transform taking a vertex of this mesh from its
  // bind pose to its pose, both in this node's space: the skeleton's pose
  // after the inverse bind, seen from here. `skeleton_in_mesh` places the
  // skeleton's space in this node's space (inverse(this) * skeleton, as
  // drawn). A bone without an inverse bind takes the identity.
  void joint_transforms(const Skeleton3D& skel, const Transform& skeleton_in_mesh, std::vector<Transform>& out) const;

 private:
  float _cull_margin = 0.0f;
};

}  // namespace quorl
