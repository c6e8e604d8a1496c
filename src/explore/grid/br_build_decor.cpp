// Grid decor by zone: what each used cell of a level holds beyond its
// floor, ceiling and walls. Every choice hashes the cell with a fixed salt.
#include "explore/grid/br_build.h"
#include "explore/levels/br_grid_math.h"

#include <array>
#include <iterator>
#include <cmath>

namespace quorl {

namespace {

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};
constexpr Vec3 RED{0.7f, 0.08f, 0.06f};

// A point in the frame of a wall spot: along the wall, up, out.
Vec3 at(const BrWallSpot& s, float x, float y, float z) {
  // Maps offsets given in a wall spot's own frame to world space. With a normal of +z, cross(UP,
  // normal) is +x, so x runs to the right for someone facing the wall, y is height above the spot
  // and z is distance out from it. lbox and ldecal use the same frame, so offsets can be shared
  // between them.
  return s.pos + glm::cross(UP, s.normal) * x + Vec3(0.0f, y, 0.0f) + s.normal * z;
}

}  // namespace

// Picks one routine by the level's decor and runs it for a single cell; x0 and z0 are the cell's
// low corner in world space. The routines append to shared builder state (surface buffers,
// instances, collision shapes, points, lights), and gen() hands the result over once the chunk is
// done.
void BrBuild::_decor(int gi, int gj, float x0, float z0, BrZone z) {
  using Routine = void (BrBuild::*)(int, int, float, float, BrZone);
  // By Decor, in its order; NONE has no routine.
  static constexpr Routine routines[] = {nullptr,           &BrBuild::_d_lobby,   &BrBuild::_d_party,
                                         &BrBuild::_d_garage, &BrBuild::_d_pipes,   &BrBuild::_d_station,
                                         &BrBuild::_d_office, &BrBuild::_d_hotel,   &BrBuild::_d_boiler,
                                         &BrBuild::_d_cave,   &BrBuild::_d_pool,    &BrBuild::_d_hospital};
  // The table is indexed by the enum's value, so a decor added before HOSPITAL without a matching
  // entry stops the build here instead of shifting every later routine by one.
  static_assert(std::size(routines) == size_t(Decor::HOSPITAL) + 1);
  // A null entry means the cell gets no decor, which is how NONE is handled.
  if (const Routine r = routines[size_t(decor)]) (this->*r)(gi, gj, x0, z0, z);
}

// Decides from the cell alone, without drawing, whether a hot pipe runs along its south wall.
// Cells in Z_HEAT qualify outright and others when their hash falls below 0.12, but the south edge
// must be a plain wall and the cell must not be one kept clear. _d_pipes draws the pipe from this
// same answer.
bool BrBuild::hot_pipe(int gi, int gj) {
  if (decor != Decor::PIPES) return false;
  if (!(zone(gi, gj) == Z_HEAT || h01(gi, gj, 99) < 0.12)) return false;
  return wall_s(gi, gj) == E_WALL && !_in_clear(gi, gj);
}

void BrBuild::_d_lobby(int gi, int gj, float x0, float z0, BrZone z) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  // The pillar stands on the cell's far corner, not its centre. Each cell handles only that one
  // corner, so neighbours don't put two pillars in the same place.
  if (z == Z_PILLAR && !_in_clear(gi, gj)) box("wall", {x0 + c, b + h / 2.0f, z0 + c}, {0.5f, h, 0.5f}, true, 3);
  if (z == Z_MANILA) {
    const float cx = x0 + c / 2.0f, cz = z0 + c / 2.0f;
    cyl("pipe:plain", {cx, b + h - 0.42f, cz}, {cx, b + h, cz}, 0.006f);
    // Emitted with lit off and a colour above 1, so the bulb keeps its full brightness whatever
    // light is baked around it.
    ball("ball:glow", {cx, b + h - 0.5f, cz}, {0.09f, 0.12f, 0.09f}, Vec3(1.0f, 0.5f, 0.15f) * 2.0f, false);
    pt("manila", {cx, b + float(fy(gi, gj)), cz});
  }
}

