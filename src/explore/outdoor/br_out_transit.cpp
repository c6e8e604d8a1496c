// The endless city's subway under every fourth chunk row and its viaduct
// over another, with their stations, stairs and trains.
#include "explore/levels/br_grid_math.h"
#include "explore/outdoor/br_out.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr Vec3 LAMP{0.95f, 1.0f, 0.92f};
constexpr Vec3 YELLOW{0.9f, 0.75f, 0.1f};
constexpr Vec3 DARK{0.05f, 0.05f, 0.06f};

// subway z lines (local): platform back wall, platform edge, far wall
constexpr double ZN = 31.0, ZP = 35.0, ZS = 42.0;

}  // namespace

bool BrOut::sub_row(BrKey k) { return mod(k.second, 4) == 3; }
bool BrOut::el_row(BrKey k) { return mod(k.second, 4) == 1; }
// Of the multiples of 3 the last test drops one in five: 0, 3, 6 and 9 are stations, 12 is not,
// because 12 mod 5 is 2.
bool BrOut::sub_station(BrKey k) { return sub_row(k) && mod(k.first, 3) == 0 && mod(k.first, 5) != 2; }
bool BrOut::el_station(BrKey k) { return el_row(k) && mod(k.first, 4) == 0 && mod(k.first, 5) != 2; }

// A row cannot be both 3 and 1 modulo 4, so a chunk gets at most one of the two lines.
void BrOut::_transit(BrKey k, double ox, double oz, double size, int64_t e) {
  if (sub_row(k)) _subway(k, ox, oz, size, e);
  if (el_row(k)) _elevated(k, ox, oz, size, e);
}

