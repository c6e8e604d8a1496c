// Skeleton3D: the bones of a skinned model, CPU side. Each bone has a name, a
// parent (or -1 for a root), a rest transform relative to its parent and a
// pose (position, rotation, scale) relative to its parent that starts at the
// rest. Bones are stored parents first, which `add_bone` enforces, so a
// global pose is one walk up the chain.
//
// Global poses are in the skeleton's own space (this node's local frame).
#pragma once

#include "engine/math/transform.h"
#include "engine/scene/node3d.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Skeleton3D : public Node3D {
 public:
  explicit Skeleton3D(std::string name = "Skeleton3D") : Node3D(std::move(name)) {}

  // building
  // Appends a bone; `parent` must be -1 or an existing bone. Returns its
  // index, or -1 when the parent is out of range or the name is taken.
  int add_bone(std::string name, int parent, const Transform& rest);

  // queries
  int bone_count() const { return static_cast<int>(_bones.size()); }
  // Index of the bone with this name, -1 when there is none.
  int find_bone(std::string_view name) const;
  // For an index out of range: empty name, parent -1, identity transforms.
  const std::string& bone_name(int i) const;
  int bone_parent(int i) const;
  Transform bone_rest(int i) const;

  // pose (relative to the parent); writes to a bone out of range are ignored
  Vec3 bone_pose_position(int i) const;
  Quat bone_pose_rotation(int i) const;
  Vec3 bone_pose_scale(int i) const;
  void set_bone_pose_position(int i, const Vec3& p);
  void set_bone_pose_rotation(int i, const Quat& q);
  void set_bone_pose_scale(int i, const Vec3& s);
  Transform bone_pose(int i) const;
  // The pose of bone i in skeleton space (its parents' poses applied).
  Transform bone_global_pose(int i) const;
  // The rest of bone i in skeleton space.
  Transform bone_global_rest(int i) const;
  // Every bone's global pose in one pass (parents come first).
  void global_poses(std::vector<Transform>& out) const;
  void reset_pose();

  // Bumped by every pose write, for whoever caches skinned results.
  uint64_t pose_revision() const { return _pose_rev; }

 private:
  struct Bone {
    std::string name;
    int parent = -1;
    Transform rest;
    Vec3 pos{0.0f};
    Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
  };
  bool _valid(int i) const { return i >= 0 && i < bone_count(); }

  std::vector<Bone> _bones;
  uint64_t _pose_rev = 0;
};

}  // namespace quorl
