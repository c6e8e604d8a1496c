/*
 * Bends two-segment arms so that the hands reach given points. The constructor measures segment
 * lengths, directions and the bend normal from the skeleton's rest pose; `ik` uses them to turn a
 * target, a pole and two hand directions into local rotations for upper arm, forearm and hand. It
 * reads the global pose of the upper arm's parent, so that bone has to be posed first.
 * `grip_targets` derives hand points and directions from a gun's metadata, in the form `ik` takes.
 * The solving is done in double precision and converted to float when written to the skeleton.
 */
#include "models/arm_rig.h"

#include "models/gun_meta.h"
#include "models/gun_model.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

using glm::dmat3;
using glm::dquat;
using glm::dvec3;

constexpr double DPI = 3.14159265358979323846;
constexpr double HAND_TURN_MAX = 1.35;
// In radians, applied before the share: the forearm rolls by at most 0.7 * 2.0 = 1.4.
constexpr double TWIST_LIMIT = 2.0;
constexpr double FOREARM_SHARE = 0.7;

dvec3 d3(const Vec3& v) { return dvec3(v.x, v.y, v.z); }
Vec3 f3(const dvec3& v) { return Vec3(float(v.x), float(v.y), float(v.z)); }
Quat fq(const dquat& q) { return Quat(float(q.w), float(q.x), float(q.y), float(q.z)); }

// Some unit vector square to v (v need not be unit).
dvec3 perpendicular(const dvec3& v) {
  double len = glm::length(v);
  dvec3 u = len > 1e-12 ? v / len : dvec3(1, 0, 0);
  // Crossing with a nearly parallel axis would give almost zero, so a vector close to x is crossed
  // with y instead.
  dvec3 c = std::fabs(u.x) < 0.9 ? glm::cross(u, dvec3(1, 0, 0)) : glm::cross(u, dvec3(0, 1, 0));
  return glm::normalize(c);
}

// The fallback is returned as it is, so callers must pass a unit vector. A NaN length fails the
// comparison and takes the fallback too.
dvec3 unit_or(const dvec3& v, const dvec3& fallback) {
  double len = glm::length(v);
  return len > 1e-12 ? v / len : fallback;
}

dquat rot_of(const dmat3& m) { return glm::normalize(glm::quat_cast(m)); }

dquat axis_angle(const dvec3& axis, double phi) { return glm::angleAxis(phi, axis); }

}  // namespace

// Each pair is in the order of `ik`'s `hand` argument, and the two entries mirror each other in x.
// Asking for exactly the rest pair gives an identity hand rotation.
const std::array<ArmRig::HandDirs, 2> ArmRig::HAND_REST = {{
    {Vec3(0.1599f, -0.8851f, -0.4372f), Vec3(0.9792f, 0.0763f, 0.1882f)},
    {Vec3(-0.1599f, -0.8851f, -0.4372f), Vec3(-0.9792f, 0.0763f, 0.1882f)},
}};

const std::array<SkinnedModel::BoneRule, 7> ArmRig::BONES = {{
    {"chest", "", 0.0f},
    {"upperarm_l", "chest", 0.0f},
    {"forearm_l", "upperarm_l", MIN_SEGMENT},
    {"hand_l", "forearm_l", MIN_SEGMENT},
    {"upperarm_r", "chest", 0.0f},
    {"forearm_r", "upperarm_r", MIN_SEGMENT},
    {"hand_r", "forearm_r", MIN_SEGMENT},
}};

