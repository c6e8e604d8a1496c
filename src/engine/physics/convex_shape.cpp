/*
 * Builds sphere, capsule and box shapes, each pairing its Bullet shape with the sizes it was made
 * from. The factories check sizes first and return an empty shape on bad input, so a non-null `_d`
 * has a kind and a Bullet shape to match. Accessors and the point test read the stored sizes and
 * never call Bullet; growing goes back through the factories, so their checks apply again.
 */
#include "engine/physics/convex_shape.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace quorl {

namespace {
// Boxes keep a thin margin: Bullet rounds a box's edges by its margin in
// sweeps and contact tests, and arena ledges should stay sharp.
constexpr float BOX_MARGIN = 0.005f;

bool positive(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

struct ConvexShape::Data {
  Kind kind = Kind::NONE;
  float radius = 0.0f;
  float height = 0.0f;
  Vec3 half{0.0f};
  std::unique_ptr<btConvexShape> shape;
};

ConvexShape ConvexShape::sphere(float radius) {
  if (!positive(radius)) return {};
  auto d = std::make_shared<Data>();
  d->kind = Kind::SPHERE;
  d->radius = radius;
  d->height = 2.0f * radius;
  d->half = Vec3(radius);
  d->shape = std::make_unique<btSphereShape>(radius);
  ConvexShape s;
  s._d = std::move(d);
  return s;
}

ConvexShape ConvexShape::capsule(float radius, float height) {
  if (!positive(radius) || !positive(height)) return {};
  // With no straight section left, the caps alone make the shape, so the result reports
  // Kind::SPHERE and a height of twice the radius.
  if (height <= 2.0f * radius) return sphere(radius);
  auto d = std::make_shared<Data>();
  d->kind = Kind::CAPSULE;
  d->radius = radius;
  d->height = height;
  d->half = Vec3(radius, 0.5f * height, radius);
  // Bullet's capsule height runs between the cap centres: radius 0.4 and total height 1.8 pass
  // 1.0.
  d->shape = std::make_unique<btCapsuleShape>(radius, height - 2.0f * radius);
  ConvexShape s;
  s._d = std::move(d);
  return s;
}

ConvexShape ConvexShape::box(const Vec3& half_extents) {
  if (!positive(half_extents.x) || !positive(half_extents.y) || !positive(half_extents.z)) return {};
  auto d = std::make_shared<Data>();
  d->kind = Kind::BOX;
  d->half = half_extents;
  d->height = 2.0f * half_extents.y;
  auto box = std::make_unique<btBoxShape>(btVector3(half_extents.x, half_extents.y, half_extents.z));
  float smallest = std::min({half_extents.x, half_extents.y, half_extents.z});
  // Half the smallest extent caps the margin on thin boxes: a smallest half extent of 0.004 gives
  // 0.002.
  box->setMargin(std::min(BOX_MARGIN, 0.5f * smallest));
  d->shape = std::move(box);
  ConvexShape s;
  s._d = std::move(d);
  return s;
}

ConvexShape::Kind ConvexShape::kind() const { return _d ? _d->kind : Kind::NONE; }
float ConvexShape::radius() const { return _d ? _d->radius : 0.0f; }
float ConvexShape::height() const { return _d ? _d->height : 0.0f; }
Vec3 ConvexShape::half_extents() const { return _d ? _d->half : Vec3(0.0f); }
const btConvexShape* ConvexShape::bt() const { return _d ? _d->shape.get() : nullptr; }

ConvexShape ConvexShape::grown(float by) const {
  if (!_d || !std::isfinite(by) || by < 0.0f) return {};
  // Growing by zero shares the same data, so the result still compares equal; any other growth
  // allocates a new shape.
  if (by == 0.0f) return *this;
  switch (_d->kind) {
    case Kind::SPHERE: return sphere(_d->radius + by);
    // Height gains `by` at both ends, leaving the straight section's length as it was.
    case Kind::CAPSULE: return capsule(_d->radius + by, _d->height + 2.0f * by);
    case Kind::BOX: return box(_d->half + Vec3(by));
    case Kind::NONE: break;
  }
  return {};
}

bool ConvexShape::contains_local(const Vec3& p) const {
  if (!_d) return false;
  switch (_d->kind) {
    case Kind::SPHERE: return glm::dot(p, p) <= _d->radius * _d->radius;
    case Kind::CAPSULE: {
      // Half the straight section. Clamping y to it gives the nearest point on the axis segment,
      // so one sphere test covers side and caps.
      float core = 0.5f * _d->height - _d->radius;
      Vec3 q(p.x, p.y - clampf(p.y, -core, core), p.z);
      return glm::dot(q, q) <= _d->radius * _d->radius;
    }
    case Kind::BOX:
      return std::fabs(p.x) <= _d->half.x && std::fabs(p.y) <= _d->half.y && std::fabs(p.z) <= _d->half.z;
    case Kind::NONE: break;
  }
  return false;
}

}  // namespace quorl
