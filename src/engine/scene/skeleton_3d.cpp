/*
 * Stores bones in one flat array, each parent at a lower index than its children, and derives
 * skeleton-space transforms by multiplying local ones along those links. A pose is kept as
 * separate position, rotation and scale, and becomes a transform only when asked for. Every
 * accepted write, including adding a bone, raises the revision that caches compare against.
 */
#include "engine/scene/skeleton_3d.h"

namespace quorl {
namespace {
// bone_name returns a reference, so a bad index needs a string that outlives the call.
const std::string EMPTY;
}

int Skeleton3D::add_bone(std::string name, int parent, const Transform& rest) {
  // Since only existing indices pass, parent links strictly decrease and cannot loop. With 3
  // bones, parent may be -1 to 2 and the new bone becomes 3.
  if (parent < -1 || parent >= bone_count()) return -1;
  if (find_bone(name) >= 0) return -1;
  Bone b;
  b.name = std::move(name);
  b.parent = parent;
  b.rest = rest;
  b.pos = rest.origin;
  b.rot = rest.basis.to_quat();
  b.scale = rest.basis.scale();
  _bones.push_back(std::move(b));
  ++_pose_rev;
  return bone_count() - 1;
}

int Skeleton3D::find_bone(std::string_view name) const {
  for (size_t i = 0; i < _bones.size(); ++i)
    if (_bones[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Skeleton3D::bone_name(int i) const { return _valid(i) ? _bones[size_t(i)].name : EMPTY; }
int Skeleton3D::bone_parent(int i) const { return _valid(i) ? _bones[size_t(i)].parent : -1; }
Transform Skeleton3D::bone_rest(int i) const { return _valid(i) ? _bones[size_t(i)].rest : Transform(); }

Vec3 Skeleton3D::bone_pose_position(int i) const { return _valid(i) ? _bones[size_t(i)].pos : Vec3(0.0f); }
Quat Skeleton3D::bone_pose_rotation(int i) const {
  return _valid(i) ? _bones[size_t(i)].rot : Quat(1.0f, 0.0f, 0.0f, 0.0f);
}
Vec3 Skeleton3D::bone_pose_scale(int i) const { return _valid(i) ? _bones[size_t(i)].scale : Vec3(1.0f); }

void Skeleton3D::set_bone_pose_position(int i, const Vec3& p) {
  if (!_valid(i)) return;
  _bones[size_t(i)].pos = p;
  ++_pose_rev;
}

void Skeleton3D::set_bone_pose_rotation(int i, const Quat& q) {
  if (!_valid(i)) return;
  // Stored at unit length; glm turns a zero quaternion into the identity.
  _bones[size_t(i)].rot = glm::normalize(q);
  ++_pose_rev;
}

void Skeleton3D::set_bone_pose_scale(int i, const Vec3& s) {
  if (!_valid(i)) return;
  _bones[size_t(i)].scale = s;
  ++_pose_rev;
}

Transform Skeleton3D::bone_pose(int i) const {
  if (!_valid(i)) return {};
  const Bone& b = _bones[size_t(i)];
  // Scale acts first, along the bone's own axes, then rotation, then position.
  return {Basis::from_quat(b.rot) * Basis::from_scale(b.scale), b.pos};
}

Transform Skeleton3D::bone_global_pose(int i) const {
  if (!_valid(i)) return {};
  Transform t = bone_pose(i);
  // Ancestors multiply from the left: for a chain 0, 1, 2, bone 2 gets pose(0) * pose(1) *
  // pose(2).
  for (int p = _bones[size_t(i)].parent; p >= 0; p = _bones[size_t(p)].parent) t = bone_pose(p) * t;
  return t;
}

Transform Skeleton3D::bone_global_rest(int i) const {
  if (!_valid(i)) return {};
  Transform t = _bones[size_t(i)].rest;
  for (int p = _bones[size_t(i)].parent; p >= 0; p = _bones[size_t(p)].parent) t = _bones[size_t(p)].rest * t;
  return t;
}

void Skeleton3D::global_poses(std::vector<Transform>& out) const {
  out.resize(_bones.size());
  for (size_t i = 0; i < _bones.size(); ++i) {
    Transform t = bone_pose(int(i));
    int p = _bones[i].parent;
    // The parent's entry is already final because p < i, so each bone costs one multiply instead
    // of a walk to its root.
    out[i] = p >= 0 ? out[size_t(p)] * t : t;
  }
}

void Skeleton3D::reset_pose() {
  for (Bone& b : _bones) {
    b.pos = b.rest.origin;
    b.rot = b.rest.basis.to_quat();
    b.scale = b.rest.basis.scale();
  }
  ++_pose_rev;
}

}  // namespace quorl
