// Long heavy guns: the belt-fed machine guns (light and heavy) and the bolt
// sniper on its chassis.
#include "models/gun_hd.h"

#include <cmath>

namespace quorl {
namespace {

constexpr double BORE_D = 0.043;
constexpr double PI_D = 3.14159265358979323846;
const Vec3 PX(1, 0, 0), NX(-1, 0, 0), PY(0, 1, 0);

Transform axis_at(double y) { return GunHD::X(GunHD::V3(0, y, 0)); }

// A thin box lying on a cone about the axis at height y: at angle a, centred
// at z, its long side along the surface whose radius changes by `slope` per
// metre of z; `r` the surface radius at z, `lift` how far it stands proud.
Transform on_taper(double y, double a, double z, double r, double slope, double lift) {
  const glm::dvec3 u(std::cos(a), std::sin(a), 0.0);
  const glm::dvec3 w = glm::normalize(u * slope + glm::dvec3(0, 0, 1));  // along the surface, toward +z
  const glm::dvec3 n = glm::normalize(u - glm::dvec3(0, 0, 1) * slope);  // out of the surface
  const glm::dvec3 t = glm::cross(w, n);
  const glm::dvec3 c = u * (r + lift) + glm::dvec3(0, y, z);
  return Transform(Basis(Vec3(n), Vec3(t), Vec3(w)), Vec3(c));
}

}  // namespace

void GunHD::_lmg(GunModel& root, MeshBuild& mb, MeshBuild& mm, bool heavy) {
  const MatRef furn = poly(heavy ? FDE : BLACK), recv = steel({0.055f, 0.057f, 0.062f}),
               cover = steel({0.045f, 0.047f, 0.052f}), st = steel(), dk = dark();
  const double F = heavy ? -0.38 : -0.34;
  const double hz = F - (heavy ? 0.24 : 0.2);
  const double bz = hz - (heavy ? 0.36 : 0.3);

  // receiver, clear of the trigger guard underneath
  mb.prof(I3, PD({0.085, 0.07, F, 0.07, F, -0.02, -0.08, -0.02, -0.07, -0.004, 0.06, -0.004, 0.085, 0.01}), 0.02f,
          0.003f, "recv", recv);
  // feed cover, belt tray and a short belt hanging out to the left
  mb.prof(I3, PD({0.07, 0.068, 0.07, 0.082, 0.06, 0.088, -0.22, 0.088, -0.22, 0.068}), 0.019f, 0.003f, "cover",
          cover);
  mb.box(X(V3(-0.03, 0.06, -0.13)), V3(0.02, 0.012, 0.05), "cover", cover, 0.002f);
  const MatRef br = brass();
  for (int i = 0; i < 5; ++i) {
    const double y = 0.066 - 0.004 * i * i;
    mb.lathe(X(V3(-0.024 - 0.0085 * i, y, -0.1)),
             PD({0.029, 0.0, 0.029, 0.0062, 0.027, 0.0062, 0.026, 0.0055, -0.006, 0.0055, -0.01, 0.004, -0.018, 0.0036,
                 -0.029, 0.0}),
             "brass", br, 10);
  }
  // ejection port and charging handle on the right
  mb.box(X(V3(0.0202, 0.04, -0.12)), V3(0.0008, 0.02, 0.06), "dark", dk, 0.0f);
  _peg(mb, V3(0.019, 0.045, -0.26), PX, 0.022, 0.005, "steel", st, 12);

  _rail(mb, 0.0952, 0.05, -0.19, cover);
  _grip(mb, furn);
  _trigger(mb, recv);

  // stock
  if (heavy) {
    for (double y : {0.058, 0.004}) mb.rod(V3(0, y, 0), 0.31f, 0.08f, 0.007f, "steel", st, 12);
    mb.box(X(V3(0, 0.03, 0.311)), V3(0.04, 0.13, 0.022), "rubber", rubber(), 0.005f);
    mb.box(X(V3(0, 0.07, 0.305)), V3(0.036, 0.008, 0.026), "recv", recv, 0.002f);
  } else {
    mb.prof(I3, PD({0.085, 0.066, 0.334, 0.066, 0.334, -0.062, 0.3, -0.06, 0.15, -0.012, 0.085, 0.0}), 0.019f, 0.004f,
            "furn", furn);
    mb.box(X(V3(0, 0.002, 0.343)), V3(0.04, 0.132, 0.018), "rubber", rubber(), 0.004f);
  }

  // handguard with four pairs of vent slots
  mb.prof(I3, PD({F, 0.064, hz + 0.01, 0.064, hz, 0.056, hz, 0.016, hz + 0.01, 0.008, F, 0.008}), 0.024f, 0.005f,
          "furn", furn);
  const double pitch = (F - hz - 0.07) / 3.0;
  for (int i = 0; i < 4; ++i)
    for (double x : {0.0242, -0.0242})
      mb.box(X(V3(x, 0.036, F - 0.035 - pitch * i)), V3(0.0008, 0.014, 0.03), "dark", dk, 0.0f);

  // barrel, the heavy gun's shroud, gas tube and block, carry handle
  mb.lathe(axis_at(BORE_D), PD({F, 0.0135, hz - 0.1, 0.0135, hz - 0.12, 0.011, bz, 0.011}), "barrel", st, 16);
  if (heavy) {
    mb.rod(V3(0, BORE_D, 0), float(hz + 0.004), float(hz - 0.2), 0.019f, "recv", recv, 24);
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 6; ++k) {
        const double a = PI_D / 6 + k * PI_D / 3, d = 0.0189;
        mb.box(X(V3(d * std::cos(a), BORE_D + d * std::sin(a), hz - 0.025 - 0.037 * j), V3(0, 0, a)),
               V3(0.0008, 0.005, 0.018), "dark", dk, 0.0f);
      }
  }
  mb.rod(V3(0, 0.02, 0), float(F), float(hz - 0.14), 0.007f, "steel", st, 12);
  mb.box(X(V3(0, 0.032, hz - 0.14)), V3(0.022, 0.036, 0.024), "steel", st, 0.002f);
  const double h0 = F + 0.03, h1 = hz + 0.03;  // handle's rear and front foot
  mb.prof(I3,
          PD({h0, 0.064, h0 - 0.02, 0.11, h1 + 0.02, 0.11, h1, 0.064, h1 + 0.015, 0.064, h1 + 0.032, 0.1, h0 - 0.032,
              0.1, h0 - 0.015, 0.064}),
          0.004f, 0.001f, "steel", st);

