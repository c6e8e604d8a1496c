// ArmRig: two-bone inverse kinematics for the two arms of one skeleton (the
// skinned soldier's, the first-person arms'). `ik` puts a hand bone at a
// target with a wanted orientation, bends the elbow toward a pole and lets
// the forearm take part of the wrist's twist. It writes only pose rotations,
// computed from the parent's current pose, so whatever poses the chest runs
// first.
//
// The skeleton needs "chest" and, per side letter, "upperarm_", "forearm_"
// and "hand_" (hand under forearm under upper arm under chest), parents
// before children, rest rotations of identity: all rest geometry is the sum
// of rest offsets. A side whose bones are missing is left alone.
#pragma once

#include "engine/math/math.h"
#include "engine/scene/node_ref.h"
#include "engine/scene/skeleton_3d.h"
#include "models/skinned_model.h"

#include <array>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class GunModel;

class ArmRig {
 public:
  enum Side : int { L = 0, R = 1 };
  // [knuckle direction, palm direction]: wrist toward the fingers, and where
  // the palm faces.
  using HandDirs = std::array<Vec3, 2>;
  // The hands at rest, in skeleton space, indexed by Side.
  static const std::array<HandDirs, 2> HAND_REST;

  // Hand targets in gun space: the wrist points and hand directions.
  struct GripTargets {
    Vec3 r{0.0f};
    HandDirs r_hand{};
    Vec3 l{0.0f};
    HandDirs l_hand{};
  };

  struct Arm {
    int u = -1, f = -1, h = -1;  // upper arm, forearm, hand bones
    double a = 0.0, b = 0.0;     // upper arm and forearm lengths
    glm::dvec3 ur{0.0}, fr{0.0}, nr{1.0, 0.0, 0.0};  // rest directions and bend normal
  };

  // The bones a skinned model must have for the rig, with their parents;
  // arm segments shorter than 1 cm could not bend.
  static constexpr float MIN_SEGMENT = 0.01f;
  static const std::array<SkinnedModel::BoneRule, 7> BONES;

  explicit ArmRig(Skeleton3D& skeleton);

  NodeRef<Skeleton3D> skel;
  std::map<std::string, int, std::less<>> b;
  std::vector<Vec3> rest_pos;  // per bone, relative to the parent
  std::vector<Vec3> rest_g;    // per bone, summed from the root
  std::array<Arm, 2> arm;      // indexed by Side

  // `target` a point and `pole` a direction in skeleton space, `hand` the
  // wanted hand directions in skeleton space. Non-finite input is ignored.
  void ik(Side side, const Vec3& target, const Vec3& pole, const HandDirs& hand);

  static GripTargets grip_targets(const GunModel& gun);

  // The orthonormal basis with x = unit(a), y = n made square to x, z = x × y.
  // Degenerate input takes a perpendicular fallback instead of NaN.
  static glm::dmat3 frame(const glm::dvec3& a, const glm::dvec3& n);
  static glm::dmat3 axes(const glm::dvec3& x_dir, const glm::dvec3& y_dir) { return frame(x_dir, y_dir); }

  // Rotation angle of a unit quaternion, 0 to π.
  static double angle(const glm::dquat& r);
  // The twist about `axis` that best explains the turn `q`: a coarse sweep
  // of 24 angles, then a greedy refinement.
  static double twist_estimate(const glm::dvec3& axis, const glm::dquat& q);
};

}  // namespace quorl
