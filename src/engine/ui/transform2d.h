// 2D affine transform: x' = m * x + origin, with m = [x_axis y_axis].
// The canvas keeps a stack of these; composing applies the right one first.
#pragma once

#include "engine/math/math.h"

#include <cmath>

namespace quorl {

struct Transform2D {
  Vec2 x_axis{1.0f, 0.0f};
  Vec2 y_axis{0.0f, 1.0f};
  Vec2 origin{0.0f, 0.0f};

  static Transform2D translation(Vec2 t) { return {{1, 0}, {0, 1}, t}; }
  static Transform2D scaling(Vec2 s) { return {{s.x, 0}, {0, s.y}, {0, 0}}; }
  // Positive angles turn +x toward +y (clockwise on a y-down screen).
  static Transform2D rotation(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {{c, s}, {-s, c}, {0, 0}};
  }

  Vec2 xform(Vec2 p) const { return x_axis * p.x + y_axis * p.y + origin; }
  Vec2 basis_xform(Vec2 v) const { return x_axis * v.x + y_axis * v.y; }
  // this * o: applies o, then this.
  Transform2D operator*(const Transform2D& o) const {
    return {basis_xform(o.x_axis), basis_xform(o.y_axis), xform(o.origin)};
  }

  float determinant() const { return x_axis.x * y_axis.y - x_axis.y * y_axis.x; }
  // Length scale for radii and widths: sqrt of the area scale.
  float uniform_scale() const { return std::sqrt(std::fabs(determinant())); }
  // No rotation or shear: rectangles stay rectangles.
  bool is_axis_aligned() const { return x_axis.y == 0.0f && y_axis.x == 0.0f; }
  // Rotation and uniform scale only (circles stay circles).
  bool is_similarity() const {
    float lx = glm::length(x_axis), ly = glm::length(y_axis);
    return std::fabs(lx - ly) <= 1e-5f * std::max(lx, ly) && std::fabs(glm::dot(x_axis, y_axis)) <= 1e-5f * lx * ly;
  }
  float angle() const { return std::atan2(x_axis.y, x_axis.x); }
  bool is_identity() const { return x_axis == Vec2(1, 0) && y_axis == Vec2(0, 1) && origin == Vec2(0, 0); }
};

}  // namespace quorl
