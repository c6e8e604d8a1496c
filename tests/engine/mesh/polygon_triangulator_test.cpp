/*
 * Tests cutting an outline into triangles given as index triples into the caller's points.
 * Accepted outlines go through expect_covers, which checks the result with its own geometry:
 * tri_area2 for area and turn, inside and in_tri for sample points. Rejected ones must give an
 * empty list in both directions. The remaining tests pin down repeated points, the size limit and
 * the sign of the area.
 */
#include "engine/mesh/polygon_triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

// Twice the signed area, positive when a, b, c turn counterclockwise with y up: (0,0), (1,0),
// (0,1) gives 1 * 1 - 0 * 0 = 1. Widening to double before subtracting keeps float rounding out of
// the check.
double tri_area2(Vec2 a, Vec2 b, Vec2 c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Even-odd rule: each edge crossed by a ray from p towards +x flips the answer. For (0.5, 0.5) in
// the unit square only the edge at x = 1 lies to the right, so one flip gives true. The turn of
// the outline doesn't matter.
bool inside(const std::vector<Vec2>& poly, glm::dvec2 p) {
  bool in = false;
  // j trails i and starts at the last point, which brings in the closing edge. With no points the
  // subtraction wraps, but the loop never runs, so j is not used.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    glm::dvec2 a(poly[i]), b(poly[j]);
    // The two y tests differ only when the edge spans p.y, so a horizontal edge stops here before
    // the division by b.y - a.y. Using > at both ends also counts a corner shared by two rising
    // edges once.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Strictly inside the triangle (either winding).
bool in_tri(glm::dvec2 p, Vec2 a, Vec2 b, Vec2 c) {
  // Which side of the line u to v the point lies on, by the sign of the cross product; 0 means on
  // the line, which in_tri counts as outside.
  auto side = [&](Vec2 u, Vec2 v) { return (double(v.x) - u.x) * (p.y - u.y) - (double(v.y) - u.y) * (p.x - u.x); };
  double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
  return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

// A triangulation covers the polygon exactly once: the areas add up, every
// triangle turns the outline's way and has area, and sample points inside the
// outline lie in exactly one triangle while those outside lie in none.
void expect_covers(const std::vector<Vec2>& poly, const std::vector<uint32_t>& tris) {
  // A failed ASSERT leaves only this helper, so the calling test goes on with its next check.
  ASSERT_FALSE(tris.empty());
  ASSERT_EQ(tris.size() % 3, 0u);
  double want = PolygonTriangulator::signed_area2(poly), got = 0.0;
  for (size_t t = 0; t < tris.size(); t += 3) {
    // Must come before the area is computed, because the indices are used unchecked to read poly
    // from here on.
    for (int k = 0; k < 3; ++k) ASSERT_LT(tris[t + k], poly.size());
    double a = tri_area2(poly[tris[t]], poly[tris[t + 1]], poly[tris[t + 2]]);
    // The product is positive only if both areas have the same sign and neither is zero, so one
    // test covers both windings.
    EXPECT_GT(a * want, 0.0) << "triangle " << t / 3 << " is empty or turns the other way";
    got += a;
  }
  // The tolerance scales with the outline, as a fixed one would be too loose for the tiny grip.
  // Equal sums still can't rule out an overlap that makes up for a gap, hence the samples below.
  EXPECT_NEAR(got, want, std::fabs(want) * 1e-6);

  glm::dvec2 lo(1e30), hi(-1e30);
  for (const Vec2& p : poly) {
    lo = glm::min(lo, glm::dvec2(p));
    hi = glm::max(hi, glm::dvec2(p));
  }
  // an irrational-ish offset keeps samples off the edges
  for (int i = 0; i < 37; ++i)
    for (int j = 0; j < 37; ++j) {
      glm::dvec2 p = lo + (hi - lo) * glm::dvec2((i + 0.3183) / 37.0, (j + 0.5772) / 37.0);
      int hits = 0;
      for (size_t t = 0; t < tris.size(); t += 3) hits += in_tri(p, poly[tris[t]], poly[tris[t + 1]], poly[tris[t + 2]]);
      // Inside the outline, 0 hits is a gap and 2 an overlap; outside, a single hit is a triangle
      // spilling over the edge.
      EXPECT_EQ(hits, inside(poly, p) ? 1 : 0) << "sample (" << p.x << ", " << p.y << ")";
    }
}

std::vector<Vec2> reversed(std::vector<Vec2> p) { return {p.rbegin(), p.rend()}; }

struct Good {
  std::string name;
  std::vector<Vec2> pts;
};

TEST(PolygonTriangulator, CutsSimpleOutlinesOfEitherWinding) {
  const std::vector<Good> cases = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"hexagon", {{2, 0}, {1, 1.7f}, {-1, 1.7f}, {-2, 0}, {-1, -1.7f}, {1, -1.7f}}},
      {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"arrow", {{0, 0}, {2, 1}, {0, 2}, {0.7f, 1}}},
      {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"star",
       {{0, 3}, {0.7f, 1}, {2.8f, 1}, {1.1f, -0.4f}, {1.8f, -2.4f}, {0, -1.2f}, {-1.8f, -2.4f}, {-1.1f, -0.4f},
        {-2.8f, 1}, {-0.7f, 1}}},
      // points straight between their neighbours are corners too (no T-junctions)
      {"square with edge points", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0, 1}}},
      {"triangle with points along every edge",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}},
      // a pistol grip outline (z, y) at gun scale
      {"grip",
       {{0.008f, -0.002f}, {0.05f, -0.002f}, {0.058f, -0.03f}, {0.084f, -0.098f}, {0.078f, -0.107f},
        {0.044f, -0.107f}, {0.035f, -0.06f}, {0.02f, -0.03f}}},
  };
  for (const Good& c : cases) {
    // The same outline is cut in both directions, and expect_covers takes the wanted turn from the
    // points themselves. The edge points count as well: the square with two of them has 6 corners
    // and needs 4 triangles, though 2 would fill it.
    for (bool flip : {false, true}) {
      SCOPED_TRACE(c.name + (flip ? " (clockwise)" : ""));
      std::vector<Vec2> pts = flip ? reversed(c.pts) : c.pts;
      EXPECT_TRUE(PolygonTriangulator::is_simple(pts));
      std::vector<uint32_t> tris = PolygonTriangulator::triangulate(pts);
      expect_covers(pts, tris);
      // every corner is used: n - 2 triangles
      EXPECT_EQ(tris.size() / 3, pts.size() - 2);
    }
  }
}

