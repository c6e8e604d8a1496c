// The clay village: rolling hills about a flat village of round houses,
// bubble cars, a fountain and siren poles, with a random piece far out.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "explore/outdoor/br_out_util.h"

#include <algorithm>
#include <cmath>

namespace quorl {

using namespace br_out;

namespace {

// Builds the village one 48 m chunk at a time. The ground comes from hill_h, flat round the origin
// and hilly further out. Houses and cars stand on fixed rings in the flat part; a chunk goes
// through the whole list and builds just the sites inside its own square. Far out, hashes of the
// key place at most one loose piece per chunk. The helpers at the end assemble pieces from balls
// and cylinders; smoothstep needs e1 to differ from e0, or it divides by zero.
double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace

// The factor k fades the noise in between 44 and 100 m from the origin and is 0.5 at 72 m. Inside
// 44 m the early return gives exactly BASE_Y, which the houses and cars rely on, as they are
// placed at that height without asking for the ground.
double BrOut::hill_h(double x, double z) const {
  const double k = smoothstep(44.0, 100.0, std::hypot(x, z));
  if (k <= 0.0) return BASE_Y;
  const double n = noise().get2(0.008 * x, 0.008 * z) * 9.0 + noise().get2(0.03 * x, 0.03 * z) * 2.0 + 3.0;
  return BASE_Y + k * n;
}

void BrOut::_gen_motion(BrKey k) {
  const double size = 48.0, ox = k.first * size, oz = k.second * size;
  const double y = BASE_Y;
  // Half-open squares: a site on a border belongs to one chunk only.
  auto inside = [&](double x, double z) { return x >= ox && x < ox + size && z >= oz && z < oz + size; };
  terrain("floor", ox, oz, size, 16, [this](double x, double z) { return hill_h(x, z); });

  // Six houses stand at 19 m and nine at 35 m. The seed q + 3 gives a house the same look
  // whichever chunk builds it.
  for (int q = 0; q < 15; ++q) {
    const double r = q < 6 ? 19.0 : 35.0;
    const double a = q < 6 ? TWO_PI * q / 6.0 : TWO_PI * (q - 6) / 9.0 + 0.3;
    const double x = r * std::cos(a), z = r * std::sin(a);
    if (inside(x, z)) _round_house(v3(x, y, z), q + 3);
  }
  static const Vec3 CAR_COLS[6] = {{0.85f, 0.2f, 0.2f}, {0.95f, 0.95f, 0.9f}, {0.2f, 0.5f, 0.8f},
                                   {0.9f, 0.75f, 0.2f}, {0.95f, 0.95f, 0.9f}, {0.3f, 0.6f, 0.4f}};
  for (int q = 0; q < 6; ++q) {
    const double a = TWO_PI * q / 6.0 + 0.5, x = 27.0 * std::cos(a), z = 27.0 * std::sin(a);
    if (inside(x, z)) _bubble_car(v3(x, y, z), a + TWO_PI / 4, CAR_COLS[q], q % 3 == 1);
  }

  // The origin is a corner shared by four chunks; giving the fountain to one of them keeps it from
  // being built four times.
  if (k.first == 0 && k.second == 0) {
    const Vec3 f = v3(0.01, y, 0.01), stone(0.75f, 0.75f, 0.8f);
    cyl("pipe:clay", f, f + UP * 0.5f, 3.0f, stone);
    cyl("pipe:clay", f, f + UP * 2.2f, 0.35f, stone);
    ball("ball:clay", f + UP * 2.3f, {1.4f, 0.5f, 1.4f}, stone);
    ball("ball:lake", f + UP * 0.5f, {5.6f, 0.1f, 5.6f}, Vec3(1.0f), false);
    _shape(f + UP * 0.3f, {5.2f, 0.6f, 5.2f});
  }

  // A level without a list yields an empty vector and no poles. value_or returns by value, and the
  // loop keeps that vector alive. The height of an entry is ignored.
  for (const Vec3& s : L().sirens.value_or(std::vector<Vec3>{})) {
    if (!inside(s.x, s.z)) continue;
    const Vec3 b = v3(s.x, y, s.z);
    cyl("pipe:clay", b, b + UP * 6.0f, 0.14f, {0.6f, 0.6f, 0.65f});
    for (int q = 0; q < 4; ++q) {
      const double a = q * TWO_PI / 4;
      cyl("cone:clay", b + UP * 5.8f, b + v3(0.9 * std::cos(a), 5.9, 0.9 * std::sin(a)), 0.4f, {0.8f, 0.25f, 0.2f});
    }
    _shape(b + UP * 1.5f, {0.3f, 3.0f, 0.3f});
  }

  // Keeps loose pieces away from the village: chunk (1, 0) has its middle at 75.9 m and stops
  // here, while chunk (1, 1) at 101.8 m goes on.
  if (std::hypot(ox + size / 2, oz + size / 2) < 80.0) return;
  const double cx = ox + size * (0.3 + 0.4 * h01(k.first, k.second, 330));
  const double cz = oz + size * (0.3 + 0.4 * h01(k.first, k.second, 331));
  const Vec3 c = v3(cx, hill_h(cx, cz), cz);
  // One draw picks the piece: a car below 0.25, the room below 0.45, a ball on four legs below
  // 0.52, and nothing from there up.
  const double j = h01(k.first, k.second, 332);
  if (j < 0.25) {
    _bubble_car(c, h01(k.first, k.second, 333) * TWO_PI, {0.85f, 0.3f, 0.25f});
  } else if (j < 0.45) {
    // a room standing alone in the open
    box("clay", c + Vec3(0.0f, 1.4f, -0.6f), {4.4f, 2.8f, 0.2f}, true, 1, {1.0f, 0.8f, 0.8f});
    sofa(c + Vec3(0.0f, 0.0f, -0.5f), {0.0f, 0.0f, 1.0f}, 2.0f, {0.5f, 0.75f, 0.6f});
    cyl("pipe:clay", c + Vec3(1.7f, 0.0f, 0.0f), c + Vec3(1.7f, 1.5f, 0.0f), 0.03f, Vec3(0.3f));
    ball("ball:glow", c + Vec3(1.7f, 1.6f, 0.0f), {0.45f, 0.35f, 0.45f}, Vec3(1.0f, 0.85f, 0.5f) * 1.2f, false);
  } else if (j < 0.52) {
    for (int q = 0; q < 4; ++q) {
      const double a = q * TWO_PI / 4 + 0.4;
      cyl("pipe:clay", c + v3(2.2 * std::cos(a), 0, 2.2 * std::sin(a)), c + v3(1.4 * std::cos(a), 9, 1.4 * std::sin(a)),
          0.16f, Vec3(0.6f));
    }
    ball("ball:clay", c + UP * 11.0f, {5.6f, 4.6f, 5.6f}, {0.75f, 0.85f, 0.9f});
  }
}

void BrOut::_bubble_car(const Vec3& p, double yaw, const Vec3& col, bool van) {
  const Vec3 ax = v3(std::cos(yaw), 0, std::sin(yaw)), sd(-ax.z, 0.0f, ax.x);
  const float axx = std::abs(ax.x), axz = std::abs(ax.z);
  // The ball sizes run along the world axes, so length and width are mixed by direction instead of
  // turned: yaw 0 gives 3.4 by 1.7 m, a quarter turn the reverse.
  ball("ball:clay", p + UP * 0.75f, {3.4f * axx + 1.7f * axz, van ? 2.0f : 1.3f, 3.4f * axz + 1.7f * axx}, col);
  ball("ball:clay", p + UP * (van ? 1.7f : 1.35f) - ax * 0.2f, {1.9f * axx + 1.4f * axz, 1.0f, 1.9f * axz + 1.4f * axx},
       van ? col : Vec3(0.9f, 0.95f, 1.0f));
  for (float a : {-1.05f, 1.05f})
    for (float s : {-0.8f, 0.8f}) ball("ball:clay", p + ax * a + sd * s + UP * 0.33f, Vec3(0.66f), Vec3(0.08f));
  // The box's long side runs along ax.
  out.shapes.push_back({Transform(Basis(ax, UP, glm::cross(ax, UP)), p + UP * 0.7f), {3.2f, 1.4f, 1.6f}});
}

void BrOut::_round_house(const Vec3& p, int64_t seed) {
  static const Vec3 WALLS[5] = {{1.0f, 0.85f, 0.6f}, {0.7f, 0.9f, 1.0f}, {1.0f, 0.75f, 0.75f}, {0.8f, 1.0f, 0.8f},
                                {1.0f, 0.95f, 0.7f}};
  static const Vec3 ROOFS[4] = {{0.8f, 0.2f, 0.15f}, {0.2f, 0.35f, 0.7f}, {0.45f, 0.25f, 0.15f}, {0.2f, 0.55f, 0.35f}};
  const float r = float(2.6 + h01(seed, 0, 320)), hh = float(2.6 + 0.8 * h01(seed, 1, 321));
  // Wall and roof colours repeat as a pair only after 20 seeds, so the village's seeds 3 to 17
  // give fifteen different pairs.
  const Vec3 wall = WALLS[mod(seed, 5)], roof = ROOFS[mod(seed, 4)];
  cyl("pipe:clay", p, p + UP * hh, r, wall);
  ball("ball:clay", p + UP * hh, {2.3f * r, 1.3f * r, 2.3f * r}, roof);
  cyl("pipe:clay", p + Vec3(0.5f * r, hh + 0.3f * r, 0.0f), p + Vec3(0.5f * r, hh + 0.9f * r, 0.0f), 0.25f,
      {0.6f, 0.3f, 0.25f});
  const double a = h01(seed, 2, 322) * TWO_PI;
  const Vec3 dn = v3(std::cos(a), 0, std::sin(a));
  ball("ball:clay", p + dn * r + UP, {0.9f + 0.2f * std::abs(dn.z), 2.0f, 0.9f + 0.2f * std::abs(dn.x)}, roof * 0.7f);
  for (double w : {a + 1.2, a + 4.4})
    ball("ball:clay", p + v3(std::cos(w), 0, std::sin(w)) * r + UP * 1.6f, Vec3(0.8f), {0.15f, 0.2f, 0.3f});
  _shape(p + UP * (hh / 2), {1.6f * r, hh, 1.6f * r});
}

void BrOut::_plush(const Vec3& p, double s, const Vec3& col) {
  const float f = float(s);
  ball("ball:fabric", p + UP * (0.5f * f), {f, f, 0.9f * f}, col);
  ball("ball:fabric", p + UP * (1.2f * f), {0.75f * f, 0.7f * f, 0.7f * f}, col);
  for (float side : {-1.0f, 1.0f}) {
    ball("ball:fabric", p + Vec3(0.26f * side * f, 1.55f * f, 0.0f), {0.26f * f, 0.3f * f, 0.12f * f}, col * 0.9f);
    ball("ball:fabric", p + Vec3(0.45f * side * f, 0.6f * f, 0.2f * f), Vec3(0.28f * f), col);
  }
}

}  // namespace quorl
