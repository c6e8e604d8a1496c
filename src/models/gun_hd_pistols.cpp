// Handguns: the polymer-framed pistol (semi-automatic, or the machine pistol
// with compensator and extended magazine) and the revolver.
#include "models/gun_hd.h"

#include <cmath>

namespace quorl {
namespace {

constexpr double PI_D = 3.14159265358979323846;
const Vec3 PX(1, 0, 0), NX(-1, 0, 0);

Transform axis_at(double y) { return GunHD::X(GunHD::V3(0, y, 0)); }

}  // namespace

void GunHD::_pistol(GunModel& root, MeshBuild& mb, MeshBuild& mm, bool automatic) {
  constexpr double bore = 0.046;
  const double zf = automatic ? -0.14 : -0.128;  // slide front
  const MatRef slide = automatic ? mat("slide2", {0.42f, 0.43f, 0.45f, 1.0f}, 0.9f, 0.34f, "gun_metal_n") : steel();
  const MatRef frame = automatic ? poly({0.06f, 0.06f, 0.066f}) : poly(BLACK);
  const MatRef st = steel(), dk = dark();

  // slide: chamfered front, rear serrations, ejection port, rear plate
  mb.prof(I3, PD({0.056, 0.059, zf + 0.002, 0.059, zf - 0.004, 0.053, zf - 0.004, 0.036, zf, 0.03, 0.056, 0.03}),
          0.0136f, 0.0015f, "slide", slide);
  for (int i = 0; i < 7; ++i)
    for (double x : {0.0137, -0.0137})
      mb.box(X(V3(x, 0.045, 0.05 - 0.004 * i)), V3(0.0008, 0.018, 0.0016), "dark", dk, 0.0f);
  mb.box(X(V3(0.003, 0.0592, -0.04)), V3(0.012, 0.0008, 0.03), "dark", dk, 0.0f);
  mb.box(X(V3(0.0138, 0.052, -0.04)), V3(0.0008, 0.01, 0.03), "dark", dk, 0.0f);
  mb.box(X(V3(0, 0.0445, 0.0563)), V3(0.02, 0.02, 0.0008), "dark", dk, 0.0f);

  // barrel: face stepping in to an open bore
  mb.lathe(axis_at(bore),
           PD({zf + 0.02, 0.007, zf - 0.007, 0.007, zf - 0.008, 0.006, zf - 0.008, 0.0045, zf + 0.01, 0.0045, zf + 0.01,
               0.0}),
           "barrel", st, 16);
  _bore(mb, bore, zf - 0.008, 0.0044, 0.018);
  // behind the slide's front face the bore would show the slide: keep it dark
  mb.box(X(V3(0, bore, zf - 0.0043)), V3(0.0088, 0.0088, 0.0004), "dark", dk, 0.0f);

  // frame: dust cover, grip, its panel, rail grooves, trigger and guard, levers
  mb.prof(I3,
          PD({0.058, 0.03, zf + 0.006, 0.03, zf + 0.006, 0.014, -0.045, 0.014, 0.015, 0.004, 0.02, -0.01, 0.046, -0.1,
              0.09, -0.1, 0.066, -0.01, 0.064, 0.02}),
          0.0128f, 0.002f, "frame", frame);
  mb.prof(I3, PD({0.024, -0.014, 0.047, -0.094, 0.084, -0.094, 0.064, -0.014}), 0.0136f, 0.0015f, "panel",
          poly({0.035f, 0.035f, 0.04f}));
  for (int i = 0; i < 3; ++i)
    mb.box(X(V3(0, 0.0155, zf + 0.014 + 0.007 * i)), V3(0.0262, 0.0032, 0.003), "dark", dk, 0.0f);
  mb.box(X(V3(0, -0.016, (0.023 - 0.048) / 2)), V3(0.01, 0.004, 0.071), "frame", frame, 0.001f);
  mb.box(X(V3(0, -0.002, -0.046), V3(0.2, 0, 0)), V3(0.01, 0.032, 0.004), "frame", frame, 0.001f);
  mb.prof(I3, PD({-0.008, 0.006, -0.002, 0.006, -0.004, -0.004, -0.01, -0.012, -0.013, -0.01, -0.009, -0.002}),
          0.0025f, 0.0006f, "frame", frame);
  mb.box(X(V3(-0.0132, 0.027, -0.02)), V3(0.002, 0.005, 0.024), "steel", st, 0.0006f);
  mb.box(X(V3(-0.0132, 0.021, -0.07)), V3(0.002, 0.005, 0.012), "steel", st, 0.0006f);

  // sights: two rear posts with white dots, front post with a green dot
  const MatRef white = glow({0.9f, 0.95f, 1.0f}, 1.2f);
  for (double x : {0.005, -0.005}) {
    mb.box(X(V3(x, 0.063, 0.046)), V3(0.004, 0.008, 0.006), "steel", st, 0.0006f);
    mb.box(X(V3(x, 0.064, 0.0492)), V3(0.0018, 0.0018, 0.0004), "dotw", white, 0.0f);
  }
  mb.prof(I3, PD({zf + 0.022, 0.058, zf + 0.008, 0.058, zf + 0.01, 0.066, zf + 0.02, 0.066}), 0.0015f, 0.0004f,
          "steel", st);
  mb.box(X(V3(0, 0.064, zf + 0.0204)), V3(0.0022, 0.0022, 0.0004), "dotg", glow({0.3f, 1.0f, 0.4f}, 2.2f), 0.0f);

  double muzzle_z = zf - 0.008;
  if (automatic) {
    // compensator with two top ports and a dark face; it moves the muzzle
    mb.prof(I3, PD({zf - 0.004, 0.058, zf - 0.05, 0.058, zf - 0.054, 0.054, zf - 0.054, 0.016, zf - 0.05, 0.012,
                    zf - 0.004, 0.012}),
            0.013f, 0.0015f, "steel", st);
    for (double z : {zf - 0.02, zf - 0.034})
      mb.box(X(V3(0, 0.0582, z)), V3(0.008, 0.0008, 0.008), "dark", dk, 0.0f);
    mb.box(X(V3(0, bore, zf - 0.0541)), V3(0.009, 0.009, 0.0002), "dark", dk, 0.0f);
    muzzle_z = zf - 0.054;
    mb.box(X(V3(-0.014, 0.05, 0.03)), V3(0.002, 0.005, 0.012), "sel",
           mat("sel", {0.8f, 0.15f, 0.1f, 1.0f}, 0.2f, 0.5f), 0.0006f);
    // extended magazine, raked back out of the grip
    mm.prof(I3, PD({0.05, -0.092, 0.088, -0.092, 0.118, -0.206, 0.08, -0.206}), 0.011f, 0.002f, "mag",
            steel({0.08f, 0.082f, 0.088f}));
    mm.box(X(V3(0, -0.206, 0.1), V3(-0.28, 0, 0)), V3(0.027, 0.008, 0.046), "magplate", frame, 0.002f);
  } else {
    // the flush magazine shows only its base plate
    mm.box(X(V3(0, -0.103, 0.07), V3(-0.28, 0, 0)), V3(0.028, 0.01, 0.05), "magplate", frame, 0.002f);
  }

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, bore, muzzle_z));
  meta.set(GunMeta::SIGHT_Y, 0.0655);
  meta.set(GunMeta::GRIP_DOWN, Vec3(0.0f, -0.96f, 0.28f));
}

