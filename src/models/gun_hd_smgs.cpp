// Submachine guns: the tube-receiver SMG, the compact PDW with its vertical
// fore grip and magazine in the grip, and the heavy box-bodied SMG.
#include "models/gun_hd.h"

#include <cmath>

namespace quorl {
namespace {

constexpr double BORE_D = 0.043;
constexpr double PI_D = 3.14159265358979323846;
const Vec3 PX(1, 0, 0), NX(-1, 0, 0);

Transform axis_at(double y) { return GunHD::X(GunHD::V3(0, y, 0)); }

}  // namespace

void GunHD::_smg_tube(GunModel& root, MeshBuild& mb, MeshBuild& mm) {
  const MatRef recv = steel({0.05f, 0.052f, 0.056f}), furn = poly(), st = steel(), dk = dark();

  // tube receiver and polymer lower with its magazine well
  mb.lathe(axis_at(0.052), PD({0.09, 0.0, 0.09, 0.017, 0.086, 0.019, -0.2, 0.019}), "recv", recv, 24);
  mb.prof(I3,
          PD({0.07, 0.04, -0.2, 0.04, -0.2, 0.0, -0.14, 0.0, -0.14, -0.034, -0.085, -0.034, -0.085, -0.004, 0.0,
              -0.004, 0.07, 0.01}),
          0.0145f, 0.003f, "furn", furn);
  mb.box(X(V3(0.0192, 0.054, -0.03), V3(0, 0, 0.15)), V3(0.0008, 0.012, 0.04), "dark", dk, 0.0f);

  // barrel shroud with the charging handle, fore grip
  mb.rod(V3(0, 0.064, 0), -0.2f, -0.345f, 0.0115f, "recv", recv, 18);
  _peg(mb, V3(0, 0.064, -0.27), NX, 0.034, 0.0032, "steel", st);
  _peg(mb, V3(-0.034, 0.064, -0.27), NX, 0.006, 0.0055, "steel", st, 12);
  mb.prof(I3, PD({-0.205, 0.056, -0.335, 0.056, -0.335, 0.026, -0.325, 0.018, -0.205, 0.018}), 0.0205f, 0.005f,
          "furn", furn);

  // barrel with its three rings; its end is the muzzle
  mb.rod(V3(0, BORE_D, 0), -0.2f, -0.385f, 0.0075f, "barrel", st, 16);
  for (double z : {-0.362, -0.372, -0.382})
    mb.lathe(axis_at(BORE_D), PD({z + 0.002, 0.0095, z - 0.002, 0.0095}), "barrel", st, 16);

  // hooded front post on the shroud, rear aperture, rail, red dot
  mb.box(X(V3(0, 0.081, -0.3375)), V3(0.0025, 0.012, 0.003), "recv", recv, 0.0005f);
  _ring(mb, axis_at(0.086), -0.33, -0.345, 0.0068, 0.0085, "recv", recv, 16);
  mb.box(X(V3(0, 0.0755, -0.3375)), V3(0.006, 0.006, 0.014), "recv", recv, 0.001f);
  mb.box(X(V3(0, 0.0725, 0.05)), V3(0.012, 0.006, 0.008), "recv", recv, 0.001f);
  _ring(mb, axis_at(0.079), 0.053, 0.047, 0.002, 0.0048, "recv", recv, 12);
  _rail(mb, 0.0785, 0.02, -0.12, recv);
  const double sight_y = _red_dot(mb, -0.05, 0.0785);

  _grip(mb, furn);
  _trigger(mb, furn);
  // stock rods and butt pad
  for (double x : {0.021, -0.021}) mb.rod(V3(x, 0.05, 0), 0.19f, -0.1f, 0.0042f, "steel", st, 10);
  mb.box(X(V3(0, 0.0195, 0.199)), V3(0.052, 0.111, 0.018), "rubber", rubber(), 0.004f);

  _mag_curved(mm, -0.11, -0.03, 0.17, 0.03, 0.036, 0.0105, steel({0.08f, 0.082f, 0.088f}), furn);

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, -0.385));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  meta.set(GunMeta::HG_Z, -0.27);
}

