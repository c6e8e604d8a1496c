// Basis (rotation and scale) and Transform (basis plus origin).
// Euler angles (x, y, z) compose yaw outermost: a vector turns about z
// first, then about x, then about y (B = Ry * Rx * Rz).
#pragma once

#include "engine/math/math.h"

namespace quorl {

struct Basis {
  Mat3 m{1.0f};  // columns are the local x, y, z axes

  Basis() = default;
  explicit Basis(const Mat3& mat) : m(mat) {}
  Basis(const Vec3& x, const Vec3& y, const Vec3& z) : m(x, y, z) {}

  // construction
  static Basis from_euler(const Vec3& e);
  static Basis from_axis_angle(const Vec3& axis, float angle);
  static Basis from_quat(const Quat& q) { return Basis(glm::mat3_cast(q)); }
  static Basis from_scale(const Vec3& s);
  // A basis whose -z looks along dir, with up as close to `up` as it can be.
  static Basis looking_at(const Vec3& dir, const Vec3& up = Vec3(0, 1, 0));

  // queries
  Vec3 x() const { return m[0]; }
  Vec3 y() const { return m[1]; }
  Vec3 z() const { return m[2]; }
  Vec3 to_euler() const;  // of an orthonormal basis
  Quat to_quat() const { return glm::quat_cast(orthonormalized().m); }
  Vec3 scale() const { return {glm::length(m[0]), glm::length(m[1]), glm::length(m[2])}; }
  Basis orthonormalized() const;
  Basis inverse() const { return Basis(glm::inverse(m)); }
  Basis transposed() const { return Basis(glm::transpose(m)); }

  Vec3 xform(const Vec3& v) const { return m * v; }
  Basis operator*(const Basis& o) const { return Basis(m * o.m); }
  Basis rotated(const Vec3& axis, float angle) const { return from_axis_angle(axis, angle) * *this; }
  Basis scaled(const Vec3& s) const { return from_scale(s) * *this; }
  // Spherical blend of the rotations (scales blended linearly).
  Basis slerp(const Basis& to, float t) const;
  bool operator==(const Basis& o) const { return m == o.m; }
};

struct Transform {
  Basis basis;
  Vec3 origin{0.0f};

  Transform() = default;
  Transform(const Basis& b, const Vec3& o) : basis(b), origin(o) {}
  explicit Transform(const Vec3& o) : origin(o) {}

  Vec3 xform(const Vec3& v) const { return basis.xform(v) + origin; }
  Vec3 xform_dir(const Vec3& v) const { return basis.xform(v); }
  Transform operator*(const Transform& o) const { return {basis * o.basis, basis.xform(o.origin) + origin}; }
  Transform inverse() const;
  Transform translated(const Vec3& offset) const { return {basis, origin + offset}; }
  // Blend for drawing between two physics steps.
  Transform interpolate_with(const Transform& to, float t) const {
    return {basis.slerp(to.basis, t), lerp(origin, to.origin, t)};
  }
  Mat4 to_mat4() const;
  bool operator==(const Transform& o) const { return basis == o.basis && origin == o.origin; }
};

}  // namespace quorl
