// Sweeps against a body of many boxes must give what Bullet's own sweep
// against the same compound gives, to the bit: a match's replay depends on it.
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math/rng.h"

namespace quorl {
namespace {

// The closest hit, ties to the lower box, as the world's sweep keeps it.
struct Closest : btCollisionWorld::ConvexResultCallback {
  bool found = false;
  float fraction = std::numeric_limits<float>::infinity();
  int child = -1;
  btVector3 normal, point;

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    const int c = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const float f = r.m_hitFraction;
    if (!(f >= 0.0f && f <= 1.0f)) return m_closestHitFraction;
    if (found && !(f < fraction || (f == fraction && c < child))) return m_closestHitFraction;
    found = true;
    fraction = f;
    child = c;
    normal = r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return m_closestHitFraction;
  }
};

TEST(PhysicsSweep, ABodyOfManyBoxesAnswersAsBulletsCompoundSweep) {
  // Floor tiles at stepped heights, walls and pillars: enough boxes for a
  // tree several levels deep, with sweeps that graze, stop and slide.
  Rng rng(7);
  std::vector<BoxPart> parts;
  for (int x = -4; x < 4; ++x)
    for (int z = -4; z < 4; ++z) {
      const float top = 0.1f * static_cast<float>(rng.randi_range(0, 3));
      const Vec3 centre(2.0f * static_cast<float>(x) + 1.0f, top - 0.25f, 2.0f * static_cast<float>(z) + 1.0f);
      parts.push_back({Transform(centre), Vec3(2.0f, 0.5f, 2.0f)});
    }
  for (int i = 0; i < 24; ++i) {
    const Vec3 centre(rng.randf_range(-7.0f, 7.0f), rng.randf_range(0.5f, 2.0f), rng.randf_range(-7.0f, 7.0f));
    const Vec3 size(rng.randf_range(0.1f, 3.0f), rng.randf_range(0.2f, 3.0f), rng.randf_range(0.1f, 3.0f));
    parts.push_back({Transform(centre), size});
  }
  PhysicsWorld pw;
  const BodyId body = pw.add_boxes(parts);
  ASSERT_NE(body, NO_BODY);

  // The same compound, as a body of the world builds it.
  btCompoundShape compound(true, static_cast<int>(parts.size()));
  std::vector<std::unique_ptr<btBoxShape>> boxes;
  for (const BoxPart& p : parts) {
    const Vec3 half = p.size * 0.5f;
    boxes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
    boxes.back()->setMargin(std::min({0.005f, 0.5f * half.x, 0.5f * half.y, 0.5f * half.z}));
    compound.addChildShape(btTransform(btMatrix3x3::getIdentity(),
                                       btVector3(p.placement.origin.x, p.placement.origin.y, p.placement.origin.z)),
                           boxes.back().get());
  }
  btCollisionObject object;
  object.setCollisionShape(&compound);
  object.setWorldTransform(btTransform::getIdentity());

  const ConvexShape capsule = ConvexShape::capsule(0.4f, 1.8f);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 from(rng.randf_range(-8.0f, 8.0f), rng.randf_range(0.3f, 3.0f), rng.randf_range(-8.0f, 8.0f));
    // Odd sweeps are a step's walk, even ones long throws.
    const float reach = i % 2 ? 0.2f : 4.0f;
    const Vec3 motion(rng.randf_range(-reach, reach), rng.randf_range(-0.5f * reach, 0.1f * reach),
                      rng.randf_range(-reach, reach));
    const Vec3 to = from + motion;
    SCOPED_TRACE(i);
    const SweepResult got = pw.sweep_shape(capsule, Transform(from), to);

    const btTransform a(btMatrix3x3::getIdentity(), btVector3(from.x, from.y, from.z));
    const btTransform b(btMatrix3x3::getIdentity(), btVector3(to.x, to.y, to.z));
    Closest want;
    btCollisionWorld::objectQuerySingle(capsule.bt(), a, b, &object, &compound, object.getWorldTransform(), want, 0.0f);
    ASSERT_EQ(got.hit, want.found);
    if (!want.found) continue;
    ++hits;
    const float length = glm::length(to - from);
    EXPECT_EQ(got.fraction, std::max(0.0f, want.fraction - 0.0001f / length));
    EXPECT_EQ(got.child, want.child);
    const btVector3 n = want.normal.normalized();
    EXPECT_EQ(got.normal, Vec3(n.x(), n.y(), n.z()));
    EXPECT_EQ(got.point, Vec3(want.point.x(), want.point.y(), want.point.z()));
  }
  // Most sweeps meet something, so the comparison is not of misses alone.
  EXPECT_GT(hits, 1000);
}

}  // namespace
}  // namespace quorl
