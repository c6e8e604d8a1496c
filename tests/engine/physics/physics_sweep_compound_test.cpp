// Sweeps against a body of many boxes must give what Bullet's own sweep
// against the same compound gives, to the bit: a match's replay depends on it.
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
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

// A placement as the world hands it to Bullet: turned, scale dropped.
btTransform placement(const Transform& t) {
  const Mat3& m = t.basis.orthonormalized().m;
  return btTransform(btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]),
                     btVector3(t.origin.x, t.origin.y, t.origin.z));
}

// The same boxes as a body of the world and as a compound of Bullet's own,
// built as the world builds it.
struct TwoWorlds {
  PhysicsWorld pw;
  BodyId body = NO_BODY;
  btCompoundShape compound{true, 0};
  std::vector<std::unique_ptr<btBoxShape>> boxes;
  btCollisionObject object;

  explicit TwoWorlds(const std::vector<BoxPart>& parts) {
    body = pw.add_boxes(parts);
    for (const BoxPart& p : parts) {
      const Vec3 half = p.size * 0.5f;
      boxes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
      boxes.back()->setMargin(std::min({0.005f, 0.5f * half.x, 0.5f * half.y, 0.5f * half.z}));
      compound.addChildShape(placement(p.placement), boxes.back().get());
    }
    object.setCollisionShape(&compound);
    object.setWorldTransform(btTransform::getIdentity());
  }
};

// Floor tiles at stepped heights, walls and pillars: enough boxes for a
// tree several levels deep, with sweeps that graze, stop and slide.
std::vector<BoxPart> stepped_floor(Rng& rng) {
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
  return parts;
}

TEST(PhysicsSweep, ABodyOfManyBoxesAnswersAsBulletsCompoundSweep) {
  Rng rng(7);
  TwoWorlds two(stepped_floor(rng));
  ASSERT_NE(two.body, NO_BODY);
  PhysicsWorld& pw = two.pw;
  btCompoundShape& compound = two.compound;
  btCollisionObject& object = two.object;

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

// Bullet's pair test of a query against the compound, reported as the
// world reports a contact: the point on the box, the normal toward the query.
struct Contacts : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  std::vector<ShapeContact> out;

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper*, int, int i1) override {
    if (!(cp.getDistance() < 0.0f)) return 0;
    const bool query_is_a = w0->getCollisionObject() == query;
    const btVector3 n = (query_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB).normalized();
    const btVector3 p = query_is_a ? cp.m_positionWorldOnB : cp.m_positionWorldOnA;
    ShapeContact c;
    c.point = Vec3(p.x(), p.y(), p.z());
    c.normal = Vec3(n.x(), n.y(), n.z());
    c.depth = -cp.getDistance();
    c.child = query_is_a ? i1 : i0;
    out.push_back(c);
    return 0;
  }
};


// Bullet's own collision world, for its pair tests.
struct BulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
};

// The world's contacts and sweep of a capsule against its body of boxes,
// checked against Bullet's own tests on the same compound; whether each
// met anything, so callers can tell the comparisons are not of misses alone.
struct Met {
  bool touching = false, hit = false;
};

