/*
 * Hands area and triangulation to the mesh kit's PolygonTriangulator, and tests convexity here by
 * comparing the sign of the cross product at each corner.
 */
#include "engine/ui/triangulate.h"

#include "engine/mesh/polygon_triangulator.h"

namespace quorl {

namespace {

float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

}  // namespace

float polygon_signed_area2(std::span<const Vec2> p) {
  return static_cast<float>(PolygonTriangulator::signed_area2(p));
}

bool polygon_is_convex(std::span<const Vec2> p) {
  size_t n = p.size();
  if (n < 3) return false;
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    float c = cross(p[i], p[(i + 1) % n], p[(i + 2) % n]);
    if (c == 0.0f) continue;
    int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  // Still 0 when every corner was collinear, so points along one line do not count as convex.
  return sign != 0;
}

// One triangulator for the whole program: the mesh kit's.
std::vector<uint32_t> triangulate_polygon(std::span<const Vec2> points) {
  return PolygonTriangulator::triangulate(points);
}

}  // namespace quorl
