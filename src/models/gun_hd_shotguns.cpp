// The pump shotgun: tube magazine under the barrel, ghost-ring sight, side
// saddle of shells, and its fore-end as a separate "Pump" group.
#include "models/gun_hd.h"

namespace quorl {
namespace {

constexpr double PI_D = 3.14159265358979323846;

Transform axis_at(double y) { return GunHD::X(GunHD::V3(0, y, 0)); }

}  // namespace

void GunHD::_pump(GunModel& root, MeshBuild& mb, MeshBuild& /*mm: no separate magazine*/) {
  constexpr double bore = 0.05;
  const MatRef al = alu(), st = steel(), dk = dark(), furn = poly(), br = brass();

  // receiver with its ejection port
  mb.prof(I3, PD({0.09, 0.064, 0.085, 0.068, -0.2, 0.068, -0.2, -0.004, 0.09, -0.004}), 0.0185f, 0.003f, "recv", al);
  mb.box(X(V3(0.0187, 0.05, -0.08)), V3(0.0008, 0.016, 0.05), "dark", dk, 0.0f);

  // barrel with an open bore, magazine tube with its cap, clamp, bead
  mb.lathe(axis_at(bore), PD({-0.2, 0.0115, -0.68, 0.0115, -0.68, 0.0095, -0.64, 0.0095, -0.64, 0.0}), "barrel", st,
           20);
  _bore(mb, bore, -0.68, 0.0094, 0.04, 16);
  mb.lathe(axis_at(0.022),
           PD({-0.2, 0.0128, -0.6, 0.0128, -0.6, 0.011, -0.61, 0.011, -0.61, 0.0145, -0.628, 0.0145, -0.63, 0.0125,
               -0.63, 0.0}),
           "steel", st, 18);
  mb.box(X(V3(0, 0.036, -0.585)), V3(0.03, 0.056, 0.016), "steel", st, 0.002f);
  mb.lathe(X(V3(0, 0.0655, -0.668), V3(-PI_D / 2, 0, 0)),
           PD({0.003, 0.0, 0.0021, 0.0021, 0.0, 0.003, -0.004, 0.0015, -0.0045, 0.0015}), "brass", br, 10);

  // rail and ghost-ring rear sight
  _rail(mb, 0.0752, 0.07, -0.12, al);
  mb.box(X(V3(0, 0.081, 0.05)), V3(0.02, 0.012, 0.016), "steel", st, 0.002f);
  _ring(mb, axis_at(0.094), 0.054, 0.046, 0.0055, 0.008, "steel", st, 16);

  // side saddle: plate and five upright shells
  mb.box(X(V3(-0.0195, 0.04, -0.06)), V3(0.004, 0.03, 0.11), "furn", furn, 0.001f);
  const MatRef hull = mat("shell", {0.55f, 0.06f, 0.05f, 1.0f}, 0.0f, 0.45f);
  for (int i = 0; i < 5; ++i) {
    const Transform up = X(V3(-0.031, 0.04, -0.018 - 0.022 * i), V3(-PI_D / 2, 0, 0));  // local +z is up
    mb.lathe(up, PD({0.032, 0.0098, -0.02, 0.0098}), "shell", hull, 12);
    mb.lathe(up, PD({-0.02, 0.0099, -0.032, 0.0099}), "brass", br, 12);
  }

  _grip(mb, furn);
  _trigger(mb, al);
  mb.prof(I3, PD({0.09, 0.064, 0.334, 0.04, 0.334, -0.072, 0.3, -0.07, 0.15, -0.014, 0.09, -0.004}), 0.0185f, 0.004f,
          "furn", furn);
  mb.box(X(V3(0, -0.016, 0.343)), V3(0.04, 0.116, 0.018), "rubber", rubber(), 0.004f);

  // the fore-end, its own group and mesh
  Node3D* pump = root.make_child<Node3D>("Pump");
  MeshBuild pb;
  const Transform tube = axis_at(0.024);
  pb.lathe(tube, PD({-0.31, 0.014, -0.31, 0.0225, -0.315, 0.0245, -0.465, 0.0245, -0.47, 0.0225, -0.47, 0.014}),
           "furn", furn, 12);
  for (int i = 0; i < 7; ++i) {
    const double z = -0.328 - 0.019 * i;
    pb.lathe(tube, PD({z + 0.003, 0.0256, z - 0.003, 0.0256}), "furn", furn, 12);
  }
  for (double x : {0.016, -0.016}) pb.rod(V3(x, 0.03, 0), -0.2f, -0.32f, 0.003f, "steel", st, 8);
  pb.commit(pump, "PumpMesh");

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, bore, -0.68));
  meta.set(GunMeta::SIGHT_Y, 0.094);
  meta.set(GunMeta::HG_Z, -0.39);
  meta.set(GunMeta::HG_Y, 0.02);
}

}  // namespace quorl
