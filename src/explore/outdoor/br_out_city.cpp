// The endless city: one block per chunk between roads along its north and
// west edges, with canals, parks, car parks, plazas and 2 x 2 buildings whose
// lobbies may hold a tap and a door to another level.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {


// Eases from 0 at e0 to 1 at e1; with the ends 0.42 and 0.7 used below, 0.56 gives t = 0.5 and
// returns 0.5.
double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

using Rect = std::array<double, 4>;

}  // namespace

std::vector<Rect> BrOut::_minus(const Rect& r, const Rect& h) {
  std::vector<Rect> out;
  auto add = [&](double x0, double z0, double x1, double z1) {
    if (x1 - x0 > 0.01 && z1 - z0 > 0.01) out.push_back({x0, z0, x1, z1});
  };
  // The hole has to lie inside r. For a walk of 6 to 42 both ways and a hole x 11.5 to 20.5, z 27
  // to 31: full-width strips z 6 to 27 and 31 to 42, then x 6 to 11.5 and 20.5 to 42 beside the
  // hole.
  add(r[0], r[1], r[2], h[1]);
  add(r[0], h[3], r[2], r[3]);
  add(r[0], h[1], h[0], h[3]);
  add(h[2], h[1], r[2], h[3]);
  return out;
}

Vec4 BrOut::irr(const Vec3& p, const Vec3& n) {
  if (!_city) return BrBuild::irr(p, n);
  // The split lies under the 0.5 thick street slab, so the street's own surface counts as above.
  const float split = float(BASE_Y - 0.6);
  const bool under = p.y < split;
  Vec4 e(amb, 1.0f);
  if (under) {
    // Ambient fades with depth: factor 0.8 at the split, 0 from 3 m down, where the small constant
    // keeps surfaces from going fully black.
    const float f = std::clamp(1.0f + (p.y - float(BASE_Y)) / 3.0f, 0.0f, 1.0f);
    e = Vec4(amb * f * 0.6f + Vec3(0.006f, 0.006f, 0.007f), 1.0f);
  }
  for (const auto& [q, col] : lights)
    if ((q.y < split) == under) e += _point_light(p, n, q, col);
  return e;
}

void BrOut::_car(const Vec3& p, float yaw, const Vec3& tint) {
  const Basis turn = Basis::from_axis_angle(Vec3(0.0f, 1.0f, 0.0f), yaw);
  const Transform t(turn, p);
  xbox("metal", t * Transform(Vec3(0.0f, 0.62f, 0.0f)), {4.2f, 0.7f, 1.75f}, true, tint);
  xbox("plain", t * Transform(Vec3(-0.2f, 1.22f, 0.0f)), {2.2f, 0.55f, 1.6f}, false, Vec3(0.04f, 0.05f, 0.06f));
  // Wheel axles follow the turned z axis; a world axis would set the wheels askew on a car with a
  // yaw.
  const Vec3 across = turn.z() * 0.1f;
  for (float x : {-1.3f, 1.3f})
    for (float z : {-0.85f, 0.85f}) {
      const Vec3 c = t.xform(Vec3(x, 0.32f, z));
      cyl("pipe:plain", c - across, c + across, 0.32f, Vec3(0.03f));
    }
}

