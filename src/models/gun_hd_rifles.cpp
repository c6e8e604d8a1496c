// Rifles: the modern family (one configuration, five guns) and the
// wood-and-steel rifle with its own receiver, sights and furniture.
#include "models/gun_hd.h"

namespace quorl {
namespace {

constexpr double BORE_D = 0.043;  // BORE in double: heights derived from it stay exact
const Vec3 PX(1, 0, 0), NX(-1, 0, 0);

// Lathe profiles are pairs of z and radius, so this frame only has to lift the turning axis to
// height y.
Transform axis_at(double y) { return GunHD::X(GunHD::V3(0, y, 0)); }

}  // namespace

// The muzzle lies towards negative z. c.front is a z position, while c.hg and c.barrel are lengths
// and are subtracted: front -0.2, hg 0.28 and barrel 0.1 put the handguard end hz at -0.48 and the
// barrel end at -0.58.
void GunHD::_modern(GunModel& root, MeshBuild& mb, MeshBuild& mm, const ModernConfig& c) {
  const double top = 0.066;
  // Front edge of the magazine well; the big variant moves it 0.013 forward, and the magazine
  // position below follows it.
  const double mw = c.big ? -0.165 : -0.152;
  const double front = c.front, hz = front - c.hg;
  const MatRef furn = poly(c.col), recv = alu(c.recv_col), hgm = alu(c.hg_col), st = steel(), dk = dark();

  // receiver, with its seam
  mb.prof(I3,
          PD({0.08, top, front, top, front, 0.021, mw, 0.021, mw - 0.004, -0.036, -0.082, -0.03, -0.074, -0.004, 0.0,
              -0.004, 0.05, -0.008, 0.08, 0.012}),
          0.0172f, 0.0028f, "recv", recv);
  // Centre and length both come from the receiver ends, so the seam fits any c.front: -0.2 gives
  // centre -0.06 and length 0.28. Its width of 0.0352 exceeds the receiver's 0.0344, which leaves
  // it 0.0004 proud on each side.
  mb.box(X(V3(0, 0.0435, (0.08 + front) / 2)), V3(0.0352, 0.002, 0.08 - front), "dark", dk, 0.0f);

  // right: ejection port and its cover, deflector, forward assist, magazine release
  mb.box(X(V3(0.0174, 0.05, -0.05)), V3(0.001, 0.012, 0.046), "dark", dk, 0.0f);
  mb.box(X(V3(0.0178, 0.0385, -0.05)), V3(0.0012, 0.006, 0.05), "recv", recv, 0.0004f);
  mb.box(X(V3(0.0185, 0.054, -0.006)), V3(0.004, 0.012, 0.012), "brass", brass(), 0.001f);
  _peg(mb, V3(0.017, 0.05, 0.026), PX, 0.008, 0.0055, "recv", recv, 12);
  mb.box(X(V3(0.0178, 0.008, -0.092)), V3(0.004, 0.01, 0.01), "steel", st, 0.001f);
  // left: selector, bolt catch
  mb.box(X(V3(-0.0178, 0.012, 0.012)), V3(0.0024, 0.005, 0.02), "sel", mat("sel", Vec4(c.accent, 1.0f), 0.2f, 0.5f),
         0.0008f);
  mb.box(X(V3(-0.018, 0.02, -0.1)), V3(0.003, 0.014, 0.008), "steel", st, 0.0008f);
  // charging handle, takedown pins
  mb.box(X(V3(0, 0.069, 0.082)), V3(0.03, 0.008, 0.014), "recv", recv, 0.002f);
  // The rear pin is fixed and the front one follows c.front. Pegs start at 0.0168, just inside the
  // 0.0172 side wall, so no gap shows behind them.
  for (double z : {0.062, front + 0.03}) {
    _peg(mb, V3(0.0168, 0.03, z), PX, 0.0016, 0.003, "steel", st);
    _peg(mb, V3(-0.0168, 0.03, z), NX, 0.0016, 0.003, "steel", st);
  }

  _rail(mb, top + 0.0072, 0.074, front + 0.002, recv);
  _grip(mb, furn);
  _trigger(mb, recv);

  // stock
  if (c.stock == "carbine") {
    const Transform tube = axis_at(0.05);
    // The tube ends at 0.078, inside the receiver's rear face at 0.08, which hides the open end of
    // the profile.
    mb.lathe(tube, PD({0.262, 0.0, 0.262, 0.012, 0.259, 0.0148, 0.078, 0.0148}), "recv", recv, 20);
    mb.lathe(tube, PD({0.096, 0.0148, 0.096, 0.0195, 0.084, 0.0195, 0.084, 0.0148}), "recv", recv, 20);
    mb.prof(I3, PD({0.13, 0.066, 0.306, 0.068, 0.306, -0.058, 0.28, -0.052, 0.2, 0.02, 0.13, 0.03}), 0.0195f, 0.004f,
            "furn", furn);
    // The pad's front face is 0.314 - 0.008 = 0.306, exactly the stock's rear end; move both
    // together.
    mb.box(X(V3(0, 0.005, 0.314)), V3(0.04, 0.13, 0.016), "rubber", rubber(), 0.004f);
  } else if (c.stock == "fixed") {
    mb.prof(I3,
            PD({0.078, 0.064, 0.342, 0.062, 0.342, -0.072, 0.29, -0.07, 0.12, -0.012, 0.078, 0.012}), 0.0185f,
            0.004f, "furn", furn);
    mb.box(X(V3(0, -0.005, 0.351)), V3(0.04, 0.138, 0.018), "rubber", rubber(), 0.004f);
    // The cheek piece starts at 0.058, below the stock's top edge of about 0.063, so the two
    // overlap.
    mb.prof(I3, PD({0.14, 0.058, 0.152, 0.08, 0.27, 0.08, 0.27, 0.058}), 0.016f, 0.003f, "furn", furn);
  } else {
    // Any stock name other than the two above ends up here, with two rods, a brace from rod axis
    // to rod axis (-0.02 to 0.058) and a pad that swallows the rod ends.
    mb.rod(V3(0, 0.058, 0), 0.3f, 0.078f, 0.0065f, "recv", recv);
    mb.rod(V3(0, -0.02, 0), 0.3f, 0.06f, 0.0065f, "recv", recv);
    mb.box(X(V3(0, 0.019, 0.2)), V3(0.012, 0.078, 0.012), "recv", recv, 0.002f);
    mb.box(X(V3(0, 0.02, 0.306)), V3(0.04, 0.13, 0.02), "rubber", rubber(), 0.004f);
  }

  _handguard(mb, front, hz, c.big ? 0.0245 : 0.0232, hgm);

  // barrel and gas block
  mb.lathe(axis_at(BORE_D), PD({front, 0.0125, hz + 0.05, 0.0125, hz + 0.04, c.fat, hz - c.barrel, c.fat}), "barrel",
           st, 16);
  mb.box(X(V3(0, BORE_D + 0.004, hz + 0.02)), V3(0.024, 0.026, 0.022), "steel", st, 0.002f);

  // The muzzle device can reach past the barrel, so the z returned here, not the barrel end,
  // becomes the MUZZLE point.
  const double tip = _muzzle(mb, BORE_D, hz - c.barrel, c.muzzle);

  // Centred between the well's front edge and -0.078, then 0.004 forward: mw -0.152 gives -0.119.
  // The top at -0.028 sits above the well's mouth, which hides it.
  _mag_curved(mm, (mw - 0.078) * 0.5 - 0.004, -0.028, c.mag[0], c.mag[1], c.mag[2], c.mag[3],
              c.poly_mag ? poly(c.mag_col) : steel({0.09f, 0.09f, 0.095f}), furn);

  // Must equal the height passed to _rail above, or the sights float or sink.
  const double rail_top = top + 0.0072;
  // Each branch sets this to the height its sight helper returns; an unknown optic name falls back
  // to irons.
  double sight_y;
  if (c.optic == "dot")
    sight_y = _red_dot(mb, -0.06, rail_top);
  else if (c.optic == "holo")
    sight_y = _holo(mb, -0.07, rail_top);
  else if (c.optic == "scope")
    sight_y = _scope(mb, 0.07, c.scope_len, rail_top, 0.015, c.scope_obj);
  else
    sight_y = _irons(mb, rail_top, 0.05, hz + 0.02);

  if (c.bipod) {
    for (double x : {0.016, -0.016}) {
      // The legs lie folded along the barrel direction, from the front face of the mounting block
      // at hz + 0.16 to thicker feet ending at hz + 0.01.
      mb.rod(V3(x, BORE_D - 0.03, 0), float(hz + 0.16), float(hz + 0.03), 0.0045f, "steel", st, 10);
      mb.rod(V3(x, BORE_D - 0.03, 0), float(hz + 0.03), float(hz + 0.01), 0.007f, "steel", st, 10);
    }
    mb.box(X(V3(0, BORE_D - 0.026, hz + 0.17)), V3(0.04, 0.012, 0.02), "steel", st, 0.002f);
  }

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, tip));
  meta.set(GunMeta::SIGHT_Y, sight_y);
  // A little past the middle of the handguard: front -0.2 and hg 0.28 give -0.354.
  meta.set(GunMeta::HG_Z, front - c.hg * 0.55);
}