void BrBuild::_d_party(int gi, int gj, float x0, float z0, BrZone z) {
  static const Vec3 P[5] = {{0.9f, 0.08f, 0.08f}, {0.95f, 0.8f, 0.1f}, {0.1f, 0.4f, 0.9f}, {0.15f, 0.7f, 0.25f},
                            {0.9f, 0.3f, 0.7f}};
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  const int balloons = 2 + pick(hh(61), 4);
  // Salts for x start at 62 and for z at 70, so the two ranges stay apart for up to eight
  // balloons. Raising the count past that would make one balloon's x reuse another's z.
  for (int q = 0; q < balloons; ++q) {
    const Vec3 p(x0 + hh(62 + q) * c, b + h - 0.2f, z0 + hh(70 + q) * c);
    ball("ball:balloon", p, {0.3f, 0.36f, 0.3f}, P[mod(gi + gj + q, 5)] * 0.9f);
    // The string hangs from 0.18 below the balloon's centre, half its 0.36 height, down to 1.1
    // below.
    cyl("pipe:plain", p - Vec3(0.0f, 1.1f, 0.0f), p - Vec3(0.0f, 0.18f, 0.0f), 0.004f);
  }
  // Each streamer is two straight pieces meeting at a low point 0.28 below the ends. The ends sit
  // on the cell's x edges at a fixed z, so the streamers of neighbouring cells along x join up;
  // only the middle is shifted by the hash.
  for (int s = 0; s < 2; ++s) {
    const Vec3 a(x0, b + h - 0.05f, z0 + (0.25f + 0.5f * float(s)) * c);
    const Vec3 m = a + Vec3(c / 2.0f, -0.28f, (hh(80 + s) - 0.5f) * 0.6f);
    const Vec3 e(x0 + c, a.y, a.z);
    cyl("pipe:plain", a, m, 0.012f, P[mod(gi + s, 5)]);
    cyl("pipe:plain", m, e, 0.012f, P[mod(gi + s, 5)]);
  }
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  if (z == Z_PILLAR && hh(81) < 0.3f && !_in_clear(gi, gj)) {
    table(cc, {2.4f, 0.76f, 0.9f}, "plain", {0.9f, 0.9f, 0.85f});
    static const Vec3 cakes[4] = {{0.95f, 0.6f, 0.7f}, {0.95f, 0.93f, 0.85f}, {0.35f, 0.2f, 0.1f}, {0.6f, 0.8f, 0.95f}};
    for (int q = 0; q < 4; ++q) {
      // The cakes stand at x = -0.9, -0.3, 0.3 and 0.9, inside the table's half width of 1.2, and
      // at 0.76, the height of its top. Changing the table size means changing these too.
      const Vec3 p = cc + Vec3(-0.9f + float(q) * 0.6f, 0.76f, (hh(82 + q) - 0.5f) * 0.4f);
      const float ht = q % 2 ? 0.17f : 0.12f;
      cyl("pipe:plain", p, p + Vec3(0.0f, ht, 0.0f), 0.15f, cakes[q]);
      cyl("pipe:plain", p + Vec3(0.0f, ht, 0.0f), p + Vec3(0.0f, ht + 0.08f, 0.0f), 0.01f, {0.9f, 0.1f, 0.1f});
    }
  }
  // wall_spot may find no usable wall, so the result is tested before the hash and before any use
  // of s.
  if (const auto s = wall_spot(gi, gj, gi + gj); s && hh(83) < 0.22f) {
    static const char* const pics[3] = {"fun", "smiley", "safe"};
    // Scaling by 2.99 instead of 3 keeps the index at 2 even for a hash of exactly 1. For example
    // 0.7 gives 2.09 and so picture 2. The same pattern guards the other picture lists.
    const int k = int(hh(84) * 2.99f);
    ldecal(pics[k], s->pos, s->normal, {0.0f, 1.5f, 0.01f}, k == 1 ? 0.6f : 1.1f, 0.55f);
  }
}

void BrBuild::_d_garage(int gi, int gj, float x0, float z0, BrZone z) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  // The level's pillars value acts as a chance per cell: a cell gets a pillar when its hash is
  // below it. The pillar again stands on the far corner.
  if (z == Z_NONE && hh(7) < float(_level->pillars) && !_in_clear(gi, gj))
    box("wall", {x0 + c, b + h / 2.0f, z0 + c}, {0.75f, h, 0.75f}, true, 3);
  // The hash takes the row group and not gi, so all cells along x in a row agree and the pipes run
  // unbroken across cells and chunks. Only every third row is asked: rows 0, 3 and 6 hash as
  // groups 0, 1 and 2, and row -3 as group -1.
  if (mod(gj, 3) == 0 && h01(floor_div(gj, 3), 0, 85) < 0.6) {
    cyl("pipe:metal", {x0, b + h - 0.16f, z0 + 0.5f}, {x0 + c, b + h - 0.16f, z0 + 0.5f}, 0.07f);
    cyl("pipe:metal", {x0, b + h - 0.18f, z0 + 0.76f}, {x0 + c, b + h - 0.18f, z0 + 0.76f}, 0.045f);
  }
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  if (const auto s = wall_spot(gi, gj, gi * 3 + gj)) {
    if (z == Z_STORE) {
      shelf(s->pos, s->normal, c * 0.7f);
      box("plain", cc + Vec3(0.5f, 0.11f, 0.4f), {0.5f, 0.22f, 0.24f}, true, 1, RED);
    } else if (z == Z_WHITE && hh(86) < 0.5f) {
      static const char* const pics[3] = {"draw1", "draw2", "scrawl"};
      ldecal(pics[int(hh(87) * 2.99f)], s->pos, s->normal, {(hh(88) - 0.5f) * 1.5f, 1.3f, 0.01f}, 1.3f, 1.3f);
    } else if (hh(89) < 0.12f) {
      // Three thin rods stick straight out of the wall, 0.25 to 0.55 long, at heights from 0.6 to
      // 2.2. The salt bases 90, 93 and 96 are three apart, so a fourth rod would share its salts
      // with the next property.
      for (int q = 0; q < 3; ++q) {
        const float x = (hh(90 + q) - 0.5f) * 2.0f, y = 0.6f + hh(93 + q) * 1.6f, ln = 0.25f + 0.3f * hh(96 + q);
        cyl("pipe:metal", at(*s, x, y, 0.0f), at(*s, x, y, ln), 0.012f, {0.45f, 0.25f, 0.12f});
      }
    }
  }
  // Dresses the doorway that _wall_edge cuts in this cell's south edge, so the sizes must match
  // the ones used there.
  if (wall_s(gi, gj) == E_DOOR) {
    const float zs = z0 + c, cx = x0 + c / 2.0f;
    // Walls are 0.16 thick, so an offset of 0.09 puts each sign 0.01 in front of its face. With a
    // centre at 2.36 and a height of 0.28 the sign's lower edge is at 2.22, just over the 2.1
    // door.
    ldecal("exit", {cx, b, zs - 0.09f}, {0.0f, 0.0f, -1.0f}, {0.0f, 2.36f, 0.0f}, 0.6f, 0.28f, true);
    ldecal("exit", {cx, b, zs + 0.09f}, {0.0f, 0.0f, 1.0f}, {0.0f, 2.36f, 0.0f}, 0.6f, 0.28f, true);
    // The opening is 1.1 wide, so its edges lie at 0.55 from the middle. Posts 0.1 wide centred at
    // 0.6 start exactly there and leave the passage full width. At 0.22 deep they also stand proud
    // of the 0.16 wall.
    for (float x : {-0.6f, 0.6f}) box("metal", {cx + x, b + 1.05f, zs}, {0.1f, 2.1f, 0.22f}, false);
  }
}

