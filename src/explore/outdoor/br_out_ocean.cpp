// The ocean level: a seabed falling into a trench, the flooded start hut,
// the door on the underwater ledge and debris in the middle depths.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"
#include "explore/outdoor/br_out_util.h"

#include <cmath>

namespace quorl {

using namespace br_out;

// Builds one 40 m chunk of seabed and what stands on it. sea_h gives the height for the terrain,
// the ledge and the debris, and _deep gives a tint by position that also goes into the colours of
// ledge and debris, so they match the ground about them. Chunk (0, 0) gets the hut as well, and
// chunk (1, 0) the door. Debris sites are drawn by hash in every chunk and kept only where the
// depth suits.
void BrOut::_gen_ocean(BrKey k) {
  const double size = 40.0, ox = k.first * size, oz = k.second * size;
  const double base = BASE_Y;
  const bool hut = k.first == 0 && k.second == 0;
  if (hut) lights.emplace_back(v3(6, base + 1.9, 6), Vec4(1.0f, 0.8f, 0.5f, 1.0f) * 6.0f);
  terrain("sea", ox, oz, size, 20, [this](double x, double z) { return sea_h(x, z); },
          [](const Vec3& p) { return _deep(p); });

  if (hut) {
    // The floor lies 0.3 m under the water surface: the hut stands flooded.
    const double f = base - 0.55, top = base + 2.3;
    box("wall", v3(6, f - 0.4, 6), {8.2f, 0.8f, 8.2f});
    box("wall", v3(6, base + 2.45, 6), {8.4f, 0.3f, 8.4f});
    _ground("carpet", 2.1, 2.1, 9.9, 9.9, f + 0.005, 4);
    wseg("wall", 2.1, 2.1, 2.1, 9.9, f, top, {}, 0.25);
    wseg("wall", 2.1, 2.1, 9.9, 2.1, f, top, {}, 0.25);
    wseg("wall", 2.1, 9.9, 9.9, 9.9, f, top, {}, 0.25);
    wseg("wall", 9.9, 2.1, 9.9, 9.9, f, top, {{5.45, 6.55}}, 0.25);
    for (double z : {5.4, 6.6}) box("wood", v3(9.9, f + 1.03, z), {0.3f, 2.06f, 0.08f}, false);
    cyl("pipe:plain", v3(6, base + 2.0, 6), v3(6, base + 2.3, 6), 0.01f, Vec3(0.1f));
    ball("ball:glow", v3(6, base + 1.95, 6), {0.1f, 0.13f, 0.1f}, Vec3(1.0f, 0.8f, 0.5f) * 1.6f, false);
    sofa(v3(5.5, f, 2.25), {0.0f, 0.0f, 1.0f}, 1.9f, {0.42f, 0.36f, 0.3f});
    table(v3(5.5, f, 4.2), {1.0f, 0.45f, 0.6f});
    box("wood", v3(8.6, f + 0.45, 8.8), {0.5f, 0.9f, 0.5f}, true, 1, {0.45f, 0.32f, 0.2f});
    box("fabric", v3(3.3, f + 0.25, 8.4), {0.7f, 0.5f, 0.7f}, true, 1, {0.4f, 0.3f, 0.3f});
    // Each step rises 0.3 m but is 0.32 m tall, so neighbours overlap by 2 cm and leave no slit.
    for (int s = 0; s < 9; ++s) box("wall", v3(2.75, f + 0.16 + 0.3 * s, 9.3 - 0.42 * s), {1.1f, 0.32f, 0.42f});
    // The stair leads up into a black patch: a way up that goes nowhere.
    const float cy = float(base + 2.29);
    // Lies 1 cm below the ceiling's underside at base + 2.3, so the patch hides the wall texture
    // there.
    grid("plain", {2.2f, cy, 4.6f}, {3.3f, cy, 4.6f}, {3.3f, cy, 6.4f}, {2.2f, cy, 6.4f}, 1, 1, Vec4(1.0f), Vec3(0.0f));
    box("wall", v3(10.4, f - 0.25, 6), {0.6f, 0.5f, 1.6f});
  }

  // 60 / 40 and 6 / 40 round down to 1 and 0. Working the chunk out from size keeps the door in
  // the right one if size changes.
  if (int(std::floor(60.0 / size)) == k.first && int(std::floor(6.0 / size)) == k.second) {
    const Vec3 o = v3(60, sea_h(60, 6), 6);
    const Vec3 dk = _deep(o);
    box("sea", o + Vec3(0.4f, -0.3f, 0.0f), {2.4f, 0.7f, 3.4f}, true, 1, dk);
    box("sea", o + Vec3(0.6f, 1.1f, 0.0f), {0.5f, 2.3f, 1.6f}, true, 1, dk);
    // The upright slab's face is at 0.35, so the door at 0.34 stands 1 cm in front of it.
    _door(o + Vec3(0.34f, 0.05f, 0.0f), {-1.0f, 0.0f, 0.0f}, Vec3(0.3f, 0.32f, 0.3f) * dk, Vec3(0.3f) * dk);
    pt("ledge", o + Vec3(-0.5f, 0.1f, 0.0f));
  }

  for (int q = 0; q < 5; ++q) {
    // The hash numbers come in blocks of five, from 220, 225, 230 and 235, one block per property.
    // A sixth turn would make 220 + 5 repeat the z draw of turn 0.
    const double px = ox + h01(k.first, k.second, 220 + q) * size;
    const double pz = oz + h01(k.first, k.second, 225 + q) * size;
    const double py = sea_h(px, pz);
    // Keeps debris between 2.5 and 22 m below base. A site outside that band is dropped, not
    // moved, so a chunk may hold fewer than five pieces.
    if (py < base - 22.0 || py > base - 2.5) continue;
    const Vec3 p = v3(px, py, pz);
    const Vec3 dk = _deep(p);
    const double yaw = h01(k.first, k.second, 230 + q) * TWO_PI;
    const Vec3 ax = v3(std::cos(yaw), 0, std::sin(yaw)), sd(-ax.z, 0.0f, ax.x);
    switch (pick(h01(k.first, k.second, 235 + q), 4)) {
      case 0:  // a fallen pillar
        xbox("sea", Transform(Basis::from_euler(v3(1.2, yaw, 0.2)), p + UP * 0.5f), {0.9f, 5.0f, 0.9f}, true, dk);
        break;
      case 1: {  // a pipe
        // The tilt lowers one end by 0.24 m, and the 0.25 m lift keeps that end's middle just
        // above the height of p.
        const Vec3 c = p + UP * 0.25f, d = v3(std::cos(yaw), 0.08, std::sin(yaw)) * 3.0f;
        cyl("pipe:metal", c - d, c + d, 0.22f, Vec3(0.5f, 0.35f, 0.25f) * dk, false);
        break;
      }
      case 2:  // a plate
        xbox("metal", Transform(Basis::from_euler(v3(0.3, yaw, 0.5)), p + UP * 0.3f), {1.6f, 0.1f, 1.1f}, false,
             Vec3(0.5f, 0.3f, 0.2f) * dk);
        break;
      default: {  // the skeleton of something large
        const Vec3 bone = Vec3(0.8f, 0.78f, 0.7f) * dk;
        for (int rb = 0; rb < 7; ++rb) {
          const Vec3 c = p + ax * (1.3f * float(rb) - 4.0f);
          // The middle rib is 2.6 m high, and each step to either side takes off 0.4 m, down to
          // 1.4 m at both ends.
          const float hh = 2.6f - 0.4f * float(std::abs(rb - 3));
          for (float side : {-1.0f, 1.0f}) {
            const Vec3 mid = c + sd * (0.9f * side) + UP * (0.7f * hh);
            cyl("pipe:bone", c + sd * (1.5f * side), mid, 0.07f, bone, false);
            cyl("pipe:bone", mid, c + UP * hh, 0.06f, bone, false);
          }
        }
        cyl("pipe:bone", p - ax * 4.5f + UP * 2.4f, p + ax * 4.5f + UP * 2.4f, 0.12f, bone, false);
        ball("ball:bone", p - ax * 5.6f + UP * 1.6f, {2.2f, 1.8f, 1.6f}, bone, false);
        break;
      }
    }
  }
}

}  // namespace quorl
