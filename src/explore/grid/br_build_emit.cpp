// Baked light and the geometry emitters of BrBuild.
#include "explore/grid/br_build.h"
#include "explore/levels/br_art.h"
#include "explore/levels/br_grid_math.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};

// Materials whose vertices skip the light bake in grid and start from white.
bool unlit(const std::string& mat) { return mat == "glow" || mat == "glass"; }

// A degenerate quad has a cross product of about zero. Dividing by that would put NaN in the
// normals, so up is returned instead.
Vec3 safe_normalize(const Vec3& v) {
  const float l = glm::length(v);
  return l > 1e-12f ? v / l : Vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace

// Builds one chunk. The routines under _gen append to out and lights, so both must be empty again
// before the next call: out is reset after the move, and lights is cleared so that a furnace in
// one chunk doesn't light the next.
BrChunkData BrBuild::gen(BrKey k) {
  _gen(k);
  BrChunkData d = std::move(out);
  out = {};
  lights.clear();
  return d;
}

void BrBuild::_gen(BrKey k) {
  // A level that names no generator counts as "grid". For any other name this adds nothing, and
  // gen returns an empty chunk.
  if (_level->gen.value_or("grid") == "grid") _gen_grid(k);
}

double BrBuild::chunk_size() const {
  if (_level->gen.value_or("grid") == "grid") return cell * CH;
  return _level->chunk;
}

// Falls off with distance squared and stops at 30 units (900 squared). The 2 in the divisor keeps
// near samples finite, and the 0.15 floor gives some light to surfaces turned away. Facing the
// light from 2 units off gives 1 / (4 + 2), about 0.17 of its colour.
Vec4 BrBuild::_point_light(const Vec3& p, const Vec3& n, const Vec3& q, const Vec4& col) {
  const Vec3 dv = q - p;
  const float dd = glm::dot(dv, dv);
  if (dd >= 900.0f) return Vec4(0.0f);
  const float len = std::sqrt(dd);
  // A sample on the light itself has no direction: count it as facing it.
  const float dir = len < 1e-6f ? 1.0f : glm::dot(n, dv) / len;
  return col * (std::max(0.15f, dir) / (dd + 2.0f));
}

// Light arriving at a point on a surface: ambient, then the listed point lights, then the ceiling
// lights of nearby cells that have a clear line to it. Only the last group is scaled by bake.
// Grids call it per vertex, while decals, cylinders and balls call it once.
Vec4 BrBuild::irr(const Vec3& p, const Vec3& n) {
  Vec4 e(amb, 1.0f);
  for (const auto& [q, col] : lights) e += _point_light(p, n, q, col);
  if (layout == Layout::OUT || !has_lights) return e;
  const int ci = int(std::floor(p.x / cell)), cj = int(std::floor(p.z / cell));
  // Cells further away than lrad are not looked at, so a light reaches no further than this window
  // even if it is within the distance limit below.
  const int r = std::max(0, _level->lrad);
  Vec4 sum(0.0f);
  for (int di = -r; di <= r; ++di)
    for (int dj = -r; dj <= r; ++dj) {
      const BrCellLight l = cell_light(ci + di, cj + dj);
      if (!l.on) continue;
      const Vec3 d = l.pos - p;
      const float d2 = glm::dot(d, d);
      if (d2 > 160.0f) continue;
      if (!vis(l.pos.x, l.pos.y, l.pos.z, p.x, p.y, p.z)) continue;
      const float dl = std::sqrt(d2) + 0.0001f;
      float direct = std::max(0.0f, glm::dot(n, d) / dl);
      // Downward lights also fade with the angle from straight below. Right under one at distance
      // 2, a floor gets (1 + 0.17) / (4 + 0.7), about 0.25 of its colour; 0.17 is a fill that even
      // surfaces facing away receive.
      if (l.down > 0.5f) direct *= std::max(0.0f, d.y / dl);
      sum += Vec4(l.col, 1.0f) * ((direct + 0.17f) / (d2 + 0.7f));
    }
  return e + sum * float(bake);
}

// The noise is sampled at world position, so equal points with equal normals move alike and
// neighbouring pieces stay joined. Floors shift gently up or down, ceilings only downward and by
// at least 0.05, and walls along their normal.
Vec3 BrBuild::_disp(const Vec3& pos, const Vec3& n) const {
  const Vec3 a = pos * 0.42f, b = pos * 1.6f + Vec3(5.0f, 3.0f, 1.0f);
  const float d = _noise.get3(a.x, a.y, a.z) * 0.55f + _noise.get3(b.x, b.y, b.z) * 0.13f;
  if (n.y > 0.5f) return pos + Vec3(0.0f, d * 0.22f, 0.0f);
  if (n.y < -0.5f) return pos - Vec3(0.0f, std::abs(d) * 1.3f + 0.05f, 0.0f);
  return pos + n * d;
}

// Emits a quad split into nu by nv parts. p0 to p1 is the u direction and p0 to p3 the v
// direction, and their cross product gives the normal, so the corner order decides which side
// shows. ao darkens the edges in the order u start, u end, v start, v end; a corner takes the
// product of two.
void BrBuild::grid(const std::string& mat, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, int nu,
                   int nv, const Vec4& ao, const Vec3& tint) {
  nu = std::max(1, nu);
  nv = std::max(1, nv);
  const Vec3 n = safe_normalize(glm::cross(p1 - p0, p3 - p0));
  const Vec3 centre = (p0 + p1 + p2 + p3) * 0.25f;
  BrSurfBuffer& b = _buf(mat);
  // Buffers are shared by all pieces of a material, so indices must start from the count before
  // this quad's vertices go in.
  const uint32_t base = uint32_t(b.v.size());
  const int w = nu + 1;
  const bool white = unlit(mat);
  std::vector<Vec3> pos;
  pos.reserve(size_t(w) * (nv + 1));
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const float fu = float(i) / float(nu), fv = float(j) / float(nv);
      const Vec3 p = glm::mix(glm::mix(p0, p1, fu), glm::mix(p3, p2, fu), fv);
      float k = 1.0f;
      if (i == 0) k *= ao[0];
      if (i == nu) k *= ao[1];
      if (j == 0) k *= ao[2];
      if (j == nv) k *= ao[3];
      // The sample is moved 6% towards the centre and 0.08 off the surface, so that edge vertices
      // aren't tested from inside an adjoining wall. It uses the flat point p, before
      // displacement.
      const Vec3 light = white ? Vec3(1.0f) : Vec3(irr(p + (centre - p) * 0.06f + n * 0.08f, n));
      b.c.emplace_back(light * k * tint, 1.0f);
      pos.push_back(displace ? _disp(p, n) : p);
    }
  // A second pass, since a bent normal needs the positions on all sides. The rows run in the same
  // order as the colours above, which keeps v, n and c aligned.
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      Vec3 nn = n;
      if (displace) {
        const Vec3& ra = pos[size_t(j * w + std::min(i + 1, nu))];
        const Vec3& rb = pos[size_t(j * w + std::max(i - 1, 0))];
        const Vec3& ca = pos[size_t(std::min(j + 1, nv) * w + i)];
        const Vec3& cb = pos[size_t(std::max(j - 1, 0) * w + i)];
        const Vec3 g = glm::cross(ra - rb, ca - cb);
        const float gl = glm::length(g);
        // Falls back to the flat normal where the bent surface has collapsed or turned over.
        if (gl > 1e-9f && glm::dot(g, n) > 0.0f) nn = g / gl;
      }
      b.v.push_back(pos[size_t(j * w + i)]);
      b.n.push_back(nn);
    }
  // Counter-clockwise seen from the side n faces.
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // With nu = 2 and so w = 3, the cell at i = 1, j = 1 starts at 4 and gives the triangles 4,
      // 5, 8 and 4, 8, 7.
      const uint32_t v = base + uint32_t(j * w + i);
      b.i.insert(b.i.end(), {v, v + 1, v + uint32_t(w) + 1, v, v + uint32_t(w) + 1, v + uint32_t(w)});
    }
}

