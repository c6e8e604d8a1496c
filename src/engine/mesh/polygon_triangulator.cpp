#include "engine/mesh/polygon_triangulator.h"

#include <cmath>

namespace quorl {
namespace {

struct P2 {
  double x, y;
};

bool same(P2 a, P2 b) { return a.x == b.x && a.y == b.y; }

// Twice the signed area of (o, a, b); the inputs are floats, so the
// differences are exact in double and the sign is right for all but
// pathological coordinates.
double cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

int sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// p is known to be collinear with a-b: does it lie on the closed segment?
bool on_segment(P2 a, P2 b, P2 p) {
  return std::fmin(a.x, b.x) <= p.x && p.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= p.y &&
         p.y <= std::fmax(a.y, b.y);
}

// Closed segments a-b and c-d share at least one point.
bool segments_meet(P2 a, P2 b, P2 c, P2 d) {
  int o1 = sign(cross(a, b, c)), o2 = sign(cross(a, b, d));
  int o3 = sign(cross(c, d, a)), o4 = sign(cross(c, d, b));
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  if (o1 == 0 && on_segment(a, b, c)) return true;
  if (o2 == 0 && on_segment(a, b, d)) return true;
  if (o3 == 0 && on_segment(c, d, a)) return true;
  if (o4 == 0 && on_segment(c, d, b)) return true;
  return false;
}

// The working outline: indices into the input after skipping repeats. `ok` is false when the outline can't be a
// simple polygon of some area.
struct Ring {
  std::vector<P2> pts;        // all input points, in double
  std::vector<uint32_t> idx;  // the outline
  bool ok = false;
};

// A point whose neighbours lie on one line on the same side of it is a fold:
// its two edges overlap, so the outline is not simple. Points lying straight
// between their neighbours are kept, so that no triangle has a point of the
// outline in the middle of an edge.
bool has_fold(const std::vector<P2>& pts, const std::vector<uint32_t>& idx) {
  for (size_t i = 0, m = idx.size(); i < m; ++i) {
    P2 a = pts[idx[(i + m - 1) % m]], b = pts[idx[i]], c = pts[idx[(i + 1) % m]];
    if (cross(a, b, c) != 0.0) continue;
    double along = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
    if (!(along > 0.0)) return true;
  }
  return false;
}

Ring make_ring(std::span<const Vec2> points) {
  Ring r;
  size_t n = points.size();
  if (n < 3 || n > PolygonTriangulator::MAX_POINTS) return r;
  r.pts.reserve(n);
  for (const Vec2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return r;
    r.pts.push_back({double(p.x), double(p.y)});
  }
  for (size_t i = 0; i < n; ++i) {
    if (!r.idx.empty() && same(r.pts[r.idx.back()], r.pts[i])) continue;
    r.idx.push_back(static_cast<uint32_t>(i));
  }
  while (r.idx.size() > 1 && same(r.pts[r.idx.back()], r.pts[r.idx.front()])) r.idx.pop_back();
  if (r.idx.size() < 3) return r;
  if (has_fold(r.pts, r.idx)) return r;

  // No two edges that are not neighbours may share a point.
  size_t m = r.idx.size();
  for (size_t i = 0; i < m; ++i) {
    P2 a = r.pts[r.idx[i]], b = r.pts[r.idx[(i + 1) % m]];
    for (size_t j = i + 2; j < m; ++j) {
      if (i == 0 && j == m - 1) continue;
      if (segments_meet(a, b, r.pts[r.idx[j]], r.pts[r.idx[(j + 1) % m]])) return r;
    }
  }
  double area = 0.0;
  for (size_t i = 0; i < m; ++i) {
    P2 u = r.pts[r.idx[i]], v = r.pts[r.idx[(i + 1) % m]];
    area += u.x * v.y - v.x * u.y;
  }
  r.ok = area != 0.0 && std::isfinite(area);
  return r;
}

}  // namespace

double PolygonTriangulator::signed_area2(std::span<const Vec2> points) {
  double a = 0.0;
  for (size_t i = 0, n = points.size(); i < n; ++i) {
    const Vec2& u = points[i];
    const Vec2& v = points[(i + 1) % n];
    a += double(u.x) * double(v.y) - double(v.x) * double(u.y);
  }
  return a;
}

bool PolygonTriangulator::is_simple(std::span<const Vec2> points) { return make_ring(points).ok; }

std::vector<uint32_t> PolygonTriangulator::triangulate(std::span<const Vec2> points) {
  Ring r = make_ring(points);
  if (!r.ok) return {};
  const std::vector<P2>& pts = r.pts;
  std::vector<uint32_t> idx = std::move(r.idx);

  double area = 0.0;
  for (size_t i = 0, m = idx.size(); i < m; ++i) {
    P2 u = pts[idx[i]], v = pts[idx[(i + 1) % m]];
    area += u.x * v.y - v.x * u.y;
  }
  const double orient = area > 0.0 ? 1.0 : -1.0;

  std::vector<uint32_t> out;
  out.reserve((idx.size() - 2) * 3);
  size_t i = 0, misses = 0;
  while (idx.size() > 3) {
    size_t m = idx.size();
    i %= m;
    uint32_t ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
    P2 a = pts[ia], b = pts[ib], c = pts[ic];
    bool ear = cross(a, b, c) * orient > 0.0;
    for (size_t k = 0; ear && k < m; ++k) {
      uint32_t q = idx[k];
      if (q == ia || q == ib || q == ic) continue;
      P2 p = pts[q];
      // inside or on the border of the ear: its diagonal would touch the outline
      if (cross(a, b, p) * orient >= 0.0 && cross(b, c, p) * orient >= 0.0 && cross(c, a, p) * orient >= 0.0)
        ear = false;
    }
    if (!ear) {
      i = (i + 1) % m;
      if (++misses <= m) continue;
      // What is left may be points on one line: nothing more to cover.
      for (size_t k = 0; k < m; ++k)
        if (cross(pts[idx[(k + m - 1) % m]], pts[idx[k]], pts[idx[(k + 1) % m]]) != 0.0) return {};
      return out;
    }
    out.insert(out.end(), {ia, ib, ic});
    idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
    misses = 0;
    if (i > 0) --i;
  }
  if (idx.size() == 3) {
    P2 a = pts[idx[0]], b = pts[idx[1]], c = pts[idx[2]];
    if (cross(a, b, c) * orient > 0.0) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  }
  return out;
}

}  // namespace quorl