Met expect_as_bullet(TwoWorlds& two, btCollisionWorld& world, const ConvexShape& capsule, const Vec3& from,
                     const Vec3& to) {
  const std::vector<ShapeContact> got = two.pw.intersect_shape(capsule, Transform(from));
  btCollisionObject q;
  q.setCollisionShape(const_cast<btConvexShape*>(capsule.bt()));
  q.setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(from.x, from.y, from.z)));
  Contacts want;
  want.query = &q;
  world.contactPairTest(&q, &two.object, want);
  // The world's order: deepest first, then box, then point.
  std::sort(want.out.begin(), want.out.end(), [](const ShapeContact& a, const ShapeContact& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    if (a.child != b.child) return a.child < b.child;
    if (a.point.x != b.point.x) return a.point.x < b.point.x;
    if (a.point.y != b.point.y) return a.point.y < b.point.y;
    return a.point.z < b.point.z;
  });
  Met met;
  EXPECT_EQ(got.size(), want.out.size());
  if (got.size() != want.out.size()) return met;
  met.touching = !got.empty();
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].child, want.out[k].child);
    EXPECT_EQ(got[k].depth, want.out[k].depth);
    EXPECT_EQ(got[k].point, want.out[k].point);
    EXPECT_EQ(got[k].normal, want.out[k].normal);
  }

  const SweepResult swept = two.pw.sweep_shape(capsule, Transform(from), to);
  Closest closest;
  btCollisionWorld::objectQuerySingle(capsule.bt(), q.getWorldTransform(),
                                      btTransform(btMatrix3x3::getIdentity(), btVector3(to.x, to.y, to.z)),
                                      &two.object, &two.compound, two.object.getWorldTransform(), closest, 0.0f);
  EXPECT_EQ(swept.hit, closest.found);
  if (!closest.found || !swept.hit) return met;
  met.hit = true;
  EXPECT_EQ(swept.child, closest.child);
  EXPECT_EQ(swept.point, Vec3(closest.point.x(), closest.point.y(), closest.point.z()));
  return met;
}

// A floor 300 m across, two long walls over it and `count` boxes strewn
// about (the smallest side `min_side`); with `turn_some`, every third box
// turned about the vertical and every eleventh tilted.
std::vector<BoxPart> wide_arena(Rng& rng, int count, float min_side, bool turn_some) {
  std::vector<BoxPart> parts;
  parts.push_back({Transform(Vec3(0.0f, -0.5f, 0.0f)), Vec3(300.0f, 1.0f, 300.0f)});
  parts.push_back({Transform(Vec3(0.0f, 1.0f, 20.0f)), Vec3(280.0f, 2.0f, 0.4f)});
  parts.push_back({Transform(Vec3(-30.0f, 1.0f, 0.0f)), Vec3(0.4f, 2.0f, 250.0f)});
  for (int i = 0; i < count; ++i) {
    const Vec3 centre(rng.randf_range(-140.0f, 140.0f), rng.randf_range(0.2f, 3.0f), rng.randf_range(-140.0f, 140.0f));
    const Vec3 size(rng.randf_range(min_side, 6.0f), rng.randf_range(0.3f, 3.0f), rng.randf_range(min_side, 6.0f));
    Transform at(centre);
    if (turn_some && i % 3 == 0) at.basis = Basis::from_euler(Vec3(0.0f, rng.randf_range(0.0f, 3.0f), 0.0f));
    if (turn_some && i % 11 == 0)
      at.basis = Basis::from_euler(Vec3(rng.randf_range(-0.5f, 0.5f), 0.3f, rng.randf_range(-0.5f, 0.5f)));
    parts.push_back({at, size});
  }
  return parts;
}

TEST(PhysicsOverlap, AWideArenaOfBoxesAnswersAsBulletsCompound) {
  // Boxes far apart over 300 m, long walls across it and a few crates
  // stacked: queries meet one box, several, or none far from the rest.
  Rng rng(23);
  const std::vector<BoxPart> parts = wide_arena(rng, 200, 0.3f, false);
  TwoWorlds two(parts);
  ASSERT_NE(two.body, NO_BODY);

  BulletWorld bullet;

  const ConvexShape capsule = ConvexShape::capsule(0.36f, 1.8f);
  int touching = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    // Near a box most of the time, anywhere (and off the arena) otherwise.
    const BoxPart& near = parts[static_cast<size_t>(rng.randi_range(0, static_cast<int>(parts.size()) - 1))];
    const Vec3 from = i % 4 ? near.placement.origin + Vec3(rng.randf_range(-3.0f, 3.0f), rng.randf_range(-0.5f, 1.5f),
                                                           rng.randf_range(-3.0f, 3.0f))
                            : Vec3(rng.randf_range(-170.0f, 170.0f), rng.randf_range(0.5f, 2.0f),
                                   rng.randf_range(-170.0f, 170.0f));

    const Vec3 to = from + Vec3(rng.randf_range(-2.0f, 2.0f), rng.randf_range(-1.0f, 0.2f), rng.randf_range(-2.0f, 2.0f));
    const Met met = expect_as_bullet(two, bullet.world, capsule, from, to);
    touching += met.touching ? 1 : 0;
    hits += met.hit ? 1 : 0;
  }
  // Neither comparison is of misses alone.
  EXPECT_GT(touching, 500);
  EXPECT_GT(hits, 1000);
}

