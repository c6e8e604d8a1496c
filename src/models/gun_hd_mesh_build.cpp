/*
 * Turns boxes, extruded outlines and lathed profiles into triangles, gathered in one surface per
 * key and baked into a mesh at the end. Shapes are worked out in local space: a hint or a computed
 * normal settles which way a triangle winds, and only then does the transform place its points. A
 * mirroring transform would therefore reverse the winding against the normals, so callers should
 * pass rotations and shifts. Surfaces keep the order in which their keys were first used, and the
 * first material given for a key stays with it.
 */
#include "engine/mesh/polygon_triangulator.h"
#include "models/gun_hd.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// Below this (twice the area, squared) a triangle is a sliver of nothing.
constexpr float DEGENERATE2 = 1e-24f;

float len2(const Vec3& v) { return glm::dot(v, v); }

// Compares squares, which saves a root: a right triangle with two legs of 1e-6 sits just about at
// the limit.
bool degenerate(const Vec3& a, const Vec3& b, const Vec3& c) { return len2(glm::cross(b - a, c - a)) < DEGENERATE2; }

// One flat triangle, already in facing order (counter-clockwise seen from n).
void emit_flat(SurfaceTool& st, const Transform& xf, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n) {
  // Tested before any vertex is added, so a dropped triangle leaves no unused vertices behind.
  if (degenerate(a, b, c)) return;
  // The normal must be set first, since a vertex takes the one current when it is added. Vertices
  // are not shared between triangles here, which keeps the edges hard.
  st.set_normal(n);
  uint32_t i0 = st.add_vertex(xf.xform(a));
  uint32_t i1 = st.add_vertex(xf.xform(b));
  uint32_t i2 = st.add_vertex(xf.xform(c));
  st.add_triangle(i0, i1, i2);
}

// The normal of a local direction under xf, or zero when it has none.
Vec3 turned(const Transform& xf, const Vec3& n) { return safe_normalized(xf.basis.xform(n)); }

// A smooth triangle with its own normal per corner (already turned).
void emit_smooth(SurfaceTool& st, const Transform& xf, const Vec3 (&p)[3], const Vec3 (&n)[3]) {
  if (degenerate(p[0], p[1], p[2])) return;
  uint32_t idx[3];
  for (int k = 0; k < 3; ++k) {
    st.set_normal(n[k]);
    idx[k] = st.add_vertex(xf.xform(p[k]));
  }
  st.add_triangle(idx[0], idx[1], idx[2]);
}

// Consecutive repeats (and a last point repeating the first) carry no edge.
std::vector<Vec2> without_repeats(std::span<const Vec2> pts) {
  // A, B, B, C, A comes out as A, B, C. The comparison is exact, so points that nearly coincide
  // survive and prof skips their tiny edges itself.
  std::vector<Vec2> out;
  out.reserve(pts.size());
  for (const Vec2& p : pts)
    if (out.empty() || out.back() != p) out.push_back(p);
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

// A zero vector stays zero instead of turning into NaN.
Vec2 unit2(const Vec2& v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y);
  return l > 0.0f ? v / l : Vec2(0.0f);
}

// A (z, y) profile point at x.
Vec3 at(float x, const Vec2& p) { return {x, p.y, p.x}; }

}  // namespace

// Finds or creates the surface for a key. The material counts only on creation; a later call with
// another material under the same key still draws with the first. Surfaces are held by pointer, so
// a returned reference survives growth of the vector.
SurfaceTool& GunHD::MeshBuild::_tool(std::string_view key, const MaterialRef& m) {
  auto it = _index.find(key);
  if (it != _index.end()) return _surfaces[it->second]->tool;
  auto s = std::make_unique<Surface>();
  s->key = std::string(key);
  s->material = m;
  // The size before the push is the index the new surface is about to get, so this has to come
  // before push_back.
  _index.emplace(s->key, _surfaces.size());
  _surfaces.push_back(std::move(s));
  return _surfaces.back()->tool;
}

// Corners go round the edge in either direction. Only the sign of the hint against the face normal
// matters, so a rough outward direction will do and it need not be unit length.
void GunHD::MeshBuild::_q(SurfaceTool& st, const Transform& xf, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3& hint) {
  Vec3 g = glm::cross(b - a, c - a);
  // If a, b and c nearly fall on one line, as when two corners coincide, the other half of the
  // quad supplies the normal.
  if (len2(g) < 1e-14f) g = glm::cross(c - a, d - a);
  if (len2(g) < DEGENERATE2) return;
  if (glm::dot(g, hint) < 0.0f) {
    // Swapping the two opposite corners reverses the way round while a and the a-c diagonal stay
    // put.
    std::swap(b, d);
    g = -g;
  }
  Vec3 n = turned(xf, g);
  // A transform that flattens the normal to nothing leaves no usable facing, so the quad is left
  // out.
  if (n == Vec3(0.0f)) return;
  emit_flat(st, xf, a, b, c, n);
  emit_flat(st, xf, a, c, d, n);
}