  const double tip = _muzzle(mb, BORE_D, bz, heavy ? "cone" : "cage");

  // folded bipod, hinge end thicker
  for (double x : {0.02, -0.02}) {
    mb.rod(V3(x, 0.008, 0), float(hz + 0.1), float(hz + 0.085), 0.008f, "steel", st, 10);
    mb.rod(V3(x, 0.008, 0), float(hz + 0.085), float(hz - 0.13), 0.005f, "steel", st, 10);
  }
  const double sight_y = _irons(mb, 0.0952, 0.02, -0.17);

  if (heavy) {
    const MatRef ammo = mat("ammo", {0.2f, 0.22f, 0.14f, 1.0f}, 0.3f, 0.6f, "gun_metal_n");
    mm.box(X(V3(-0.012, -0.075, -0.2)), V3(0.1, 0.13, 0.15), "ammo", ammo, 0.006f);
    mm.box(X(V3(-0.012, -0.008, -0.2)), V3(0.104, 0.008, 0.154), "ammo", ammo, 0.002f);
  } else {
    const MatRef pouch = mat("pouch", {0.12f, 0.13f, 0.1f, 1.0f}, 0.0f, 0.85f, "gun_poly_n");
    mm.box(X(V3(-0.008, -0.065, -0.19)), V3(0.085, 0.1, 0.12), "pouch", pouch, 0.014f);
    mm.box(X(V3(-0.008, -0.022, -0.19)), V3(0.07, 0.012, 0.1), "steel", st, 0.002f);
  }

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, tip));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  meta.set(GunMeta::HG_Z, (F + hz) / 2);
}

