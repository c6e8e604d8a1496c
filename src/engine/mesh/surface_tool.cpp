/*
 * Collects vertices, indices and a material in one surface, then hands it over through commit.
 * Each added vertex writes to every channel, so the arrays stay equally long and one index fits
 * them all. The _use_ flags record which channels were really supplied, and commit empties the
 * others. add_box builds on add_quad, which derives its normal from the corner order, so winding
 * and normals agree.
 */
#include "engine/mesh/surface_tool.h"

#include <array>

namespace quorl {

const std::array<std::array<Vec3, 3>, 6> SurfaceTool::BOX_FACES = {{
    {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)},
    {Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)},
    {Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)},
    {Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
    {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)},
    {Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)},
}};

// The flag covers the whole surface: vertices added before the first call stay in the channel with
// the default normal. The other setters work alike.
void SurfaceTool::set_normal(const Vec3& n) {
  _normal = n;
  _use_normal = true;
}
void SurfaceTool::set_color(const Vec4& c) {
  _color = c;
  _use_color = true;
}
void SurfaceTool::set_uv(const Vec2& uv) {
  _uv = uv;
  _use_uv = true;
}
void SurfaceTool::set_uv2(const Vec2& uv) {
  _uv2 = uv;
  _use_uv2 = true;
}
void SurfaceTool::set_custom(int channel, const Vec4& v) {
  if (channel < 0 || channel > 1) return;
  _custom[channel] = v;
  _use_custom[channel] = true;
}

uint32_t SurfaceTool::add_vertex(const Vec3& pos) {
  // every channel grows with every vertex; commit drops the unused ones
  _s.positions.push_back(pos);
  _s.normals.push_back(_normal);
  _s.colors.push_back(_color);
  _s.uvs.push_back(_uv);
  _s.uv2s.push_back(_uv2);
  _s.custom0.push_back(_custom[0]);
  _s.custom1.push_back(_custom[1]);
  return static_cast<uint32_t>(_s.positions.size() - 1);
}

// Indices are not checked here, so a triangle may be added before its vertices. generate_normals
// skips those out of range but leaves them in the list.
void SurfaceTool::add_triangle(uint32_t a, uint32_t b, uint32_t c) {
  _s.indices.push_back(a);
  _s.indices.push_back(b);
  _s.indices.push_back(c);
}

void SurfaceTool::add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  Vec3 keep_n = _normal;
  Vec2 keep_uv = _uv;
  // Sums both triangles' normals, so a quad with one collapsed triangle still gets its direction
  // from the other. Corners (0,0,0), (1,0,0), (1,1,0), (0,1,0) give (0,0,2), normalised to
  // (0,0,1).
  _normal = safe_normalized(glm::cross(b - a, c - a) + glm::cross(c - a, d - a));
  _use_normal = true;
  const std::array<Vec3, 4> p = {a, b, c, d};
  const std::array<Vec2, 4> uv = {Vec2(0, 1), Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)};
  uint32_t base = 0;
  for (int i = 0; i < 4; ++i) {
    _uv = uv[i];
    _use_uv = true;
    uint32_t k = add_vertex(p[i]);
    if (i == 0) base = k;
  }
  add_triangle(base, base + 1, base + 2);
  add_triangle(base, base + 2, base + 3);
  // The caller's values come back, but the flags stay set because the quad's vertices need both
  // channels at commit.
  _normal = keep_n;
  _uv = keep_uv;
  _use_uv = true;
}

void SurfaceTool::add_box(const Transform& xf, const Vec3& size) {
  Vec3 h = size * 0.5f;
  const auto& faces = BOX_FACES;
  // A negative determinant means the transform mirrors and would turn the faces inside out.
  // Swapping p1 and p3 reverses the winding, and with it the normal add_quad computes.
  bool mirrored = glm::determinant(xf.basis.m) < 0.0f;
  for (const auto& f : faces) {
    Vec3 cn = f[0] * h, cu = f[1] * h, cv = f[2] * h;
    Vec3 p0 = xf.xform(cn - cu - cv), p1 = xf.xform(cn + cu - cv), p2 = xf.xform(cn + cu + cv), p3 = xf.xform(cn - cu + cv);
    if (mirrored)
      add_quad(p0, p3, p2, p1);
    else
      add_quad(p0, p1, p2, p3);
  }
}

