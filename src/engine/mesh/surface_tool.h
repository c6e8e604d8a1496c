// SurfaceTool: builds one MeshSurface vertex by vertex or from whole pieces
// (quads, boxes, other surfaces under a transform). Attributes set with the
// set_* calls apply to every vertex added after them; a channel that no call
// ever set is left out of the result.
//
// Winding as everywhere: counter-clockwise seen from the front (MeshSurface).
#pragma once

#include "engine/math/transform.h"
#include "engine/mesh/mesh.h"

#include <array>

namespace quorl {

class SurfaceTool {
 public:
  // The six faces of a box as (outward normal n, u, v) with u x v = n, so the
  // corners -u-v, +u-v, +u+v, -u+v run counter-clockwise seen from outside.
  static const std::array<std::array<Vec3, 3>, 6> BOX_FACES;

  // current attributes
  void set_normal(const Vec3& n);
  void set_color(const Vec4& c);
  void set_uv(const Vec2& uv);
  void set_uv2(const Vec2& uv);
  void set_custom(int channel, const Vec4& v);  // channel 0 or 1
  void set_material(MaterialRef m) { _s.material = std::move(m); }

  // vertices and triangles
  // Adds a vertex with the current attributes; returns its index.
  uint32_t add_vertex(const Vec3& pos);
  void add_index(uint32_t i) { _s.indices.push_back(i); }
  void add_triangle(uint32_t a, uint32_t b, uint32_t c);

  // pieces; each sets its own normals (flat) and leaves the current normal unchanged
  // A quad a-b-c-d, counter-clockwise seen from its front: triangles
  // (a, b, c) and (a, c, d), normal from the winding, UVs (0,1) (1,1) (1,0) (0,0).
  void add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
  // A box of full size `size` centred at the transform's origin and turned by
  // its basis: 24 vertices, 36 indices, outward normals, UVs 0..1 per face.
  void add_box(const Transform& xf, const Vec3& size);
  // Appends every vertex and triangle of `s` under `xf` (normals by the
  // inverse transpose, renormalised; a mirroring transform keeps triangles
  // front-facing by reversing them). Missing channels are filled with the
  // current attributes.
  void append(const MeshSurface& s, const Transform& xf = Transform());

  // Smooth normals: each vertex gets the area-weighted sum of its triangles'
  // face normals (vertices are not merged; share vertices for smoothness).
  void generate_normals();

  // results
  const MeshSurface& surface() const { return _s; }
  size_t vertex_count() const { return _s.positions.size(); }
  // Hands over the surface (unused channels dropped) and starts afresh.
  MeshSurface commit();
  // Adds the surface to `mesh` and starts afresh; returns the surface index.
  size_t commit_to(Mesh& mesh) { return mesh.add_surface(commit()); }
  void clear();

 private:
  MeshSurface _s;
  Vec3 _normal{0.0f, 1.0f, 0.0f};
  Vec4 _color{1.0f};
  Vec2 _uv{0.0f}, _uv2{0.0f};
  Vec4 _custom[2] = {Vec4(0.0f), Vec4(0.0f)};
  bool _use_normal = false, _use_color = false, _use_uv = false, _use_uv2 = false;
  bool _use_custom[2] = {false, false};
};

}  // namespace quorl