void BrBuild::_d_pipes(int gi, int gj, float x0, float z0, BrZone) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  const float heights[3] = {h - 0.3f, h - 0.56f, h - 0.82f}, radii[3] = {0.09f, 0.068f, 0.046f};
  auto rows = [&](float zz) {
    for (int q = 0; q < 3; ++q) cyl("pipe:metal", {x0, b + heights[q], zz}, {x0 + c, b + heights[q], zz}, radii[q]);
  };
  // A cell draws pipes on its own side of both x-running walls: its south one, and the north one,
  // which is stored as the south wall of cell gj - 1. The cell beyond the wall does the same for
  // its side.
  if (wall_s(gi, gj) == E_WALL) rows(z0 + c - 0.2f);
  if (wall_s(gi, gj - 1) == E_WALL) rows(z0 + 0.2f);
  // The pipe's centre is 0.18 from the wall line. Taking off the 0.08 half wall and the 0.075
  // radius leaves a gap of 0.025, so it doesn't cut into the wall. It is unlit so that its red
  // shows in dark cells too.
  if (hot_pipe(gi, gj))
    cyl("pipe:hot", {x0, b + 1.05f, z0 + c - 0.18f}, {x0 + c, b + 1.05f, z0 + c - 0.18f}, 0.075f,
        {0.55f, 0.16f, 0.07f}, false);
  if (hh(100) < 0.45f) cyl("pipe:metal", {x0 + c / 2.0f, b + h - 0.1f, z0}, {x0 + c / 2.0f, b + h - 0.1f, z0 + c}, 0.06f);
  const auto s = wall_spot(gi, gj, gi + gj * 5);
  if (!s || _in_clear(gi, gj)) return;
  const Vec3 &o = s->pos, &n = s->normal;
  // One hash chooses at most one prop, each test taking the band above the last. A value of 0.1
  // fails the drum and red box tests and gets the metal bench; anything from 0.3 up leaves the
  // wall bare. Widening one band narrows or moves those after it.
  const float j = hh(101);
  if (j < 0.05f) {
    drum(o + n * 0.4f, hh(102) < 0.5f ? Vec3(0.25f, 0.3f, 0.2f) : Vec3(0.5f, 0.2f, 0.1f));
  } else if (j < 0.09f) {
    lbox("plain", o, n, {0.0f, 0.12f, 0.14f}, {0.55f, 0.24f, 0.26f}, true, RED);
  } else if (j < 0.12f) {
    lbox("metal", o, n, {0.0f, 0.3f, 0.3f}, {0.9f, 0.05f, 0.55f}, true);
    lbox("metal", o, n, {-0.43f, 0.15f, 0.3f}, {0.04f, 0.3f, 0.55f});
  } else if (j < 0.16f) {
    crate(o + n * 0.5f, 0.5f + 0.2f * hh(103));
  } else if (j < 0.24f) {
    // The sheets are 0.01 thick with their centres at 0.005, so they lie exactly on the spot's
    // base level.
    for (int q = 0; q < 3; ++q)
      lbox("plain", o, n, {-0.5f + 0.45f * float(q), 0.005f, 0.5f + 0.25f * float(q)}, {0.21f, 0.005f, 0.3f}, false,
           {0.85f, 0.83f, 0.75f});
  } else if (j < 0.3f) {
    ldecal("scrawl", o, n, {0.0f, 1.4f, 0.01f}, 0.5f, 0.5f);
  }
}

