// SkinnedMeshInstance3D: a mesh bound to the nearest Skeleton3D above it.
// Skin data is CPU side: per vertex, up to four bone indices in `custom0`
// and their weights in `custom1` of each surface; per bone of the skeleton,
// the inverse bind transform from mesh space to that bone's rest space.
//
// The renderer draws it as a plain mesh in its bind pose for now; the pose
// lives in the skeleton for whoever skins it.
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

 private:
  float _cull_margin = 0.0f;
};

}  // namespace quorl
