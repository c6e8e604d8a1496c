/*
 * Stores per-surface material overrides and picks the material a surface is drawn with.
 */
#include "engine/scene/mesh_instance_3d.h"

namespace quorl {

void MeshInstance3D::set_surface_override_material(size_t surface, MaterialRef m) {
  if (!_mesh || surface >= _mesh->surface_count()) return;
  // Setting surface 2 first leaves null entries at 0 and 1, which active_material treats as no
  // override and passes over for the mesh's own material.
  if (surface >= _surface_overrides.size()) _surface_overrides.resize(surface + 1);
  _surface_overrides[surface] = std::move(m);
  touch();
}

MaterialRef MeshInstance3D::surface_override_material(size_t surface) const {
  return surface < _surface_overrides.size() ? _surface_overrides[surface] : nullptr;
}

MaterialRef MeshInstance3D::active_material(size_t surface) const {
  if (material_override()) return material_override();
  if (MaterialRef m = surface_override_material(surface)) return m;
  if (!_mesh || surface >= _mesh->surface_count()) return nullptr;
  return _mesh->surface(surface).material;
}

}  // namespace quorl
