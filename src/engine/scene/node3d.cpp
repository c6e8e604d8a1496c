/*
 * Places nodes in 3D by combining local transforms up the parent chain on each call, so nothing is
 * cached and no change needs propagating. Plain nodes in between are skipped through `_as_node3d`.
 * Only interpolation involves the tree, which keeps a list of the nodes whose earlier transform it
 * records.
 */
#include "engine/scene/node3d.h"

#include "engine/scene/scene_tree.h"

namespace quorl {

Node3D::~Node3D() {
  // ~Node cleans up the rest, but by then this is no longer a Node3D.
  if (tree() && _interpolated) tree()->_set_interpolated(this, false);
  // Children still attached are destroyed later, in ~Node; their walks up the tree must not find
  // this half-destroyed part.
  _as_node3d = nullptr;
}

void Node3D::set_rotation(const Vec3& euler) {
  Vec3 s = scale();
  _transform.basis = Basis(Basis::from_euler(euler).m * Basis::from_scale(s).m);
}

void Node3D::set_scale(const Vec3& s) {
  _transform.basis = Basis(_transform.basis.orthonormalized().m * Basis::from_scale(s).m);
}

Transform Node3D::parent_global_transform() const {
  for (const Node* p = parent(); p; p = p->parent())
    if (const Node3D* p3 = p->_as_node3d) return p3->global_transform();
  return Transform();
}

Transform Node3D::global_transform() const {
  Transform t = _transform;
  // Each ancestor multiplies on the left, so the nearest one applies first.
  for (const Node* p = parent(); p; p = p->parent())
    if (const Node3D* p3 = p->_as_node3d) t = p3->_transform * t;
  return t;
}

Vec3 Node3D::global_position() const {
  Vec3 o = _transform.origin;
  for (const Node* p = parent(); p; p = p->parent())
    if (const Node3D* p3 = p->_as_node3d) o = p3->_transform.xform(o);
  return o;
}

void Node3D::set_global_transform(const Transform& t) { _transform = parent_global_transform().inverse() * t; }

void Node3D::set_global_position(const Vec3& p) {
  Transform g = global_transform();
  g.origin = p;
  set_global_transform(g);
}

bool Node3D::is_visible_in_tree() const {
  if (!is_inside_tree()) return false;
  for (const Node* n = this; n; n = n->parent())
    if (const Node3D* n3 = n->_as_node3d; n3 && !n3->_visible) return false;
  return true;
}

void Node3D::set_physics_interpolated(bool on) {
  if (on == _interpolated) return;
  _interpolated = on;
  // Outside a tree only the flag is kept; the tree registers the node when it enters.
  if (tree()) tree()->_set_interpolated(this, on);
}

Transform Node3D::interpolated_global_transform(float fraction) const {
  Transform now = global_transform();
  if (!_interpolated) return now;
  return _previous.interpolate_with(now, clampf(fraction, 0.0f, 1.0f));
}

}  // namespace quorl
