// Primitive shapes as CPU surfaces: box, sphere, cylinder (or cone), capsule,
// plane and quad, centred on the origin with y up, outward normals, UVs and
// the game's counter-clockwise front faces. Segment counts are clamped to
// sane ranges (radial 3 .. 1024, rings 1 .. 1024).
#pragma once

#include "engine/mesh/mesh.h"

namespace quorl {

class PrimitiveMesh {
 public:
  // Full size along x, y, z.
  static MeshSurface box(const Vec3& size);
  // An ellipsoid of this radius in x and z and this total height along y.
  static MeshSurface sphere(float radius, float height, int radial_segments = 32, int rings = 16);
  // Along y; one radius 0 gives a cone. Caps unless told otherwise.
  static MeshSurface cylinder(float top_radius, float bottom_radius, float height, int radial_segments = 32,
                              int rings = 1, bool caps = true);
  // Total height including both half spheres (raised to 2 * radius when lower).
  static MeshSurface capsule(float radius, float height, int radial_segments = 32, int rings = 8);
  // In the x-z plane facing +y; subdivisions split it into more cells.
  static MeshSurface plane(const Vec2& size, int subdivide_width = 0, int subdivide_depth = 0);
  // In the x-y plane facing +z.
  static MeshSurface quad(const Vec2& size);

  // A mesh holding one surface.
  static MeshRef mesh(MeshSurface surface) { return std::make_shared<Mesh>(std::move(surface)); }
};

}  // namespace quorl
