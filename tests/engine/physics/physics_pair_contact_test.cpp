// Contact tests against a whole convex body (another actor) must give what
// Bullet's own pair test gives, to the bit: a match's replay depends on it.
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/math/rng.h"

namespace quorl {
namespace {

// What the world reported from Bullet's pair test: the point on the body,
// the normal from the body toward the query.
struct Collect : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  std::vector<ShapeContact> out;

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (!(cp.getDistance() < 0.0f)) return 0;
    const bool query_is_a = w0->getCollisionObject() == query;
    const btVector3 n = (query_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB).normalized();
    const btVector3 p = query_is_a ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
    ShapeContact c;
    c.point = Vec3(p.x(), p.y(), p.z());
    c.normal = Vec3(n.x(), n.y(), n.z());
    c.depth = -cp.getDistance();
    out.push_back(c);
    return 0;
  }
};

TEST(PhysicsOverlap, AnotherActorsBodyAnswersAsBulletsPairTest) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);

  const ConvexShape standing = ConvexShape::capsule(0.36f, 1.8f);
  const ConvexShape crouched = ConvexShape::capsule(0.36f, 1.1f);
  const ConvexShape ball = ConvexShape::sphere(0.3f);
  const ConvexShape crate = ConvexShape::box(Vec3(0.6f, 0.6f, 0.6f));
  const ConvexShape* queries[] = {&standing, &crouched, &ball, &crate};

  // Bodies of each kind, and a floor of boxes so that box pair tests run
  // between them and share the kept algorithms.
  PhysicsWorld pw;
  const BodyId floor = pw.add_boxes(std::vector<BoxPart>{{Transform(Vec3(0.0f, -0.5f, 0.0f)), Vec3(20, 1, 20)}});
  ASSERT_NE(floor, NO_BODY);
  const BodyId exclude[] = {floor};
  Rng rng(11);
  int contacts = 0;
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const ConvexShape& body_shape = *queries[i % 3 == 2 ? 2 : i % 2];
    const ConvexShape& query_shape = *queries[static_cast<size_t>(rng.randi_range(0, 3))];
    const Vec3 body_at(rng.randf_range(-1.0f, 1.0f), rng.randf_range(0.0f, 1.5f), rng.randf_range(-1.0f, 1.0f));
    const Vec3 query_at = body_at + Vec3(rng.randf_range(-0.9f, 0.9f), rng.randf_range(-1.8f, 1.8f),
                                         rng.randf_range(-0.9f, 0.9f));
    const BodyId body = pw.add_convex(body_shape, Transform(body_at), 1);
    ASSERT_NE(body, NO_BODY);
    // Every other query also touches the floor first.
    const std::vector<ShapeContact> got =
        pw.intersect_shape(query_shape, Transform(query_at), ALL_LAYERS, i % 2 ? std::span<const BodyId>() : exclude);
    pw.remove_body(body);

    btCollisionObject q, b;
    q.setCollisionShape(const_cast<btConvexShape*>(query_shape.bt()));
    q.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(query_at.x, query_at.y, query_at.z)));
    b.setCollisionShape(const_cast<btConvexShape*>(body_shape.bt()));
    b.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(body_at.x, body_at.y, body_at.z)));
    Collect want;
    want.query = &q;
    world.contactPairTest(&q, &b, want);

    std::vector<ShapeContact> with_body;
    for (const ShapeContact& c : got)
      if (c.body == body) with_body.push_back(c);
    ASSERT_EQ(with_body.size(), want.out.size());
    for (size_t k = 0; k < want.out.size(); ++k) {
      ++contacts;
      EXPECT_EQ(with_body[k].point, want.out[k].point);
      EXPECT_EQ(with_body[k].normal, want.out[k].normal);
      EXPECT_EQ(with_body[k].depth, want.out[k].depth);
      EXPECT_EQ(with_body[k].child, -1);
    }
  }
  // Most placements touch, so the comparison is not of misses alone.
  EXPECT_GT(contacts, 500);
}

}  // namespace
}  // namespace quorl