// Runs as a chain of early returns: transit first, then a canal chunk ends at once, and after
// street and traffic the hash kind chooses park, car park, plaza or buildings. The fixed offsets
// fit a 48 m chunk, whose raised block spans 6 to 42 and leaves 6 m of road on each side.
void BrOut::_gen_city(BrKey k) {
  layout = Layout::OUT;
  const double size = chunk_size();
  const double ox = k.first * size, oz = k.second * size;
  // Hashes that add e follow ep; those without it depend on the coordinates alone, which keeps
  // block kind, trees, buildings and their doors in place.
  const int64_t e = ep(k.first * CH, k.second * CH);  // already scaled by 977
  const double kind = h01(k.first, k.second, 270);
  // mod keeps the pattern regular across zero: column -3 gives 2 and is a canal, like columns 2
  // and 7.
  const bool canal = mod(k.first, 5) == 2;
  const bool station = sub_station(k);
  const float base = float(BASE_Y), walk = base + 0.16f;
  auto at = [&](double x, double y, double z) { return Vec3(float(ox + x), float(BASE_Y + y), float(oz + z)); };

  _transit(k, ox, oz, size, e);

  if (canal) {
    for (const Rect& r : {Rect{0, 0, 16, 48}, Rect{32, 0, 48, 48}, Rect{16, 0, 32, 6}}) {
      _ground("road", ox + r[0], oz + r[1], ox + r[2], oz + r[3], BASE_Y, 4);
      const double w = r[2] - r[0], d = r[3] - r[1];
      _shape(at(r[0] + w / 2, -0.25, r[1] + d / 2), Vec3(float(w), 0.5f, float(d)));
    }
    // Collision bed of the canal: its top lies at -3, 1.6 below the drawn water.
    _shape(at(24, -3.25, 24), {16.0f, 0.5f, 48.0f});
    _ground("lake", ox + 16, oz, ox + 32, oz + size, BASE_Y - 1.4, 4);
    for (double x : {16.0, 32.0}) {
      box("walk", at(x, -1.5, 24), {0.5f, 3.0f, 48.0f}, true, 2);
      // The rails span z 6 to 48, which leaves the road over the canal open.
      box("metal", at(x, 1.0, 27), {0.06f, 0.06f, 42.0f}, false);
      _shape(at(x, 0.55, 27), {0.2f, 1.1f, 42.0f});
    }
    for (double z : {0.1, 5.9}) box("walk", at(24, 0.5, z), {16.0f, 1.0f, 0.25f}, true, 1);
    return;
  }

  // street surface
  if (station) {
    const Rect hole{ox + 11.5, oz + 27, ox + 20.5, oz + 31};
    for (const Rect& r : _minus({ox, oz, ox + size, oz + size}, hole)) {
      _ground("road", r[0], r[1], r[2], r[3], BASE_Y, 4);
      const double w = r[2] - r[0], d = r[3] - r[1];
      _shape(Vec3(float(r[0] + w / 2), base - 0.25f, float(r[1] + d / 2)), Vec3(float(w), 0.5f, float(d)));
    }
    // The walk is drawn without a collider here and below; the street slab under it carries the
    // collision.
    for (const Rect& r : _minus({ox + 6, oz + 6, ox + 42, oz + 42}, hole)) {
      const double w = r[2] - r[0], d = r[3] - r[1];
      box("walk", Vec3(float(r[0] + w / 2), base + 0.08f, float(r[1] + d / 2)), Vec3(float(w), 0.16f, float(d)),
          false);
    }
  } else {
    _ground("road", ox, oz, ox + size, oz + size, BASE_Y, 6);
    _slab(ox, oz, size);
    box("walk", at(24, 0.08, 24), {36.0f, 0.16f, 36.0f}, false);
  }

  // traffic light: one lamp lit, the others dark
  box("metal", at(5.4, 2.4, 5.4), {0.14f, 4.8f, 0.14f}, true, 1, Vec3(0.3f));
  box("metal", at(5.4, 4.3, 5.4), {0.3f, 0.9f, 0.3f}, false, 1, Vec3(0.15f));
  const int lit = pick(h01(k.first, k.second, 271 + e), 3);
  const Vec3 lamp_col[3] = {{1.0f, 0.1f, 0.05f}, {1.0f, 0.7f, 0.1f}, {0.1f, 1.0f, 0.3f}};
  const double lamp_y[3] = {4.6, 4.32, 4.04};
  for (int q = 0; q < 3; ++q)
    ball("ball:glow", at(5.4, lamp_y[q], 5.4 + 0.41), {0.18f, 0.18f, 0.05f}, lamp_col[q] * (q == lit ? 1.6f : 0.08f),
         false);

  // The salts 272, 275 and 278 stand three apart, so with q from 0 to 2 presence, direction and
  // offset never share a draw.
  for (int q = 0; q < 3; ++q) {
    if (!(h01(k.first, k.second, 272 + q + e) < 0.55)) continue;
    const double off = 8 + h01(k.first, k.second, 278 + q + e) * 32;
    const Vec3 col(0.25f + 0.6f * float(h01(k.first, q, 281)), 0.25f + 0.5f * float(h01(k.first, q, 282)),
                   0.3f + 0.5f * float(h01(k.second, q, 283)));
    if (h01(k.first, k.second, 275 + q + e) < 0.5) _car(at(off, 0, 2), 0.0f, col);
    else _car(at(2, 0, off), float(PI / 2), col);
  }

  if (h01(k.first, k.second, 284) < 0.4 && !el_station(k)) {
    box("metal", at(40, 3, 6.4), {0.2f, 6.0f, 0.2f}, true, 1, Vec3(0.3f));
    box("metal", at(40, 7.2, 6.2), {6.2f, 3.2f, 0.16f}, false, 1, Vec3(0.2f));
    const char* pic = h01(k.first, k.second, 285 + e) < 0.5 ? "bill1" : "bill2";
    // The panel's face is at z 6.12, so the picture at 6.11 stands 0.01 in front of it and does
    // not coincide.
    ldecal(pic, at(40, 7.2, 6.11), Vec3(0.0f, 0.0f, -1.0f), {}, 6.0f, 3.0f, false, Vec3(1.3f));
  }

  const Vec3 centre = at(24, 0.16, 24);
  // Thresholds are cumulative: 0.15 passes over the park and falls under 0.17, a car park. A
  // station chunk skips all three open kinds and goes on to the buildings.
  if (!station && kind < 0.1) {
    _ground("grass", ox + 7, oz + 7, ox + 41, oz + 41, BASE_Y + 0.17, 6);
    for (int q = 0; q < 7; ++q) {
      const Vec3 p = at(9 + h01(k.first, k.second, 286 + q) * 30, 0.16, 9 + h01(k.first, k.second, 293 + q) * 30);
      cyl("pipe:wood", p, p + Vec3(0.0f, 3.2f, 0.0f), 0.18f, Vec3(0.4f, 0.3f, 0.2f));
      ball("ball:hedge", p + Vec3(0.0f, 4.4f, 0.0f), {3.4f, 3.0f, 3.4f}, Vec3(0.8f, 1.0f, 0.8f));
      _shape(p + Vec3(0.0f, 1.0f, 0.0f), {0.3f, 2.0f, 0.3f});
    }
    table(centre, {1.8f, 0.45f, 0.5f});
    return;
  }
  if (!station && kind < 0.17) {
    for (int q = 0; q < 8; ++q) {
      if (!(h01(k.first, q, 300 + e) < 0.5)) continue;
      const Vec3 col(0.3f + 0.5f * float(h01(q, k.first, 301)), 0.3f + 0.4f * float(h01(q, k.second, 302)), 0.35f);
      // Integer division sets the row: q = 5 parks at x 17.5, z 30.
      _car(at(10 + 7.5 * (q % 4), 0.16, 14 + 16 * (q / 4)), float(PI / 2), col);
    }
    return;
  }
  if (!station && kind < 0.21) {
    // Ten places at 36 degrees, but q starts at 1, so the wall is left open towards +x.
    for (int q = 1; q <= 9; ++q) {
      const double a = 2 * PI * q / 10;
      const Vec3 p = centre + Vec3(float(13 * std::cos(a)), 0.5f, float(13 * std::sin(a)));
      xbox("walk", Transform(Basis::from_axis_angle(Vec3(0.0f, 1.0f, 0.0f), float(-a - PI / 2)), p),
           {7.6f, 1.0f, 0.5f});
    }
    const Vec3 awning[3] = {{0.7f, 0.2f, 0.15f}, {0.2f, 0.4f, 0.6f}, {0.8f, 0.7f, 0.3f}};
    for (int s = 0; s < 3; ++s) {
      const Vec3 c = centre + Vec3(float(-5 + 5 * s), 0.0f, -3.0f);
      table(c, {2.2f, 0.8f, 0.9f});
      box("fabric", c + Vec3(0.0f, 2.2f, 0.0f), {2.6f, 0.05f, 1.4f}, false, 1, awning[s]);
      for (float x : {-1.2f, 1.2f}) box("metal", c + Vec3(x, 1.1f, -0.65f), {0.05f, 2.2f, 0.05f}, false, 1, Vec3(0.4f));
    }
    pt("drink", centre + Vec3(0.0f, 0.0f, -2.2f));
    return;
  }

  // buildings on the four quarters
  const double down = noise().get2(0.21 * k.first, 0.21 * k.second) * 0.5 + 0.5;
  for (int lx = 0; lx < 2; ++lx)
    for (int lz = 0; lz < 2; ++lz) {
      if (station && lx == 0 && lz == 1) continue;  // the stairwell's quarter
      // Building coordinates run on across chunks, so each building has its own hash inputs.
      const int id = 2 * k.first + lx, jd = 2 * k.second + lz;
      const double hv = h01(id, jd, 11);
      // With down 0.56 and hv 0.5 the height is 16 + 95 * 0.25 * 0.5, about 27.9; at down 0.42 or
      // less it is 5 + 6 * 0.5 = 8.
      const double hh = down > 0.42 ? 16 + 95 * hv * hv * smoothstep(0.42, 0.7, down) : 5 + 6 * hv;
      const double w = 14;
      const double cx = ox + 6 + 18 * (lx + 0.5), cz = oz + 6 + 18 * (lz + 0.5);
      const double t = h01(id, jd, 12);
      const std::string mat = t < 0.34 ? "wall2" : t < 0.7 ? "wall" : "wall3";
      const float fw = float(w);
      if (t < 0.34) {
        box(mat, Vec3(float(cx), walk + float(hh / 2), float(cz)), {fw, float(hh), fw}, true, 1);
        continue;
      }
      // The upper storeys start 3.4 above the walk, resting on the four lobby walls built next.
      box(mat, Vec3(float(cx), walk + float((3.4 + hh) / 2), float(cz)), {fw, float(hh - 3.4), fw}, true, 1);
      // The lobby faces the nearer street-less edge of the block: north on
      // the north quarters, south on the south ones.
      const double dz = lz == 0 ? -1 : 1;
      const double zf = cz + dz * w / 2, zb = cz - dz * w / 2;
      const double x0 = cx - w / 2, x1 = cx + w / 2, z0 = cz - w / 2, z1 = cz + w / 2;
      const double top = walk + 3.4;
      wseg(mat, x0, zf, x1, zf, walk, top, {{cx - 0.7, cx + 0.7}}, 0.25, 2.2);
      wseg(mat, x0, zb, x1, zb, walk, top, {}, 0.25);
      wseg(mat, x0, z0, x0, z1, walk, top, {}, 0.25);
      wseg(mat, x1, z0, x1, z1, walk, top, {}, 0.25);
      _ground("lobby", x0 + 0.125, z0 + 0.125, x1 - 0.125, z1 - 0.125, walk + 0.02, 4);
      out.lamps.push_back({Vec3(float(cx), walk + 3.0f, float(cz)), {1.0f, 0.97f, 0.9f}, 2.4f, float(0.9 * w), "auto",
                           Vec3(float(w / 2), 0.0f, float(w / 2))});
      box("glow", Vec3(float(cx), walk + 3.37f, float(cz)), {1.6f, 0.05f, 0.4f}, false, 1, Vec3(1.0f, 0.97f, 0.9f));
      table(Vec3(float(cx + 0.2 * w), walk, float(zb + dz * 2)), {1.6f, 0.74f, 0.7f});
      box("wood", Vec3(float(x0 + 0.5), walk + 0.22f, float(cz)), {0.5f, 0.44f, 2.0f}, true, 1);
      const double bz = zb + dz * 2;
      box("plain", Vec3(float(x1 - 0.125 - 0.3), walk + 0.45f, float(bz)), {0.6f, 0.9f, 0.9f}, true, 1);
      pt("tap", Vec3(float(x1 - 1.0), walk, float(bz)));
      // The first entry whose chance passes takes the lobby and ends the loop, so earlier entries
      // have precedence and there is at most one door. The index ei is both part of the salt and
      // the exit index stored with the point.
      for (size_t ei = 0; ei < L().exits.size(); ++ei) {
        const BrExitDef& ex = L().exits[ei];
        if (!ex.city || !(h01(id, jd, 310 + int64_t(ei)) < *ex.city)) continue;
        // 0.14 from the wall's centre line is just clear of its inner face at 0.125.
        const Vec3 o(float(cx - 0.25 * w), walk, float(zb + dz * 0.14));
        const Vec3 nrm(0.0f, 0.0f, float(dz));
        _exit_visual(o, nrm, ex);
        out.exits.push_back({o + nrm * 0.6f, int(ei), std::nullopt});
        break;
      }
    }
}

}  // namespace quorl