// Upright quad facing n, which must be horizontal. mid sets only x and z; the heights come from y0
// and y1.
void BrBuild::face(const std::string& mat, const Vec3& n, const Vec3& mid, float length, float y0, float y1, int nu,
                   int nv, const Vec4& ao) {
  const Vec3 u = glm::cross(UP, n);
  const Vec3 a = mid - u * (length / 2.0f), b = mid + u * (length / 2.0f);
  grid(mat, {a.x, y0, a.z}, {b.x, y0, b.z}, {b.x, y1, b.z}, {a.x, y1, a.z}, nu, nv, ao);
}

// c is the centre and s the full size. nv splits only the sides, so that baked light can vary with
// height; top and bottom stay single quads.
void BrBuild::box(const std::string& mat, const Vec3& c, const Vec3& s, bool collide, int nv, const Vec3& tint) {
  const Vec3 h = s * 0.5f;
  const float x0 = c.x - h.x, x1 = c.x + h.x, y0 = c.y - h.y, y1 = c.y + h.y, z0 = c.z - h.z, z1 = c.z + h.z;
  const Vec4 one(1.0f);
  // sides: south (+z), north (-z), east (+x), west (-x); rows go up
  grid(mat, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, 1, nv, one, tint);
  grid(mat, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, 1, nv, one, tint);
  grid(mat, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, 1, nv, one, tint);
  grid(mat, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, 1, nv, one, tint);
  grid(mat, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, 1, 1, one, tint);  // top
  grid(mat, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, 1, 1, one, tint);  // bottom
  if (collide) _shape(c, s);
}