void BrBuild::_d_station(int gi, int gj, float x0, float z0, BrZone z) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  if (hh(110) < 0.5f) cyl("pipe:metal", {x0, b + h - 0.12f, z0 + 0.3f * c}, {x0 + c, b + h - 0.12f, z0 + 0.3f * c}, 0.05f);
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  if (z == Z_GEN) {
    // Only the middle cell of each 3 by 3 block holds a generator, for instance (1, 1) and (4, 1).
    // The other cells of the zone return here with nothing but the ceiling pipe.
    if (mod(gi, 3) != 1 || mod(gj, 3) != 1) return;
    box("metal", cc + Vec3(0.0f, 0.75f, 0.0f), {2.2f, 1.5f, 1.2f}, true, 1, {0.25f, 0.4f, 0.3f});
    box("metal", cc + Vec3(0.3f, 1.65f, 0.0f), {0.8f, 0.3f, 0.6f}, false, 1, {0.2f, 0.22f, 0.2f});
    // The upper end uses b + h rather than an offset from cc, so the stack meets the ceiling even
    // where the cell's floor is at another height.
    cyl("pipe:metal", cc + Vec3(-0.7f, 1.5f, 0.0f), {cc.x - 0.7f, b + h, cc.z}, 0.1f, {0.3f, 0.3f, 0.3f});
    // The generator is 1.2 deep, so its front is at 0.6; lamp and vents are centred at 0.61 to
    // show on it.
    box("glow", cc + Vec3(0.8f, 1.2f, 0.61f), {0.08f, 0.08f, 0.02f}, false, 1, {1.0f, 0.3f, 0.1f});
    for (int q = 0; q < 4; ++q)
      box("metal", cc + Vec3(-0.6f, 0.4f + 0.2f * float(q), 0.61f), {0.7f, 0.05f, 0.02f}, false, 1, {0.1f, 0.1f, 0.1f});
    pt("power", cc + Vec3(0.3f, 0.0f, 1.2f));
    return;
  }
  if (z == Z_FACT) {
    // Belts fill every second row. Each piece is as long as the cell, so pieces in neighbouring
    // cells along x form one line, and the rows between stay free to walk.
    if (mod(gj, 2) != 0) return;
    box("belt", cc + Vec3(0.0f, 0.85f, 0.0f), {c, 0.08f, 0.9f}, false);
    for (float s : {-0.47f, 0.47f})
      box("metal", cc + Vec3(0.0f, 0.9f, s), {c, 0.06f, 0.04f}, false, 1, {0.9f, 0.75f, 0.1f});
    box("metal", cc + Vec3(0.0f, 0.41f, 0.0f), {0.1f, 0.82f, 0.6f}, false);
    // The belt's parts carry no collision of their own. This single block, 0.9 high, stands in for
    // all of them.
    _shape(cc + Vec3(0.0f, 0.45f, 0.0f), {c, 0.9f, 0.95f});
    return;
  }
  const auto s = wall_spot(gi, gj, gi + gj);
  if (!s) return;
  // The count must not exceed 3, the length of ys, as it indexes that array in the loop below.
  const int cables = 1 + pick(hh(112), 3);
  const float ys[3] = {1.5f, 1.64f, 1.78f};
  for (int q = 0; q < cables; ++q)
    cyl("pipe:plain", at(*s, -c / 2.0f, ys[q], 0.03f), at(*s, c / 2.0f, ys[q], 0.03f), 0.016f, Vec3(0.03f));
  const float j = hh(111);
  if (j < 0.35f) {
    const float x = (hh(113) - 0.5f) * 1.2f;
    lbox("metal", s->pos, s->normal, {x, 1.3f, 0.07f}, {0.4f, 0.5f, 0.14f}, false, {0.5f, 0.52f, 0.5f});
    // The conduit starts at 1.55, which is the top of the 0.5 tall box centred at 1.3, and runs up
    // to h.
    cyl("pipe:metal", at(*s, x, 1.55f, 0.05f), at(*s, x, h, 0.05f), 0.02f);
  } else if (j < 0.42f) {
    static const char* const pics[3] = {"paint1", "scrawl", "draw2"};
    ldecal(pics[int(hh(114) * 2.99f)], s->pos, s->normal, {0.0f, 1.4f, 0.01f}, 0.7f, 0.7f);
  }
}

void BrBuild::_d_office(int gi, int gj, float, float, BrZone) {
  const auto s = wall_spot(gi, gj, gi * 2 + gj);
  if (!s || _in_clear(gi, gj)) return;
  const Vec3 &o = s->pos, &n = s->normal;
  // Small chances in stacked bands: 1.2% for the first dispenser, 1% for the tall machine and 0.8%
  // for the low fixture. A hash of 0.02 is past 0.012 but under 0.022 and gives the machine. Each
  // branch also places a drink point, further out for the deeper machine.
  const double j = h01(gi, gj, 120);
  if (j < 0.012) {
    lbox("plain", o, n, {0.0f, 0.5f, 0.3f}, {0.34f, 1.0f, 0.34f}, true, {0.85f, 0.85f, 0.82f});
    cyl("pipe:glass", at(*s, 0.0f, 1.0f, 0.3f), at(*s, 0.0f, 1.42f, 0.3f), 0.14f, {0.7f, 0.85f, 1.0f});
    pt("drink", o + n * 0.6f);
  } else if (j < 0.022) {
    lbox("metal", o, n, {0.0f, 0.92f, 0.38f}, {0.95f, 1.84f, 0.72f}, true, {0.2f, 0.25f, 0.4f});
    lbox("glow", o, n, {0.0f, 1.1f, 0.75f}, {0.7f, 1.2f, 0.02f}, false, {0.3f, 0.35f, 0.4f});
    pt("drink", o + n * 1.0f);
  } else if (j < 0.03) {
    lbox("metal", o, n, {0.0f, 0.85f, 0.2f}, {0.4f, 0.3f, 0.4f}, true);
    pt("drink", o + n * 0.6f);
  }
}