void GunHD::MeshBuild::_t3(SurfaceTool& st, const Transform& xf, Vec3 a, Vec3 b, Vec3 c, const Vec3& hint) {
  Vec3 g = glm::cross(b - a, c - a);
  if (len2(g) < DEGENERATE2) return;
  if (glm::dot(g, hint) < 0.0f) {
    std::swap(b, c);
    g = -g;
  }
  Vec3 n = turned(xf, g);
  if (n == Vec3(0.0f)) return;
  emit_flat(st, xf, a, b, c, n);
}

// A sharp box has 12 triangles; a chamfered one has 44: 12 on the faces, 24 on the edge strips and
// 8 at the corners. A bevel of zero or less gives the sharp box.
void GunHD::MeshBuild::box(const Transform& xf, const Vec3& size, std::string_view key, MaterialRef m, float bevel) {
  SurfaceTool& st = _tool(key, m);
  const Vec3 h = glm::abs(size) * 0.5f;
  // The cap leaves at least 0.4 of each half extent flat: a box 0.002 thick asked for a bevel of
  // 0.001 gets 0.0006.
  const float b = std::min(bevel, 0.6f * std::min({h.x, h.y, h.z}));
  const bool chamfer = b > 0.0f;
  const Vec3 O = h;                            // outer half extents
  const Vec3 In = chamfer ? h - Vec3(b) : h;   // inner half extents

  // Six faces, each in its outer plane spanning the inner extents of the other two axes.
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    for (float s : {1.0f, -1.0f}) {
      auto P = [&](float u, float v) {
        Vec3 p;
        p[i] = s * O[i];
        p[j] = u * In[j];
        p[k] = v * In[k];
        return p;
      };
      Vec3 n(0.0f);
      n[i] = s;
      _q(st, xf, P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), n);
    }
  }
  if (!chamfer) return;

  // Twelve edge strips between neighbouring faces.
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      // The three axis numbers add up to 3, so this is the axis the edge runs along: i = 0 and j =
      // 2 give 1.
      int k = 3 - i - j;
      for (float si : {1.0f, -1.0f}) {
        for (float sj : {1.0f, -1.0f}) {
          auto A = [&](float t) {  // on face i
            Vec3 p;
            p[i] = si * O[i];
            p[j] = sj * In[j];
            p[k] = t * In[k];
            return p;
          };
          auto B = [&](float t) {  // on face j
            Vec3 p;
            p[i] = si * In[i];
            p[j] = sj * O[j];
            p[k] = t * In[k];
            return p;
          };
          Vec3 n(0.0f);
          n[i] = si;
          n[j] = sj;
          _q(st, xf, A(-1), B(-1), B(1), A(1), n);
        }
      }
    }
  }
  // Eight corner triangles.
  for (float sx : {1.0f, -1.0f})
    for (float sy : {1.0f, -1.0f})
      for (float sz : {1.0f, -1.0f})
        _t3(st, xf, {sx * O.x, sy * In.y, sz * In.z}, {sx * In.x, sy * O.y, sz * In.z},
            {sx * In.x, sy * In.y, sz * O.z}, {sx, sy, sz});
}

