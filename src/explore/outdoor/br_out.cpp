/*
 * Routes a chunk to the generator its level names and supplies geometry that generators draw with.
 * Surfaces, colliders and the height map gather in the inherited out, and terrain takes its baked
 * light from irr at each vertex. A drawn surface and its collider are separate entries, so a piece
 * that is to be solid has to add both. landmark() hands out over and leaves the builder empty for
 * the next build.
 */
#include "explore/outdoor/br_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorl {

namespace {

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace

void BrOut::_gen(BrKey k) {
  const std::string g = L().gen.value_or("grid");
  if (g == "grid") {
    _gen_grid(k);
    return;
  }
  // Outdoor light is ambient plus explicit lights only.
  layout = Layout::OUT;
  if (g == "ocean") _gen_ocean(k);
  else if (g == "suburb") _gen_suburb(k);
  else if (g == "field") _gen_field(k);
  else if (g == "city") _gen_city(k);
  else if (g == "motion") _gen_motion(k);
}

BrChunkData BrOut::landmark() {
  layout = Layout::OUT;
  const std::string g = L().gen.value_or("grid");
  if (g == "atrium") _atrium();
  else if (g == "house") _apartment();
  else if (g == "motion") _castle();
  BrChunkData d = std::move(out);
  // A moved-from value has no dependable content, so out is reset and the lights dropped before
  // the builder is used again.
  out = {};
  lights.clear();
  return d;
}

void BrOut::_ground(const std::string& mat, double x0, double z0, double x1, double z1, double y, int n) {
  const float fy = float(y);
  grid(mat, {float(x0), fy, float(z0)}, {float(x0), fy, float(z1)}, {float(x1), fy, float(z1)},
       {float(x1), fy, float(z0)}, n, n);
}

void BrOut::_slab(double ox, double oz, double size, double y) {
  _shape(Vec3(float(ox + size / 2), float(y - 0.25), float(oz + size / 2)), Vec3(float(size), 0.5f, float(size)));
}

void BrOut::xbox(const std::string& mat, const Transform& t, const Vec3& s, bool collide, const Vec3& tint) {
  const Vec4 one(1.0f);
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n(0.0f), u(0.0f);
      n[a] = sign;
      u[(a + 1) % 3] = 1.0f;
      // The cross product flips v along with n, so all six faces keep the same winding seen from
      // outside.
      const Vec3 v = glm::cross(n, u);
      const Vec3 c = n * (s[a] * 0.5f);
      const Vec3 hu = u * (s[(a + 1) % 3] * 0.5f), hv = v * (s[(a + 2) % 3] * 0.5f);
      grid(mat, t.xform(c - hu - hv), t.xform(c + hu - hv), t.xform(c + hu + hv), t.xform(c - hu + hv), 1, 1, one,
           tint);
    }
  if (collide) out.shapes.push_back({t, s});
}

void BrOut::terrain(const std::string& mat, double ox, double oz, double size, int n, const HeightFn& hf,
                    const ColourFn& cf) {
  const int m = int(size) + 1;
  // 48 gives 49 samples and passes; 47.5 gives 48, and 47 differs from 47.5, so the build stops.
  if (double(m - 1) != size) {
    // The driver's collider has 1 m cells centred on the chunk: an edge that is
    // not whole metres would misplace every sample.
    std::fprintf(stderr, "terrain: chunk edge %g is not a whole number of metres\n", size);
    std::abort();
  }
  n = std::max(1, n);
  BrSurfBuffer& b = out.surf[mat];
  const uint32_t base = uint32_t(b.v.size());
  const int w = n + 1;
  const double step = size / n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double x = ox + i * step, z = oz + j * step;
      const Vec3 p(float(x), float(hf(x, z)), float(z));
      // Slopes come from the height function over 2 m, also past the chunk edge, so neighbouring
      // chunks that share hf get equal normals along their seam.
      const Vec3 nn = glm::normalize(Vec3(float(hf(x - 1, z) - hf(x + 1, z)), 2.0f, float(hf(x, z - 1) - hf(x, z + 1))));
      Vec3 c(irr(p + nn * 0.1f, nn));
      if (cf) c *= cf(p);
      b.v.push_back(p);
      b.n.push_back(nn);
      b.c.emplace_back(c, 1.0f);
    }
  // Counter-clockwise seen from above, like every other upward surface.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint32_t a0 = base + uint32_t(j * w + i), ww = uint32_t(w);
      b.i.insert(b.i.end(), {a0, a0 + ww + 1, a0 + 1, a0, a0 + ww, a0 + ww + 1});
    }
  // Sampled every metre whatever n is; out holds one height map, so a second terrain in a chunk
  // replaces the first.
  BrHeightMap& h = out.hmap;
  h.centre = Vec3(float(ox + size / 2), 0.0f, float(oz + size / 2));
  h.m = m;
  h.heights.assign(size_t(m) * size_t(m), 0.0f);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) h.heights[size_t(j) * size_t(m) + size_t(i)] = float(hf(ox + i, oz + j));
}