void GunHD::_ak(GunModel& root, MeshBuild& mb, MeshBuild& mm) {
  const MatRef recv = steel({0.075f, 0.078f, 0.086f}), cover = steel({0.06f, 0.062f, 0.07f}), wd = wood(),
               st = steel(), dk = dark();

  // receiver, dust cover with its ribs, rivets, selector plate, charging handle
  mb.prof(I3, PD({0.085, 0.052, -0.24, 0.052, -0.24, 0.012, -0.16, 0.012, -0.16, -0.004, 0.085, -0.004}), 0.016f,
          0.002f, "recv", recv);
  // The cover's lower edge at 0.05 sinks below the receiver top at 0.052, closing the joint.
  mb.prof(I3, PD({0.078, 0.05, 0.078, 0.064, 0.062, 0.071, -0.128, 0.071, -0.136, 0.065, -0.136, 0.05}), 0.0152f,
          0.005f, "cover", cover);
  for (int i = 0; i < 5; ++i)
    mb.box(X(V3(0, 0.0708, 0.04 - 0.014 * i)), V3(0.022, 0.0024, 0.005), "cover", cover, 0.0008f);
  for (double z : {0.06, -0.02, -0.11, -0.2}) {
    _peg(mb, V3(0.0158, 0.02, z), PX, 0.0012, 0.0022, "recv", recv, 8);
    _peg(mb, V3(-0.0158, 0.02, z), NX, 0.0012, 0.0022, "recv", recv, 8);
  }
  mb.box(X(V3(0.0166, 0.034, -0.02), V3(0.08, 0, 0)), V3(0.002, 0.008, 0.075), "recv", recv, 0.0006f);
  _peg(mb, V3(0.0155, 0.056, -0.07), PX, 0.024, 0.003, "steel", st);
  // The knob starts at 0.0385, before the handle's end at 0.0155 + 0.024 = 0.0395, so the two
  // overlap.
  _peg(mb, V3(0.0385, 0.056, -0.07), PX, 0.0065, 0.0055, "steel", st, 12);

  // rear sight: block, leaf, notch
  mb.box(X(V3(0, 0.064, -0.158)), V3(0.026, 0.024, 0.045), "recv", recv, 0.002f);
  mb.box(X(V3(0, 0.08, -0.2), V3(0.06, 0, 0)), V3(0.012, 0.004, 0.07), "recv", recv, 0.001f);
  mb.box(X(V3(0, 0.086, -0.168)), V3(0.003, 0.004, 0.004), "dark", dk, 0.0f);

  // wooden stock with its butt plate, grip, handguards and their bands
  mb.prof(I3, PD({0.085, 0.05, 0.336, 0.03, 0.336, -0.076, 0.31, -0.074, 0.15, -0.02, 0.085, 0.0}), 0.0168f, 0.004f,
          "wood", wd);
  // Spans 0.336 to 0.345, starting at the stock's rear end and standing 0.001 past it above and
  // below.
  mb.box(X(V3(0, -0.023, 0.3405)), V3(0.035, 0.108, 0.009), "recv", recv, 0.002f);
  mb.prof(I3,
          PD({0.006, -0.004, 0.046, -0.004, 0.056, -0.03, 0.078, -0.1, 0.07, -0.106, 0.042, -0.106, 0.03, -0.06, 0.016,
              -0.03}),
          0.014f, 0.004f, "wood", wd);
  mb.prof(I3, PD({-0.245, 0.05, -0.384, 0.05, -0.384, 0.02, -0.37, 0.012, -0.245, 0.012}), 0.02f, 0.005f, "wood", wd);
  mb.prof(I3, PD({-0.25, 0.08, -0.375, 0.08, -0.375, 0.054, -0.25, 0.054}), 0.0155f, 0.006f, "wood", wd);
  // The bands sit on the two end positions of the lower handguard and cover its edges.
  for (double z : {-0.245, -0.384}) mb.box(X(V3(0, 0.047, z)), V3(0.044, 0.07, 0.008), "steel", st, 0.002f);
  _trigger(mb, recv, -0.064, true);

  // gas tube, barrel, gas block, cleaning rod, front sight
  mb.rod(V3(0, 0.066, 0), -0.24f, -0.4f, 0.0085f, "steel", st);
  mb.rod(V3(0, BORE_D, 0), -0.24f, -0.62f, 0.0085f, "barrel", st, 16);
  mb.box(X(V3(0, 0.056, -0.405)), V3(0.022, 0.04, 0.03), "steel", st, 0.002f);
  mb.rod(V3(0, 0.03, 0), -0.39f, -0.6f, 0.0028f, "steel", st, 8);
  mb.box(X(V3(0, 0.05, -0.565)), V3(0.02, 0.03, 0.022), "steel", st, 0.002f);
  // Post and ears both rise from the block's top at 0.065; the ears reach 0.097, 0.005 above the
  // post.
  mb.box(X(V3(0, 0.0785, -0.565)), V3(0.003, 0.027, 0.003), "steel", st, 0.0006f);
  for (double x : {0.008, -0.008}) mb.box(X(V3(x, 0.081, -0.565)), V3(0.003, 0.032, 0.012), "steel", st, 0.0008f);

  // Repeats the barrel's end z from the rod above; change both together.
  const double tip = _muzzle(mb, BORE_D, -0.62, "slant");

  const MatRef magm = steel({0.07f, 0.072f, 0.078f});
  _mag_curved(mm, -0.108, -0.002, 0.16, 0.05, 0.058, 0.0125, magm, magm);
  mb.box(X(V3(0, -0.012, -0.066), V3(0.4, 0, 0)), V3(0.012, 0.02, 0.004), "recv", recv, 0.001f);

  GunMeta& meta = root.meta();
  meta.set(GunMeta::MUZZLE, V3(0, BORE_D, tip));
  // Fixed by hand between the notch's top at 0.088 and the post's top at 0.092, so moving either
  // sight means updating it.
  meta.set(GunMeta::SIGHT_Y, 0.0895);
  meta.set(GunMeta::HG_Z, -0.31);
}

}  // namespace quorl
