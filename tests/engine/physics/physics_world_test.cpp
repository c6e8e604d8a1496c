/*
 * Exercises the physics world through its public calls: bodies made of boxes, convex shapes or
 * height fields go in, and ray, overlap and sweep queries are compared with positions worked out
 * by hand. Every test builds its own world, so body ids and layers never carry over between tests.
 * Tables of cases run under a trace label that tells which row failed. An ASSERT guards a result
 * before it is dereferenced and ends that test on failure, while an EXPECT lets the remaining
 * checks run.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace quorl {
namespace {

// The size is the full edge length, not half of it: a floor centred at y = -0.5 with height 1 has
// its top at y = 0.
BoxPart box_at(const Vec3& centre, const Vec3& size, const Basis& basis = {}) { return {Transform(basis, centre), size}; }

// A floor (top at y = 0), one wall facing -x at x = 4.5, and a 30 degree ramp
// rising toward +z, all in one compound body.
struct Fixture {
  PhysicsWorld pw;
  BodyId arena = NO_BODY;
  float ramp_angle = deg_to_rad(30.0f);
  // The negative angle is what lifts the +z end: turning +z by -30 degrees about +x gives (0, 0.5,
  // 0.87).
  Basis ramp_basis = Basis::from_axis_angle(Vec3(1, 0, 0), -deg_to_rad(30.0f));
  Vec3 ramp_centre{-5.0f, 1.0f, 0.0f};

  Fixture() {
    // The order of the parts is part of the contract, because queries report a part by its index:
    // 0 is the floor, 1 the wall, 2 the ramp. Inserting a part before these would break the child
    // checks in the ray, overlap and sweep tests.
    std::vector<BoxPart> parts{
        box_at({0, -0.5f, 0}, {20, 1, 20}),
        box_at({5, 2, 0}, {1, 4, 10}),
        box_at(ramp_centre, {3, 0.2f, 6}, ramp_basis),
    };
    arena = pw.add_boxes(parts);
  }
};

// Compares per axis, so the tolerance bounds each component and not the distance between the
// points.
void expect_vec_near(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(PhysicsRay, HitsReportPointNormalAndChild) {
  Fixture f;
  ASSERT_NE(f.arena, NO_BODY);
  Vec3 ramp_up = f.ramp_basis.xform(Vec3(0, 1, 0));
  // Half of the 0.2 m thickness along the tilted up direction, which puts this point on the ramp's
  // upper surface.
  Vec3 ramp_top = f.ramp_centre + ramp_up * 0.1f;
  struct Case {
    const char* name;
    Vec3 from, to;
    Vec3 point, normal;
    int child;
  } cases[] = {
      {"down onto floor", {1, 5, 1}, {1, -5, 1}, {1, 0, 1}, {0, 1, 0}, 0},
      {"sideways onto wall", {0, 1, 2}, {10, 1, 2}, {4.5f, 1, 2}, {-1, 0, 0}, 1},
      {"down onto ramp", ramp_top + Vec3(0, 3, 0), ramp_top - Vec3(0, 3, 0), ramp_top, ramp_up, 2},
      {"up into wall from below its top", {5, 6, 0}, {5, 3, 0}, {5, 4, 0}, {0, 1, 0}, 1},
  };
  // The last row travels downward from y = 6 to y = 3 and lands on the wall's top at y = 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = f.pw.intersect_ray(c.from, c.to);
    ASSERT_TRUE(hit.has_value());
    expect_vec_near(hit->position, c.point, 1e-4f);
    expect_vec_near(hit->normal, c.normal, 1e-5f);
    EXPECT_EQ(hit->body, f.arena);
    EXPECT_EQ(hit->child, c.child);
    // The fraction is the travelled share of the whole segment: the floor row covers 5 of 10 m, so
    // 0.5, and the wall row 4.5 of 10 m, so 0.45.
    EXPECT_NEAR(hit->fraction, glm::length(c.point - c.from) / glm::length(c.to - c.from), 1e-5f);
  }
  // The y component of the tilted unit normal is the cosine of the slope, so acos must give back
  // the 30 degrees the ramp was built with.
  EXPECT_NEAR(std::acos(ramp_up.y), f.ramp_angle, 1e-5f);
}

// A box that contains the start of the ray is skipped by itself, not together with its whole body,
// so another child of the same body can still be hit.
TEST(PhysicsRay, ShapeHoldingTheOriginIsNotReported) {
  PhysicsWorld pw;
  // two slabs 0.5 m thick with a gap between them
  std::vector<BoxPart> parts{box_at({0, 2.75f, 0}, {4, 0.5f, 4}), box_at({0, 0.75f, 0}, {4, 0.5f, 4})};
  // Child 0 fills y from 2.5 to 3.0 and child 1 from 0.5 to 1.0. A start exactly on the face at y
  // = 3.0 counts as inside, so the downward ray goes on to y = 1.0.
  BodyId id = pw.add_boxes(parts);
  struct Case {
    const char* name;
    Vec3 from, to;
    bool hit;
    float y;
    int child;
  } cases[] = {
      {"from inside the upper slab to the lower one", {0, 2.8f, 0}, {0, -2, 0}, true, 1.0f, 1},
      {"from inside the lower slab", {0, 0.7f, 0}, {0, -2, 0}, false, 0, -1},
      {"from the upper slab's top face downward", {0, 3.0f, 0}, {0, -2, 0}, true, 1.0f, 1},
      {"from the upper slab's top face upward", {0, 3.0f, 0}, {0, 6, 0}, false, 0, -1},
      {"from inside upward leaves without a hit", {0, 2.8f, 0}, {0, 9, 0}, false, 0, -1},
      {"from the gap upward", {0, 2.0f, 0}, {0, 9, 0}, true, 2.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = pw.intersect_ray(c.from, c.to);
    ASSERT_EQ(hit.has_value(), c.hit);
    // A row that expects a miss has no hit to read, so the checks below would dereference an empty
    // optional.
    if (!c.hit) continue;
    EXPECT_NEAR(hit->position.y, c.y, 1e-5f);
    EXPECT_EQ(hit->child, c.child);
    EXPECT_EQ(hit->body, id);
    // The sign is left open since downward rays meet a top face and the ray from the gap meets an
    // underside.
    EXPECT_NEAR(std::fabs(hit->normal.y), 1.0f, 1e-6f);
  }
}

TEST(PhysicsRay, InsideOneBodyStillHitsAnotherOverlappingBox) {
  PhysicsWorld pw;
  // a pillar that overlaps a floor slab: a ray from inside the pillar's foot
  // (which is also inside the slab) passes both and finds the slab below
  std::vector<BoxPart> upper{box_at({0, 0, 0}, {2, 1, 2}), box_at({0, 1, 0}, {0.5f, 3, 0.5f})};
  // The slab covers y from -0.5 to 0.5 and the pillar from -0.5 to 2.5. A start at y = 0.2 is
  // inside both, while y = 1.0 is inside the pillar alone.
  BodyId a = pw.add_boxes(upper);
  BodyId b = pw.add_boxes(std::vector<BoxPart>{box_at({0, -3, 0}, {2, 1, 2})});
  auto hit = pw.intersect_ray({0, 0.2f, 0}, {0, -10, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, b);
  EXPECT_NEAR(hit->position.y, -2.5f, 1e-5f);
  // from the pillar above the slab: the slab's top is hit
  hit = pw.intersect_ray({0, 1.0f, 0}, {0, -10, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, a);
  EXPECT_EQ(hit->child, 0);
  EXPECT_NEAR(hit->position.y, 0.5f, 1e-5f);
}

TEST(PhysicsRay, LayersMasksAndExclusions) {
  PhysicsWorld pw;
  // Layers are bits tested against the query mask. The nearer box sits on layer 2, so mask 1 must
  // look straight through it to the farther one.
  BodyId near_body = pw.add_boxes(std::vector<BoxPart>{box_at({0, 0, -3}, {1, 1, 1})}, {}, 2);
  BodyId far_body = pw.add_boxes(std::vector<BoxPart>{box_at({0, 0, -6}, {1, 1, 1})}, {}, 1);
  // The case table keeps spans into these arrays and not copies, so they have to outlive the loop.
  const BodyId ex_near[] = {near_body};
  const BodyId ex_both[] = {near_body, far_body};
  struct Case {
    const char* name;
    uint32_t mask;
    std::span<const BodyId> exclude;
    BodyId expect;
  } cases[] = {
      {"all layers", ALL_LAYERS, {}, near_body},
      {"world layer only", 1, {}, far_body},
      {"layer 2 only", 2, {}, near_body},
      {"no layer", 0, {}, NO_BODY},
      {"near one excluded", ALL_LAYERS, ex_near, far_body},
      {"both excluded", ALL_LAYERS, ex_both, NO_BODY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = pw.intersect_ray({0, 0, 0}, {0, 0, -20}, c.mask, c.exclude);
    // A miss is folded into NO_BODY so that hits and misses fit in one expected column.
    EXPECT_EQ(hit ? hit->body : NO_BODY, c.expect);
  }
  ASSERT_TRUE(pw.set_body_layer(far_body, 4));
  // With the far box on layer 4 and the near one on layer 2, mask 1 matches neither.
  EXPECT_FALSE(pw.intersect_ray({0, 0, 0}, {0, 0, -20}, 1).has_value());
  EXPECT_EQ(pw.body_layer(far_body), 4u);
}

// The first-hit query answers what the closest-hit query would, over a
// lattice of rays through boxes (from outside and from inside them), a ball,
// a height field seen from above and below, and one excluded body.
TEST(PhysicsRay, BlockedAgreesWithTheClosestHit) {
  Fixture f;
  const BodyId ball = f.pw.add_convex(ConvexShape::sphere(0.8f), Transform(Vec3(-1, 1.5f, 3)), 1);
  HeightField hf;
  hf.width = 5;
  hf.depth = 5;
  hf.cell = 1.0f;
  hf.origin = Vec3(-9, 0.5f, -9);
  for (int iz = 0; iz < 5; ++iz)
    for (int ix = 0; ix < 5; ++ix) hf.heights.push_back(0.3f * static_cast<float>(ix + iz));
  // The surface spans x and z from -9 to -5 and rises from y = 0.5 to 0.5 + 0.3 * 8 = 2.9, so the
  // lattice has starting points both under and over it.
  ASSERT_NE(f.pw.add_height_field(hf), NO_BODY);
  // A list holding only NO_BODY matches no real body, so this pass runs with nothing excluded.
  const BodyId none[] = {NO_BODY};
  const BodyId no_ball[] = {ball};
  int hits = 0, misses = 0;
  for (float x0 = -9.0f; x0 <= 9.0f; x0 += 2.25f)
    for (float y0 = -0.75f; y0 <= 4.5f; y0 += 1.75f)
      for (float z0 = -9.0f; z0 <= 9.0f; z0 += 3.0f)
        for (const Vec3& d : {Vec3(7, 0.5f, 1), Vec3(-3, -4, 2), Vec3(0.5f, 3, -6), Vec3(-8, 0, -0.25f)})
          for (const auto ex : {std::span<const BodyId>(none), std::span<const BodyId>(no_ball)}) {
            // The grid has 9 * 4 * 7 = 252 starting points, and four directions with two exclusion
            // lists make 2016 comparisons. The loop steps are exact in binary, so the end values
            // are reached without rounding drift.
            const Vec3 from(x0, y0, z0), to = from + d;
            const bool closest = f.pw.intersect_ray(from, to, ALL_LAYERS, ex).has_value();
            EXPECT_EQ(f.pw.ray_blocked(from, to, ALL_LAYERS, ex), closest) << from.x << " " << from.y << " " << from.z;
            (closest ? hits : misses) += 1;
          }
  // Both queries would also agree if everything hit or everything missed. These counts make sure
  // that the lattice really covers both outcomes.
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
  EXPECT_FALSE(f.pw.ray_blocked(Vec3(1, 1, 1), Vec3(1, 1, 1)));  // no length, no hit
}

TEST(PhysicsBodies, EqualBoxSizesShareOneShape) {
  PhysicsWorld pw;
  std::vector<BoxPart> parts{box_at({0, 0, 0}, {1, 2, 3}), box_at({5, 0, 0}, {1, 2, 3}),
                             box_at({-5, 0, 0}, {3, 2, 1}), box_at({0, 5, 0}, {1, 2, 3})};
  BodyId id = pw.add_boxes(parts);
  EXPECT_EQ(pw.body_child_count(id), 4);
  // Three boxes of 1 x 2 x 3 share one shape. The 3 x 2 x 1 box needs its own, because the same
  // edges in another order are a different size.
  EXPECT_EQ(pw.body_shape_count(id), 2);
  // every child is still hit where it stands
  for (int i = 0; i < 4; ++i) {
    Vec3 c = parts[static_cast<size_t>(i)].placement.origin;
    // The ray ends at the box centre, so it can only hit by entering through the +z face of that
    // very child.
    auto hit = pw.intersect_ray(c + Vec3(0, 0, 10), c);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->child, i);
  }
}

TEST(PhysicsBodies, ABoxJoinsAnExistingBodyOutsideItsOldBounds) {
  PhysicsWorld pw;
  BodyId a = pw.add_boxes(std::vector<BoxPart>{box_at({0, -0.5f, 0}, {4, 1, 4})}, {}, 1, 77);
  // Far beyond the first box: the body's bounds must grow for queries to see it.
  EXPECT_FALSE(pw.intersect_ray({20, 5, 0}, {20, -5, 0}).has_value());
  // The first box ends at x = 2 and the new one begins at x = 19.5. The miss just above shows that
  // the later hit comes from this box.
  ASSERT_TRUE(pw.add_box(a, box_at({20, 0.5f, 0}, {1, 1, 1})));
  EXPECT_EQ(pw.body_child_count(a), 2);
  auto hit = pw.intersect_ray({20, 5, 0}, {20, -5, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->position.y, 1.0f, 1e-3f);
  // The owner value was given once when the body was made, and a part added later reports it too.
  EXPECT_EQ(hit->owner, 77u);
  EXPECT_EQ(hit->child, 1);
  // an equal size shares the shape
  ASSERT_TRUE(pw.add_box(a, box_at({-20, 0.5f, 0}, {1, 1, 1})));
  EXPECT_EQ(pw.body_shape_count(a), 2);
  // bad input and other bodies
  EXPECT_FALSE(pw.add_box(a, box_at({0, 0, 0}, {0, 1, 1})));
  EXPECT_FALSE(pw.add_box(a, box_at({std::nanf(""), 0, 0}, {1, 1, 1})));
  // An id that was never handed out is refused, and so is a body made from a convex shape further
  // down.
  EXPECT_FALSE(pw.add_box(a + 100, box_at({0, 0, 0}, {1, 1, 1})));
  BodyId c = pw.add_convex(ConvexShape::sphere(0.5f), Transform(Vec3(0, 5, 0)), 1);
  EXPECT_FALSE(pw.add_box(c, box_at({0, 0, 0}, {1, 1, 1})));
  // The first box plus the two accepted ones: a refused call must not leave a partly added child
  // behind.
  EXPECT_EQ(pw.body_child_count(a), 3);
}

TEST(PhysicsBodies, AddRemoveAndMoveAtRunTime) {
  PhysicsWorld pw;
  BodyId a = pw.add_boxes(std::vector<BoxPart>{box_at({0, -0.5f, 0}, {4, 1, 4})}, {}, 1, 77);
  ASSERT_NE(a, NO_BODY);
  auto hit = pw.intersect_ray({0, 2, 0}, {0, -2, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->owner, 77u);
  // The transform moves the whole body while the part keeps its own offset, so the floor now
  // covers x from 8 to 12 with its top still at y = 0.
  ASSERT_TRUE(pw.set_body_transform(a, Transform(Vec3(10, 0, 0))));
  EXPECT_FALSE(pw.intersect_ray({0, 2, 0}, {0, -2, 0}).has_value());
  EXPECT_TRUE(pw.intersect_ray({10, 2, 0}, {10, -2, 0}).has_value());
  EXPECT_TRUE(pw.remove_body(a));
  EXPECT_FALSE(pw.remove_body(a));
  EXPECT_FALSE(pw.has_body(a));
  EXPECT_FALSE(pw.intersect_ray({10, 2, 0}, {10, -2, 0}).has_value());
  BodyId b = pw.add_boxes(std::vector<BoxPart>{box_at({0, -0.5f, 0}, {4, 1, 4})});
  EXPECT_NE(b, a);  // ids are not reused
}

TEST(PhysicsBodies, RemovingOneBodyLeavesTheOthersWhereTheyAre) {
  PhysicsWorld pw;
  const float xs[] = {-6.0f, 0.0f, 6.0f};
  std::vector<BodyId> ids;
  for (float x : xs) ids.push_back(pw.add_boxes(std::vector<BoxPart>{box_at({x, -0.5f, 0}, {2, 1, 2})}));
  // The middle body goes first, then one body is added and another is moved into the gap. The ids
  // held for the outer two must still lead to the same boxes after each of these changes.
  ASSERT_TRUE(pw.remove_body(ids[1]));
  const BodyId late = pw.add_boxes(std::vector<BoxPart>{box_at({0, -0.5f, 6}, {2, 1, 2})});
  // and a character body moved onto the middle spot after the others
  const BodyId mover = pw.add_convex(ConvexShape::sphere(0.5f), Transform(Vec3(0, 10, -6)), 2);
  ASSERT_TRUE(pw.set_body_transform(mover, Transform(Vec3(0, 0.2f, 0))));
  struct Case {
    float x, z;
    BodyId expect;
  };
  // The last row is the place where the moved sphere was created, which has to be empty
  // afterwards.
  const Case cases[] = {{-6, 0, ids[0]}, {0, 0, mover}, {6, 0, ids[2]}, {0, 6, late}, {0, -6, NO_BODY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    auto hit = pw.intersect_ray({c.x, 5, c.z}, {c.x, -5, c.z});
    EXPECT_EQ(hit ? hit->body : NO_BODY, c.expect);
    // The same spots are probed by overlap as well as by ray, so both kinds of query must reflect
    // the changes. The probe reaches down to y = -0.2, which is 0.2 m into a box whose top is at y
    // = 0.
    auto touch = pw.intersect_shape(ConvexShape::sphere(0.3f), Transform(Vec3(c.x, 0.1f, c.z)));
    EXPECT_EQ(touch.empty() ? NO_BODY : touch[0].body, c.expect);
  }
}

TEST(PhysicsBodies, BadInputIsRefused) {
  PhysicsWorld pw;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(pw.add_boxes(std::vector<BoxPart>{}), NO_BODY);
  EXPECT_EQ(pw.add_boxes(std::vector<BoxPart>{box_at({0, 0, 0}, {1, nan, 1})}), NO_BODY);
  EXPECT_EQ(pw.add_boxes(std::vector<BoxPart>{box_at({0, 0, 0}, {1, 0, 1})}), NO_BODY);
  EXPECT_EQ(pw.add_boxes(std::vector<BoxPart>{box_at({inf, 0, 0}, {1, 1, 1})}), NO_BODY);
  HeightField hf;
  hf.width = 3;
  hf.depth = 3;
  hf.heights = {0, 0, 0, 0, 0, 0, 0, 0};  // one short
  EXPECT_EQ(pw.add_height_field(hf), NO_BODY);
  // This brings the list to the nine samples a 3 x 3 grid needs, so the NaN is now the only reason
  // left for refusal.
  hf.heights.push_back(nan);
  EXPECT_EQ(pw.add_height_field(hf), NO_BODY);
  EXPECT_EQ(pw.add_convex(ConvexShape::sphere(-1), {}, 1), NO_BODY);
  // A refused call must leave no body behind, not merely return NO_BODY.
  EXPECT_EQ(pw.body_count(), 0u);
  BodyId ok = pw.add_boxes(std::vector<BoxPart>{box_at({0, 0, 0}, {1, 1, 1})});
  EXPECT_FALSE(pw.set_body_transform(ok, Transform(Vec3(nan, 0, 0))));
  EXPECT_FALSE(pw.intersect_ray({nan, 5, 0}, {0, -5, 0}).has_value());
  EXPECT_FALSE(pw.intersect_ray({0, 5, 0}, {0, 5, 0}).has_value());
  // The refused move must have left the box at the origin, and the refused rays must not disturb
  // later queries.
  EXPECT_TRUE(pw.intersect_ray({0, 5, 0}, {0, -5, 0}).has_value());
}

TEST(PhysicsHeightField, RaysHitTheSurfaceFromAboveOnly) {
  PhysicsWorld pw;
  // a plane rising 0.5 m per metre along x, over x 0..4 and z 0..4
  HeightField hf;
  hf.width = 5;
  hf.depth = 5;
  hf.cell = 1.0f;
  hf.origin = Vec3(0, 1, 0);
  for (int iz = 0; iz < 5; ++iz)
    for (int ix = 0; ix < 5; ++ix) hf.heights.push_back(0.5f * static_cast<float>(ix));
  // Samples are stored with x running fastest, one row per z step. Five samples at 1 m spacing
  // span 4 m, which is why x = 6 lies outside.
  BodyId id = pw.add_height_field(hf);
  ASSERT_NE(id, NO_BODY);
  auto hit = pw.intersect_ray({2.5f, 10, 1.5f}, {2.5f, -10, 1.5f});
  ASSERT_TRUE(hit.has_value());
  // The origin's y is added to the sample: 1 + 0.5 * 2.5 = 2.25 at x = 2.5.
  EXPECT_NEAR(hit->position.y, 1.0f + 1.25f, 1e-4f);
  expect_vec_near(hit->normal, glm::normalize(Vec3(-0.5f, 1, 0)), 1e-4f);
  EXPECT_EQ(hit->body, id);
  // from below the surface (inside the solid) upward: passes out unreported
  EXPECT_FALSE(pw.intersect_ray({2.5f, 0, 1.5f}, {2.5f, 10, 1.5f}).has_value());
  // outside the grid: nothing
  EXPECT_FALSE(pw.intersect_ray({6, 10, 1.5f}, {6, -10, 1.5f}).has_value());
}

TEST(PhysicsOverlap, PenetrationsWithMasksAndExclusion) {
  Fixture f;
  BodyId other = f.pw.add_boxes(std::vector<BoxPart>{box_at({0, 3, 0}, {1, 1, 1})}, {}, 2);
  ConvexShape ball = ConvexShape::sphere(0.5f);
  const BodyId ex_arena[] = {f.arena};
  // sunk 0.1 m into the floor
  auto contacts = f.pw.intersect_shape(ball, Transform(Vec3(0, 0.4f, 0)));
  ASSERT_FALSE(contacts.empty());
  EXPECT_EQ(contacts[0].body, f.arena);
  EXPECT_EQ(contacts[0].child, 0);
  // The ball's lowest point is 0.4 - 0.5 = -0.1, so the depth is 0.1. The normal points out of the
  // floor toward the ball, the direction that would separate them.
  EXPECT_NEAR(contacts[0].depth, 0.1f, 2e-3f);
  expect_vec_near(contacts[0].normal, {0, 1, 0}, 1e-3f);
  EXPECT_NEAR(contacts[0].point.y, 0.0f, 2e-3f);

  struct Case {
    const char* name;
    Vec3 at;
    uint32_t mask;
    std::span<const BodyId> exclude;
    bool overlap;
  } cases[] = {
      {"sunk into the floor", {0, 0.4f, 0}, ALL_LAYERS, {}, true},
      {"clear above the floor", {0, 0.52f, 0}, ALL_LAYERS, {}, false},
      {"floor excluded", {0, 0.4f, 0}, ALL_LAYERS, ex_arena, false},
      {"floor layer masked out", {0, 0.4f, 0}, 2, {}, false},
      {"in the wall", {4.3f, 1, 0}, 1, {}, true},
      {"in the other body on layer 2", {0, 3.2f, 0}, 2, {}, true},
      {"in the other body, world mask", {0, 3.2f, 0}, 1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.pw.overlaps(ball, Transform(c.at), c.mask, c.exclude), c.overlap);
  }
  // a capsule standing on the floor just clear of it, and one in a corner
  ConvexShape cap = ConvexShape::capsule(0.36f, 1.8f);
  // The capsule's 1.8 is its total height with the caps included: half of it under a centre at y =
  // 0.93 leaves a gap of 0.03 m.
  EXPECT_FALSE(f.pw.overlaps(cap, Transform(Vec3(0, 0.93f, 0)), 1));
  EXPECT_TRUE(f.pw.overlaps(cap, Transform(Vec3(4.2f, 0.93f, 0)), 1));
  auto in_wall = f.pw.intersect_shape(cap, Transform(Vec3(4.2f, 0.93f, 0)), 1);
  ASSERT_FALSE(in_wall.empty());
  EXPECT_EQ(in_wall[0].child, 1);
  expect_vec_near(in_wall[0].normal, {-1, 0, 0}, 1e-3f);
  // The capsule reaches x = 4.2 + 0.36 = 4.56, which is 0.06 m past the wall face at 4.5.
  EXPECT_NEAR(in_wall[0].depth, 0.06f, 2e-3f);
  (void)other;
}

TEST(PhysicsSweep, FractionPointAndNormal) {
  Fixture f;
  struct Case {
    const char* name;
    ConvexShape shape;
    Vec3 from, to;
    bool hit;
    float fraction;
    Vec3 normal;
  } cases[] = {
      {"sphere falls onto the floor", ConvexShape::sphere(0.5f), {0, 3, 0}, {0, -1, 0}, true, 0.625f, {0, 1, 0}},
      {"capsule into the wall", ConvexShape::capsule(0.4f, 1.8f), {0, 1.5f, 2}, {8, 1.5f, 2}, true, 4.1f / 8.0f,
       {-1, 0, 0}},
      {"box into the wall", ConvexShape::box({0.5f, 0.5f, 0.5f}), {0, 1.5f, 2}, {8, 1.5f, 2}, true, 4.0f / 8.0f,
       {-1, 0, 0}},
      {"sphere along the floor, clear", ConvexShape::sphere(0.5f), {0, 0.6f, -3}, {3, 0.6f, -3}, false, 1.0f, {}},
      {"sinking sphere moving up out of the floor", ConvexShape::sphere(0.5f), {0, 0.4f, 0}, {0, 2, 0}, false, 1.0f,
       {}},
      {"sinking sphere moving deeper", ConvexShape::sphere(0.5f), {0, 0.4f, 0}, {0, 0, 0}, true, 0.0f, {0, 1, 0}},
  };
  // The falling sphere touches after 2.5 of 4 m, giving 0.625. The box stops at x = 4.0, so the
  // numbers given to ConvexShape::box are half extents, unlike a BoxPart size. A shape that starts
  // in contact is free to move out, but is stopped at fraction 0 when it moves deeper.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepResult r = f.pw.sweep_shape(c.shape, Transform(c.from), c.to);
    ASSERT_EQ(r.hit, c.hit);
    // A sweep without a hit reports fraction 1, so the full move can be applied without testing
    // the hit flag first.
    EXPECT_NEAR(r.fraction, c.fraction, 2e-3f);
    if (!c.hit) continue;
    expect_vec_near(r.normal, c.normal, 2e-3f);
    EXPECT_EQ(r.body, f.arena);
    // the shape placed at the safe fraction overlaps nothing
    if (c.fraction > 0.0f) {
      // The row that starts sunk and moves deeper is left out, since at fraction 0 the sphere is
      // still in the floor.
      Vec3 at = lerp(c.from, c.to, r.fraction);
      EXPECT_FALSE(f.pw.overlaps(c.shape, Transform(at)));
    }
  }
  SweepResult onto_floor = f.pw.sweep_shape(ConvexShape::sphere(0.5f), Transform(Vec3(1, 3, 1)), {1, -1, 1});
  // The reported point lies on the surface that was touched, not at the sphere's centre, which
  // stops near y = 0.5.
  expect_vec_near(onto_floor.point, {1, 0, 1}, 2e-3f);
  EXPECT_EQ(onto_floor.child, 0);
}

}  // namespace
}  // namespace quorl