// Builds one chunk's length of tunnel, then the platform furniture and stairwell if sub_station
// holds. at() takes chunk-local metres with y counted from BASE_Y, while wseg, _rail_track, _train
// and _railing take world coordinates, hence the ox, oz and BASE_Y added by hand in their calls.
void BrOut::_subway(BrKey k, double ox, double oz, double size, int64_t e) {
  const bool station = sub_station(k);
  const std::string wmat = station ? "tile" : "tunnel";
  auto at = [&](double x, double y, double z) { return Vec3(float(ox + x), float(BASE_Y + y), float(oz + z)); };

  // Lights first, so that everything after them is lit. Slots reach 16 m into
  // the neighbours and decide from the chunk that holds them, so both sides
  // of a seam agree.
  struct Slot {
    Vec3 pos;
    bool on;
    bool mine;
  };
  std::vector<Slot> slots;
  // For ox = 0 and size 48, lx runs from -2 to 8 and puts lamps at x = -12 to 68; those from 4 to
  // 44 are this chunk's own.
  const int lx0 = int(std::floor((ox - 16) / 8)), lx1 = int(std::floor((ox + 64) / 8));
  for (int lx = lx0; lx <= lx1; ++lx) {
    const double x = 8.0 * lx + 4;
    // floor keeps a negative x in the right chunk: -12 / 48 is -0.25 and gives -1, where a plain
    // cast would give 0.
    const bool st = sub_station({int(std::floor(x / size)), k.second});
    for (int row = 0; row < 2; ++row) {
      // The draw takes lx and k.second but neither k.first nor e, so the chunk next door gets the
      // same result for the same lamp. Within a station every slot is on.
      const bool on = st || h01(lx, k.second, 410 + row) < (row == 0 ? 0.8 : 0.55);
      const Vec3 p(float(x), float(BASE_Y + SUB_CEIL - 0.25), float(oz + (row == 0 ? ZN + 2 : ZP + 3.5)));
      if (on) lights.emplace_back(p, Vec4(LAMP, 1.0f) * (st ? 7.0f : 4.5f));
      // The range is half open, so a lamp on a seam has one owner. Neighbours add its light but
      // leave the fixture to that owner, or it would be drawn twice.
      slots.push_back({p, on, x >= ox && x < ox + size});
    }
  }
  if (station) {
    lights.emplace_back(at(15, -1.6, 28), Vec4(LAMP, 1.0f) * 3.5f);
    lights.emplace_back(at(15, -5.4, 30), Vec4(LAMP, 1.0f) * 3.5f);
    lights.emplace_back(at(10.5, -6.0, 29), Vec4(LAMP, 1.0f) * 3.0f);
  }
  for (const Slot& s : slots) {
    if (!s.mine) continue;
    const Vec3 c = s.pos + Vec3(0.0f, 0.2f, 0.0f);
    if (s.on) box("glow", c, {1.5f, 0.07f, 0.24f}, false, 1, Vec3(0.9f, 1.0f, 0.95f) * 1.2f);
    else box("plain", c, {1.5f, 0.07f, 0.24f}, false, 1, DARK);
  }

  const float w = float(size);
  // platform, bed, walls, ceiling
  box("platform", at(size / 2, (SUB_BED + SUB_TOP) / 2, (ZN + ZP) / 2), {w, float(SUB_TOP - SUB_BED), float(ZP - ZN)},
      true, 1);
  grid("tunnel", at(0, SUB_BED, ZP), at(0, SUB_BED, ZS), at(size, SUB_BED, ZS), at(size, SUB_BED, ZP), 2, 12);
  // The bed above is a flat grid; this shape lies under it, its centre half of its 0.5 height
  // down, so its top is at SUB_BED.
  _shape(at(size / 2, SUB_BED - 0.25, (ZP + ZS) / 2), {w, 0.5f, float(ZS - ZP)});
  std::vector<Gap> passage;
  // World x, not local. The gap lines up with the lower landing of the stairs, which spans the
  // same 9.5 to 11.5.
  if (station) passage.push_back({ox + 9.5, ox + 11.5});
  wseg(wmat, ox, oz + ZN, ox + size, oz + ZN, BASE_Y + SUB_TOP, BASE_Y + SUB_CEIL, passage, 0.3, 2.3);
  wseg(wmat, ox, oz + ZS, ox + size, oz + ZS, BASE_Y + SUB_BED, BASE_Y + SUB_CEIL, {}, 0.3);
  box("tunnel", at(size / 2, SUB_CEIL + 0.15, (ZN + ZS + 0.3) / 2), {w, 0.3f, float(ZS + 0.3 - ZN)}, true, 1);

  _rail_track(ox, ox + size, oz + ZP + 1.7, BASE_Y + SUB_BED);
  _rail_track(ox, ox + size, oz + ZP + 5.1, BASE_Y + SUB_BED);
  for (double y : {-6.2, -6.08, -5.96}) cyl("pipe:plain", at(0, y, ZS - 0.22), at(size, y, ZS - 0.22), 0.03, DARK);

  // Two cars starting from ox + 4 end at about ox + 40.1, within a 48 m chunk. The z offsets must
  // match the two _rail_track calls above.
  if (h01(k.first, k.second, 412 + e) < 0.16) {
    const double z = h01(k.first, k.second, 413 + e) < 0.5 ? ZP + 5.1 : ZP + 1.7;
    _train(ox + 4, 2, oz + z, BASE_Y + SUB_BED + 0.16, {0.75f, 0.15f, 0.1f});
  }
  if (!station) return;

  const Vec4 one(1.0f);
  // Lies 5 mm over the platform top, so that the two surfaces do not compete for the same depth.
  grid("plain", at(0, SUB_TOP + 0.005, ZP - 0.7), at(0, SUB_TOP + 0.005, ZP - 0.3), at(size, SUB_TOP + 0.005, ZP - 0.3),
       at(size, SUB_TOP + 0.005, ZP - 0.7), 1, 8, one, YELLOW);
  for (double x : {20.0, 30.0, 40.0}) box("wood", at(x, SUB_TOP + 0.22, ZN + 0.55), {1.8f, 0.44f, 0.45f}, true, 1);
  const Vec3 south(0.0f, 0.0f, 1.0f), north(0.0f, 0.0f, -1.0f);
  for (double x : {16.0, 34.0}) ldecal("metro", at(x, SUB_TOP + 2.1, ZN + 0.16), south, {}, 2.2f, 1.1f);
  ldecal("metro", at(24, SUB_TOP + 2.4, ZS - 0.16), north, {}, 3.0f, 1.5f);
  ldecal("map", at(25, SUB_TOP + 1.7, ZN + 0.16), south, {}, 2.0f, 1.0f);
  ldecal("metro", at(10.5, SUB_TOP + 2.75, ZN + 0.16), south, {}, 1.2f, 0.6f);

  // The stairwell under the street's hole (x 11.5..20.5, z 27..31).
  wseg("tile", ox + 9.5, oz + 27, ox + 20.5, oz + 27, BASE_Y + SUB_BED, BASE_Y, {}, 0.3);
  wseg("tile", ox + 9.5, oz + 27, ox + 9.5, oz + ZN, BASE_Y + SUB_BED, BASE_Y, {}, 0.3);
  wseg("tile", ox + 20.5, oz + 27, ox + 20.5, oz + ZN, BASE_Y + SUB_BED, BASE_Y, {}, 0.3);
  // Starts at SUB_CEIL because the platform's back wall already closes this side below it.
  wseg("tile", ox + 9.5, oz + ZN, ox + 20.5, oz + ZN, BASE_Y + SUB_CEIL, BASE_Y, {}, 0.3);
  // The divider between the flights stops at x 18.5, which leaves the upper landing free to turn
  // on, and rises to 1.05 above the street as a parapet.
  wseg("tile", ox + 11.5, oz + 29, ox + 18.5, oz + 29, BASE_Y + SUB_TOP, BASE_Y + 1.05, {}, 0.16);
  box("platform", at(19.5, SUB_CEIL - 0.15, 29), {2.0f, 0.3f, 4.0f}, true, 1);
  box("platform", at(10.5, (SUB_BED + SUB_TOP) / 2, 29), {2.0f, 1.0f, 4.0f}, true, 1);
  _shape(at(16, SUB_TOP - 0.25, 29), {9.0f, 0.5f, 4.0f});
  // flight 1 east down to the upper landing, flight 2 west down to the lower one
  _steps(at(11.5, 0, 28), at(18.5, SUB_CEIL, 28), 1.85, BASE_Y + SUB_CEIL - 0.6, "platform");
  _ramp(at(11.5, 0, 28), at(18.5, SUB_CEIL, 28), 1.85);
  _steps(at(18.5, SUB_CEIL, 30), at(11.5, SUB_TOP, 30), 1.85, BASE_Y + SUB_TOP - 0.6, "platform");
  _ramp(at(18.5, SUB_CEIL, 30), at(11.5, SUB_TOP, 30), 1.85);
  const Vec3 rail(0.15f, 0.3f, 0.2f);
  _railing(ox + 11.5, oz + 27.15, ox + 20.5, oz + 27.15, BASE_Y, rail);
  _railing(ox + 11.5, oz + 30.85, ox + 20.5, oz + 30.85, BASE_Y, rail);
  _railing(ox + 20.35, oz + 27, ox + 20.35, oz + 31, BASE_Y, rail);
  // Covers z 29 to 31, above the low end of flight 2. The other half of this side, z 27 to 29,
  // stays open as the way in to flight 1.
  _railing(ox + 11.5, oz + 29, ox + 11.5, oz + 31, BASE_Y, rail);
  _sign(at(10.6, 0, 26.6), "metro");
}