void BrBuild::_d_hotel(int gi, int gj, float x0, float z0, BrZone z) {
  const float c = float(cell), b = float(BASE_Y);
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  if (z == Z_BEV) {
    // One chandelier and table for every 6 by 4 cells, in step with the corridor grid further
    // down, so neither coordinate falls on a corridor (0 mod 6 or 0 mod 4).
    if (mod(gi, 6) != 3 || mod(gj, 4) != 2) return;
    // Everything below is centred on the cell's north edge, half a cell from its middle.
    const Vec3 m = cc - Vec3(0.0f, 0.0f, c / 2.0f);
    cyl("pipe:metal", m + Vec3(0.0f, 4.9f, 0.0f), m + Vec3(0.0f, 5.6f, 0.0f), 0.02f, {0.8f, 0.65f, 0.3f});
    const float radii[3] = {1.5f, 1.05f, 0.6f}, ys[3] = {4.2f, 4.5f, 4.8f};
    const int counts[3] = {12, 9, 6};
    // Three rings of bulbs, smaller as they go up, with 12, 9 and 6 bulbs at 30, 40 and 60 degrees
    // apart. Two crossed rods span each ring.
    for (int r = 0; r < 3; ++r) {
      for (int q = 0; q < counts[r]; ++q) {
        const float a = 2.0f * PI * float(q) / float(counts[r]);
        ball("ball:glow", m + Vec3(std::cos(a) * radii[r], ys[r], std::sin(a) * radii[r]), {0.11f, 0.16f, 0.11f},
             Vec3(1.0f, 0.8f, 0.5f) * 2.2f, false);
      }
      cyl("pipe:metal", m + Vec3(-radii[r], ys[r], 0.0f), m + Vec3(radii[r], ys[r], 0.0f), 0.012f, {0.8f, 0.65f, 0.3f});
      cyl("pipe:metal", m + Vec3(0.0f, ys[r], -radii[r]), m + Vec3(0.0f, ys[r], radii[r]), 0.012f, {0.8f, 0.65f, 0.3f});
    }
    cyl("pipe:wood", m + Vec3(0.0f, 0.7f, 0.0f), m + Vec3(0.0f, 0.75f, 0.0f), 0.5f, {0.45f, 0.3f, 0.18f});
    cyl("pipe:wood", m, m + Vec3(0.0f, 0.7f, 0.0f), 0.06f, {0.45f, 0.3f, 0.18f});
    // Cylinders add no collision, so the table gets one block reaching from the floor to 0.76.
    _shape(m + Vec3(0.0f, 0.38f, 0.0f), {0.9f, 0.76f, 0.9f});
    for (int q = 0; q < 3; ++q) {
      const float a = 2.0f * PI * float(q) / 3.0f;
      const Vec3 g = m + Vec3(std::cos(a) * 0.3f, 0.75f, std::sin(a) * 0.3f);
      cyl("pipe:glass", g, g + Vec3(0.0f, 0.12f, 0.0f), 0.03f, {0.8f, 0.9f, 1.0f});
    }
    // Two rows of seven: q below 7 is the near side, the rest the far side, and q % 7 is the place
    // along the row. The hash takes q and not the cell, so every table is laid out the same.
    for (int q = 0; q < 14; ++q) {
      const Vec3 p = m + Vec3(-0.3f + 0.1f * float(q % 7), 0.75f,
                              (q < 7 ? -0.38f : 0.38f) + float(h01(q, 0, 121)) * 0.04f);
      cyl("pipe:plain", p, p + Vec3(0.0f, 0.01f, 0.0f), 0.04f, {0.95f, 0.95f, 0.92f});
    }
    return;
  }
  const bool row = mod(gj, 4) == 0, column = mod(gi, 6) == 0;
  if (row) box("runner", cc + Vec3(0.0f, 0.006f, 0.0f), {c, 0.012f, 1.5f}, false);
  // At a crossing the row's runner wins; drawing both would put two surfaces at the same height.
  if (column && !row) box("runner", cc + Vec3(0.0f, 0.006f, 0.0f), {1.5f, 0.012f, c}, false);
  // Lamps and numbers belong to corridor walls. Crossings (both true) and cells off the corridors
  // (both false) have none.
  if (row == column) return;
  // Half a cell less 0.09 puts o 0.01 in front of a 0.16 thick wall.
  const float in = c / 2.0f - 0.09f;
  for (int side = 0; side < 2; ++side) {
    const float sg = side == 0 ? -1.0f : 1.0f;
    // n points from the wall into the corridor. In a row, side 0 is the north wall and faces +z.
    const Vec3 n = row ? Vec3(0.0f, 0.0f, -sg) : Vec3(-sg, 0.0f, 0.0f);
    const Vec3 o = cc - n * in;
    if (side == 0 && lit(gi, gj) > 0) {
      // The lamp sits 0.3 from the cell's edge, away from the number in the middle of the wall.
      const Vec3 p = row ? Vec3(x0 + 0.3f, o.y, o.z) : Vec3(o.x, o.y, z0 + 0.3f);
      box("metal", p + Vec3(0.0f, 1.72f, 0.0f) + n * 0.06f, {0.06f, 0.06f, 0.06f}, false, 1, {0.6f, 0.5f, 0.3f});
      ball("ball:glow", p + Vec3(0.0f, 1.92f, 0.0f) + n * 0.08f, {0.1f, 0.14f, 0.1f}, Vec3(1.0f, 0.75f, 0.4f) * 2.5f,
           false);
    }
    // The result always has three digits: a hash of 0.5 gives 449 + 100 = 549, drawn as 5, 4 and
    // 9. The salt moves with the side, so facing doors get separate numbers.
    const int num = int(h01(gi, gj, 122 + side) * 899.0) + 100;
    const int digits[3] = {num / 100, num / 10 % 10, num % 10};
    for (int q = 0; q < 3; ++q)
      ldecal(std::to_string(digits[q]), o, n, {0.08f * float(q - 1), 1.66f, 0.01f}, 0.075f, 0.1f, false,
             {1.6f, 1.3f, 0.6f});
  }
}

