/*
 * Adds the fittings that gun families share, such as grips, rails, magazines, sights and muzzle
 * devices, to a mesh build the caller passes in. The muzzle points toward -z, so wherever a part
 * spans z0 to z1, z0 is the rear and larger value. Sights return the height of their aiming line
 * and _muzzle returns the z of its front end; _lmg and _bolt store these as SIGHT_Y and MUZZLE.
 * Parts sharing a key land in one surface, so they should bring the same material.
 */
#include "models/gun_hd.h"

#include <cmath>

namespace quorl {
namespace {

constexpr double PI_D = 3.14159265358979323846;

Vec3 v3(double x, double y, double z) { return {float(x), float(y), float(z)}; }

// (z0, y0, z1, y1, ...) from doubles.
std::vector<Vec2> pv(std::initializer_list<double> a) {
  std::vector<Vec2> out;
  out.reserve(a.size() / 2);
  for (auto it = a.begin(); it != a.end() && it + 1 != a.end(); it += 2) out.emplace_back(float(*it), float(*(it + 1)));
  return out;
}

// Whole part of a non-negative quotient, saturating; nothing for NaN or below zero.
int whole_count(double q) {
  if (!(q > 0.0)) return 0;
  // Capped before the cast, because converting a double too large for int is undefined.
  if (q >= 100000.0) return 100000;
  return static_cast<int>(q);
}

Transform axis_at(double y) { return GunHD::X(v3(0, y, 0)); }

}  // namespace

// One tooth per full 0.01 of length: a rail 0.095 long gets 9, and one with its ends swapped gets
// none.
int GunHD::rail_teeth(double z0, double z1) { return whole_count((z0 - z1) / 0.01); }

// Rows sit 0.042 apart, with 0.03 of the span held back. A span of 0.3 gives 0.27 / 0.042 = 6.4,
// so 6 rows; the last slot ends 0.26 from the rear, well short of the front.
int GunHD::vent_rows(double z0, double z1) { return whole_count((z0 - z1 - 0.03) / 0.042); }

// `fat` is half the grip's thickness. The base pad below is 0.002 wider than the whole grip, so it
// stands out 0.001 on each side.
void GunHD::_grip(MeshBuild& mb, const MaterialRef& m, double fat) {
  mb.prof(I3,
          pv({0.008, -0.002, 0.05, -0.002, 0.058, -0.03, 0.084, -0.098, 0.078, -0.107, 0.044, -0.107, 0.035, -0.06,
              0.02, -0.03}),
          float(fat), 0.0045f, "grip", m);
  mb.box(X(v3(0, -0.106, 0.061), v3(-0.3, 0, 0)), v3(2 * fat + 0.002, 0.005, 0.04), "grip", m, 0.002f);
}

// The bottom bar runs from 0.012 forward to z0, so z0 must be below 0.012. With z0 = -0.05 it is
// centred at -0.019 and 0.062 long. `round_guard` only tilts the front post.
void GunHD::_trigger(MeshBuild& mb, const MaterialRef& guard, double z0, bool round_guard) {
  mb.box(X(v3(0, -0.036, (0.012 + z0) / 2)), v3(0.011, 0.0035, 0.012 - z0), "guard", guard, 0.001f);
  mb.box(X(v3(0, -0.02, z0 + 0.003), round_guard ? v3(0.25, 0, 0) : Vec3(0.0f)), v3(0.011, 0.034, 0.0035), "guard",
         guard, 0.001f);
  mb.prof(I3, pv({-0.016, -0.004, -0.009, -0.004, -0.013, -0.018, -0.02, -0.028, -0.024, -0.026, -0.018, -0.017}),
          0.003f, 0.0008f, "steel", steel());
}

// `y` is the top of the teeth, the height a sight mounted on the rail should start from. The bar
// below tops out at y - 0.003 while the teeth reach down to y - 0.0036, so they sink in and leave
// no gap.
void GunHD::_rail(MeshBuild& mb, double y, double z0, double z1, const MaterialRef& m) {
  mb.box(X(v3(0, y - 0.0055, (z0 + z1) / 2)), v3(0.0212, 0.005, z0 - z1), "rail", m, 0.001f);
  const int n = rail_teeth(z0, z1);
  for (int i = 0; i < n; ++i)
    mb.box(X(v3(0, y - 0.0018, z0 - 0.005 - 0.01 * i)), v3(0.0212, 0.0036, 0.0052), "rail", m, 0.0007f);
}

// The centre line is a parabola: it leaves the top straight down and has moved `curve` toward the
// muzzle at the bottom, so the bend grows with depth.
void GunHD::_mag_curved(MeshBuild& mb, double z, double top, double length, double curve, double depth, double hw,
                        const MaterialRef& m, const MaterialRef& plate) {
  std::vector<Vec2> front, back;
  for (int i = 0; i < 8; ++i) {
    double t = i / 7.0;
    double cz = z - curve * t * t, yy = top - length * t;
    front.emplace_back(float(cz - depth / 2), float(yy));
    back.emplace_back(float(cz + depth / 2), float(yy));
  }
  std::vector<Vec2> outline = front;
  // Down the front and back up the rear, which makes one closed loop; joining both lists downward
  // would cross the outline over itself.
  outline.insert(outline.end(), back.rbegin(), back.rend());
  mb.prof(I3, outline, float(hw), 0.0025f, "mag", m);

  // the slope of the centre line at the bottom, for the base plate and ribs
  const double slope = length > 0.0 ? 2.0 * curve / length : 0.0;
  // The plate is tilted by the slope itself, taken as an angle in radians. That is close for
  // gentle curves: length 0.14 and curve 0.012 give 0.171 where the exact angle is 0.170.
  mb.box(X(v3(0, top - length - 0.003, z - curve), v3(-slope, 0, 0)), v3(2 * hw + 0.004, 0.008, depth + 0.006),
         "magplate", plate, 0.002f);
  if (curve > 0.0) {
    // A parabola's slope grows evenly with t, so slope * t keeps each rib square to the centre
    // line at its own height. Straight magazines get no ribs.
    for (double t : {0.3, 0.52, 0.74})
      mb.box(X(v3(0, top - length * t, z - curve * t * t), v3(-slope * t, 0, 0)), v3(2 * hw + 0.0012, 0.0025, 0.8 * depth),
             "mag", m, 0.0006f);
  }
}

// base_y is the surface the sight stands on. The mount boxes overlap each other and the tube,
// whose underside is at base_y + 0.0145.
double GunHD::_red_dot(MeshBuild& mb, double z, double base_y) {
  const MatRef a = alu();
  const double cy = base_y + 0.034;
  mb.box(X(v3(0, base_y + 0.007, z)), v3(0.026, 0.014, 0.04), "alu", a, 0.002f);
  mb.box(X(v3(0, base_y + 0.016, z)), v3(0.014, 0.01, 0.03), "alu", a, 0.002f);
  mb.lathe(axis_at(cy),
           pv({z + 0.036, 0.0165, z + 0.036, 0.019, z + 0.03, 0.0195, z - 0.03, 0.0195, z - 0.036, 0.019, z - 0.036,
               0.0165}),
           "alu", a, 24);
  mb.lathe(axis_at(cy), pv({z + 0.036, 0.0165, z - 0.036, 0.0165}), "dark", dark(), 24, 0.0f, true);
  // Turning by -90 degrees about y sends local -z to +x, so the knob grows out of the right side;
  // the next one turns about x to grow upward.
  mb.lathe(X(v3(0.019, cy, z), v3(0, -PI_D / 2, 0)), pv({0, 0.0075, -0.009, 0.0075, -0.009, 0}), "alu", a, 12);
  mb.lathe(X(v3(0, cy + 0.019, z), v3(PI_D / 2, 0, 0)), pv({0, 0.007, -0.008, 0.007, -0.008, 0}), "alu", a, 12);
  mb.box(X(v3(0, cy, z - 0.02)), v3(0.0028, 0.0028, 0.0006), "dot", glow({1.0f, 0.1f, 0.06f}, 7.0f), 0.0f);
  return cy;
}

// The dot's height is also the returned one. It lies between the base, which ends at base_y +
// 0.016, and the bridge, which starts at base_y + 0.059.
double GunHD::_holo(MeshBuild& mb, double z, double base_y) {
  const MatRef a = alu();
  const double cy = base_y + 0.036;
  mb.box(X(v3(0, base_y + 0.008, z)), v3(0.03, 0.016, 0.07), "alu", a, 0.003f);
  const std::vector<Vec2> plate = pv({z + 0.03, base_y + 0.014, z - 0.03, base_y + 0.014, z - 0.03, base_y + 0.058,
                                      z - 0.012, base_y + 0.064, z + 0.03, base_y + 0.04});
  // The plates' inner faces are at 0.0147, just inside the base's half width of 0.015, so they
  // join it without a gap.
  for (double side : {1.0, -1.0}) mb.prof(X(v3(side * 0.0165, 0, 0)), plate, 0.0018f, 0.0006f, "alu", a);
  mb.box(X(v3(0, base_y + 0.061, z - 0.02)), v3(0.035, 0.004, 0.022), "alu", a, 0.0012f);
  mb.box(X(v3(0, cy, z - 0.026)), v3(0.0034, 0.0034, 0.0006), "dot", glow({1.0f, 0.1f, 0.06f}, 7.0f), 0.0f);
  return cy;
}

// The axis is raised by the front bell's radius plus 0.012, so the bell clears the mounting
// surface. In _bolt that is 0.0697 + 0.03 + 0.012 = 0.1117, with the front end at 0.085 - 0.36 =
// -0.275.
double GunHD::_scope(MeshBuild& mb, double z_eye, double length, double base_y, double r_tube, double r_obj) {
  const MatRef body = alu({0.05f, 0.052f, 0.056f});
  const double cy = base_y + r_obj + 0.012, zf = z_eye - length, re = r_tube + 0.006;
  const Transform axis = axis_at(cy);
  mb.lathe(axis,
           pv({z_eye, re - 0.003, z_eye, re, z_eye - 0.012, re + 0.001, z_eye - 0.05, re, z_eye - 0.075, r_tube,
               zf + 0.34 * length, r_tube, zf + 0.24 * length, r_obj - 0.001, zf + 0.006, r_obj, zf, r_obj, zf,
               r_obj - 0.003}),
           "scope", body, 28);
  // With `inner` set, a radius falling to the axis makes a disc facing +z, toward the eye; the
  // front glass lists its points the other way round to face -z.
  mb.lathe(axis, pv({z_eye - 0.004, re - 0.003, z_eye - 0.004, 0}), "glass", glass(), 20, 0.0f, true);
  mb.lathe(axis, pv({zf + 0.012, 0, zf + 0.012, r_obj - 0.003}), "glass", glass(), 20, 0.0f, true);
  mb.lathe(axis, pv({z_eye, re - 0.003, z_eye - 0.004, re - 0.003}), "dark", dark(), 20, 0.0f, true);
  mb.lathe(axis, pv({zf + 0.012, r_obj - 0.003, zf, r_obj - 0.003}), "dark", dark(), 20, 0.0f, true);

  const double zt = z_eye - 0.47 * length;
  mb.box(X(v3(0, cy, zt)), v3(2.3 * r_tube, 2.3 * r_tube, 0.03), "scope", body, 0.004f);
  const std::vector<Vec2> knob = pv({0, 0.011, -0.014, 0.011, -0.014, 0.0095, -0.02, 0.0095, -0.02, 0});
  mb.lathe(X(v3(0, cy + r_tube, zt), v3(PI_D / 2, 0, 0)), knob, "scope", body, 16);
  mb.lathe(X(v3(r_tube, cy, zt), v3(0, -PI_D / 2, 0)), knob, "scope", body, 16);

  const MatRef ring = alu();
  // The ring centres should fall on the straight part of the tube, from 0.075 to 0.66 of the
  // length behind the front of the eyepiece. At length 0.36 they are 0.108 and 0.230 from the eye
  // end, and that part ends at 0.238.
  for (double zr : {z_eye - 0.3 * length, z_eye - 0.64 * length}) {
    mb.lathe(axis,
             pv({zr + 0.009, r_tube + 0.001, zr + 0.009, r_tube + 0.006, zr - 0.009, r_tube + 0.006, zr - 0.009,
                 r_tube + 0.001}),
             "alu", ring, 20);
    // The extra 0.004 of height sinks the post 0.002 into the rail and 0.002 into the tube.
    mb.box(X(v3(0, (base_y + cy - r_tube) / 2, zr)), v3(0.022, cy - r_tube - base_y + 0.004, 0.018), "alu", ring,
           0.002f);
  }
  return cy;
}

// `z` is the barrel's front end, where the device is fitted. The return value is the device's own
// front end, so a caller must use it, not z, for the muzzle point. Unknown kinds get the cage.
double GunHD::_muzzle(MeshBuild& mb, double y, double z, std::string_view kind) {
  const Transform axis = axis_at(y);
  if (kind == "suppressor") {
    const MatRef can = mat("can", Vec4(0.07f, 0.07f, 0.075f, 1.0f), 0.6f, 0.55f, "gun_metal_n");
    mb.lathe(axis,
             pv({z + 0.01, 0.011, z + 0.01, 0.0185, z + 0.004, 0.0195, z - 0.15, 0.0195, z - 0.156, 0.0185, z - 0.156,
                 0.005}),
             "can", can, 24);
    // Four narrow bands, standing 0.0005 proud of the body.
    for (int i = 0; i < 4; ++i)
      mb.lathe(axis, pv({z - 0.004 - 0.006 * i, 0.02, z - 0.007 - 0.006 * i, 0.02}), "can", can, 24);
    mb.lathe(axis, pv({z - 0.156, 0.005, z - 0.14, 0.005}), "dark", dark(), 12, 0.0f, true);
    return z - 0.156;
  }
  if (kind == "brake") {
    mb.box(X(v3(0, y, z - 0.028)), v3(0.03, 0.022, 0.056), "steel", steel(), 0.004f);
    for (double side : {1.0, -1.0})
      for (int i = 0; i < 3; ++i)
        mb.box(X(v3(side * 0.0151, y, z - 0.012 - 0.016 * i)), v3(0.0006, 0.012, 0.008), "dark", dark(), 0.0f);
    // Lies 0.0001 ahead of the brake's front face, since two surfaces in one plane would flicker.
    mb.box(X(v3(0, y, z - 0.0563)), v3(0.011, 0.011, 0.0004), "dark", dark(), 0.0f);
    return z - 0.056;
  }
  if (kind == "slant") {
    mb.lathe(axis, pv({z, 0.0085, z, 0.0115, z - 0.02, 0.0115, z - 0.03, 0.0095, z - 0.03, 0.006}), "steel", steel(),
             16);
    return z - 0.03;
  }
  if (kind == "cone") {
    mb.lathe(axis, pv({z, 0.009, z, 0.011, z - 0.02, 0.012, z - 0.07, 0.019, z - 0.07, 0.015}), "steel", steel(), 20);
    mb.lathe(axis, pv({z - 0.07, 0.015, z - 0.02, 0.008}), "dark", dark(), 20, 0.0f, true);
    return z - 0.07;
  }
  // the cage flash hider, for "cage" and any other kind
  mb.lathe(axis,
           pv({z, 0.0085, z, 0.011, z - 0.008, 0.0115, z - 0.046, 0.0115, z - 0.05, 0.0105, z - 0.05, 0.006}),
           "steel", steel(), 18);
  // Turning each slot by its own angle points its thin side outward. At radius 0.0113 it stands
  // out to 0.0119, just above the 0.0115 body.
  for (int k = 0; k < 5; ++k) {
    double a = 2 * PI_D * k / 5 + 0.3;
    mb.box(X(v3(0.0113 * std::cos(a), y + 0.0113 * std::sin(a), z - 0.03), v3(0, 0, a)), v3(0.0012, 0.0032, 0.024),
           "dark", dark(), 0.0f);
  }
  mb.lathe(axis, pv({z - 0.05, 0.006, z - 0.03, 0.006}), "dark", dark(), 12, 0.0f, true);
  return z - 0.05;
}

void GunHD::_handguard(MeshBuild& mb, double z0, double z1, double r, const MaterialRef& m) {
  const double bore = 0.043;  // BORE in double: the rail height below derives from it
  const Transform axis = axis_at(bore);
  // An eighth of half a turn puts a flat, not an edge, on top, where the rail needs it.
  const float start = float(PI_D / 8);
  mb.lathe(axis, pv({z0, 0.8 * r, z0, r, z1 + 0.004, r, z1, r - 0.003, z1, 0.72 * r}), "hg", m, 8, start);
  mb.lathe(axis, pv({z1, 0.72 * r, z1 + 0.03, 0.72 * r}), "dark", dark(), 8, start, true);
  mb.lathe(axis, pv({z0 + 0.012, r + 0.002, z0, r + 0.002}), "hg", m, 16);

  // The distance from axis to flat in an octagon is r * cos(22.5 degrees), about 0.924 r. The
  // slots and the rail are placed from this, not from r, or they would float above the flats.
  const double flat = 0.924 * r;
  const int rows = vent_rows(z0, z1);
  static constexpr double FACES[] = {0.0, 1.0, 3.0, 4.0, 5.0, 6.0, 7.0};  // eighths of a turn; 2 is the top
  for (int i = 0; i < rows; ++i) {
    double z = z0 - 0.035 - 0.042 * i;
    for (double f : FACES) {
      double a = f * PI_D / 4;
      double d = flat + 0.0002;
      mb.box(X(v3(d * std::cos(a), bore + d * std::sin(a), z), v3(0, 0, a)), v3(0.0008, 0.007, 0.03), "dark", dark(),
             0.0f);
    }
  }
  // The rail reaches 0.008 below its top, so 0.0072 sinks it 0.0008 into the flat. For r = 0.025
  // its top is at 0.043 + 0.0231 + 0.0072 = 0.0733.
  _rail(mb, bore + flat + 0.0072, z0, z1 + 0.004, m);
}

// `y` is the rail's top, the value _lmg also gives _rail. The rear posts leave a notch 0.007 wide,
// and the returned line at y + 0.027 passes between them, a little below the front post's tip.
double GunHD::_irons(MeshBuild& mb, double y, double z_rear, double z_front) {
  const MatRef st = steel();
  mb.box(X(v3(0, y + 0.006, z_rear)), v3(0.022, 0.012, 0.022), "steel", st, 0.002f);
  for (double side : {1.0, -1.0})
    mb.box(X(v3(side * 0.0065, y + 0.02, z_rear)), v3(0.006, 0.018, 0.006), "steel", st, 0.001f);
  mb.box(X(v3(0, y + 0.006, z_front)), v3(0.02, 0.012, 0.02), "steel", st, 0.002f);
  const double zf = z_front;
  mb.prof(I3, pv({zf + 0.007, y + 0.012, zf - 0.007, y + 0.012, zf - 0.002, y + 0.03, zf + 0.002, y + 0.03}), 0.0016f,
          0.0005f, "steel", st);
  // The ears end at y + 0.034, 0.004 above the front post they stand beside.
  const std::vector<Vec2> guard =
      pv({zf + 0.008, y + 0.012, zf - 0.008, y + 0.012, zf - 0.006, y + 0.034, zf + 0.006, y + 0.034});
  for (double side : {1.0, -1.0}) mb.prof(X(v3(side * 0.009, 0, 0)), guard, 0.0012f, 0.0004f, "steel", st);
  // Placed on the rear side of the post, toward the eye.
  mb.box(X(v3(0, y + 0.0295, zf + 0.0022)), v3(0.0022, 0.0022, 0.0004), "dotg", glow({0.3f, 1.0f, 0.4f}, 2.2f), 0.0f);
  return y + 0.027;
}

}  // namespace quorl