ArmRig::ArmRig(Skeleton3D& skeleton) : skel(&skeleton) {
  const int n = skeleton.bone_count();
  rest_pos.resize(size_t(n));
  rest_g.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    b[skeleton.bone_name(i)] = i;
    rest_pos[size_t(i)] = skeleton.bone_rest(i).origin;
    int p = skeleton.bone_parent(i);
    // Adds up origins and ignores rest rotations, so the positions hold for a skeleton whose rest
    // bones are unrotated. A parent must have a lower index than its child; otherwise the child is
    // treated as a root.
    rest_g[size_t(i)] = (p >= 0 && p < i ? rest_g[size_t(p)] : Vec3(0.0f)) + rest_pos[size_t(i)];
  }
  for (Side side : {L, R}) {
    const std::string s = side == L ? "l" : "r";
    auto u = b.find("upperarm_" + s), f = b.find("forearm_" + s), h = b.find("hand_" + s);
    // One absent bone drops the whole side; `ik` leaves an arm with a negative index alone.
    if (u == b.end() || f == b.end() || h == b.end()) continue;
    Arm& a = arm[side];
    a.u = u->second;
    a.f = f->second;
    a.h = h->second;
    dvec3 vu = d3(rest_g[size_t(a.f)] - rest_g[size_t(a.u)]);
    dvec3 vf = d3(rest_g[size_t(a.h)] - rest_g[size_t(a.f)]);
    a.a = glm::length(vu);
    a.b = glm::length(vf);
    a.ur = unit_or(vu, dvec3(0, -1, 0));
    a.fr = unit_or(vf, a.ur);
    dvec3 c = glm::cross(vu, vf);
    // An arm that is straight at rest has no bend plane, so x serves as its normal.
    a.nr = glm::length(c) > 0.0001 ? glm::normalize(c) : dvec3(1, 0, 0);
  }
}

// Builds a right-handed orthonormal basis: x along `a`, y the part of `n` square to it. Its
// transpose is therefore its inverse, which `ik` relies on. When `n` lies along `a`, any square
// axis is used.
dmat3 ArmRig::frame(const dvec3& a, const dvec3& n) {
  dvec3 x = unit_or(a, dvec3(1, 0, 0));
  dvec3 y = n - x * glm::dot(n, x);
  double len = glm::length(y);
  y = (len > 1e-9 && std::isfinite(len)) ? y / len : perpendicular(x);
  return dmat3(x, y, glm::cross(x, y));
}

// q and -q are the same rotation, hence the absolute value; the result lies in 0..pi. The clamp
// keeps rounding from pushing `acos` out of its domain.
double ArmRig::angle(const dquat& r) { return 2.0 * std::acos(std::clamp(std::fabs(r.w), 0.0, 1.0)); }

// Searches for the turn about `axis` that leaves the least rotation in `q`. Samples are about
// 0.262 apart, so the first refining step of 0.13 spans half a gap. For a pure twist of 0.2 the
// best sample is 0.262, the 0.065 step moves it to 0.197, and the smaller steps bring no gain.
double ArmRig::twist_estimate(const dvec3& axis, const dquat& q) {
  double best = 0.0, best_angle = 10.0;
  for (int i = 0; i < 24; ++i) {
    double phi = -DPI + 2.0 * DPI * i / 24.0;
    double a = angle(glm::inverse(axis_angle(axis, phi)) * q);
    if (a < best_angle) {
      best_angle = a;
      best = phi;
    }
  }
  for (double step : {0.13, 0.065, 0.032, 0.016})
    for (double sign : {-1.0, 1.0}) {
      double phi = best + sign * step;
      double a = angle(glm::inverse(axis_angle(axis, phi)) * q);
      if (a < best_angle) {
        best_angle = a;
        best = phi;
      }
    }
  return best;
}