void BrBuild::_d_boiler(int gi, int gj, float x0, float z0, BrZone) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  const Vec3 rust(0.45f, 0.32f, 0.22f);
  cyl("pipe:metal", {x0, b + h - 0.4f, z0 + 0.4f}, {x0 + c, b + h - 0.4f, z0 + 0.4f}, 0.11f, rust);
  cyl("pipe:metal", {x0, b + h - 0.75f, z0 + 0.9f}, {x0 + c, b + h - 0.75f, z0 + 0.9f}, 0.07f, rust);
  if (hh(130) < 0.3f) {
    // w lies 0.72 below the ceiling and the stem is 0.32 long, so it ends at 0.4, the centre line
    // of the larger pipe above.
    const Vec3 w(x0 + c / 2.0f, b + h - 0.72f, z0 + 0.4f);
    cyl("pipe:metal", w, w + Vec3(0.0f, 0.32f, 0.0f), 0.015f, rust);
    cyl("pipe:metal", w - Vec3(0.0f, 0.02f, 0.0f), w + Vec3(0.0f, 0.02f, 0.0f), 0.16f, RED);
  }
  const auto s = wall_spot(gi, gj, gi + gj);
  if (!s || _in_clear(gi, gj)) return;
  const Vec3 &o = s->pos, &n = s->normal;
  // The web is 1 by 1, so this offset puts its outer edge at the end of the cell and its top at
  // height h, in the corner.
  if (hh(131) < 0.5f) ldecal("web", o, n, {c / 2.0f - 0.5f, h - 0.5f, 0.01f}, 1.0f, 1.0f, false, Vec3(1.6f));
  if (hh(132) < 0.05f) {
    // Front layers are stacked by depth: the body ends at 1.0, the glowing panels are centred at
    // 1.01 and the bars stand at 1.12, in front of the fire.
    lbox("metal", o, n, {0.0f, 1.3f, 0.5f}, {2.2f, 2.6f, 1.0f}, true, {0.16f, 0.14f, 0.13f});
    for (float x : {-0.5f, 0.5f})
      lbox("glow", o, n, {x, 1.7f, 1.01f}, {0.36f, 0.2f, 0.02f}, false, Vec3(1.0f, 0.4f, 0.08f) * 1.6f);
    lbox("glow", o, n, {0.0f, 0.75f, 1.01f}, {1.3f, 0.55f, 0.02f}, false, Vec3(1.0f, 0.32f, 0.05f) * 1.3f);
    for (int q = 0; q < 9; ++q) {
      const float x = -0.6f + 0.15f * float(q);
      cyl("pipe:metal", at(*s, x, 0.45f, 1.12f), at(*s, x, 1.05f, 1.12f), 0.012f, {0.12f, 0.11f, 0.1f});
    }
    // irr reads the list at the moment a surface is baked, so this light reaches only what is
    // emitted after it in the chunk; gen() empties the list afterwards.
    lights.emplace_back(o + n * 1.4f + Vec3(0.0f, 1.0f, 0.0f), Vec4(1.0f, 0.35f, 0.08f, 1.0f) * 3.0f);
    pt("furnace", o + n * 1.5f);
  }
}

