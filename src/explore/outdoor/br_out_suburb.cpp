// The suburb: three night streets of houses with street lamps, lawns beyond,
// and the houses, roofs and dead trees along them.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "explore/outdoor/br_out_util.h"

#include <cmath>
#include <cstdlib>

namespace quorl {

using namespace br_out;

// Winds the quad so that its face looks along out. The cross product of the two edges at a gives
// the normal of the order a, b, c, d; when it points against out, the corners go to grid as a, d,
// c, b. On a house roof the low-z slope gets reversed and the high-z slope stays as given. Only a,
// b and d enter the test, so c may equal d, as it does for the gables.
void BrOut::_quad(const std::string& mat, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& out,
                  const Vec3& tint, int n) {
  if (glm::dot(glm::cross(b - a, d - a), out) >= 0.0f)
    grid(mat, a, b, c, d, n, n, Vec4(1.0f), tint);
  else
    grid(mat, a, d, c, b, n, n, Vec4(1.0f), tint);
}

void BrOut::_gen_suburb(BrKey k) {
  const double size = 36.0, ox = k.first * size, oz = k.second * size;
  const double base = BASE_Y, mx = ox + size / 2;
  _slab(ox, oz, size);
  // Streets run along rows -1, 0 and 1. From row 2 or -2 outward a chunk gets the floor and the
  // path, and returns before any lamp, tree or house.
  if (std::abs(k.second) > 1) {
    _ground("floor", ox, oz, ox + size, oz + size, base + 0.03, 6);
    _ground("path", mx - 0.5, oz, mx + 0.5, oz + size, base + 0.05, 1);
    return;
  }
  const double rz0 = oz + 14, rz1 = oz + 22;
  _ground("road", ox, rz0, ox + size, rz1, base, 6);
  _ground("walk", ox, rz0 - 2, ox + size, rz0, base + 0.12, 4);
  _ground("walk", ox, rz1, ox + size, rz1 + 2, base + 0.12, 4);
  _ground("floor", ox, oz, ox + size, rz0 - 2, base + 0.05, 6);
  _ground("floor", ox, rz1 + 2, ox + size, oz + size, base + 0.05, 6);
  // Overlapping surfaces need different heights or they flicker through each other: this path lies
  // 0.02 above the floor it crosses, the walks to the doors 0.03.
  _ground("path", mx - 0.5, oz, mx + 0.5, rz0 - 2, base + 0.07, 1);
  _ground("path", mx - 0.5, rz1 + 2, mx + 0.5, oz + size, base + 0.07, 1);

  const Vec3 lb = v3(ox + 5, base, oz + 12.8);
  box("metal", lb + UP * 3.0f, {0.16f, 6.0f, 0.16f}, true, 1, Vec3(0.3f));
  box("metal", lb + Vec3(0.0f, 5.95f, 0.65f), {0.1f, 0.1f, 1.3f}, false, 1, Vec3(0.3f));
  const Vec3 head = lb + Vec3(0.0f, 5.6f, 1.1f);
  // A lit head goes to out.lamps with its light; otherwise a dark box of the same size fills the
  // same spot.
  if (h01(k.first, k.second, 245) < 0.3)
    out.lamps.push_back({head, {1.0f, 0.55f, 0.2f}, 5.0f, 17.0f, "flicker", {0.3f, 0.08f, 0.5f}});
  else
    box("plain", head, {0.3f, 0.08f, 0.5f}, false, 1, Vec3(0.1f));

  if (k.second == 0 && mod(k.first, 2) == 0) {
    const Vec3 sb = v3(ox + 30, base, rz0 - 1);
    box("metal", sb + UP * 1.3f, {0.08f, 2.6f, 0.08f}, true, 1, Vec3(0.35f));
    ldecal("arrow", sb, {0.0f, 0.0f, 1.0f}, {0.2f, 2.35f, 0.05f}, 1.3f, 0.5f);
  }

  // s picks the side of the street: 0 is the low-z side, its houses facing +z, and 1 the high-z
  // side facing -z.
  for (int s = 0; s < 2; ++s) {
    const int face = s == 0 ? 1 : -1;
    const double tree_x = ox + size * (0.12 + 0.76 * h01(k.first, k.second, 246 + s));
    _dead_tree(v3(tree_x, base, s == 0 ? rz0 - 3.4 : rz1 + 3.4), 31 * int64_t(k.first) + 7 * int64_t(k.second) + s);
    for (int hi = 0; hi < 2; ++hi) {
      const int sd = 2 * s + hi;
      // sd is 0 to 3, one per house of the chunk, and the salts passed here lie at least four
      // apart, so no two traits share a number: 30 covers 30 to 33, 34 covers 34 to 37.
      auto h = [&](int salt) { return h01(k.first, k.second, salt + sd); };
      const double hw = 8 + 4.5 * h(30), hd = 6.5 + 2.5 * h(34);
      const double hh = h(40) < 0.5 ? 2.9 : 5.6;
      const double x = ox + size * (0.27 + 0.48 * hi);
      // The depth cancels out at the front wall: with hd = 8 the centre is at rz0 - 10 and the
      // front at rz0 - 6, where the walk to the door ends.
      const double z = s == 0 ? rz0 - 6 - hd / 2 : rz1 + 6 + hd / 2;
      const bool wall1 = h(50) < 0.5;
      const Vec3 tint = v3(0.7 + 0.5 * h(54), 0.75 + 0.4 * h(58), 0.7 + 0.5 * h(62));
      const bool open = hh < 3 && h(66) < 0.4;
      const int64_t seed = 97 * int64_t(k.first) + 13 * int64_t(k.second) + sd;
      _house(v3(x, base, z), hw, hd, hh, face, wall1 ? "wall" : "wall2", tint, open, seed);
      // The wing takes the other height, stands 2 m back and spans x + 0.05 * hw to x + 0.85 * hw.
      // It overlaps the main house, so an open one goes without: the wing's body would fill part
      // of its rooms.
      if (!open && h(250) < 0.14)
        _house(v3(x + 0.45 * hw, base, z - face * 2.0), 0.8 * hw, hd, hh < 3 ? 5.6 : 2.9, face,
               wall1 ? "wall2" : "wall", glm::mix(tint, Vec3(1.0f), 0.3f), false, seed + 50);
      // Must stay the same 0.28 * hw as door_x in _house, or the walk misses the door.
      const double dx = x - 0.28 * hw;
      if (s == 0)
        _ground("walk", dx - 0.6, rz0 - 6, dx + 0.6, rz0 - 2, base + 0.08, 1);
      else
        _ground("walk", dx - 0.6, rz1 + 2, dx + 0.6, rz1 + 6, base + 0.08, 1);
    }
  }
}

// c is the middle of the footprint at ground level; face is 1 or -1, the z direction of the front.
// An open house expects hh near 2.9, since its ceiling is fixed at 2.8.
void BrOut::_house(const Vec3& c, double hw, double hd, double hh, int face, const std::string& mat,
                   const Vec3& tint, bool open, int64_t seed) {
  const double x0 = c.x - hw / 2, x1 = c.x + hw / 2, z0 = c.z - hd / 2, z1 = c.z + hd / 2;
  const double front = c.z + face * hd / 2, back = c.z - face * hd / 2, door_x = c.x - 0.28 * hw;
  const double y = c.y;
  const Vec3 fn(0.0f, 0.0f, float(face));
  if (!open) {
    box(mat, c + UP * float(hh / 2), v3(hw, hh, hd), true, 2, tint);
    box("door", v3(door_x, y + 1.05, front + face * 0.04), {0.95f, 2.1f, 0.08f}, false, 1, {0.3f, 0.12f, 0.1f});
  } else {
    const double top = y + hh;
    const std::vector<Gap> door{{door_x - 0.5, door_x + 0.5}};
    wseg(mat, x0, front, x1, front, y, top, door, 0.2);
    wseg(mat, x0, back, x1, back, y, top, {}, 0.2);
    wseg(mat, x0, z0, x0, z1, y, top, {}, 0.2);
    wseg(mat, x1, z0, x1, z1, y, top, {}, 0.2);
    _ground("wood", x0, z0, x1, z1, y + 0.1, 4);
    // Half of the 0.1 height above its centre, the top of this shape meets the wood floor at y +
    // 0.1.
    _shape(c + UP * 0.05f, v3(hw, 0.1, hd));
    box("plain", c + UP * 2.8f, v3(hw - 0.2, 0.1, hd - 0.2), true, 1, Vec3(0.8f));
    const Vec3 fl = c + UP * 0.1f;
    sofa(v3(c.x + 0.2 * hw, fl.y, back + face * 0.1), fn, 2.0f, {0.4f, 0.32f, 0.3f});
    table(fl + Vec3(float(0.2 * hw), 0.0f, 0.0f), {1.1f, 0.42f, 0.6f});
    box("fabric", v3(x0 + 1.2, fl.y + 0.25, back + face * 1.2), {1.5f, 0.5f, 2.0f}, true, 1, {0.5f, 0.45f, 0.5f});
    box("plain", v3(x1 - 0.5, fl.y + 0.9, back + face * 0.5), {0.7f, 1.8f, 0.7f}, true, 1, {0.5f, 0.4f, 0.3f});
    pt("supplies", v3(x1 - 0.6, fl.y, back + face * 1.3));
  }
  const double eave = y + hh, ridge = y + hh + 1.6 + 1.2 * h01(seed, 1, 240);
  // The eaves hang 0.5 past the walls at wall-top height, so the slope crosses the wall a little
  // higher: with hd = 8 and a rise of 2 that is 2 * 0.5 / 4.5, about 0.22.
  const double ex0 = x0 - 0.5, ex1 = x1 + 0.5, ez0 = z0 - 0.5, ez1 = z1 + 0.5;
  for (double ez : {ez0, ez1}) {
    const Vec3 out = v3(0.0, 1.0, ez - c.z);
    _quad("roof", v3(ex0, eave, ez), v3(ex1, eave, ez), v3(ex1, ridge, c.z), v3(ex0, ridge, c.z), out, Vec3(1.0f), 2);
  }
  for (double gx : {x0, x1}) {
    const Vec3 apex = v3(gx, ridge, c.z);
    // apex is given twice, which folds the quad into the triangle between wall top and ridge.
    _quad(mat, v3(gx, eave, z0), v3(gx, eave, z1), apex, apex, v3(gx - c.x, 0.0, 0.0), tint);
  }
}

void BrOut::_dead_tree(const Vec3& p, int64_t seed, const Vec3& col) {
  const float th = float(2.6 + 1.5 * h01(seed, 2, 241));
  cyl("pipe:plain", p, p + UP * th, 0.16f, col);
  _shape(p + UP * 1.0f, {0.3f, 2.0f, 0.3f});
  for (int b = 0; b < 6; ++b) {
    const double a = h01(seed, b, 242) * TWO_PI;
    // Branches start from half the trunk's height (b = 0) up to its very top (b = 5).
    const Vec3 from = p + UP * (th * (0.5f + 0.1f * float(b)));
    const Vec3 to = from + v3(std::cos(a), 0.5 + 0.8 * h01(seed, b, 243), std::sin(a)) * float(1 + 1.4 * h01(seed, b, 244));
    cyl("pipe:plain", from, to, 0.05f, col);
    cyl("pipe:plain", to, to + v3(std::cos(a + 0.9), 0.6, std::sin(a + 0.9)) * 0.8f, 0.025f, col);
  }
}

}  // namespace quorl
