/*
 * Poses the arms of a small hand-built skeleton with the solver and reads the result back from the
 * bones, so the checks judge the written pose. A typical test gives ik a target, a pole and two
 * wanted hand directions, then looks at joint positions, segment lengths or rotations. The static
 * helpers for frames and twist are tested alone and also serve to derive expected values. The grip
 * tests at the end need no skeleton: they turn a gun's metadata into hand positions and directions
 * and compare them with fixed numbers.
 */
#include "models/arm_rig.h"

#include "models/gun_meta.h"
#include "models/gun_model.h"
#include "models/gun_models.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl {
namespace {

using glm::dmat3;
using glm::dquat;
using glm::dvec3;

constexpr double DPI = 3.14159265358979323846;

void expect_near3(const Vec3& a, const Vec3& b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

dvec3 d3(const Vec3& v) { return dvec3(v.x, v.y, v.z); }

// A chest with two arms hanging straight down (upper arm 0.3, forearm 0.27)
// or, bent, with the forearm slightly forward.
struct Rig {
  // Declared before the rig and so destroyed after it, because the rig goes on writing poses into
  // this skeleton.
  Skeleton3D skel;
  std::unique_ptr<ArmRig> rig;
  explicit Rig(bool bent = false) {
    int chest = skel.add_bone("chest", -1, Transform(Vec3(0.0f, 1.3f, 0.0f)));
    // The shoulders end up at height 1.3 + 0.1 = 1.4 and 0.18 to either side; the tests'
    // `shoulder` constants repeat these numbers and must change with them.
    for (float side : {-1.0f, 1.0f}) {
      const std::string s = side < 0 ? "l" : "r";
      int u = skel.add_bone("upperarm_" + s, chest, Transform(Vec3(0.18f * side, 0.1f, 0.0f)));
      int f = skel.add_bone("forearm_" + s, u, Transform(Vec3(0.0f, -0.3f, 0.0f)));
      skel.add_bone("hand_" + s, f, Transform(Vec3(0.0f, -0.27f, bent ? -0.05f : 0.0f)));
    }
    // Comes after the last bone, since the rig takes its bone lookup and rest geometry from the
    // skeleton on construction.
    rig = std::make_unique<ArmRig>(skel);
  }
  int bone(const char* n) const { return rig->b.at(n); }
  Vec3 at(const char* n) const { return skel.bone_global_pose(bone(n)).origin; }
  Basis global_basis(const char* n) const { return skel.bone_global_pose(bone(n)).basis; }
  // Looks at rotations as well as positions: the hand is the last bone of its chain, so a NaN in
  // its rotation would not show in any bone's position.
  bool pose_finite() const {
    for (int i = 0; i < skel.bone_count(); ++i) {
      Quat q = skel.bone_pose_rotation(i);
      if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
      if (!is_finite(skel.bone_global_pose(i).origin)) return false;
    }
    return true;
  }
};

// The rest directions of a hand, knuckles first and palm second, the same order in which ik takes
// the wanted ones.
const ArmRig::HandDirs& rest(ArmRig::Side s) { return ArmRig::HAND_REST[s]; }

TEST(ArmRig, RestGeometryFromSummedOffsets) {
  Rig r(true);
  const ArmRig::Arm& a = r.rig->arm[ArmRig::R];
  EXPECT_NEAR(a.a, 0.3, 1e-6);
  EXPECT_NEAR(a.b, std::hypot(0.27, 0.05), 1e-6);
  // The offsets add up down the chain: 1.3 + 0.1 - 0.3 - 0.27 = 0.83 in height, and the bent
  // forearm brings the -0.05 in z.
  expect_near3(r.rig->rest_g[size_t(r.bone("hand_r"))], Vec3(0.18f, 0.83f, -0.05f), 1e-6f, "rest_g");
  // bend normal: cross of upper arm (0,-0.3,0) and forearm (0,-0.27,-0.05) points along +x
  EXPECT_NEAR(a.nr.x, 1.0, 1e-6);
  // a straight arm has no bend plane: the fallback normal
  Rig straight;
  EXPECT_NEAR(straight.rig->arm[ArmRig::L].nr.x, 1.0, 1e-9);
  EXPECT_EQ(straight.rig->arm[ArmRig::L].u, straight.bone("upperarm_l"));
}

TEST(ArmRig, ReachesReachableTargetsAndClampsTheRest) {
  const Vec3 shoulder(0.18f, 1.4f, 0.0f);
  const float full = 0.3f + 0.27f;
  struct Case {
    Vec3 offset;
    float expect_dist;  // < 0: reach the target itself
  } cases[] = {
      {{0.05f, -0.3f, -0.25f}, -1.0f},
      {{0.0f, 0.1f, -0.45f}, -1.0f},
      {{-0.2f, -0.1f, -0.1f}, -1.0f},
      {{0.3f, -1.5f, -1.0f}, full - 0.002f},          // too far: stretched, 2 mm short
      {{0.0f, 0.0f, -0.02f}, (0.3f - 0.27f) + 0.01f},  // too close: folded
  };
  for (const Case& c : cases) {
    // A fresh rig for each case keeps an earlier pose from helping or spoiling the next.
    Rig r;
    const Vec3 target = shoulder + c.offset;
    r.rig->ik(ArmRig::R, target, Vec3(0.7f, -1.0f, 0.35f), rest(ArmRig::R));
    ASSERT_TRUE(r.pose_finite());
    const Vec3 hand = r.at("hand_r");
    expect_near3(r.at("upperarm_r"), shoulder, 1e-5f, "shoulder stays");
    if (c.expect_dist < 0) {
      expect_near3(hand, target, 2e-4f, "hand on target");
    } else {
      EXPECT_NEAR(glm::length(hand - shoulder), c.expect_dist, 2e-4f);
      // along the line to the target
      const Vec3 dir = glm::normalize(c.offset);
      // Clamping may change only the distance, not the direction, or an arm stretched for a far
      // target would point past it.
      expect_near3(glm::normalize(hand - shoulder), dir, 1e-3f, "toward the target");
    }
    // segment lengths hold
    EXPECT_NEAR(glm::length(r.at("forearm_r") - shoulder), 0.3f, 1e-4f);
    // The solver may only turn bones. A hand that reached its target by moving a joint would fail
    // here.
    EXPECT_NEAR(glm::length(hand - r.at("forearm_r")), 0.27f, 1e-4f);
  }
}

// With sides of 0.3, 0.27 and a reach of 0.4, the elbow stands about 0.20 off the line from
// shoulder to hand, so the limit of 0.1 leaves room while still telling the directions apart.
TEST(ArmRig, ElbowBendsTowardThePole) {
  Rig r;
  const Vec3 shoulder(0.18f, 1.4f, 0.0f);
  const Vec3 target = shoulder + Vec3(0.0f, 0.0f, -0.4f);
  r.rig->ik(ArmRig::R, target, Vec3(0.0f, -1.0f, 0.0f), rest(ArmRig::R));
  EXPECT_LT(r.at("forearm_r").y, shoulder.y - 0.1f);
  // The same rig is solved again on purpose: the new pole must replace the earlier bend and not
  // add to it.
  r.rig->ik(ArmRig::R, target, Vec3(1.0f, 0.0f, 0.0f), rest(ArmRig::R));
  EXPECT_GT(r.at("forearm_r").x, shoulder.x + 0.1f);
  // only the side asked for moves
  for (const char* b : {"upperarm_l", "forearm_l", "hand_l", "chest"}) {
    // A rotation by nothing has w = 1 or w = -1, as a quaternion and its negative are the same
    // turn, hence the absolute value.
    Quat q = r.skel.bone_pose_rotation(r.bone(b));
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f) << b;
  }
}

TEST(ArmRig, HandTakesTheWantedOrientation) {
  Rig r;
  const Vec3 shoulder(0.18f, 1.4f, 0.0f);
  // a modest turn of the rest hand about an oblique axis
  const Basis turn = Basis::from_axis_angle(glm::normalize(Vec3(0.3f, 1.0f, 0.2f)), 0.4f);
  const ArmRig::HandDirs want = {turn.xform(rest(ArmRig::R)[0]), turn.xform(rest(ArmRig::R)[1])};
  r.rig->ik(ArmRig::R, shoulder + Vec3(0.05f, -0.35f, -0.2f), Vec3(0.7f, -1.0f, 0.35f), want);
  // The bones have no rotation at rest, so the hand's global basis maps a rest direction straight
  // onto the wanted one. One direction would leave the turn about itself open; the two together
  // fix the orientation.
  const Basis hb = r.global_basis("hand_r");
  expect_near3(hb.xform(rest(ArmRig::R)[0]), want[0], 1e-4f, "knuckles");
  expect_near3(hb.xform(rest(ArmRig::R)[1]), want[1], 1e-4f, "palm");
}

TEST(ArmRig, TwistEstimateAndForearmShare) {
  const dvec3 axis = glm::normalize(dvec3(0.1, -1.0, 0.2));
  struct Case {
    double twist, estimate;
  } cases[] = {{0.5, 0.5076}, {1.0, 0.9982}, {2.5, 2.504}, {DPI - 0.01, -3.158}, {0.0, 0.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(ArmRig::twist_estimate(axis, glm::angleAxis(c.twist, axis)), c.estimate, 1e-3) << c.twist;
}

// A pure twist of the wanted hand about the forearm: the forearm takes 70 %
// of the (limited) estimate, the hand the rest, cut to 1.35 rad.
TEST(ArmRig, ForearmTakesPartOfAPureTwist) {
  const Vec3 shoulder(0.18f, 1.4f, 0.0f);
  const Vec3 target = shoulder + Vec3(0.05f, -0.3f, -0.25f);
  const Vec3 pole(0.7f, -1.0f, 0.35f);
  struct Case {
    double twist, forearm, hand;
  } cases[] = {{0.0, 0.0, 0.0}, {0.5, 0.3553, 0.5 - 0.3553}, {1.0, 0.6987, 1.0 - 0.6987},
               {2.5, 1.4, 1.1},  {DPI - 0.01, -1.4, 1.35}};
  // The estimate is limited to 2 rad before the 70 % is taken. A twist of 2.5 gives 0.7 * 2 = 1.4
  // for the forearm and leaves 1.1 for the hand. Near the half turn the estimate is negative, so
  // the forearm goes to -1.4; the rest, 3.13 + 1.4 = 4.53, is 1.75 the short way round and is cut
  // to 1.35.
  for (const Case& c : cases) {
    Rig r;
    // This first solve only serves to find the joints. Twisting the hand does not move them, so
    // they also hold for the second solve with the same target and pole.
    r.rig->ik(ArmRig::R, target, pole, rest(ArmRig::R));
    const ArmRig::Arm& A = r.rig->arm[ArmRig::R];
    // the untwisted forearm rotation, from the solved joint positions
    const dvec3 s = d3(r.at("upperarm_r")), e = d3(r.at("forearm_r")), t = d3(r.at("hand_r"));
    const dvec3 ud = glm::normalize(e - s), fd = glm::normalize(t - e);
    const dvec3 nd = glm::normalize(glm::cross(ud, fd));
    // The transpose serves as the inverse, which is right only because frame() returns orthonormal
    // columns.
    const dmat3 rf = ArmRig::frame(fd, nd) * glm::transpose(ArmRig::frame(A.fr, A.nr));
    // The twist is applied before the bend, so it turns the hand about the forearm itself and asks
    // for no wrist bend.
    const dmat3 W = rf * glm::mat3_cast(glm::angleAxis(c.twist, A.fr));
    const ArmRig::HandDirs want = {Vec3(W * d3(rest(ArmRig::R)[0])), Vec3(W * d3(rest(ArmRig::R)[1]))};
    r.rig->ik(ArmRig::R, target, pole, want);
    ASSERT_TRUE(r.pose_finite());

    const dmat3 fg(glm::mat3(r.global_basis("forearm_r").m));
    // Taking the bend out first leaves the twist alone. Up to 1.4 rad, w is the largest component,
    // which quat_cast makes positive, so the signed angle below cannot be off by a full turn.
    const dquat tq = glm::normalize(glm::quat_cast(glm::transpose(rf) * fg));
    const double signed_twist = 2.0 * std::atan2(glm::dot(dvec3(tq.x, tq.y, tq.z), A.fr), tq.w);
    EXPECT_NEAR(signed_twist, c.forearm, 2e-3) << c.twist;
    const Quat hq = r.skel.bone_pose_rotation(r.bone("hand_r"));
    // The hand's column in the table is the size of its turn, without a sign.
    EXPECT_NEAR(ArmRig::angle(dquat(hq.w, hq.x, hq.y, hq.z)), c.hand, 2e-3) << c.twist;
    if (c.twist == 0.0) {
      // no twist: the forearm's rotation is exactly the bend
      for (int col = 0; col < 3; ++col) expect_near3(Vec3(fg[col]), Vec3(rf[col]), 1e-5f, "bend only");
    }
  }
}

// Each right-arm case makes a vector vanish that has to be normalized: a reach or pole of length
// zero, or the cross product of a pole parallel to the reach. Dividing by that length would spread
// NaN through the pose.
TEST(ArmRig, DegenerateTargetsStayFinite) {
  const Vec3 shoulder(0.18f, 1.4f, 0.0f);
  struct Case {
    const char* what;
    Vec3 target, pole;
  } cases[] = {
      {"target at the shoulder", shoulder, Vec3(0.7f, -1.0f, 0.35f)},
      {"vertical arm, default pole", shoulder + Vec3(0.0f, -0.4f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)},
      {"vertical arm up, pole along it", shoulder + Vec3(0.0f, 0.4f, 0.0f), Vec3(0.0f, 1.0f, 0.0f)},
      {"pole along the reach", shoulder + Vec3(0.0f, 0.0f, -0.4f), Vec3(0.0f, 0.0f, -1.0f)},
      {"zero pole", shoulder + Vec3(0.1f, -0.2f, -0.3f), Vec3(0.0f)},
      {"straight down, stretched", shoulder + Vec3(0.0f, -3.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    Rig r;
    r.rig->ik(ArmRig::R, c.target, c.pole, rest(ArmRig::R));
    EXPECT_TRUE(r.pose_finite()) << c.what;
    // a parallel pair of hand directions is no orientation, still no NaN
    r.rig->ik(ArmRig::L, c.target, c.pole, {Vec3(0, -1, 0), Vec3(0, -1, 0)});
    EXPECT_TRUE(r.pose_finite()) << c.what;
  }
  // the reach still holds where the target can be reached
  Rig r;
  // Here the pole is parallel to the reach, but the distance of 0.4 is within range, so a fallback
  // bend must still bring the hand to the target.
  r.rig->ik(ArmRig::R, shoulder + Vec3(0.0f, -0.4f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), rest(ArmRig::R));
  expect_near3(r.at("hand_r"), shoulder + Vec3(0.0f, -0.4f, 0.0f), 2e-4f, "vertical reach");
  // a pole along the reach bends the elbow downward
  r.rig->ik(ArmRig::R, shoulder + Vec3(0.0f, 0.0f, -0.4f), Vec3(0.0f, 0.0f, -1.0f), rest(ArmRig::R));
  EXPECT_LT(r.at("forearm_r").y, shoulder.y - 0.05f);
  // non-finite input writes nothing
  Rig n;
  n.rig->ik(ArmRig::R, Vec3(NAN, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), rest(ArmRig::R));
  // Exact equality is meant: the bone must still hold its untouched identity rotation, which is
  // why this uses a new rig.
  EXPECT_EQ(n.skel.bone_pose_rotation(n.bone("upperarm_r")), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The target is given in the skeleton's space while bone rotations are relative to the parent, so
// the solver has to allow for the chest's current turn and not its rest pose.
TEST(ArmRig, FollowsTheChestPose) {
  Rig r;
  const Quat turn = glm::angleAxis(0.6f, Vec3(0.0f, 1.0f, 0.0f));
  r.skel.set_bone_pose_rotation(r.bone("chest"), turn);
  // Read after the turn, which swings the shoulder to about (0.149, 1.4, -0.102); the rest
  // position would put the target elsewhere.
  const Vec3 shoulder = r.at("upperarm_r");
  const Vec3 target = shoulder + Vec3(-0.1f, -0.25f, -0.3f);
  r.rig->ik(ArmRig::R, target, Vec3(0.7f, -1.0f, 0.35f), rest(ArmRig::R));
  expect_near3(r.at("hand_r"), target, 2e-4f, "hand on target under a turned chest");
}

// A side without forearm and hand is skipped as a whole: the upper arm that does exist, bone 1,
// keeps its identity rotation.
TEST(ArmRig, MissingBonesLeaveTheSideAlone) {
  Skeleton3D skel;
  int chest = skel.add_bone("chest", -1, Transform());
  skel.add_bone("upperarm_r", chest, Transform(Vec3(0.2f, 0.0f, 0.0f)));
  ArmRig rig(skel);
  EXPECT_EQ(rig.arm[ArmRig::R].h, -1);
  rig.ik(ArmRig::R, Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), ArmRig::HAND_REST[ArmRig::R]);
  EXPECT_EQ(skel.bone_pose_rotation(1), Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(ArmRig, FrameIsOrthonormal) {
  // The inputs are perpendicular but not of unit length, so the function has to normalize both.
  const dmat3 f = ArmRig::frame(dvec3(0, 0, -2), dvec3(0.3, 1, 0));
  EXPECT_NEAR(f[0].z, -1.0, 1e-12);
  EXPECT_NEAR(glm::dot(f[0], f[1]), 0.0, 1e-12);
  EXPECT_NEAR(glm::length(f[1]), 1.0, 1e-12);
  const dvec3 z = glm::cross(f[0], f[1]);
  EXPECT_NEAR(glm::length(f[2] - z), 0.0, 1e-12);
  // parallel input: still a basis
  const dmat3 g = ArmRig::axes(dvec3(0, 1, 0), dvec3(0, 2, 0));
  // A determinant of +1 rules out both a collapsed basis, which the zero cross product of parallel
  // inputs would give, and a mirrored one.
  EXPECT_NEAR(glm::determinant(g), 1.0, 1e-9);
}

// --- grip targets

std::unique_ptr<GunModel> with_meta(std::initializer_list<std::pair<const char*, Value>> values) {
  // A model carrying only the listed values, so whatever else grip_targets needs has to come from
  // its own defaults.
  auto g = std::make_unique<GunModel>();
  for (auto& [k, v] : values) g->meta().set(k, v);
  return g;
}

TEST(ArmRigGrip, DefaultGripAxisAndHandguard) {
  std::unique_ptr<GunModel> rifle = GunModels::build_low("karn7");
  // Guards the premise of the test: if this gun got a grip axis of its own, the numbers below
  // would no longer check the default.
  ASSERT_FALSE(rifle->meta().has(GunMeta::GRIP_DOWN));
  const double hg_z = rifle->meta().real(GunMeta::HG_Z);
  const ArmRig::GripTargets g = ArmRig::grip_targets(*rifle);
  expect_near3(g.r, Vec3(0.0453f, -0.0194f, 0.0975f), 2e-4f, "r");
  expect_near3(g.r_hand[0], Vec3(-0.0767f, -0.3835f, -0.9204f), 2e-4f, "r knuckles");
  expect_near3(g.r_hand[1], Vec3(-0.9956f, 0.0498f, 0.0796f), 2e-4f, "r palm");
  // the handguard hold from below, at the gun's hg_z
  const Vec3 lk = glm::normalize(Vec3(0.06f, 0.3f, -0.95f)), lp = glm::normalize(Vec3(1.0f, 0.18f, 0.0f));
  expect_near3(g.l, Vec3(-0.024f, 0.04f, float(hg_z)) - 0.064f * lk - 0.028f * lp, 2e-4f, "l");
  // The same hold with plain numbers, which also checks the formula above: in z, -0.4345 + 0.064 *
  // 0.952 = -0.3736.
  auto low = with_meta({{GunMeta::HG_Z, -0.4345}});
  expect_near3(ArmRig::grip_targets(*low).l, Vec3(-0.0554f, 0.0158f, -0.3736f), 2e-4f, "low rifle l");
}

TEST(ArmRigGrip, PistolAndForeGrip) {
  // The far-off handguard value is a decoy: a pistol's second hand belongs at the grip, so -0.9
  // must leave no trace in the result.
  auto pistol = with_meta({{GunMeta::PISTOL, true}, {GunMeta::HG_Z, -0.9}});
  expect_near3(ArmRig::grip_targets(*pistol).l, Vec3(-0.0500f, -0.0537f, 0.0652f), 2e-4f, "pistol l");
  auto compact = with_meta({{GunMeta::FORE_GRIP, Vec3(0.0f, -0.03f, -0.148f)}});
  const ArmRig::GripTargets g = ArmRig::grip_targets(*compact);
  expect_near3(g.l, Vec3(-0.0454f, -0.0679f, -0.0766f), 2e-4f, "fore grip l");
  expect_near3(g.l_hand[0], glm::normalize(Vec3(0.08f, -0.12f, -1.0f)), 1e-5f, "fore grip knuckles");
  // a grip axis that leans the other way still gives a forward direction toward the muzzle
  auto back = with_meta({{GunMeta::GRIP_DOWN, Vec3(0.0f, -0.96f, -0.28f)}});
  // Only the sign is checked. The muzzle lies toward -z, and a direction merely perpendicular to
  // the grip axis could as well point back at the shooter.
  EXPECT_LT(ArmRig::grip_targets(*back).r_hand[0].z, 0.0f);
}

}  // namespace
}  // namespace quorl
