// Mesh: CPU data of a drawable object, a list of surfaces (see MeshSurface
// for the winding and channel rules). Shared between instances through
// `MeshRef`; the renderer uploads it on first draw and again whenever its
// revision changes. Editing goes through `surface_mut`, which bumps it.
#pragma once

#include "engine/mesh/mesh_surface.h"

#include <memory>
#include <vector>

namespace quorl {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(MeshSurface surface) { add_surface(std::move(surface)); }

  // building
  // Returns the new surface's index.
  size_t add_surface(MeshSurface surface);
  void clear();
  MeshSurface& surface_mut(size_t i);  // i < surface_count()
  void set_surface_material(size_t i, MaterialRef m);

  // queries
  size_t surface_count() const { return _surfaces.size(); }
  const MeshSurface& surface(size_t i) const { return _surfaces[i]; }
  const std::vector<MeshSurface>& surfaces() const { return _surfaces; }
  size_t vertex_count() const;
  size_t triangle_count() const;
  // Bounds of every surface; empty box at the origin for an empty mesh.
  Aabb aabb() const;

  uint64_t revision() const { return _revision; }
  void touch() { _revision = next_revision(); }

 private:
  std::vector<MeshSurface> _surfaces;
  uint64_t _revision = next_revision();
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace quorl