void ArmRig::ik(Side side, const Vec3& target, const Vec3& pole, const HandDirs& hand) {
  Skeleton3D* sk = skel.get();
  const Arm& A = arm[side == L ? L : R];
  if (!sk || A.u < 0 || A.f < 0 || A.h < 0) return;
  // Checked before anything is written, so a non-finite input leaves the arm in its previous pose.
  if (!is_finite(target) || !is_finite(pole) || !is_finite(hand[0]) || !is_finite(hand[1])) return;

  // 1. shoulder and the parent's rotation
  const int parent = sk->bone_parent(A.u);
  const Transform pg = parent >= 0 ? sk->bone_global_pose(parent) : Transform();
  const dvec3 s = d3(pg.xform(sk->bone_pose_position(A.u)));
  const dmat3 P = glm::mat3_cast(rot_of(dmat3(pg.basis.orthonormalized().m)));

  // 2. reach, folded at least to the difference of the segments
  const double la = A.a, lb = A.b;
  const dvec3 to = d3(target) - s;
  const double lo = std::fabs(la - lb) + 0.01;
  // `std::clamp` needs ordered bounds, which the `max` ensures for very short segments. Stopping
  // 0.002 short of full length keeps a slight bend. Segments 0.3 and 0.25 give a range of 0.06 to
  // 0.548, so a target 0.7 away is reached for but not touched.
  const double hi = std::max(lo, la + lb - 0.002);
  const double d = std::clamp(glm::length(to), lo, hi);
  // a target at the shoulder gives no direction: keep the arm's rest one
  const dvec3 dir = unit_or(to, unit_or(P * A.ur, dvec3(0, -1, 0)));

  // 3.
  const double ca = std::clamp((la * la + d * d - lb * lb) / (2.0 * la * d), -1.0, 1.0);
  // `ca` comes from the law of cosines, for the angle at the shoulder. With segments 0.3 and 0.25
  // and a reach of 0.4, `ca` is 0.781 and `sa` 0.624, which puts the elbow 0.234 along the reach
  // and 0.187 out toward the pole.
  const double sa = std::sqrt(std::max(0.0, 1.0 - ca * ca));

  // 4. bend direction: the pole made square to the reach; a pole along the
  // reach bends toward -y, and a vertical reach then takes any square axis
  const dvec3 pl = d3(pole);
  dvec3 pd = pl - dir * glm::dot(pl, dir);
  if (glm::length(pd) > 0.0001) {
    pd = glm::normalize(pd);
  } else {
    const dvec3 down(0, -1, 0);
    pd = down - dir * glm::dot(down, dir);
    pd = glm::length(pd) > 0.0001 ? glm::normalize(pd) : perpendicular(dir);
  }

  // 5., 6.
  const dvec3 e = s + dir * (la * ca) + pd * (la * sa);
  // The wrist goes to the clamped reach, which may differ from the requested target.
  const dvec3 t = s + dir * d;
  const dvec3 ud = unit_or(e - s, dir);
  const dvec3 fd = unit_or(t - e, ud);
  dvec3 nd = glm::cross(ud, fd);
  if (glm::length(nd) > 0.0001) {
    nd = glm::normalize(nd);
  } else {
    // Nearly straight segments no longer define a bend plane, so the rest normal, carried along by
    // the parent, sets the arm's roll.
    nd = P * A.nr;
    nd -= ud * glm::dot(nd, ud);
    nd = glm::length(nd) > 0.0001 ? glm::normalize(nd) : perpendicular(ud);
  }

  // 7., 8. global rotations carrying the rest segments onto the solved ones
  const dmat3 ru = frame(ud, nd) * glm::transpose(frame(A.ur, A.nr));
  const dmat3 rf = frame(fd, nd) * glm::transpose(frame(A.fr, A.nr));
  // The transposed parent rotation turns the global result into the local one the bone stores.
  sk->set_bone_pose_rotation(A.u, fq(rot_of(glm::transpose(P) * ru)));
  const dquat lf = rot_of(glm::transpose(ru) * rf);

  // 9. what the hand must still turn relative to the forearm
  const HandDirs& rest = HAND_REST[side == L ? L : R];
  const dmat3 W = frame(d3(hand[0]), d3(hand[1])) * glm::transpose(frame(d3(rest[0]), d3(rest[1])));
  const dquat q = rot_of(glm::transpose(rf) * W);

  // 10. the forearm takes most of the wrist's twist
  const double best = twist_estimate(A.fr, q);
  // A twist of 1.0 puts 0.7 in the forearm and leaves 0.3 to the wrist. The axis is the forearm's
  // own rest direction, so this roll does not move the wrist.
  const dquat tq = axis_angle(A.fr, FOREARM_SHARE * std::clamp(best, -TWIST_LIMIT, TWIST_LIMIT));

  // 11. the hand keeps the rest, at most 1.35 rad against the forearm
  sk->set_bone_pose_rotation(A.f, fq(glm::normalize(lf * tq)));
  // Takes out the roll already given to the forearm, so the two together still produce `q` unless
  // the limit below cuts in.
  dquat hq = glm::normalize(glm::inverse(tq) * q);
  // With w positive, the vector part points along the axis of the shorter turn, as the rebuilt
  // rotation below requires.
  if (hq.w < 0.0) hq = -hq;
  const double ha = angle(hq);
  if (ha > HAND_TURN_MAX) {
    const dvec3 axis = unit_or(dvec3(hq.x, hq.y, hq.z), A.fr);
    hq = axis_angle(axis, HAND_TURN_MAX);
  }
  sk->set_bone_pose_rotation(A.h, fq(hq));
}

