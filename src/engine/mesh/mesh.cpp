/*
 * Edits the surface list and sums up its counts and bounds, taking a new revision with each change
 * made here.
 */
#include "engine/mesh/mesh.h"

namespace quorl {

size_t Mesh::add_surface(MeshSurface surface) {
  _surfaces.push_back(std::move(surface));
  touch();
  return _surfaces.size() - 1;
}

void Mesh::clear() {
  _surfaces.clear();
  touch();
}

// The revision is bumped before the caller writes, so edits through a reference kept for later
// need their own touch(). Adding or clearing surfaces can invalidate that reference.
MeshSurface& Mesh::surface_mut(size_t i) {
  touch();
  return _surfaces[i];  // caller keeps i in range
}

void Mesh::set_surface_material(size_t i, MaterialRef m) {
  if (i >= _surfaces.size()) return;
  _surfaces[i].material = std::move(m);
  touch();
}

size_t Mesh::vertex_count() const {
  size_t n = 0;
  for (const auto& s : _surfaces) n += s.vertex_count();
  return n;
}

size_t Mesh::triangle_count() const {
  size_t n = 0;
  for (const auto& s : _surfaces) n += s.triangle_count();
  return n;
}

Aabb Mesh::aabb() const {
  // Without this flag the default box would be merged in and stretch the bounds to the origin.
  bool any = false;
  Aabb box;
  for (const auto& s : _surfaces) {
    if (s.positions.empty()) continue;
    Aabb b = s.aabb();
    box = any ? box.merged(b) : b;
    any = true;
  }
  return box;
}

}  // namespace quorl