TEST(PhysicsSweep, AMovedBodyOfBoxesAnswersAsBulletsCompoundWhereItNowStands) {
  // The body is queried where it was made, then moved and turned, then
  // moved home: each time it answers as Bullet's compound placed there.
  Rng rng(11);
  TwoWorlds two(stepped_floor(rng));
  ASSERT_NE(two.body, NO_BODY);
  BulletWorld bullet;
  const ConvexShape capsule = ConvexShape::capsule(0.4f, 1.8f);
  const Transform placements[] = {Transform(), Transform(Basis::from_euler(Vec3(0.0f, 0.7f, 0.0f)), Vec3(3.0f, 0.5f, -2.0f)),
                                  Transform(Vec3(-1.5f, 0.0f, 0.0f)), Transform()};
  for (const Transform& at : placements) {
    SCOPED_TRACE(testing::Message() << at.origin.x);
    ASSERT_TRUE(two.pw.set_body_transform(two.body, at));
    two.object.setWorldTransform(placement(at));
    int touching = 0, hits = 0;
    for (int i = 0; i < 400; ++i) {
      const Vec3 from(rng.randf_range(-8.0f, 8.0f), rng.randf_range(0.3f, 3.0f), rng.randf_range(-8.0f, 8.0f));
      const Vec3 to = from + Vec3(rng.randf_range(-2.0f, 2.0f), rng.randf_range(-1.0f, 0.2f), rng.randf_range(-2.0f, 2.0f));
      const Met met = expect_as_bullet(two, bullet.world, capsule, from, to);
      touching += met.touching ? 1 : 0;
      hits += met.hit ? 1 : 0;
    }
    EXPECT_GT(touching, 50);
    EXPECT_GT(hits, 100);
  }
}

// The closest box a ray meets, over the boxes Bullet's own walk of the
// compound's tree reaches: exact box maths, a box holding the ray's start
// left out, ties to the lower box.
struct BoxRayAnswer {
  bool found = false;
  float fraction = std::numeric_limits<float>::infinity();
  int child = -1;
  btVector3 normal{0, 0, 0};
};

BoxRayAnswer tree_ray(const btCompoundShape& compound, const btVector3& from, const btVector3& to) {
  struct Leaves : btDbvt::ICollide {
    std::vector<int> found;
    void Process(const btDbvtNode* n) override { found.push_back(n->dataAsInt); }
  } leaves;
  btDbvt::rayTest(compound.getDynamicAabbTree()->m_root, from, to, leaves);
  BoxRayAnswer best;
  for (int i : leaves.found) {
    const btTransform& ct = compound.getChildTransform(i);
    const btVector3 h = static_cast<const btBoxShape*>(compound.getChildShape(i))->getHalfExtentsWithMargin();
    const btVector3 o = ct.invXform(from);
    const btVector3 d = (to - from) * ct.getBasis();
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    bool miss = false;
    for (int k = 0; k < 3 && !miss; ++k) {
      if (std::fabs(d[k]) < 1e-12f) {
        miss = o[k] < -h[k] || o[k] > h[k];
        continue;
      }
      const float t1 = (-h[k] - o[k]) / d[k], t2 = (h[k] - o[k]) / d[k];
      if (std::min(t1, t2) > tmin) {
        tmin = std::min(t1, t2);
        axis = k;
        sign = d[k] > 0.0f ? -1.0f : 1.0f;
      }
      tmax = std::min(tmax, std::max(t1, t2));
      miss = tmin > tmax;
    }
    if (miss || axis < 0 || !(tmin > 0.0f) || tmin > 1.0f) continue;
    if (best.found && !(tmin < best.fraction || (tmin == best.fraction && i < best.child))) continue;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    best = {true, tmin, i, (ct.getBasis() * n).normalized()};
  }
  return best;
}