// Extrudes a (z, y) outline along x from -hw to hw. The side walls stop at w = hw - b, the caps
// use the inset outline Q at the full hw, and the bevel strips join the two.
void GunHD::MeshBuild::prof(const Transform& xf, std::span<const Vec2> pts_in, float hw, float bevel,
                            std::string_view key, MaterialRef m) {
  std::vector<Vec2> P = without_repeats(pts_in);
  // Written as a negated test so that a NaN width is refused too. Returning before _tool means a
  // rejected shape creates no empty surface.
  if (P.size() < 3 || !(hw > 0.0f)) return;
  SurfaceTool& st = _tool(key, m);

  // work counter-clockwise in (z, y) whichever way the outline was given
  if (PolygonTriangulator::signed_area2(P) < 0.0) std::reverse(P.begin(), P.end());

  const size_t n = P.size();
  // With at most 0.7 of hw bevelled away, the straight wall keeps at least 0.3 of it.
  const float b = std::max(0.0f, std::min(bevel, 0.7f * hw));
  // Inset outline: a mitre of depth b, its length capped at 2.5 b at sharp corners.
  std::vector<Vec2> Q(n);
  // N1 and N2 point out of the two edges meeting at the corner, which holds only because the
  // outline is counter-clockwise by now. Dividing by the cosine between the mitre and N1 moves
  // both edges in by b: at a right angle the corner shifts b / 0.707, about 1.41 b.
  for (size_t i = 0; i < n; ++i) {
    Vec2 d1 = unit2(P[i] - P[(i + n - 1) % n]);
    Vec2 d2 = unit2(P[(i + 1) % n] - P[i]);
    Vec2 N1(d1.y, -d1.x), N2(d2.y, -d2.x);
    Vec2 s = N1 + N2;
    // Where the outline doubles back on itself the two normals almost cancel, and their sum would
    // give no dependable direction.
    if (std::sqrt(s.x * s.x + s.y * s.y) < 0.2f) s = N1;
    s = unit2(s);
    Q[i] = P[i] - s * (b / std::max(glm::dot(s, N1), 0.4f));
  }
  // An inset deeper than the piece is thick turns the outline inside out;
  // that is no outline to cap with either.
  std::vector<uint32_t> tris;
  if (PolygonTriangulator::signed_area2(Q) > 0.0) tris = PolygonTriangulator::triangulate(Q);
  // Falls back to the full outline for the caps; the bevel strips then run straight along x, so
  // the piece stays closed but loses its chamfer.
  if (tris.empty()) {
    Q = P;
    tris = PolygonTriangulator::triangulate(Q);
  }
  const float w = hw - b;

  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const Vec2 &a = Q[tris[t]], &c1 = Q[tris[t + 1]], &c2 = Q[tris[t + 2]];
    _t3(st, xf, at(-hw, a), at(-hw, c1), at(-hw, c2), {-1, 0, 0});
    _t3(st, xf, at(hw, a), at(hw, c1), at(hw, c2), {1, 0, 0});
  }
  for (size_t i = 0; i < n; ++i) {
    const Vec2& p0 = P[i];
    const Vec2& p1 = P[(i + 1) % n];
    Vec2 d = p1 - p0;
    // Edges shorter than about 1e-6 have no dependable direction and get no wall.
    if (d.x * d.x + d.y * d.y < 1e-12f) continue;
    Vec2 o = unit2(Vec2(d.y, -d.x));
    Vec3 N(0.0f, o.y, o.x);
    _q(st, xf, at(-w, p0), at(w, p0), at(w, p1), at(-w, p1), N);
    if (b > 0.0f) {
      const Vec2& q0 = Q[i];
      const Vec2& q1 = Q[(i + 1) % n];
      for (float s : {1.0f, -1.0f}) _q(st, xf, at(s * w, p0), at(s * w, p1), at(s * hw, q1), at(s * hw, q0), N + Vec3(s, 0, 0));
    }
  }
}