void SurfaceTool::append(const MeshSurface& s, const Transform& xf) {
  // Taken before any vertex is added, since the indices of s count from 0 and must be shifted past
  // the existing vertices.
  uint32_t base = static_cast<uint32_t>(_s.positions.size());
  Mat3 nm = glm::transpose(glm::inverse(xf.basis.m));
  bool flip = glm::determinant(xf.basis.m) < 0.0f;
  size_t n = s.positions.size();
  for (size_t i = 0; i < n; ++i) {
    _s.positions.push_back(xf.xform(s.positions[i]));
    // The fallback normal is used as it stands, not turned by xf.
    _s.normals.push_back(s.has_normals() ? safe_normalized(nm * s.normals[i]) : _normal);
    _s.colors.push_back(s.has_colors() ? s.colors[i] : _color);
    _s.uvs.push_back(s.has_uvs() ? s.uvs[i] : _uv);
    _s.uv2s.push_back(s.has_uv2s() ? s.uv2s[i] : _uv2);
    _s.custom0.push_back(s.has_custom0() ? s.custom0[i] : _custom[0]);
    _s.custom1.push_back(s.has_custom1() ? s.custom1[i] : _custom[1]);
  }
  // Flags are only ever switched on, so appending a surface without a channel keeps what earlier
  // pieces supplied. The material of s is not taken over.
  _use_normal |= s.has_normals();
  _use_color |= s.has_colors();
  _use_uv |= s.has_uvs();
  _use_uv2 |= s.has_uv2s();
  _use_custom[0] |= s.has_custom0();
  _use_custom[1] |= s.has_custom1();
  for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
    uint32_t a = s.indices[t], b = s.indices[t + 1], c = s.indices[t + 2];
    if (a >= n || b >= n || c >= n) continue;  // drop a broken triangle rather than index out of range
    if (flip) std::swap(b, c);
    add_triangle(base + a, base + b, base + c);
  }
}

// Replaces all stored normals, including those from set_normal and add_quad. Call it once the
// triangles are in and before commit, which empties the surface.
void SurfaceTool::generate_normals() {
  std::vector<Vec3> acc(_s.positions.size(), Vec3(0.0f));
  for (size_t t = 0; t + 2 < _s.indices.size(); t += 3) {
    uint32_t a = _s.indices[t], b = _s.indices[t + 1], c = _s.indices[t + 2];
    if (a >= acc.size() || b >= acc.size() || c >= acc.size()) continue;
    // unnormalised cross product: its length is twice the area, the weight we want
    Vec3 fn = glm::cross(_s.positions[b] - _s.positions[a], _s.positions[c] - _s.positions[a]);
    acc[a] += fn;
    acc[b] += fn;
    acc[c] += fn;
  }
  for (size_t i = 0; i < acc.size(); ++i) _s.normals[i] = safe_normalized(acc[i]);
  _use_normal = true;
}

// The flags must be read before clear() resets them. clear() also gives the moved-from _s a fresh
// state and drops the material, so the next surface needs set_material again.
MeshSurface SurfaceTool::commit() {
  MeshSurface out = std::move(_s);
  if (!_use_normal) out.normals.clear();
  if (!_use_color) out.colors.clear();
  if (!_use_uv) out.uvs.clear();
  if (!_use_uv2) out.uv2s.clear();
  if (!_use_custom[0]) out.custom0.clear();
  if (!_use_custom[1]) out.custom1.clear();
  clear();
  return out;
}

void SurfaceTool::clear() {
  _s = MeshSurface();
  _normal = Vec3(0.0f, 1.0f, 0.0f);
  _color = Vec4(1.0f);
  _uv = _uv2 = Vec2(0.0f);
  _custom[0] = _custom[1] = Vec4(0.0f);
  _use_normal = _use_color = _use_uv = _use_uv2 = false;
  _use_custom[0] = _use_custom[1] = false;
}

}  // namespace quorl