void GunHD::_pdw(GunModel& root, MeshBuild& mb, MeshBuild& mm) {
  const Vec3 body_col(0.05f, 0.05f, 0.056f);
  const MatRef furn = poly(body_col), al = alu(), st = steel(), dk = dark();

  // one block, dropping under the front; ejection port; a grip of its own
  mb.prof(I3,
          PD({0.11, 0.07, -0.2, 0.07, -0.2, 0.0, -0.185, -0.03, -0.11, -0.03, -0.1, -0.004, 0.11, -0.004}), 0.0195f,
          0.004f, "furn", furn);
  mb.box(X(V3(0.0197, 0.048, -0.02)), V3(0.0008, 0.012, 0.035), "dark", dk, 0.0f);
  mb.prof(I3,
          PD({0.012, -0.002, 0.07, -0.002, 0.088, -0.03, 0.088, -0.108, 0.03, -0.108, 0.022, -0.06, 0.012, -0.03}),
          0.0165f, 0.005f, "furn", furn);
  _trigger(mb, furn, -0.06);

  _rail(mb, 0.0772, 0.1, -0.19, al);
  const double sight_y = _red_dot(mb, -0.03, 0.0772);

  // barrel stub: face stepping in, an open bore, three rings of four slots
  mb.lathe(axis_at(BORE_D),
           PD({-0.2, 0.014, -0.24, 0.014, -0.245, 0.012, -0.245, 0.006, -0.22, 0.006, -0.22, 0.0}), "barrel", st, 20);
  _bore(mb, BORE_D, -0.245, 0.0059, 0.025);
  for (int ring = 0; ring < 3; ++ring) {
    const double z = -0.208 - 0.011 * ring;
    for (int k = 0; k < 4; ++k) {
      const double a = PI_D / 4 + k * PI_D / 2, d = 0.0141;
      mb.box(X(V3(d * std::cos(a), BORE_D + d * std::sin(a), z), V3(0, 0, a)), V3(0.0008, 0.004, 0.006), "dark", dk,
             0.0f);
    }
  }

  // vertical fore grip; its top is where the support hand holds
  mb.prof(I3, PD({-0.13, -0.03, -0.172, -0.03, -0.168, -0.098, -0.136, -0.098}), 0.012f, 0.005f, "furn", furn);

  // stock rods, butt pad, selector
  for (double x : {0.0215, -0.0215}) mb.rod(V3(x, 0.056, 0), 0.125f, -0.12f, 0.004f, "alu", al, 10);
  mb.box(X(V3(0, 0.037, 0.126)), V3(0.054, 0.082, 0.02), "rubber", rubber(), 0.004f);
  mb.box(X(V3(-0.0198, 0.03, 0.03)), V3(0.002, 0.006, 0.016), "sel", mat("sel", {0.6f, 0.2f, 0.7f, 1.0f}, 0.2f, 0.5f),
         0.0006f);

  // magazine out of the bottom of the grip, raked back
  mm.prof(I3, PD({0.036, -0.1, 0.078, -0.1, 0.1, -0.2, 0.058, -0.2}), 0.0125f, 0.002f, "mag",
          steel({0.08f, 0.082f, 0.088f}));
  mm.box(X(V3(0, -0.203, 0.08), V3(-0.2, 0, 0)), V3(0.03, 0.008, 0.05), "magplate", furn, 0.002f);

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, -0.245));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  meta.set(GunMeta::HG_Z, -0.15);
  meta.set(GunMeta::FORE_GRIP, V3(0, -0.03, -0.148));
}

void GunHD::_smg_box(GunModel& root, MeshBuild& mb, MeshBuild& mm) {
  const MatRef furn = poly(GREY), st = steel(), al = alu(), dk = dark();

  // body with its magazine well and lower front step
  mb.prof(I3,
          PD({0.1, 0.072, -0.3, 0.072, -0.3, 0.034, -0.265, 0.03, -0.265, 0.0, -0.14, 0.0, -0.14, -0.034, -0.085,
              -0.034, -0.085, 0.0, 0.1, 0.0}),
          0.0195f, 0.004f, "furn", furn);
  mb.box(X(V3(0.0197, 0.05, -0.03)), V3(0.0008, 0.014, 0.04), "dark", dk, 0.0f);
  // charging handle in its slot on the left
  mb.box(X(V3(-0.0197, 0.058, -0.17)), V3(0.0008, 0.006, 0.09), "dark", dk, 0.0f);
  _peg(mb, V3(-0.019, 0.058, -0.2), NX, 0.012, 0.004, "steel", st, 12);
  // vent slots on both sides
  for (int i = 0; i < 5; ++i)
    for (double x : {0.0197, -0.0197})
      mb.box(X(V3(x, 0.04, -0.215 + 0.014 * i)), V3(0.0008, 0.014, 0.006), "dark", dk, 0.0f);

  _rail(mb, 0.0792, 0.09, -0.29, al);
  const double sight_y = _irons(mb, 0.0792, 0.06, -0.27);

  _grip(mb, furn, 0.0155);
  _trigger(mb, furn);
  mb.box(X(V3(-0.0198, 0.014, 0.014)), V3(0.002, 0.005, 0.018), "sel",
         mat("sel", {0.85f, 0.7f, 0.1f, 1.0f}, 0.2f, 0.5f), 0.0006f);

  // barrel: a wider end section whose face steps in to an open bore
  mb.lathe(axis_at(BORE_D),
           PD({-0.3, 0.011, -0.34, 0.011, -0.34, 0.014, -0.375, 0.014, -0.375, 0.006, -0.35, 0.006, -0.35, 0.0}),
           "barrel", st, 20);
  _bore(mb, BORE_D, -0.375, 0.0059, 0.025);

  // folding stock, shifted to the right where it folds
  const Transform fold = X(V3(0.006, 0, 0));
  mb.prof(fold, PD({0.1, 0.068, 0.3, 0.068, 0.3, 0.056, 0.1, 0.056}), 0.006f, 0.002f, "furn", furn);
  mb.prof(fold, PD({0.1, 0.012, 0.3, -0.034, 0.3, -0.048, 0.1, 0.0}), 0.006f, 0.002f, "furn", furn);
  mb.box(X(V3(0.006, 0.01, 0.306)), V3(0.036, 0.12, 0.02), "rubber", rubber(), 0.004f);

  mm.prof(I3, PD({-0.09, -0.03, -0.142, -0.03, -0.142, -0.2, -0.09, -0.2}), 0.016f, 0.003f, "mag",
          poly({0.07f, 0.07f, 0.075f}));
  mm.box(X(V3(0, -0.203, -0.12)), V3(0.036, 0.008, 0.052), "magplate", furn, 0.002f);

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, -0.375));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  meta.set(GunMeta::HG_Z, -0.24);
}

}  // namespace quorl