ArmRig::GripTargets ArmRig::grip_targets(const GunModel& gun) {
  const GunMeta& m = gun.meta();
  const bool pistol = m.flag(GunMeta::PISTOL, false);
  const Vec3 down = m.vec3(GunMeta::GRIP_DOWN, Vec3(0.0f, -0.96f, 0.28f));
  // The grip's down direction turned a quarter about x. The default gives (0, 0.28, 0.96), which
  // the next line flips to (0, -0.28, -0.96), so the result points toward -z.
  dvec3 fwd = unit_or(dvec3(0.0, down.z, -down.y), dvec3(0, 0, -1));
  if (fwd.z > 0.0) fwd = -fwd;

  GripTargets g;
  const dvec3 rl = glm::normalize(fwd + dvec3(-0.08, -0.12, 0.0));
  const dvec3 rp = glm::normalize(dvec3(-1.0, 0.05, 0.08));
  // Steps back from the contact point along both hand directions, because `ik` places the hand
  // bone's joint there, not the palm.
  g.r = f3(dvec3(0.016, -0.045, 0.035) - 0.07 * rl - 0.024 * rp);
  g.r_hand = {f3(rl), f3(rp)};

  dvec3 lk, lp, l;
  // The pistol test comes first, so a pistol's own fore grip entry would be ignored. Its left hand
  // sits close to the right one.
  if (pistol) {
    lk = glm::normalize(dvec3(0.12, -0.38, -0.92));
    lp = glm::normalize(dvec3(0.78, 0.6, 0.1));
    l = dvec3(-0.018, -0.062, 0.004) - 0.07 * lk - 0.03 * lp;
  } else if (m.has(GunMeta::FORE_GRIP)) {
    lk = glm::normalize(dvec3(0.08, -0.12, -1.0));
    lp = glm::normalize(dvec3(1.0, 0.05, 0.08));
    l = d3(m.vec3(GunMeta::FORE_GRIP)) + dvec3(-0.016, -0.045, 0.004) - 0.07 * lk - 0.024 * lp;
  } else {
    lk = glm::normalize(dvec3(0.06, 0.3, -0.95));
    lp = glm::normalize(dvec3(1.0, 0.18, 0.0));
    // Guns with neither trait are held at the metadata's height and depth, or at 0.04 and -0.25
    // when those entries are absent.
    l = dvec3(-0.024, m.real(GunMeta::HG_Y, 0.04), m.real(GunMeta::HG_Z, -0.25)) - 0.064 * lk - 0.028 * lp;
  }
  g.l = f3(l);
  g.l_hand = {f3(lk), f3(lp)};
  return g;
}

}  // namespace quorl