// The viaduct is centred on local z = 0, the chunk's low-z edge, so its 6 m deck reaches 3 m into
// the neighbouring row.
void BrOut::_elevated(BrKey k, double ox, double oz, double size, int64_t e) {
  const bool station = el_station(k);
  auto at = [&](double x, double y, double z) { return Vec3(float(ox + x), float(BASE_Y + y), float(oz + z)); };
  const float w = float(size);

  box("tunnel", at(size / 2, DECK - 0.35, 0), {w, 0.7f, 6.0f}, true, 1);
  box("tunnel", at(size / 2, DECK - 1.0, 0), {w, 0.6f, 3.2f}, false, 1);
  // The columns stand 12 m apart, across the seam too: from 42 to 48 + 6. They end at DECK - 1.3,
  // level with the underside of the beam.
  for (double x : {6.0, 18.0, 30.0, 42.0}) {
    box("tunnel", at(x, (DECK - 1.3) / 2, 0), {1.1f, float(DECK - 1.3), 1.4f}, true, 1);
    box("tunnel", at(x, DECK - 0.9, 0), {1.6f, 0.8f, 6.0f}, true, 1);
  }
  box("tunnel", at(size / 2, DECK + 0.5, -2.94), {w, 1.0f, 0.12f}, true, 1);
  // At a station this parapet leaves x 30 to 46 free, the length of the platform beside it.
  if (station) {
    box("tunnel", at(15, DECK + 0.5, 2.94), {30.0f, 1.0f, 0.12f}, true, 1);
    box("tunnel", at(47, DECK + 0.5, 2.94), {2.0f, 1.0f, 0.12f}, true, 1);
  } else {
    box("tunnel", at(size / 2, DECK + 0.5, 2.94), {w, 1.0f, 0.12f}, true, 1);
  }
  _rail_track(ox, ox + size, oz - 1.4, BASE_Y + DECK);
  _rail_track(ox, ox + size, oz + 1.4, BASE_Y + DECK);
  if (h01(k.first, k.second, 414 + e) < 0.14) {
    const double z = h01(k.first, k.second, 415 + e) < 0.5 ? -1.4 : 1.4;
    _train(ox + 2, 2, oz + z, BASE_Y + DECK + 0.16, {0.1f, 0.3f, 0.65f});
  }
  if (!station) return;

  // platform (x 30..46, z 3.0..5.5) and its furniture
  box("platform", at(38, PLAT - 0.2, 4.25), {16.0f, 0.4f, 2.5f}, true, 1);
  const Vec4 one(1.0f);
  const double ly = PLAT + 0.005;
  grid("plain", at(30, ly, 3.05), at(30, ly, 3.45), at(46, ly, 3.45), at(46, ly, 3.05), 1, 4, one, YELLOW);
  for (double x : {31.0, 38.0, 45.0}) {
    box("metal", at(x, (PLAT - 0.4) / 2, 4.7), {0.5f, float(PLAT - 0.4), 0.5f}, true, 1);
    box("metal", at(x, PLAT + 1.35, 5.3), {0.12f, 2.7f, 0.12f}, true, 1);
  }
  box("metal", at(38, PLAT + 2.75, 4.3), {16.4f, 0.12f, 3.3f}, false, 1);
  const Vec3 screen(0.35f, 0.4f, 0.42f);
  box("metal", at(38, PLAT + 0.55, 5.45), {16.0f, 1.1f, 0.06f}, true, 1, screen);
  box("metal", at(46, PLAT + 0.55, 4.25), {0.06f, 1.1f, 2.5f}, true, 1, screen);
  // The west screen covers just z 3.0 to 3.4. The stairs, 2 m wide around z 4.4, arrive through
  // the rest, 3.4 to 5.4.
  box("metal", at(30, PLAT + 0.55, 3.2), {0.06f, 1.1f, 0.4f}, true, 1, screen);
  for (double x : {36.0, 42.0}) box("wood", at(x, PLAT + 0.22, 4.95), {1.8f, 0.44f, 0.45f}, true, 1);
  box("metal", at(38, PLAT + 2.3, 3.6), {1.7f, 0.5f, 0.06f}, false, 1, DARK);
  for (float s : {1.0f, -1.0f}) ldecal("rail", at(38, PLAT + 2.3, 3.6 + 0.04 * s), Vec3(0.0f, 0.0f, s), {}, 1.6f, 0.45f);
  ldecal("map", at(40, PLAT + 0.6, 5.41), Vec3(0.0f, 0.0f, -1.0f), {}, 1.4f, 0.7f);

  // stairs east from the street up to the platform's west end
  const Vec3 a = at(14, 0, 4.4), b = at(30, PLAT, 4.4);
  _steps(a, b, 2.0, BASE_Y, "platform");
  _ramp(a, b, 2.0);
  const float ang = std::atan2(b.y - a.y, b.x - a.x), len = glm::length(b - a);
  const Basis turn = Basis::from_axis_angle(Vec3(0.0f, 0.0f, 1.0f), ang);
  for (float s : {-1.05f, 1.05f}) {
    const Vec3 side(0.0f, 0.0f, s);
    cyl("pipe:metal", a + side + Vec3(0.0f, 0.95f, 0.0f), b + side + Vec3(0.0f, 0.95f, 0.0f), 0.03f, Vec3(0.6f));
    // turn.y() is the panel's own upward direction; half of its 1.1 height along it sets the lower
    // edge on the line of the stairs.
    xbox("metal", Transform(turn, (a + b) * 0.5f + side + turn.y() * 0.55f), {len, 1.1f, 0.08f}, true, Vec3(0.45f));
  }
  _sign(at(13.4, 0, 5.9), "rail");
}