TEST(PolygonTriangulator, SkipsRepeatedPoints) {
  // repeats next to each other, and the outline closed by repeating its start
  const std::vector<Vec2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<std::vector<Vec2>> cases = {
      {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}},
      {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}},
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
      {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}, {0, 0}},
  };
  for (const auto& pts : cases) {
    std::vector<uint32_t> tris = PolygonTriangulator::triangulate(pts);
    // Two triangles however many repeats there are; n - 2 would ask for 3 in the first case. The
    // indices still refer to the list with its repeats, so the areas are read from pts.
    ASSERT_EQ(tris.size(), 6u);
    double area = 0.0;
    for (size_t t = 0; t < tris.size(); t += 3) {
      double a = tri_area2(pts[tris[t]], pts[tris[t + 1]], pts[tris[t + 2]]);
      EXPECT_GT(a, 0.0);
      area += a;
    }
    EXPECT_DOUBLE_EQ(area, 2.0);
  }
  expect_covers(square, PolygonTriangulator::triangulate(square));
}

TEST(PolygonTriangulator, FailsAsAnEmptyResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Bad {
    std::string name;
    std::vector<Vec2> pts;
  };
  // The bow tie's signed area cancels to 0, but the crossing star's doesn't, so an area test alone
  // would let the star through. The figure eight repeats a point that isn't next to its copy, so
  // it can't be skipped like the repeats above.
  const std::vector<Bad> cases = {
      {"nothing", {}},
      {"two points", {{0, 0}, {1, 0}}},
      {"three points, two the same", {{0, 0}, {1, 0}, {1, 0}}},
      {"one point repeated", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {"on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"not a number", {{0, 0}, {1, 0}, {nan, 1}}},
      {"infinite", {{0, 0}, {inf, 0}, {1, 1}}},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}},
      {"crossing star", {{0, 2}, {1.2f, -1.6f}, {-1.9f, 0.6f}, {1.9f, 0.6f}, {-1.2f, -1.6f}}},
      {"figure eight through one point", {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}},
      {"vertex touching an edge", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}},
      {"spike folding back", {{0, 0}, {2, 0}, {2, 1}, {3, 1}, {2, 1}, {0, 1}}},
      {"edges overlapping", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 0}, {2, 0}, {2, -1}, {0, -1}}},
      // a thin strip whose inset by more than half its width turns inside out
      {"inverted inset", {{0.6f, 0.6f}, {0.4f, 0.6f}, {0.4f, 0.4f}, {0.6f, 0.4f}, {1.6f, 0.4f}, {-0.6f, 0.4f}}},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PolygonTriangulator::triangulate(c.pts).empty());
    EXPECT_TRUE(PolygonTriangulator::triangulate(reversed(c.pts)).empty());
    EXPECT_FALSE(PolygonTriangulator::is_simple(c.pts));
  }
}

TEST(PolygonTriangulator, RefusesOutlinesAboveTheLimit) {
  auto circle = [](size_t n) {
    std::vector<Vec2> p;
    // Stops before i reaches n, so the start isn't repeated at the end and the outline has exactly
    // n corners.
    for (size_t i = 0; i < n; ++i) {
      float a = TAU * float(i) / float(n);
      p.emplace_back(std::cos(a), std::sin(a));
    }
    return p;
  };
  // The limit itself is allowed. One point more is refused for its count alone, since the shape is
  // the same convex circle.
  std::vector<Vec2> ok = circle(PolygonTriangulator::MAX_POINTS);
  EXPECT_EQ(PolygonTriangulator::triangulate(ok).size(), (ok.size() - 2) * 3);
  EXPECT_TRUE(PolygonTriangulator::triangulate(circle(PolygonTriangulator::MAX_POINTS + 1)).empty());
}

TEST(PolygonTriangulator, SignedAreaFollowsTheTurn) {
  // A 2 by 1 rectangle: the cross products of successive corners are 0, 2, 2 and 0, which add up
  // to 4, twice its area.
  const std::vector<Vec2> ccw = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  EXPECT_DOUBLE_EQ(PolygonTriangulator::signed_area2(ccw), 4.0);
  EXPECT_DOUBLE_EQ(PolygonTriangulator::signed_area2(reversed(ccw)), -4.0);
}

}  // namespace
}  // namespace quorl