void GunHD::_bolt(GunModel& root, MeshBuild& mb, MeshBuild& mm) {
  constexpr double bore = 0.046;
  const MatRef chassis = mat("chassis", {0.17f, 0.19f, 0.13f, 1.0f}, 0.35f, 0.5f, "gun_metal_n"), st = steel(),
               dk = dark(), olive = poly(OLIVE), shiny = bright();

  // chassis with its magazine well and fore-end; vent slots along the fore-end
  mb.prof(I3,
          PD({0.08, 0.03, -0.565, 0.03, -0.565, 0.014, -0.19, 0.008, -0.17, -0.03, -0.1, -0.03, -0.09, -0.004, 0.06,
              -0.004, 0.08, 0.005}),
          0.0185f, 0.003f, "chassis", chassis);
  for (int i = 0; i < 6; ++i)
    for (double x : {0.0187, -0.0187})
      mb.box(X(V3(x, 0.021, -0.22 - 0.05 * i)), V3(0.0008, 0.007, 0.03), "dark", dk, 0.0f);

  // receiver, port, bolt handle with its knob, bolt shroud
  mb.lathe(axis_at(bore), PD({0.1, 0.014, 0.098, 0.0165, -0.2, 0.0165}), "steel", st, 24);
  mb.box(X(V3(0.0166, bore, -0.03)), V3(0.0008, 0.012, 0.05), "dark", dk, 0.0f);
  _peg(mb, V3(0.012, bore, 0.045), PX, 0.066, 0.004, "bright", shiny, 12);
  mb.lathe(X(V3(0.078, bore, 0.045), V3(0, -PI_D / 2, 0)),
           PD({0.012, 0.0, 0.0085, 0.0085, 0.0, 0.012, -0.0085, 0.0085, -0.012, 0.0}), "bright", shiny, 12);
  mb.lathe(axis_at(bore), PD({0.118, 0.0, 0.118, 0.008, 0.116, 0.0095, 0.1, 0.0095}), "bright", shiny, 16);

  _rail(mb, 0.0697, 0.08, -0.2, alu());
  const double sight_y = _scope(mb, 0.085, 0.36, 0.0697, 0.017, 0.03);

  // tapering barrel with six flutes, brake
  mb.lathe(axis_at(bore), PD({-0.2, 0.0155, -0.28, 0.0145, -0.84, 0.0105}), "barrel", st, 20);
  const double slope = (0.0145 - 0.0105) / (0.84 - 0.28);
  const double r_mid = 0.0145 - slope * (0.5 - 0.28);
  for (int k = 0; k < 6; ++k)
    mb.box(on_taper(bore, PI_D / 6 + k * PI_D / 3, -0.5, r_mid, slope, 0.0), V3(0.0012, 0.0026, 0.36), "dark", dk,
           0.0f);
  const double tip = _muzzle(mb, bore, -0.84, "brake");

  _grip(mb, olive);
  _trigger(mb, chassis);

  // stock: two struts, cheek rest on two posts, butt plate and pad
  mb.prof(I3, PD({0.08, 0.03, 0.3, 0.022, 0.3, 0.008, 0.08, 0.014}), 0.012f, 0.003f, "chassis", chassis);
  mb.prof(I3, PD({0.07, 0.004, 0.3, -0.05, 0.3, -0.064, 0.06, -0.008}), 0.012f, 0.003f, "chassis", chassis);
  mb.prof(I3, PD({0.15, 0.056, 0.16, 0.064, 0.275, 0.064, 0.275, 0.036, 0.15, 0.036}), 0.016f, 0.004f, "cheek",
          olive);
  for (double z : {0.18, 0.25}) _peg(mb, V3(0, 0.02, z), PY, 0.018, 0.0035, "steel", st);
  mb.box(X(V3(0, -0.01, 0.305)), V3(0.034, 0.12, 0.01), "chassis", chassis, 0.002f);
  mb.box(X(V3(0, -0.01, 0.32)), V3(0.036, 0.124, 0.02), "rubber", rubber(), 0.005f);

  // folded bipod
  for (double x : {0.018, -0.018}) {
    mb.rod(V3(x, 0, 0), -0.5f, -0.66f, 0.005f, "steel", st, 10);
    mb.rod(V3(x, 0, 0), -0.66f, -0.69f, 0.0075f, "steel", st, 10);
  }
  mb.box(X(V3(0, 0.006, -0.5)), V3(0.044, 0.014, 0.024), "steel", st, 0.002f);

  mm.prof(I3, PD({-0.102, -0.028, -0.172, -0.028, -0.17, -0.088, -0.104, -0.091}), 0.0135f, 0.003f, "mag",
          poly({0.06f, 0.06f, 0.065f}));

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, bore, tip));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  meta.set(GunMeta::HG_Z, -0.36);
}

}  // namespace quorl