void BrBuild::_d_cave(int gi, int gj, float x0, float z0, BrZone) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  const int forms = pick(hh(140), 4);
  for (int q = 0; q < forms; ++q) {
    // The salt bases are four apart, one for each possible q from 0 to 3. More forms would need
    // wider spacing.
    const float px = x0 + hh(141 + q) * c, pz = z0 + hh(145 + q) * c, ln = 0.4f + 1.1f * hh(149 + q);
    const Vec3 lean((hh(153 + q) - 0.5f) * 0.5f, 0.0f, (hh(157 + q) - 0.5f) * 0.5f);
    // Even forms hang from the ceiling and odd ones rise from the floor. Both pass the tip first
    // and the base second, as cyl orients the mesh from its first point to its second. Only floor
    // forms respect the clear cells, and bases are sunk 0.1 past the surface.
    if (q % 2 == 0) {
      const Vec3 base(px, b + h + 0.1f, pz);
      cyl("cone:wall", base - Vec3(0.0f, ln, 0.0f) + lean, base, 0.14f + 0.1f * hh(161 + q));
    } else if (!_in_clear(gi, gj)) {
      const Vec3 base(px, b - 0.1f, pz);
      cyl("cone:wall", base + Vec3(0.0f, ln * 0.7f, 0.0f) + lean, base, 0.12f + 0.08f * hh(161 + q));
    }
  }
  const float f = b + float(fy(gi, gj));
  // Uses the same cell_light that irr bakes from, so the glowing growths stand under the light
  // they seem to give and share its colour.
  if (const BrCellLight l = cell_light(gi, gj); l.on) {
    for (int q = 0; q < 5; ++q) {
      const Vec3 p(l.pos.x + (hh(170 + q) - 0.5f) * 0.9f, f, l.pos.z + (hh(175 + q) - 0.5f) * 0.9f);
      const float st = 0.12f + 0.2f * hh(180 + q);
      cyl("pipe:glow", p, p + Vec3(0.0f, st, 0.0f), 0.012f, l.col * 7.0f, false);
      ball("ball:glow", p + Vec3(0.0f, st, 0.0f), Vec3(0.16f, 0.07f, 0.16f) * (0.6f + hh(185 + q)), l.col * 7.0f, false);
    }
  }
  const Vec3 cc(x0 + c / 2.0f, f, z0 + c / 2.0f);
  const float j = hh(190);
  // In a cell kept clear this test fails and control goes on to the next one, so a hash of 0.01
  // there yields the planks, which have no collision.
  if (j < 0.02f && !_in_clear(gi, gj)) {
    box("fabric", cc + Vec3(0.5f, 0.06f, 0.0f), {0.7f, 0.12f, 1.8f}, false, 1, {0.3f, 0.35f, 0.25f});
    for (int q = 0; q < 6; ++q) {
      const float a = 2.0f * PI * float(q) / 6.0f;
      ball("ball:plain", cc + Vec3(-0.6f + std::cos(a) * 0.35f, 0.05f, std::sin(a) * 0.35f), Vec3(0.15f),
           Vec3(0.4f, 0.38f, 0.35f));
    }
    cyl("pipe:metal", cc + Vec3(-0.2f, 0.0f, 0.6f), cc + Vec3(-0.2f, 0.12f, 0.6f), 0.04f, {0.6f, 0.6f, 0.62f});
    pt("camp", cc);
  } else if (j < 0.05f) {
    for (int q = 0; q < 5; ++q)
      box("wood", cc + Vec3(-0.8f + 0.4f * float(q), 0.02f, (float(h01(gi + q, gj, 191)) - 0.5f) * 0.4f),
          {0.2f, 0.03f, 1.6f}, false, 1, {0.5f, 0.36f, 0.22f});
  } else if (j < 0.062f && !_in_clear(gi, gj)) {
    pt("thin", cc);
  }
}

void BrBuild::_d_pool(int gi, int gj, float x0, float z0, BrZone z) {
  const float c = float(cell), b = float(BASE_Y), h = float(H);
  auto hh = [&](int s) { return float(h01(gi, gj, s)); };
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  if (z == Z_PILLAR && !_in_clear(gi, gj)) {
    // The pillar also has to reach the sunken pool floor. Its centre at (h - 1.6) / 2 and height
    // of h + 1.6 make it run from 1.6 below the base level up to h.
    box("wall", {x0 + c, b + (h - 1.6f) / 2.0f, z0 + c}, {0.55f, h + 1.6f, 0.55f}, true, 3);
    if (hh(200) < 0.5f) box("wall", {x0 + c / 2.0f, b + (h - 1.6f) / 2.0f, z0 + c}, {0.4f, h + 1.6f, 0.4f}, true, 3);
  }
  if (z == Z_PIT) {
    // Four steps going down along x, with tops at 0, -0.2, -0.4 and -0.6 from the cell's floor,
    // lead to the exit placed at about -0.85.
    for (int q = 0; q < 4; ++q)
      box("floor", cc + Vec3(-1.2f + 0.4f * float(q), -0.1f - 0.2f * float(q), 0.0f), {0.4f, 0.2f, 1.8f}, true);
    BrExitDef pit;
    pit.kind = "pit";
    _exit_visual(cc + Vec3(0.9f, -0.85f, 0.0f), {0.0f, 0.0f, 1.0f}, pit);
    pt("pit", cc + Vec3(0.9f, -0.8f, 0.0f));
    return;
  }
  if (lit(gi, gj) > 0) {
    // A lit cell shows its source as a bright panel on a wall, or on the ceiling when wall_spot
    // finds none. The panel is only for show; irr takes the light itself from cell_light.
    if (const auto s = wall_spot(gi, gj, gi + gj))
      lbox("glow", s->pos, s->normal, {0.0f, h - 0.75f, 0.01f}, {c * 0.7f, 0.9f, 0.02f}, false,
           Vec3(0.95f, 1.0f, 1.0f) * 1.4f);
    else
      box("glow", {cc.x, b + h - 0.02f, cc.z}, {1.6f, 0.02f, 1.6f}, false, 1, Vec3(0.95f, 1.0f, 1.0f) * 1.3f);
  }
  // Steps out of deep water are built only where the +x neighbour is not deep and nothing stands
  // between the cells.
  if (z == Z_DEEP && zone(gi + 1, gj) != Z_DEEP && wall_e(gi, gj) == E_OPEN && hh(201) < 0.6f) {
    // The upper step's top is 0.245 below the base level and its bottom 0.495, exactly where the
    // lower step's top begins, 0.4 further into the deep cell.
    box("floor", {x0 + c - 0.2f, b - 0.37f, cc.z}, {0.4f, 0.25f, 1.6f}, true);
    box("floor", {x0 + c - 0.6f, b - 0.62f, cc.z}, {0.4f, 0.25f, 1.6f}, true);
  }
}