void BrOut::wseg(const std::string& mat, double x0, double z0, double x1, double z1, double y0, double y1,
                 const std::vector<Gap>& gaps, double th, double door_h) {
  const bool along_x = std::abs(x1 - x0) > std::abs(z1 - z0);
  const double fixed = along_x ? z0 : x0;
  const double a = along_x ? x0 : z0, b = along_x ? x1 : z1;
  auto piece = [&](double s, double e, double lo, double hi, int nv) {
    const double mid = (s + e) / 2, len = e - s;
    const Vec3 c = along_x ? Vec3(float(mid), float((lo + hi) / 2), float(fixed))
                           : Vec3(float(fixed), float((lo + hi) / 2), float(mid));
    const Vec3 sz = along_x ? Vec3(float(len), float(hi - lo), float(th)) : Vec3(float(th), float(hi - lo), float(len));
    box(mat, c, sz, true, nv);
  };
  // Cuts pair up as the solid spans between openings: a wall from 0 to 14 with a gap 6.3 to 7.7
  // gives 0, 6.3, 7.7, 14, hence pieces 0 to 6.3 and 7.7 to 14. The wall's ends must ascend like
  // the gaps, since a negative span is dropped.
  std::vector<double> cuts{a};
  for (const Gap& g : gaps) cuts.insert(cuts.end(), {g[0], g[1]});
  cuts.push_back(b);
  for (size_t i = 0; i + 1 < cuts.size(); i += 2)
    if (cuts[i + 1] - cuts[i] >= 0.02) piece(cuts[i], cuts[i + 1], y0, y1, 2);
  if (y1 - (y0 + door_h) > 0.05)
    for (const Gap& g : gaps) piece(g[0], g[1], y0 + door_h, y1, 1);
}

double BrOut::sea_h(double x, double z) const {
  auto N = [this](double a, double b) { return double(noise().get2(a, b)); };
  const double r = std::hypot(x - 6.0, z - 6.0);
  double d = 0.9;
  // The depth grows 0.36 per metre from 12 to 50 m, reaching 14.58, stays level to 58 m, then
  // grows 1.8 per metre up to 80.
  if (r > 12) d += (std::min(r, 50.0) - 12) * 0.36;
  if (r > 58) d += (r - 58) * 1.8;
  d = std::min(d, 80.0);
  double isl = 0.0;
  // No island rises within 26 m of the centre or within 16 m of (60, 6).
  if (r > 26 && std::hypot(x - 60.0, z - 6.0) > 16)
    isl = smoothstep(0.62, 0.8, N(0.013 * x, 0.013 * z) * 0.5 + 0.5 + N(0.05 * x, 0.05 * z) * 0.08);
  const double y = -0.25 - d + N(0.11 * x, 0.11 * z) * 0.25 * std::clamp((r - 12) / 10, 0.0, 1.0);
  const double top = 1.4 + N(0.2 * x, 0.2 * z) * 0.9;
  return BASE_Y + y + (top - y) * isl;
}

Vec3 BrOut::_deep(const Vec3& pos) {
  // Ten metres below the reference height k is exp(-0.85), about 0.43; above it the clamp holds k
  // at 1.
  const float k = std::clamp(float(std::exp((double(pos.y) - (BASE_Y - 0.25)) * 0.085)), 0.0f, 1.0f);
  return {0.85f * k, 0.95f * k, k};
}

}  // namespace quorl
