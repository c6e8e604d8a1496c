#include "engine/mesh/primitive_mesh.h"

#include "engine/mesh/surface_tool.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

struct ProfilePoint {
  float r, y;    // distance from the axis, height
  float nr, ny;  // normal in the (r, y) plane
  float v;       // texture v, 0 at the top
};

int clamp_count(int n, int lo) { return std::clamp(n, lo, 1024); }

// Revolves a profile (listed top to bottom) about +y. Column j sits at angle
// 2*pi*j/segments from +z toward +x; with rows going down and columns going
// round, (k,j) (k+1,j) (k+1,j+1) is counter-clockwise seen from outside.
void lathe(MeshSurface& s, const std::vector<ProfilePoint>& prof, int segments) {
  uint32_t base = uint32_t(s.positions.size());
  uint32_t cols = uint32_t(segments) + 1;  // the seam column is repeated for its own u
  for (const auto& p : prof) {
    for (uint32_t j = 0; j < cols; ++j) {
      float phi = TAU * float(j) / float(segments);
      float sx = std::sin(phi), cz = std::cos(phi);
      s.positions.push_back({p.r * sx, p.y, p.r * cz});
      s.normals.push_back(safe_normalized(Vec3(p.nr * sx, p.ny, p.nr * cz)));
      s.uvs.push_back({float(j) / float(segments), p.v});
    }
  }
  for (uint32_t k = 0; k + 1 < prof.size(); ++k) {
    for (uint32_t j = 0; j < uint32_t(segments); ++j) {
      uint32_t a = base + k * cols + j, b = a + cols, c = b + 1, d = a + 1;
      s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
    }
  }
}

// A flat disc at height y facing +y (up) or -y.
void cap(MeshSurface& s, float r, float y, bool up, int segments) {
  uint32_t centre = uint32_t(s.positions.size());
  Vec3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
  s.positions.push_back({0.0f, y, 0.0f});
  s.normals.push_back(n);
  s.uvs.push_back({0.5f, 0.5f});
  for (int j = 0; j <= segments; ++j) {
    float phi = TAU * float(j) / float(segments);
    s.positions.push_back({r * std::sin(phi), y, r * std::cos(phi)});
    s.normals.push_back(n);
    s.uvs.push_back({0.5f + 0.5f * std::sin(phi), 0.5f + 0.5f * std::cos(phi)});
  }
  for (int j = 0; j < segments; ++j) {
    uint32_t a = centre + 1 + uint32_t(j), b = a + 1;
    // seen from +y, going from +z toward +x is counter-clockwise
    if (up)
      s.indices.insert(s.indices.end(), {centre, a, b});
    else
      s.indices.insert(s.indices.end(), {centre, b, a});
  }
}

}  // namespace

MeshSurface PrimitiveMesh::box(const Vec3& size) {
  SurfaceTool st;
  st.add_box(Transform(), size);
  return st.commit();
}

MeshSurface PrimitiveMesh::sphere(float radius, float height, int radial_segments, int rings) {
  int seg = clamp_count(radial_segments, 3), rn = clamp_count(rings, 2);
  float a = radius, b = height * 0.5f;
  std::vector<ProfilePoint> prof;
  for (int k = 0; k <= rn; ++k) {
    float th = PI * float(k) / float(rn);
    float st = std::sin(th), ct = std::cos(th);
    // normal of an ellipsoid: gradient of (r/a)^2 + (y/b)^2
    float nr = a > 0.0f ? st / a : 0.0f, ny = b > 0.0f ? ct / b : 0.0f;
    prof.push_back({a * st, b * ct, nr, ny, float(k) / float(rn)});
  }
  MeshSurface s;
  lathe(s, prof, seg);
  return s;
}

MeshSurface PrimitiveMesh::cylinder(float top_radius, float bottom_radius, float height, int radial_segments,
                                    int rings, bool caps) {
  int seg = clamp_count(radial_segments, 3), rn = clamp_count(rings, 1);
  float h = height * 0.5f;
  // side normal in (r, y): perpendicular to the slant line from bottom to top
  float nr = height, ny = bottom_radius - top_radius;
  std::vector<ProfilePoint> prof;
  for (int k = 0; k <= rn; ++k) {
    float t = float(k) / float(rn);
    prof.push_back({lerp(top_radius, bottom_radius, t), h - height * t, nr, ny, t});
  }
  MeshSurface s;
  lathe(s, prof, seg);
  if (caps) {
    if (top_radius > 0.0f) cap(s, top_radius, h, true, seg);
    if (bottom_radius > 0.0f) cap(s, bottom_radius, -h, false, seg);
  }
  return s;
}

MeshSurface PrimitiveMesh::capsule(float radius, float height, int radial_segments, int rings) {
  int seg = clamp_count(radial_segments, 3), rn = clamp_count(rings, 1);
  height = std::max(height, 2.0f * radius);
  float mid = height * 0.5f - radius;  // half length of the straight part
  std::vector<ProfilePoint> prof;
  auto v_of = [height](float y) { return height > 0.0f ? 0.5f - y / height : 0.0f; };
  for (int k = 0; k <= rn; ++k) {  // top half sphere, pole to equator
    float th = 0.5f * PI * float(k) / float(rn);
    float y = mid + radius * std::cos(th);
    prof.push_back({radius * std::sin(th), y, std::sin(th), std::cos(th), v_of(y)});
  }
  for (int k = 0; k <= rn; ++k) {  // bottom half sphere, equator to pole
    float th = 0.5f * PI + 0.5f * PI * float(k) / float(rn);
    float y = -mid + radius * std::cos(th);
    prof.push_back({radius * std::sin(th), y, std::sin(th), std::cos(th), v_of(y)});
  }
  MeshSurface s;
  lathe(s, prof, seg);
  return s;
}

MeshSurface PrimitiveMesh::plane(const Vec2& size, int subdivide_width, int subdivide_depth) {
  int nx = std::clamp(subdivide_width, 0, 1023) + 1, nz = std::clamp(subdivide_depth, 0, 1023) + 1;
  MeshSurface s;
  for (int j = 0; j <= nz; ++j) {
    for (int i = 0; i <= nx; ++i) {
      float u = float(i) / float(nx), v = float(j) / float(nz);
      s.positions.push_back({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y});
      s.normals.push_back({0.0f, 1.0f, 0.0f});
      s.uvs.push_back({u, v});
    }
  }
  uint32_t row = uint32_t(nx) + 1;
  for (uint32_t j = 0; j < uint32_t(nz); ++j) {
    for (uint32_t i = 0; i < uint32_t(nx); ++i) {
      uint32_t p00 = j * row + i, p10 = p00 + 1, p01 = p00 + row, p11 = p01 + 1;
      // seen from +y, +z then +x turns counter-clockwise
      s.indices.insert(s.indices.end(), {p00, p01, p11, p00, p11, p10});
    }
  }
  return s;
}

MeshSurface PrimitiveMesh::quad(const Vec2& size) {
  SurfaceTool st;
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  st.add_quad({-hx, -hy, 0.0f}, {hx, -hy, 0.0f}, {hx, hy, 0.0f}, {-hx, hy, 0.0f});
  return st.commit();
}

}  // namespace quorl
