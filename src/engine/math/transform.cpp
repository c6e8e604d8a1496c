/*
 * Builds rotation and scale matrices from angles, axes and directions, reads Euler angles back,
 * and inverts or blends whole transforms. Matrices are indexed m[column][row] and multiply a
 * vector from the left. A zero axis or direction gives identity.
 */
#include "engine/math/transform.h"

#include <cmath>

namespace quorl {

Basis Basis::from_euler(const Vec3& e) {
  return from_axis_angle({0, 1, 0}, e.y) * from_axis_angle({1, 0, 0}, e.x) * from_axis_angle({0, 0, 1}, e.z);
}

Basis Basis::from_axis_angle(const Vec3& axis, float angle) {
  Vec3 a = safe_normalized(axis);
  if (a == Vec3(0.0f)) return Basis();
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  // Right-handed: about y, +z turns toward +x.
  Mat3 r;
  r[0] = {t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y};
  r[1] = {t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x};
  r[2] = {t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c};
  return Basis(r);
}

Basis Basis::from_scale(const Vec3& s) {
  Mat3 r(0.0f);
  r[0][0] = s.x;
  r[1][1] = s.y;
  r[2][2] = s.z;
  return Basis(r);
}

Basis Basis::looking_at(const Vec3& dir, const Vec3& up) {
  Vec3 z = -safe_normalized(dir);
  if (z == Vec3(0.0f)) return Basis();
  Vec3 x = safe_normalized(glm::cross(up, z));
  // When up is parallel to dir the cross product vanishes and +z takes its place: dir (0, 1, 0)
  // gives z = (0, -1, 0) and x = (1, 0, 0).
  if (x == Vec3(0.0f)) x = safe_normalized(glm::cross(Vec3(0, 0, 1), z));
  if (x == Vec3(0.0f)) x = Vec3(1, 0, 0);
  Vec3 y = glm::cross(z, x);
  return Basis(x, y, z);
}

Vec3 Basis::to_euler() const {
  // m[col][row]; for Ry*Rx*Rz: row1 col2 = -sin x.
  float m12 = m[2][1];
  // Beyond this cos x is almost zero, so both atan2 calls would work on rounding noise.
  if (m12 < 0.99999f && m12 > -0.99999f) {
    float x = std::asin(-m12);
    float y = std::atan2(m[2][0], m[2][2]);
    float z = std::atan2(m[0][1], m[1][1]);
    return {x, y, z};
  }
  // Looking straight up or down: fold z into y.
  float x = m12 < 0 ? PI * 0.5f : -PI * 0.5f;
  float y = std::atan2(-m[0][2], m[0][0]);
  return {x, y, 0.0f};
}

Basis Basis::orthonormalized() const {
  Vec3 x = safe_normalized(m[0]);
  Vec3 y = safe_normalized(m[1] - x * glm::dot(x, m[1]));
  // z is projected and not rebuilt as x cross y, so a mirrored basis stays mirrored.
  Vec3 z = safe_normalized(m[2] - x * glm::dot(x, m[2]) - y * glm::dot(y, m[2]));
  return Basis(x, y, z);
}

Basis Basis::slerp(const Basis& to, float t) const {
  Quat a = to_quat(), b = to.to_quat();
  Basis r = from_quat(glm::slerp(a, b, t));
  // to_quat drops the scale, so lengths are blended apart and put back on the columns: 1 and 3 at
  // t 0.5 give 2.
  Vec3 s = lerp(scale(), to.scale(), t);
  r.m[0] *= s.x;
  r.m[1] *= s.y;
  r.m[2] *= s.z;
  return r;
}

Transform Transform::inverse() const {
  Basis inv = basis.inverse();
  // From p = B * q + o follows q = inv * p - inv * o.
  return {inv, -inv.xform(origin)};
}

Mat4 Transform::to_mat4() const {
  Mat4 r(basis.m);
  r[3] = Vec4(origin, 1.0f);
  return r;
}

}  // namespace quorl
