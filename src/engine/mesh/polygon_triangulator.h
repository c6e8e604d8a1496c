// PolygonTriangulator: cuts a simple polygon (convex or concave, either
// winding) into triangles by ear clipping. 2D points in, three indices into
// those points per triangle out, each triangle wound the way the outline
// turns. Consecutive repeats of a point (also the last point repeating the
// first) are skipped; every other point is a corner of some triangle, also
// one lying straight between its neighbours.
//
// Failure is an empty result: fewer than three distinct points, a point that
// is not finite, zero area, or an outline that is not simple (two edges that
// are not neighbours cross or touch, a point visited twice, an edge folding
// back over its neighbour).
#pragma once

#include "engine/math/math.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorl {

class PolygonTriangulator {
 public:
  // Larger outlines are refused; the simplicity test is quadratic.
  static constexpr size_t MAX_POINTS = 4096;

  static std::vector<uint32_t> triangulate(std::span<const Vec2> points);

  // Twice the signed area, in double precision; positive when the outline
  // turns counter-clockwise with y up.
  static double signed_area2(std::span<const Vec2> points);

  // Whether the outline, with consecutive repeats skipped, is a simple polygon
  // of non-zero area.
  static bool is_simple(std::span<const Vec2> points);
};

}  // namespace quorl