void BrBuild::lbox(const std::string& mat, const Vec3& o, const Vec3& n, const Vec3& off, const Vec3& s, bool collide,
                   const Vec3& tint) {
  const Vec3 r = glm::cross(UP, n);
  const Vec3 c = o + r * off.x + Vec3(0.0f, off.y, 0.0f) + n * off.z;
  // s is width along the wall, height and depth. box knows only world axes, so on a wall facing x
  // the width and depth swap: {0.4, 0.5, 0.14} becomes {0.14, 0.5, 0.4}. Normals must lie along an
  // axis.
  box(mat, c, std::abs(n.z) > 0.5f ? s : Vec3(s.z, s.y, s.x), collide, 1, tint);
}

void BrBuild::decal(std::string_view pic, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, bool glow,
                    const Vec3& tint) {
  const std::optional<BrAtlasRect> t = BrArt::rect(pic);
  // A picture name the atlas doesn't have draws nothing.
  if (!t) return;
  // The atlas is 8 by 8 cells. The 0.02 inset keeps filtering from picking up the neighbouring
  // picture: column 2 with width 1 spans 2.02 / 8 to 2.98 / 8.
  const float ua = (float(t->col) + 0.02f) / 8.0f, va = (float(t->row) + 0.02f) / 8.0f;
  const float ub = (float(t->col + t->w) - 0.02f) / 8.0f, vb = (float(t->row + t->h) - 0.02f) / 8.0f;
  const Vec3 n = safe_normalize(glm::cross(p1 - p0, p3 - p0));
  // The tint's alpha is 1, so the colour's alpha is the baked light's.
  const Vec4 col = glow ? Vec4(tint, 1.0f) : irr((p0 + p2) * 0.5f + n * 0.1f, n) * Vec4(tint, 1.0f);
  BrSurfBuffer& b = _buf(glow ? "decalg" : "decal");
  const uint32_t v = uint32_t(b.v.size());
  b.v.insert(b.v.end(), {p0, p1, p2, p3});
  b.n.insert(b.n.end(), 4, n);
  b.c.insert(b.c.end(), 4, col);
  // p0 is the lower left corner and takes the larger v, as picture rows count downwards.
  b.uv.insert(b.uv.end(), {{ua, vb}, {ub, vb}, {ub, va}, {ua, va}});
  b.i.insert(b.i.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
}

void BrBuild::ldecal(std::string_view pic, const Vec3& o, const Vec3& n, const Vec3& off, float w, float h, bool glow,
                     const Vec3& tint) {
  const Vec3 r = glm::cross(UP, n);
  const Vec3 c = o + r * off.x + Vec3(0.0f, off.y, 0.0f) + n * off.z;
  const Vec3 hr = r * (w / 2.0f), hu = UP * (h / 2.0f);
  decal(pic, c - hr - hu, c + hr - hu, c + hr + hu, c - hr + hu, glow, tint);
}

// Places an instance of the mesh named by key, stretched from a to b. No collision is added, so
// callers that need it call _shape themselves.
void BrBuild::cyl(const std::string& key, const Vec3& a, const Vec3& b, float r, const Vec3& col, bool lit) {
  const Vec3 d = b - a;
  const float len = glm::length(d);
  // Without this, points that coincide would divide by zero.
  if (len < 0.001f) return;
  const Vec3 y = d / len;
  // The helper axis must not be parallel to y or the cross product vanishes, so near-vertical
  // cylinders use the x axis instead of UP.
  const Vec3 x = glm::normalize(glm::cross(y, std::abs(y.y) < 0.9f ? UP : Vec3(1.0f, 0.0f, 0.0f)));
  const Vec3 z = glm::cross(x, y);
  // Radii are relative to 0.08, so r = 0.04 scales the mesh by half.
  const float s = r / 0.08f;
  const Vec3 mid = (a + b) * 0.5f;
  Vec3 c = col;
  if (lit) c *= Vec3(irr(mid + x * 0.1f, Vec3(0.0f, -0.5f, 0.0f) + x * 0.5f));
  out.inst[key].push_back({Transform(Basis(x * s, y * len, z * s), mid), Vec4(c, 1.0f)});
}

void BrBuild::ball(const std::string& key, const Vec3& c, const Vec3& s, const Vec3& col, bool lit) {
  Vec3 k = col;
  if (lit) k *= Vec3(irr(c + Vec3(0.0f, 0.1f, 0.0f), UP));
  out.inst[key].push_back({Transform(Basis::from_scale(s), c), Vec4(k, 1.0f)});
}

void BrBuild::wall(bool axis_x, float fixed, float a0, float a1, float y0, float y1, float th, bool front, bool back,
                   int nu, int nv, const std::string& mf, const std::string& mb) {
  const Vec3 n = axis_x ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(1.0f, 0.0f, 0.0f);
  const float m = (a0 + a1) / 2.0f, len = a1 - a0;
  const Vec3 mid = axis_x ? Vec3(m, 0.0f, fixed) : Vec3(fixed, 0.0f, m);
  // The darkening at the foot applies only to pieces that start at floor level, so a lintel over a
  // door doesn't get it.
  const Vec4 ao(1.0f, 1.0f, y0 <= float(BASE_Y) + 0.01f ? 0.75f : 1.0f, 0.82f);
  if (front) face(mf, n, mid + n * (th / 2.0f), len, y0, y1, nu, nv, ao);
  if (back) face(mb, -n, mid - n * (th / 2.0f), len, y0, y1, nu, nv, ao);
  const Vec3 c = mid + Vec3(0.0f, (y0 + y1) / 2.0f, 0.0f);
  // Added even when neither face is drawn, so a hidden side still blocks.
  _shape(c, axis_x ? Vec3(len, y1 - y0, th) : Vec3(th, y1 - y0, len));
}

void BrBuild::_wall_edge(bool axis_x, float fixed, float start, BrEdge state, bool front, bool back,
                         const std::string& mf, const std::string& mb, float top) {
  if (state == E_OPEN) return;
  const float th = 0.16f, base = float(BASE_Y), c = float(cell);
  const float y0 = sunk ? base - 1.7f : base, y1 = base + top;
  const int nu = displace ? 6 : 3, nv = displace ? 5 : 3;
  // Each end runs on by 0.08, half the thickness, to fill the corner where walls meet.
  const float a0 = start - 0.08f, a1 = start + c + 0.08f;
  if (state == E_WALL) {
    wall(axis_x, fixed, a0, a1, y0, y1, th, front, back, nu, nv, mf, mb);
    return;
  }
  const float ow = state == E_DOOR ? 1.1f : 0.9f, oh = state == E_DOOR ? 2.1f : 1.3f;
  // The opening is centred: in a cell 3 wide a door runs from 0.95 to 2.05.
  const float d0 = start + (c - ow) / 2.0f, d1 = d0 + ow;
  wall(axis_x, fixed, a0, d0, y0, y1, th, front, back, 1, nv, mf, mb);
  wall(axis_x, fixed, d1, a1, y0, y1, th, front, back, 1, nv, mf, mb);
  if (y1 > base + oh + 0.001f) wall(axis_x, fixed, d0, d1, base + oh, y1, th, front, back, 1, 1, mf, mb);
  // In sunken levels the wall goes 1.7 down. The part under the opening is closed up to 0.76 below
  // base, and the jambs start at that same height.
  if (sunk) wall(axis_x, fixed, d0, d1, y0, base - 0.76f, th, front, back, 1, 1, mf, mb);
  const float jy0 = sunk ? base - 0.76f : base;
  const Vec3 along = axis_x ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
  const Vec3 at0 = axis_x ? Vec3(d0, 0.0f, fixed) : Vec3(fixed, 0.0f, d0);
  const Vec3 at1 = axis_x ? Vec3(d1, 0.0f, fixed) : Vec3(fixed, 0.0f, d1);
  const Vec4 ao(1.0f, 1.0f, 0.8f, 1.0f);
  face(mb, along, at0, th, jy0, base + oh, 1, 1, ao);
  face(mb, -along, at1, th, jy0, base + oh, 1, 1, ao);
}

// Red and manila rename every part, as in "ceil_red"; the other zones replace only the wall or the
// floor and pass the rest through.
std::string BrBuild::_zmat(std::string_view part, BrZone z) const {
  const std::string p(part);
  switch (z) {
    case Z_RED:
      return p + "_red";
    case Z_MANILA:
      return p + "_man";
    case Z_WHITE:
      return p == "wall" ? "wall_white" : p;
    case Z_BRICK:
    case Z_HEAT:
      return p == "wall" ? "wall2" : p;
    case Z_BEV:
      return p == "floor" ? "marble" : p;
    default:
      return p;
  }
}

std::string BrBuild::wmat(int gi, int gj) {
  if (decor == Decor::STATION) {
    static const char* const names[3] = {"wall", "wall2", "wall3"};
    // Hashes the block of CH by CH cells, so a station's wall material is the same across a whole
    // chunk and ignores zones.
    return names[int(h01(floor_div(gi, CH), floor_div(gj, CH), 312) * 2.99)];
  }
  return _zmat("wall", zone(gi, gj));
}

}  // namespace quorl