TEST(PhysicsRay, RaysOverAWideArenaOfBoxesMeetWhatTheBoxTreeMeets) {
  // Boxes over 300 m, some turned, long walls, a floor: rays cross many
  // cells of the world's box grid, run along cell lines or straight down,
  // and start inside boxes or off the arena.
  Rng rng(31);
  const std::vector<BoxPart> parts = wide_arena(rng, 240, 0.2f, true);
  TwoWorlds two(parts);
  ASSERT_NE(two.body, NO_BODY);

  const auto anywhere = [&](float y0, float y1) {
    return Vec3(rng.randf_range(-150.0f, 150.0f), rng.randf_range(y0, y1), rng.randf_range(-150.0f, 150.0f));
  };
  int hits = 0, far_hits = 0, blocked_misses = 0;
  for (int i = 0; i < 6000; ++i) {
    SCOPED_TRACE(i);
    Vec3 from, to;
    switch (i % 6) {
      case 0:  // a long sight line across the arena
        from = anywhere(0.3f, 3.5f);
        to = anywhere(0.3f, 3.5f);
        break;
      case 1:  // a probe straight down
        from = anywhere(20.0f, 20.0f);
        to = Vec3(from.x, -5.0f, from.z);
        break;
      case 2:  // along x or z only, on whole metres (cell lines) now and then
        from = anywhere(0.3f, 3.0f);
        if (i % 4 == 0) from = glm::floor(from);
        to = from;
        (i % 12 < 6 ? to.x : to.z) += rng.randf_range(-200.0f, 200.0f);
        break;
      case 3: {  // short, near a box, often from inside it
        const BoxPart& near = parts[static_cast<size_t>(rng.randi_range(0, static_cast<int>(parts.size()) - 1))];
        from = near.placement.origin + Vec3(rng.randf_range(-2.0f, 2.0f), rng.randf_range(-1.0f, 1.0f),
                                            rng.randf_range(-2.0f, 2.0f));
        to = from + Vec3(rng.randf_range(-3.0f, 3.0f), rng.randf_range(-1.0f, 1.0f), rng.randf_range(-3.0f, 3.0f));
        break;
      }
      case 4:  // from off the arena into it, or out past its far side
        from = Vec3(rng.randf_range(-400.0f, 400.0f), rng.randf_range(0.3f, 10.0f), i % 12 < 6 ? -400.0f : 400.0f);
        to = anywhere(-1.0f, 3.0f) * 2.0f;
        break;
      default:  // a falling throw
        from = anywhere(5.0f, 30.0f);
        to = from + Vec3(rng.randf_range(-60.0f, 60.0f), rng.randf_range(-40.0f, -5.0f), rng.randf_range(-60.0f, 60.0f));
    }
    const btVector3 bfrom(from.x, from.y, from.z), bto(to.x, to.y, to.z);
    const BoxRayAnswer want = tree_ray(two.compound, bfrom, bto);
    const std::optional<RayHit> got = two.pw.intersect_ray(from, to);
    ASSERT_EQ(got.has_value(), want.found);
    EXPECT_EQ(two.pw.ray_blocked(from, to), want.found);
    if (!want.found) {
      ++blocked_misses;
      continue;
    }
    ++hits;
    if (glm::length(to - from) * want.fraction > 30.0f) ++far_hits;
    EXPECT_EQ(got->fraction, want.fraction);
    EXPECT_EQ(got->child, want.child);
    EXPECT_EQ(got->normal, Vec3(want.normal.x(), want.normal.y(), want.normal.z()));
    const btVector3 p = bfrom + (bto - bfrom) * want.fraction;
    EXPECT_EQ(got->position, Vec3(p.x(), p.y(), p.z()));
  }
  // Hits near and far, and misses, all compared.
  EXPECT_GT(hits, 2500);
  EXPECT_GT(far_hits, 300);
  EXPECT_GT(blocked_misses, 300);
}

