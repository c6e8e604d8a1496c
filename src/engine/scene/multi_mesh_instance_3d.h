// MultiMeshInstance3D: one mesh drawn many times in one call, each copy with
// its own transform (relative to this node) and colour (multiplied with the
// vertex colour when the material uses vertex colours).
#pragma once

#include "engine/mesh/mesh.h"
#include "engine/scene/geometry_instance_3d.h"

#include <vector>

namespace quorl {

class MultiMeshInstance3D : public GeometryInstance3D {
 public:
  static constexpr size_t MAX_INSTANCES = 1u << 20;

  explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D") : GeometryInstance3D(std::move(name)) {}

  void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); touch(); }
  const MeshRef& mesh() const { return _mesh; }

  // instances; new ones are placed at the origin in white
  void set_instance_count(size_t n);  // capped at MAX_INSTANCES
  size_t instance_count() const { return _transforms.size(); }
  void set_instance_transform(size_t i, const Transform& t);  // ignored out of range
  void set_instance_color(size_t i, const Vec4& c);
  const Transform& instance_transform(size_t i) const { return _transforms[i]; }
  const Vec4& instance_color(size_t i) const { return _colors[i]; }
  const std::vector<Transform>& instance_transforms() const { return _transforms; }
  const std::vector<Vec4>& instance_colors() const { return _colors; }
  // Draw only the first n (-1: all).
  void set_visible_instance_count(int n) { _visible = n; touch(); }
  int visible_instance_count() const { return _visible; }

 private:
  MeshRef _mesh;
  std::vector<Transform> _transforms;
  std::vector<Vec4> _colors;
  int _visible = -1;
};

}  // namespace quorl
