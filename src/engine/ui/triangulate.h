// Polygon helpers for the canvas. triangulate_polygon is the mesh kit's ear
// clipper (PolygonTriangulator) over a simple polygon (either winding, convex or
// concave). Returns three indices into `points` per triangle, or an empty list
// when the polygon can't be cut into ears: fewer than three points, points
// that are not finite, zero area, or edges that cross.
#pragma once

#include "engine/math/math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorl {

std::vector<uint32_t> triangulate_polygon(std::span<const Vec2> points);

// Twice the signed area; positive when the points turn counter-clockwise in
// a y-up frame (clockwise on a y-down screen).
float polygon_signed_area2(std::span<const Vec2> points);

// Whether every turn goes the same way (collinear points allowed).
bool polygon_is_convex(std::span<const Vec2> points);

}  // namespace quorl
