// Node3D: a node with a place in 3D space. Its transform is local to the
// nearest Node3D ancestor (plain Nodes in between pass it through); the
// global transform is computed on demand.
//
// Nodes moved in the fixed step opt in to interpolation: the tree records
// their global transform before each step, and the renderer draws the blend
// `interpolated_global_transform(tree->physics_fraction())`.
#pragma once

#include "engine/math/transform.h"
#include "engine/scene/node.h"

namespace quorl {

class Node3D : public Node {
 public:
  explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) { _as_node3d = this; }
  ~Node3D() override;

  // local transform
  const Transform& transform() const { return _transform; }
  void set_transform(const Transform& t) { _transform = t; }
  Vec3 position() const { return _transform.origin; }
  void set_position(const Vec3& p) { _transform.origin = p; }
  const Basis& basis() const { return _transform.basis; }
  void set_basis(const Basis& b) { _transform.basis = b; }
  Vec3 rotation() const { return _transform.basis.to_euler(); }  // Euler angles, see Basis
  void set_rotation(const Vec3& euler);                          // keeps the scale
  Vec3 scale() const { return _transform.basis.scale(); }
  void set_scale(const Vec3& s);                                 // keeps the rotation
  void translate(const Vec3& offset) { _transform.origin += offset; }
  void rotate(const Vec3& axis, float angle) { _transform.basis = _transform.basis.rotated(axis, angle); }

  // global transform
  Transform global_transform() const;
  void set_global_transform(const Transform& t);
  // The origin of global_transform(), without its bases multiplied up the tree.
  Vec3 global_position() const;
  void set_global_position(const Vec3& p);
  // Global transform of the nearest Node3D ancestor (identity without one).
  Transform parent_global_transform() const;

  // visibility
  void set_visible(bool visible) { _visible = visible; }
  bool is_visible() const { return _visible; }
  // Inside a tree, and this node and every Node3D ancestor visible.
  bool is_visible_in_tree() const;

  // interpolation
  void set_physics_interpolated(bool on);
  bool is_physics_interpolated() const { return _interpolated; }
  // Blend of the global transform before the last step and now; the current
  // global transform when interpolation is off.
  Transform interpolated_global_transform(float fraction) const;
  const Transform& previous_global_transform() const { return _previous; }
  // After a teleport: draw the new place at once instead of sliding to it.
  void reset_physics_interpolation() { _previous = global_transform(); }

 private:
  friend class SceneTree;

  Transform _transform;
  Transform _previous;
  bool _visible = true;
  bool _interpolated = false;
};

}  // namespace quorl
