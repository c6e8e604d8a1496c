// MeshInstance3D: draws a shared Mesh at this node's place. Several instances
// may share one mesh; the renderer uploads each mesh once (by its own revision).
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/scene/geometry_instance_3d.h"

namespace quorl {

class MeshInstance3D : public GeometryInstance3D {
 public:
  explicit MeshInstance3D(std::string name = "MeshInstance3D") : GeometryInstance3D(std::move(name)) {}
  MeshInstance3D(std::string name, MeshRef mesh) : GeometryInstance3D(std::move(name)), _mesh(std::move(mesh)) {}

  void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); touch(); }
  const MeshRef& mesh() const { return _mesh; }

  // The material a surface is drawn with: the override, else the surface's own.
  MaterialRef active_material(size_t surface) const;
  // Bounds of the mesh in this node's local space (empty without a mesh).
  Aabb local_aabb() const { return _mesh ? _mesh->aabb() : Aabb(); }

 private:
  MeshRef _mesh;
};

}  // namespace quorl