void BrBuild::_d_hospital(int gi, int gj, float x0, float z0, BrZone) {
  const float c = float(cell), b = float(BASE_Y);
  const int m = int(mod(gi, 12));
  const Vec3 cc(x0 + c / 2.0f, b + float(fy(gi, gj)), z0 + c / 2.0f);
  // The corridor is row 0. Cells beside it hold at most a bed, moved along z by gj * 0.8 and so
  // away from the corridor: gj = -1 moves it to -0.8.
  if (gj != 0) {
    if (m == 6) {
      const Vec3 p = cc + Vec3(0.0f, 0.0f, float(gj) * 0.8f);
      box("metal", p + Vec3(0.0f, 0.35f, 0.0f), {1.9f, 0.1f, 0.8f}, true, 1, {0.6f, 0.62f, 0.65f});
      box("fabric", p + Vec3(0.0f, 0.45f, 0.0f), {1.8f, 0.1f, 0.75f}, false, 1, {0.8f, 0.82f, 0.8f});
    }
    return;
  }
  // Keeps both ends of the corridor free of obstacles. With a length of 40, only cells 4 to 37 go
  // on.
  if (gi < 4 || gi > length - 3) return;
  if (m == 6) {
    static const char* const mats[3] = {"plain", "metal", "ceil"};
    // Nine boxes piled in three layers of three: q / 3 is the layer and q % 3 the place across.
    // For q = 5 that is layer 1 at height 0.75 and z = 1.1.
    for (int q = 0; q < 9; ++q) {
      const Vec3 s(0.6f + float(h01(gi, q, 210)) * 1.2f, 0.4f + float(h01(gi, q, 211)) * 0.9f,
                   0.5f + float(h01(gi, q, 212)) * 0.9f);
      const Vec3 p = cc + Vec3((float(h01(gi, q, 213)) - 0.5f) * 1.6f, 0.2f + float(q / 3) * 0.55f,
                               -1.1f + float(q % 3) * 1.1f);
      box(mats[q % 3], p, s, false);
    }
    // The loose boxes don't collide. One block across the whole cell closes the corridor, whatever
    // sizes the hash gave them.
    _shape(cc + Vec3(0.0f, 1.3f, 0.0f), {2.0f, 2.6f, c});
    return;
  }
  const double j = h01(gi, 0, 214);
  // Props stand on one side of the corridor, chosen by its own hash, which leaves the other side
  // to pass by.
  const float side = h01(gi, 0, 215) < 0.5 ? -1.0f : 1.0f;
  if (m == 1 || m == 10) {
    if (j < 0.4) {
      box("metal", cc + Vec3(0.0f, 0.45f, side * 0.75f), {0.75f, 0.9f, 1.4f}, true, 1, {0.6f, 0.62f, 0.65f});
      box("fabric", cc + Vec3(0.0f, 0.92f, side * 0.75f), {0.7f, 0.04f, 1.3f}, false, 1, {0.85f, 0.88f, 0.85f});
    } else if (j < 0.7) {
      for (int q = 0; q < 3; ++q)
        box("plain", cc + Vec3(float(q) * 0.3f - 0.3f, 0.25f, side * (0.5f + float(q) * 0.3f)), Vec3(0.5f), true, 1,
            {0.55f, 0.5f, 0.42f});
    } else {
      box("metal", cc + Vec3(0.0f, 0.3f, side * 0.7f), {0.9f, 0.6f, 0.7f}, true, 1, {0.15f, 0.15f, 0.16f});
      cyl("pipe:plain", cc + Vec3(0.0f, 0.6f, side * 0.7f), cc + Vec3(0.0f, 0.63f, side * 0.7f), 0.3f);
    }
  } else if ((m == 3 || m == 9) && j < 0.5) {
    // Nothing is drawn here; the entry only records a place and a size in the chunk data.
    out.fallers.push_back({cc + Vec3(0.0f, 0.0f, side * 0.5f), {1.2f, 0.12f, 0.6f}});
  }
}

}  // namespace quorl