// Points are (z, radius). For a solid, the profile must run from +z to -z: a step with falling z
// gets an outward normal, and the end discs face +z at the first point and -z at the last. Setting
// `inner` reverses the side normals and omits the discs.
void GunHD::MeshBuild::lathe(const Transform& xf, std::span<const Vec2> pts, std::string_view key, MaterialRef m,
                             int segs, float rot, bool inner) {
  if (pts.size() < 2) return;
  SurfaceTool& st = _tool(key, m);
  segs = std::clamp(segs, 3, 512);
  // Ten sides or fewer are shaded as separate flats, so an eight-sided handguard looks faceted;
  // more sides blend into a round.
  const bool flat = segs <= 10;
  auto dir = [&](int i) {
    float a = rot + TAU * float(i) / float(segs);
    return Vec3(std::cos(a), std::sin(a), 0.0f);
  };

  for (size_t p = 0; p + 1 < pts.size(); ++p) {
    float z0 = pts[p].x, r0 = pts[p].y, z1 = pts[p + 1].x, r1 = pts[p + 1].y;
    float dz = z1 - z0, dr = r1 - r0;
    float l = std::sqrt(dz * dz + dr * dr);
    // Skips steps without length and, through the negated test, NaN ones, before the divisions by
    // l.
    if (!(l >= 1e-7f)) continue;
    float nr = -dz / l, nz = dr / l;
    if (inner) {
      nr = -nr;
      nz = -nz;
    }
    for (int i = 0; i < segs; ++i) {
      Vec3 c0 = dir(i), c1 = dir(i + 1);
      Vec3 V0 = c0 * r0 + Vec3(0, 0, z0), V1 = c1 * r0 + Vec3(0, 0, z0);
      Vec3 V2 = c1 * r1 + Vec3(0, 0, z1), V3 = c0 * r1 + Vec3(0, 0, z1);
      Vec3 n0 = c0 * nr + Vec3(0, 0, nz), n1 = c1 * nr + Vec3(0, 0, nz);
      Vec3 N0 = n0, N1 = n1, N2 = n1, N3 = n0;
      if (flat) {
        Vec3 f = safe_normalized(n0 + n1);
        if (f == Vec3(0.0f)) f = n0;
        N0 = N1 = N2 = N3 = f;
      }
      Vec3 g = glm::cross(V1 - V0, V2 - V0);
      // A step starting on the axis has V0 equal to V1, so the first triangle is empty and the
      // second one gives the facing.
      if (len2(g) < 1e-16f) g = glm::cross(V2 - V0, V3 - V0);
      Vec3 T0 = turned(xf, N0), T1 = turned(xf, N1), T2 = turned(xf, N2), T3 = turned(xf, N3);
      if (T0 == Vec3(0.0f) || T1 == Vec3(0.0f) || T2 == Vec3(0.0f) || T3 == Vec3(0.0f)) continue;
      if (glm::dot(g, N0 + N2) >= 0.0f) {
        emit_smooth(st, xf, {V0, V1, V2}, {T0, T1, T2});
        emit_smooth(st, xf, {V0, V2, V3}, {T0, T2, T3});
      } else {
        emit_smooth(st, xf, {V0, V2, V1}, {T0, T2, T1});
        emit_smooth(st, xf, {V0, V3, V2}, {T0, T3, T2});
      }
    }
  }
  if (inner) return;
  // Discs close the ends that stand off the axis.
  auto cap = [&](const Vec2& e, float hint_z) {
    // A profile that ends on the axis is closed already.
    if (e.y <= 0.00001f) return;
    Vec3 centre(0.0f, 0.0f, e.x);
    for (int i = 0; i < segs; ++i)
      _t3(st, xf, centre, dir(i) * e.y + Vec3(0, 0, e.x), dir(i + 1) * e.y + Vec3(0, 0, e.x), {0, 0, hint_z});
  };
  cap(pts.front(), 1.0f);
  cap(pts.back(), -1.0f);
}

// z0 must be the larger z, as in any solid lathe profile; both are measured from c.
void GunHD::MeshBuild::rod(const Vec3& c, float z0, float z1, float r, std::string_view key, MaterialRef m, int segs) {
  const Vec2 pts[2] = {{z0, r}, {z1, r}};
  lathe(X(c), pts, key, std::move(m), segs);
}

// Works on copies of the surfaces, so the builder can go on adding shapes and be baked again.
MeshRef GunHD::MeshBuild::mesh() const {
  auto mesh = std::make_shared<Mesh>();
  for (const auto& s : _surfaces) {
    MeshSurface surf = s->tool.surface();
    // only positions and normals are meaningful here
    surf.colors.clear();
    surf.uvs.clear();
    surf.uv2s.clear();
    surf.custom0.clear();
    surf.custom1.clear();
    surf.material = s->material;
    mesh->add_surface(std::move(surf));
  }
  return mesh;
}

// Shapes added after this call do not appear in the committed node, which holds the mesh baked
// here.
MeshInstance3D* GunHD::MeshBuild::commit(Node* parent, std::string_view node_name) {
  if (!parent) return nullptr;
  return parent->make_child<MeshInstance3D>(std::string(node_name), mesh());
}

size_t GunHD::MeshBuild::triangle_count() const {
  size_t n = 0;
  for (const auto& s : _surfaces) n += s->tool.surface().triangle_count();
  return n;
}

// Null for a key not yet used. The pointer leads into the builder, so it must not outlive it.
const MeshSurface* GunHD::MeshBuild::surface(std::string_view key) const {
  auto it = _index.find(key);
  return it != _index.end() ? &_surfaces[it->second]->tool.surface() : nullptr;
}

MaterialRef GunHD::MeshBuild::material(std::string_view key) const {
  auto it = _index.find(key);
  return it != _index.end() ? _surfaces[it->second]->material : nullptr;
}

}  // namespace quorl
