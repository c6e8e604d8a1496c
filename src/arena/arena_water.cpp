/*
 * Builds the sea plane in its constructor: the material goes onto the surface before the mesh
 * takes that surface over by move, and the node keeps sharing it.
 */
#include "arena/arena_water.h"

#include "core/config/g.h"
#include "engine/mesh/primitive_mesh.h"

namespace quorl {

ArenaWater::ArenaWater(float y) : MeshInstance3D("Water") {
  _material = std::make_shared<SurfaceMaterial>();
  _material->albedo = ALBEDO;
  _material->roughness = ROUGHNESS;
  _material->metallic = METALLIC;
  MeshSurface plane = PrimitiveMesh::plane(Vec2(SIZE, SIZE));
  plane.material = _material;
  set_mesh(PrimitiveMesh::mesh(std::move(plane)));
  set_position(Vec3(0.0f, y, 0.0f));
  set_layers(G::VL_WORLD);
  set_cast_shadows(false);
}

}  // namespace quorl