TEST(PhysicsBodies, BoxesJoiningABodyAlreadyQueriedAreMetAsInBulletsCompound) {
  // The body is queried first, so what the queries keep of its boxes is
  // made; then boxes join it: one straddling the edges of the box grid's
  // cells, a turned one, one beyond the old bounds and a thin one along a
  // cell line. Rays, contacts and sweeps must then meet them all.
  Rng rng(5);
  TwoWorlds two(stepped_floor(rng));
  ASSERT_NE(two.body, NO_BODY);
  BulletWorld bullet;
  const ConvexShape capsule = ConvexShape::capsule(0.4f, 1.8f);
  EXPECT_TRUE(two.pw.intersect_ray(Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)).has_value());
  (void)expect_as_bullet(two, bullet.world, capsule, Vec3(0.0f, 1.2f, 0.0f), Vec3(1.0f, 0.8f, 0.0f));

  const BoxPart joining[] = {
      {Transform(Vec3(0.0f, 1.0f, -4.0f)), Vec3(1.0f, 2.0f, 1.0f)},
      {Transform(Basis::from_euler(Vec3(0.0f, 0.6f, 0.0f)), Vec3(4.0f, 0.8f, 4.0f)), Vec3(2.5f, 1.6f, 0.5f)},
      {Transform(Vec3(14.0f, 0.5f, 3.0f)), Vec3(2.0f, 1.0f, 2.0f)},
      {Transform(Vec3(-4.0f, 0.5f, 0.0f)), Vec3(0.05f, 1.0f, 12.0f)},
  };
  for (const BoxPart& p : joining) {
    ASSERT_TRUE(two.pw.add_box(two.body, p));
    const Vec3 half = p.size * 0.5f;
    two.boxes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
    two.boxes.back()->setMargin(std::min({0.005f, 0.5f * half.x, 0.5f * half.y, 0.5f * half.z}));
    two.compound.addChildShape(placement(p.placement), two.boxes.back().get());
  }
  const int first_new = two.compound.getNumChildShapes() - static_cast<int>(std::size(joining));
  int new_hits = 0, touching = 0, swept = 0;
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    const BoxPart& near = joining[static_cast<size_t>(i) % std::size(joining)];
    const Vec3 from = near.placement.origin + Vec3(rng.randf_range(-3.0f, 3.0f), rng.randf_range(-0.2f, 2.0f),
                                                   rng.randf_range(-3.0f, 3.0f));
    const Vec3 to = near.placement.origin + Vec3(rng.randf_range(-3.0f, 3.0f), rng.randf_range(-0.5f, 1.5f),
                                                 rng.randf_range(-3.0f, 3.0f));
    const BoxRayAnswer want = tree_ray(two.compound, btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
    const std::optional<RayHit> got = two.pw.intersect_ray(from, to);
    ASSERT_EQ(got.has_value(), want.found);
    if (want.found) {
      EXPECT_EQ(got->fraction, want.fraction);
      EXPECT_EQ(got->child, want.child);
      EXPECT_EQ(got->normal, Vec3(want.normal.x(), want.normal.y(), want.normal.z()));
      new_hits += want.child >= first_new ? 1 : 0;
    }
    const Vec3 step = from + glm::normalize(to - from) * 1.5f;
    const Met met = expect_as_bullet(two, bullet.world, capsule, from, step);
    touching += met.touching ? 1 : 0;
    swept += met.hit ? 1 : 0;
  }
  EXPECT_GT(new_hits, 200);
  EXPECT_GT(touching, 100);
  EXPECT_GT(swept, 200);
}

}  // namespace
}  // namespace quorl
