#include "engine/scene/mesh_instance_3d.h"

namespace quorl {

MaterialRef MeshInstance3D::active_material(size_t surface) const {
  if (material_override()) return material_override();
  if (!_mesh || surface >= _mesh->surface_count()) return nullptr;
  return _mesh->surface(surface).material;
}

}  // namespace quorl