// The flight runs along x, either way, at a.z. a, b and base_y are world heights; a step reaches
// down to base_y but is at least 0.2 thick.
void BrOut::_steps(const Vec3& a, const Vec3& b, double w, double base_y, const std::string& mat) {
  const int n = std::max(2, int(std::lround(std::abs(b.x - a.x) / 0.3)));
  const bool rising = b.y > a.y;
  for (int i = 0; i < n; ++i) {
    // A tread takes the higher end of its slice. In 10 steps a climb from 0 to 3 has tops from 0.3
    // to 3.0, and a descent from 3 to 0 has tops from 3.0 to 0.3.
    const double top = a.y + (b.y - a.y) * (rising ? i + 1 : i) / n;
    const double h = std::max(0.2, top - base_y);
    const double x0 = a.x + (b.x - a.x) * i / n, x1 = a.x + (b.x - a.x) * (i + 1) / n;
    box(mat, Vec3(float((x0 + x1) / 2), float(top - h / 2), a.z), Vec3(float(std::abs(x1 - x0)), float(h), float(w)),
        false, 1);
  }
}

void BrOut::_ramp(const Vec3& a, const Vec3& b, double w) {
  const Basis turn = Basis::from_axis_angle(Vec3(0.0f, 0.0f, 1.0f), std::atan2(b.y - a.y, b.x - a.x));
  // Past a quarter turn the box's own +y points down: its top face is the
  // one whose normal points up in the world.
  Vec3 up = turn.y();
  // This is the case on the subway's second flight, where b lies both west of a and below it.
  if (up.y < 0.0f) up = -up;
  // Moved down along up by half of the 0.2 thickness, so the top face runs through a and b.
  out.shapes.push_back({Transform(turn, (a + b) * 0.5f - up * 0.1f), Vec3(glm::length(b - a), 0.2f, float(w))});
}

