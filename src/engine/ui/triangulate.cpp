#include "engine/ui/triangulate.h"

#include <cmath>

namespace quorl {

namespace {

float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Inside or on the edge of triangle abc (any winding).
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

float polygon_signed_area2(std::span<const Vec2> p) {
  float a = 0.0f;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2& u = p[i];
    const Vec2& v = p[(i + 1) % n];
    a += u.x * v.y - v.x * u.y;
  }
  return a;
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
  return sign != 0;
}

std::vector<uint32_t> triangulate_polygon(std::span<const Vec2> points) {
  size_t n = points.size();
  if (n < 3 || n > (1u << 20)) return {};
  for (const Vec2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  }
  float area = polygon_signed_area2(points);
  if (!(std::fabs(area) > 0.0f)) return {};
  // Crossing edges make ears meaningless; the check is quadratic, but the
  // polygons drawn here have tens of points, not thousands.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (segments_cross(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n])) return {};
    }
  }
  float orient = area > 0 ? 1.0f : -1.0f;
  std::vector<uint32_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint32_t>(i);
  std::vector<uint32_t> out;
  out.reserve((n - 2) * 3);
  size_t guard = 0;
  size_t i = 0;
  while (idx.size() > 3) {
    size_t m = idx.size();
    uint32_t ia = idx[(i + m - 1) % m], ib = idx[i % m], ic = idx[(i + 1) % m];
    Vec2 a = points[ia], b = points[ib], c = points[ic];
    float turn = cross(a, b, c) * orient;
    bool ear = false;
    if (turn > 0.0f) {
      ear = true;
      for (uint32_t k : idx) {
        if (k == ia || k == ib || k == ic) continue;
        if (points[k] == a || points[k] == b || points[k] == c) continue;
        if (in_triangle(points[k], a, b, c)) {
          ear = false;
          break;
        }
      }
    } else if (turn == 0.0f) {
      // A collinear middle point adds nothing: drop it without a triangle.
      idx.erase(idx.begin() + static_cast<long>(i % m));
      guard = 0;
      continue;
    }
    if (ear) {
      out.insert(out.end(), {ia, ib, ic});
      idx.erase(idx.begin() + static_cast<long>(i % m));
      guard = 0;
      if (i >= idx.size()) i = 0;
    } else {
      i = (i + 1) % m;
      if (++guard > m) return {};  // no ear left: the outline is not simple
    }
  }
  if (cross(points[idx[0]], points[idx[1]], points[idx[2]]) != 0.0f) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  if (out.empty()) return {};
  return out;
}

}  // namespace quorl
