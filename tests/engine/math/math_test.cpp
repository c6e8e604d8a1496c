/*
 * Pins the conventions of the math types: right-handed rotation, Euler order, yaw zero facing -z,
 * and the order in which transforms compose. It also checks that the random generator repeats from
 * a seed and stays in its ranges. Rotations are compared by what they do to vectors or by their
 * matrices, because different angles can describe the same turn.
 */
#include "engine/math/rng.h"
#include "engine/math/transform.h"

#include <gtest/gtest.h>

#include <set>

namespace quorl {
namespace {

// eps is an absolute limit for each component, so tests with larger coordinates pass a wider one.
void expect_vec_near(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A positive angle about x turns +y toward +z, about y +z toward +x, about z +x toward +y.
TEST(Rotation, RightHanded) {
  struct Case { Vec3 axis, from, to; } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) expect_vec_near(Basis::from_axis_angle(c.axis, PI / 2).xform(c.from), c.to);
}

TEST(Rotation, EulerTurnsZThenXThenY) {
  // Three different nonzero angles make a wrong order visible, since rotations about different
  // axes do not commute.
  Vec3 e(0.3f, -1.1f, 0.7f);
  Basis b = Basis::from_euler(e);
  Vec3 v(0.2f, 0.5f, -0.9f);
  Vec3 step = Basis::from_axis_angle({0, 0, 1}, e.z).xform(v);
  step = Basis::from_axis_angle({1, 0, 0}, e.x).xform(step);
  step = Basis::from_axis_angle({0, 1, 0}, e.y).xform(step);
  expect_vec_near(b.xform(v), step);
}

TEST(Rotation, EulerRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {0.3f, -1.1f, 0.7f}, {-1.2f, 2.9f, -0.4f}, {1.0f, 0.0f, 3.0f}};
  for (const Vec3& e : cases) {
    Basis a = Basis::from_euler(e);
    Basis b = Basis::from_euler(a.to_euler());
    for (int c = 0; c < 3; ++c) expect_vec_near(a.m[c], b.m[c]);
  }
}

TEST(Yaw, ZeroFacesMinusZAndYawOfInverts) {
  expect_vec_near(yaw_dir(0.0f), {0, 0, -1});
  expect_vec_near(yaw_dir(PI / 2), {-1, 0, 0});
  // The inputs lie between -PI and PI; a yaw outside that range could come back as an equivalent
  // angle.
  for (float y : {0.0f, 0.5f, -2.0f, 3.0f}) EXPECT_NEAR(yaw_of(yaw_dir(y)), y, 1e-5f);
  // A basis turned by a yaw faces the same direction as yaw_dir.
  expect_vec_near(Basis::from_euler({0, 1.2f, 0}).xform({0, 0, -1}), yaw_dir(1.2f));
}

TEST(Transform, InverseAndComposition) {
  // The scale of 2 means that the inverse has to undo size as well; transposing the basis would
  // not be enough.
  Transform t(Basis::from_euler({0.4f, 1.0f, -0.2f}).scaled({2, 2, 2}), {1, 2, 3});
  Vec3 p(0.5f, -4, 7);
  expect_vec_near(t.inverse().xform(t.xform(p)), p, 1e-4f);
  Transform u(Basis::from_euler({0, -0.7f, 0}), {-3, 0, 1});
  // The right-hand factor acts first: t * u applies u, then t.
  expect_vec_near((t * u).xform(p), t.xform(u.xform(p)), 1e-4f);
}

TEST(Transform, InterpolateHalfway) {
  Transform a(Basis(), {0, 0, 0});
  Transform b(Basis::from_axis_angle({0, 1, 0}, 1.0f), {2, 4, -6});
  Transform h = a.interpolate_with(b, 0.5f);
  expect_vec_near(h.origin, {1, 2, -3});
  // The turn must be blended as a rotation. Averaging the two matrices would shrink this vector to
  // cos(0.5), about 0.88 of its length.
  expect_vec_near(h.basis.xform({0, 0, -1}), yaw_dir(0.5f));
}

TEST(SafeNormalized, ZeroAndNonFiniteGiveZero) {
  expect_vec_near(safe_normalized({0, 0, 0}), {0, 0, 0});
  expect_vec_near(safe_normalized({NAN, 1, 0}), {0, 0, 0});
  expect_vec_near(safe_normalized({0, 3, 0}), {0, 1, 0});
}

TEST(Rng, SameSeedSameSequence) {
  Rng a(2025), b(2025), c(2026);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint32_t x = a.next_u32();
    EXPECT_EQ(x, b.next_u32());
    // Two seeds may agree on a single draw, so one difference in 100 is enough.
    differs |= x != c.next_u32();
  }
  EXPECT_TRUE(differs);
}

TEST(Rng, RangesStayInBoundsAndReachEnds) {
  Rng r(7);
  std::set<int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int64_t v = r.randi_range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 3);
    seen.insert(v);
    float f = r.randf();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    float g = r.randf_range(5.0f, 6.0f);
    ASSERT_GE(g, 5.0f);
    ASSERT_LT(g, 6.0f);
  }
  // Both ends are included, so -2 to 3 has six values. The fixed seed makes the outcome
  // repeatable.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(r.randi_range(4, 4), 4);
  int64_t w = r.randi_range(3, -3);  // reversed ends
  EXPECT_GE(w, -3);
  EXPECT_LE(w, 3);
  // The number of values here is 2^64, which wraps to 0 in 64 bits, so using it as a divisor would
  // trap.
  int64_t big = r.randi_range(INT64_MIN, INT64_MAX);  // full width does not hang or trap
  (void)big;
}

}  // namespace
}  // namespace quorl