void BrOut::_rail_track(double x0, double x1, double z, double y) {
  const float fz = float(z);
  for (float s : {-0.72f, 0.72f})
    cyl("pipe:metal", Vec3(float(x0), float(y + 0.16), fz + s), Vec3(float(x1), float(y + 0.16), fz + s), 0.045f,
        Vec3(0.55f));
  // 48 m holds 60 sleepers, the first 0.4 from the start and the last 0.4 from the end, so the 0.8
  // spacing carries on across the seam.
  const int n = int((x1 - x0) / 0.8);
  for (int i = 0; i < n; ++i) {
    const float x = float(x0 + 0.4 + 0.8 * i);
    cyl("pipe:wood", Vec3(x, float(y + 0.05), fz - 1.25f), Vec3(x, float(y + 0.05), fz + 1.25f), 0.06f,
        Vec3(0.35f, 0.27f, 0.2f));
  }
}

// z is the middle of the track and y the height the callers set to the rails, 0.16 above the bed
// or deck. Car centres 18.3 apart with bodies 17.6 long leave 0.7 between cars.
void BrOut::_train(double x0, int cars, double z, double y, const Vec3& livery) {
  const Vec3 grey(0.74f, 0.76f, 0.78f), glass(0.08f, 0.1f, 0.12f);
  for (int i = 0; i < cars; ++i) {
    const Vec3 c(float(x0 + 9 + 18.3 * i), float(y), float(z));
    box("metal", c + Vec3(0.0f, 2.0f, 0.0f), {17.6f, 3.2f, 2.8f}, true, 1, grey);
    box("metal", c + Vec3(0.0f, 0.2f, 0.0f), {16.4f, 0.4f, 2.3f}, false, 1, DARK);
    // Trim must be wider than the 2.8 body or it vanishes inside it. The door windows reach
    // furthest, 1.46 from the middle; on the viaduct that is 1.4 + 1.46 = 2.86, just clear of the
    // parapet's inner face at 2.88.
    box("plain", c + Vec3(0.0f, 2.45f, 0.0f), {16.8f, 0.75f, 2.84f}, false, 1, glass);
    box("plain", c + Vec3(0.0f, 1.25f, 0.0f), {17.64f, 0.18f, 2.86f}, false, 1, livery);
    for (float s : {-1.0f, 1.0f})
      for (float dx : {-5.6f, 0.0f, 5.6f}) {
        box("metal", c + Vec3(dx, 0.4f + 1.15f, s * 1.42f), {1.3f, 2.3f, 0.04f}, false, 1, grey * 0.8f);
        box("plain", c + Vec3(dx, 2.3f, s * 1.45f), {0.8f, 0.7f, 0.02f}, false, 1, glass);
      }
  }
}

