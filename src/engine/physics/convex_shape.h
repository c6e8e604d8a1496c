// ConvexShape: a shared, immutable convex collision shape (sphere, upright
// capsule, box) for queries and character bodies. Copies share one Bullet
// shape, so a handful of shapes made once can serve every body of a process.
// An empty shape (default, or made from bad sizes) is not valid and finds
// nothing.
#pragma once

#include "engine/math/math.h"

#include <memory>

class btConvexShape;

namespace quorl {

class ConvexShape {
 public:
  enum class Kind { NONE, SPHERE, CAPSULE, BOX };

  ConvexShape() = default;

  // construction; sizes must be finite and positive, else the shape is empty
  static ConvexShape sphere(float radius);
  // Capsule along +y; `height` is the total height, end caps included. A
  // height of at most twice the radius gives a sphere of that radius.
  static ConvexShape capsule(float radius, float height);
  static ConvexShape box(const Vec3& half_extents);

  // queries
  bool valid() const { return _d != nullptr; }
  Kind kind() const;
  float radius() const;       // sphere and capsule
  float height() const;       // total extent along y
  Vec3 half_extents() const;  // of the shape's bounding box
  // The same kind of shape grown by `by` metres on every side (empty when
  // `by` is negative or not finite).
  ConvexShape grown(float by) const;
  // Whether the local point lies inside the shape or on its surface.
  bool contains_local(const Vec3& p) const;
  bool operator==(const ConvexShape& o) const { return _d == o._d; }

  // physics module only
  const btConvexShape* bt() const;

 private:
  struct Data;
  std::shared_ptr<const Data> _d;
};

}  // namespace quorl
