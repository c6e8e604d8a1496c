// MeshInstance3D: draws a shared Mesh at this node's place. Several instances
// may share one mesh; the renderer uploads each mesh once (by its own revision).
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/scene/geometry_instance_3d.h"

#include <vector>

namespace quorl {

class MeshInstance3D : public GeometryInstance3D {
 public:
  explicit MeshInstance3D(std::string name = "MeshInstance3D") : GeometryInstance3D(std::move(name)) {}
  MeshInstance3D(std::string name, MeshRef mesh) : GeometryInstance3D(std::move(name)), _mesh(std::move(mesh)) {}

  void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); touch(); }
  const MeshRef& mesh() const { return _mesh; }

  // Per-surface override, for instances that dress a shared mesh their own
  // way; below the whole-instance override in priority. Ignored for a
  // surface the mesh does not have.
  void set_surface_override_material(size_t surface, MaterialRef m);
  MaterialRef surface_override_material(size_t surface) const;

  // The material a surface is drawn with: the instance override, else the
  // surface override, else the surface's own.
  MaterialRef active_material(size_t surface) const;
  // Bounds of the mesh in this node's local space (empty without a mesh).
  Aabb local_aabb() const { return _mesh ? _mesh->aabb() : Aabb(); }

 private:
  MeshRef _mesh;
  std::vector<MaterialRef> _surface_overrides;
};

}  // namespace quorl