void BrOut::_railing(double x0, double z0, double x1, double z1, double y, const Vec3& col) {
  const Vec3 a{float(x0), float(y), float(z0)}, b{float(x1), float(y), float(z1)};
  const float len = glm::length(b - a);
  // Rails have to run along x or z: the bar and the shape are not turned, they just take the
  // longer axis.
  const bool along_x = std::abs(x1 - x0) >= std::abs(z1 - z0);
  const Vec3 mid = (a + b) * 0.5f;
  box("metal", mid + Vec3(0.0f, 1.0f, 0.0f), along_x ? Vec3(len, 0.05f, 0.05f) : Vec3(0.05f, 0.05f, len), false, 1, col);
  _shape(mid + Vec3(0.0f, 0.55f, 0.0f), along_x ? Vec3(len + 0.1f, 1.1f, 0.06f) : Vec3(0.06f, 1.1f, len + 0.1f));
  // A len of 4 gives 2 + 2 = 4 posts, 1.33 apart. There are at least two, so the division by posts
  // - 1 below is sound.
  const int posts = int(len / 1.5f) + 2;
  for (int i = 0; i < posts; ++i) {
    const Vec3 p = glm::mix(a, b, float(i) / float(posts - 1));
    box("metal", p + Vec3(0.0f, 0.5f, 0.0f), {0.05f, 1.0f, 0.05f}, false, 1, col);
  }
}

void BrOut::_sign(const Vec3& at, std::string_view pic) {
  box("metal", at + Vec3(0.0f, 1.4f, 0.0f), {0.1f, 2.8f, 0.1f}, true, 1, Vec3(0.3f));
  box("metal", at + Vec3(0.0f, 3.1f, 0.0f), {1.7f, 0.85f, 0.06f}, false, 1, Vec3(0.15f));
  // One picture per side, 0.035 from the middle and so 5 mm in front of the 0.06 thick board.
  for (float s : {1.0f, -1.0f}) ldecal(pic, at + Vec3(0.0f, 3.1f, 0.035f * s), Vec3(0.0f, 0.0f, s), {}, 1.6f, 0.8f);
}

}  // namespace quorl