void GunHD::_revolver(GunModel& root, MeshBuild& mb, MeshBuild& /*mm: no separate magazine*/) {
  constexpr double bore = 0.052;
  const MatRef ss = mat("stainless", {0.55f, 0.56f, 0.58f, 1.0f}, 0.75f, 0.36f, "gun_metal_n"), st = steel(),
               dk = dark();

  // frame: rear part round the hammer, top and bottom straps, window front
  mb.prof(I3, PD({0.03, 0.072, 0.03, -0.006, 0.064, -0.006, 0.064, 0.06, 0.056, 0.072}), 0.0115f, 0.002f,
          "stainless", ss);
  mb.box(X(V3(0, 0.067, -0.02)), V3(0.02, 0.01, 0.12), "stainless", ss, 0.0015f);
  mb.box(X(V3(0, 0.002, -0.025)), V3(0.02, 0.012, 0.115), "stainless", ss, 0.0015f);
  mb.box(X(V3(0, 0.034, -0.078)), V3(0.022, 0.076, 0.014), "stainless", ss, 0.002f);

  // cylinder with six flutes
  mb.lathe(axis_at(0.036), PD({0.032, 0.0, 0.032, 0.02, 0.029, 0.0228, -0.067, 0.0228, -0.07, 0.02, -0.07, 0.0}),
           "stainless", ss, 30);
  const MatRef flute = mat("flute", {0.3f, 0.31f, 0.33f, 1.0f}, 0.95f, 0.4f);
  for (int i = 0; i < 6; ++i) {
    const double a = PI_D / 6 + i * PI_D / 3, d = 0.0222;
    mb.box(X(V3(d * std::cos(a), 0.036 + d * std::sin(a), -0.03), V3(0, 0, a)), V3(0.0016, 0.0085, 0.05), "flute",
           flute, 0.0f);
  }

  // barrel with full underlug, top rib, front ramp with its dot, muzzle face
  mb.prof(I3, PD({-0.085, 0.072, -0.21, 0.072, -0.212, 0.07, -0.212, 0.02, -0.21, 0.018, -0.085, 0.018}), 0.0108f,
          0.002f, "stainless", ss);
  mb.box(X(V3(0, 0.074, -0.14)), V3(0.008, 0.004, 0.12), "rib", mat("rib", {0.16f, 0.16f, 0.17f, 1.0f}, 0.8f, 0.5f),
         0.0008f);
  mb.prof(I3, PD({-0.182, 0.075, -0.19, 0.078, -0.19, 0.084, -0.206, 0.084, -0.206, 0.075}), 0.0025f, 0.0006f,
          "stainless", ss);
  mb.box(X(V3(0, 0.082, -0.1898)), V3(0.003, 0.003, 0.0004), "doto", glow({1.0f, 0.35f, 0.1f}, 2.0f), 0.0f);
  mb.box(X(V3(0, bore, -0.2122)), V3(0.009, 0.009, 0.0004), "dark", dk, 0.0f);

  // rear sight, hammer, trigger and guard, cylinder release
  mb.box(X(V3(0, 0.076, 0.03)), V3(0.016, 0.008, 0.014), "steel", st, 0.0015f);
  mb.box(X(V3(0, 0.0795, 0.03)), V3(0.003, 0.0012, 0.0142), "dark", dk, 0.0f);
  mb.prof(I3, PD({0.05, 0.056, 0.064, 0.056, 0.078, 0.078, 0.074, 0.081, 0.066, 0.076, 0.05, 0.068}), 0.003f, 0.0008f,
          "steel", st);
  mb.prof(I3, PD({0.006, -0.004, 0.0, -0.004, -0.002, -0.014, 0.004, -0.024, 0.008, -0.022, 0.004, -0.014}), 0.0025f,
          0.0006f, "steel", st);
  mb.box(X(V3(0, -0.03, 0.0025)), V3(0.008, 0.004, 0.045), "stainless", ss, 0.001f);
  mb.box(X(V3(0, -0.015, -0.02), V3(0.3, 0, 0)), V3(0.008, 0.032, 0.004), "stainless", ss, 0.001f);
  _peg(mb, V3(-0.0112, 0.034, 0.046), NX, 0.002, 0.004, "steel", st);

  // wooden grip with a brass medallion on the right
  mb.prof(I3,
          PD({0.026, -0.004, 0.066, -0.004, 0.086, -0.04, 0.104, -0.106, 0.098, -0.116, 0.06, -0.116, 0.052, -0.07,
              0.034, -0.03, 0.024, -0.012}),
          0.0148f, 0.005f, "wood", wood());
  _peg(mb, V3(0.0145, -0.05, 0.062), PX, 0.0012, 0.006, "brass", brass(), 12);

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, bore, -0.212));
  meta.set(GunMeta::SIGHT_Y, 0.083);
  meta.set(GunMeta::GRIP_DOWN, Vec3(0.0f, -0.95f, 0.31f));
}

}  // namespace quorl
