// The wheat field: tracks, hedges with trees, rare barns and lakes, and the
// jittered wheat that fills the rest of every chunk.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "explore/outdoor/br_out_util.h"

#include <cmath>

namespace quorl {

using namespace br_out;

// Builds one 24 m chunk of the field from its grid key. The key first decides which features the
// chunk gets, by remainders for tracks and hedges and by hashes for barns and lakes. Those flags
// then drive both the pieces themselves and the bare patches in the wheat. The extent of a feature
// is therefore written twice, once where it is built and once in the wheat loop, and the two must
// change together.
void BrOut::_gen_field(BrKey k) {
  const double size = 24.0, ox = k.first * size, oz = k.second * size;
  const double base = BASE_Y;
  const double cx = ox + size / 2, cz = oz + size / 2, tx = cx;
  const bool track = mod(k.first, 6) == 0;
  const bool north = mod(k.second, 3) == 0;
  const bool west = mod(k.first, 6) == 3;
  // A barn can stand only in the column after a track column, so it never meets a track or a west
  // hedge, which need remainders 0 and 3.
  const bool barn = h01(k.first, k.second, 260) < 0.1 && mod(k.first, 6) == 1;
  const bool lake = h01(k.first, k.second, 261) < 0.07 && !track && !barn;

  _ground("floor", ox, oz, ox + size, oz + size, base, 4);
  _slab(ox, oz, size);

  if (track) {
    _ground("path", tx - 1.1, oz, tx - 0.35, oz + size, base + 0.02, 2);
    _ground("path", tx + 0.35, oz, tx + 1.1, oz + size, base + 0.02, 2);
    // The small lifts, 0.02 for the path strips and 0.03 here, keep these flat sheets from
    // flickering against the floor at base.
    _ground("grass", tx - 0.35, oz, tx + 0.35, oz + size, base + 0.03, 2);
  }

  const Vec3 hedge(0.9f, 1.0f, 0.9f);
  if (north) {
    const double z = oz + 0.6;
    if (track) {
      // 4.4 m left open over the track
      box("hedge", v3(ox + 4.9, base + 0.9, z), {9.8f, 1.8f, 1.2f}, true, 1, hedge);
      box("hedge", v3(ox + size - 4.9, base + 0.9, z), {9.8f, 1.8f, 1.2f}, true, 1, hedge);
    } else {
      box("hedge", v3(cx, base + 0.9, z), {float(size), 1.8f, 1.2f}, true, 1, hedge);
    }
    // Both trunks miss the opening over the track, which runs from ox + 9.8 to ox + 14.2.
    for (double x : {ox + 5, ox + 17}) {
      cyl("pipe:wood", v3(x, base, z), v3(x, base + 3.6, z), 0.2f, {0.4f, 0.3f, 0.2f});
      ball("ball:hedge", v3(x, base + 4.6, z), {3.6f, 3.2f, 3.6f}, hedge);
    }
  }
  if (west) box("hedge", v3(ox + 0.6, base + 0.9, cz), {1.2f, 1.8f, float(size)}, true, 1, hedge);

  if (barn) {
    const double x0 = cx - 4.5, x1 = cx + 4.5, z0 = cz - 6, z1 = cz + 6, top = base + 4.6;
    wseg("wood", x0, z0, x0, z1, base, top, {{cz - 1.6, cz + 1.6}}, 0.18, 3.2);
    wseg("wood", x1, z0, x1, z1, base, top, {}, 0.18);
    wseg("wood", x0, z0, x1, z0, base, top, {}, 0.18);
    wseg("wood", x0, z1, x1, z1, base, top, {}, 0.18);
    const Vec3 roof(0.5f, 0.4f, 0.32f);
    const double ridge = top + 2.4, za = z0 - 0.4, zb = z1 + 0.4;
    for (double ex : {x0 - 0.4, x1 + 0.4}) {
      const Vec3 a = v3(ex, top, za), b = v3(ex, top, zb), c = v3(cx, ridge, zb), d = v3(cx, ridge, za);
      // Points outwards and up on either slope. The two faces use the same corners, and only the
      // sign of this vector tells their sides apart.
      const Vec3 out = v3(ex - cx, 3.0, 0.0);
      _quad("wood", a, b, c, d, out, roof, 2);
      _quad("wood", a, b, c, d, -out, roof * 0.7f, 2);  // seen from inside
    }
    _ground("path", x0, z0, x1, z1, base + 0.01, 2);
    for (int layer = 0; layer < 2; ++layer)
      for (int q = 0; q < 3; ++q)
        box("wood", v3(cx + 2.5, base + 0.05 + 0.1 * layer, cz + 0.3 * (q - 1) + 0.1 * layer),
            {3.2f, 0.1f, 0.24f}, false, 1, {0.55f, 0.42f, 0.3f});
  }

  if (lake) {
    _ground("mud", cx - 8.5, cz - 6.5, cx + 8.5, cz + 6.5, base + 0.02, 2);
    _ground("lake", cx - 7.5, cz - 5.5, cx + 7.5, cz + 5.5, base + 0.05, 2);
    pt("lake", v3(cx - 7.6, base, cz), 9.0f);
  }

  std::vector<BrInstance> wheat;
  wheat.reserve(48 * 48);
  for (int i = 0; i < 48; ++i)
    for (int j = 0; j < 48; ++j) {
      // The strides 97 and 89 exceed the 48 cells, so neighbouring chunks hash separate ranges:
      // column 0 uses 0 to 47, column 1 uses 97 to 144.
      const int64_t hi = i + 97 * int64_t(k.first), hj = j + 89 * int64_t(k.second);
      const double x = ox + (i + h01(hi, hj, 3)) * 0.5, z = oz + (j + h01(hi, hj, 4)) * 0.5;
      // Each test leaves a margin about its piece: the path reaches 1.1 m from tx, and wheat
      // starts at 1.5 m.
      if (track && std::abs(x - tx) < 1.5) continue;
      if (north && z - oz < 1.5) continue;
      if (west && x - ox < 1.5) continue;
      if (barn && std::abs(x - cx) < 6.5 && std::abs(z - cz) < 7.5) continue;
      if (lake && std::abs(x - cx) < 9.0 && std::abs(z - cz) < 7.0) continue;
      const float s = float(0.85 + 0.4 * h01(hi, hj, 5));
      // Chunk-local turn: the pattern repeats from chunk to chunk.
      const float a = float(h01(i, j, 6) * TWO_PI);
      const Basis b = Basis::from_axis_angle(UP, a) * Basis::from_scale(Vec3(s));
      wheat.push_back({Transform(b, v3(x, base, z)), Vec4(1.0f)});
    }
  out.inst["wheat:wheat"] = std::move(wheat);
}

}  // namespace quorl
