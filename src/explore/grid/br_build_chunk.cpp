// The grid chunk build of BrBuild: floors, ceilings, the walls a chunk owns,
// decor, slabs and exits, with the exit pictures and the furniture that the
// decors and the outdoor generators share.
#include "explore/grid/br_build.h"
#include "explore/levels/br_grid_math.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quorl {

namespace {

constexpr Vec3 UP{0.0f, 1.0f, 0.0f};
constexpr Vec3 BLACK{0.0f};
constexpr Vec3 GREY{0.4f};

}  // namespace

// Cells answer for their own east and south edges only, so walls on the chunk's west and north
// borders come from the neighbouring chunks. Within a cell the order is floor, ceiling, walls,
// decor, and explicit lights reach only what is emitted after them, so changing the order changes
// the baked light.
void BrBuild::_gen_grid(BrKey k) {
  const int nt = displace ? 6 : 3;
  const float c = float(cell), base = float(BASE_Y);
  const double size = cell * CH;
  bool tall = false, any = false;
  for (int i = 0; i < CH; ++i)
    for (int j = 0; j < CH; ++j) {
      // Multiplying first keeps negative chunks right: chunk -1 covers cells -8 to -1.
      const int gi = k.first * CH + i, gj = k.second * CH + j;
      const float x0 = float(gi) * c, z0 = float(gj) * c, x1 = x0 + c, z1 = z0 + c;
      // Unused cells count here too; this only picks the height of the ceiling slab below.
      if (chh(gi, gj) > H + 0.1) tall = true;
      const bool u = used(gi, gj);
      if (u) {
        any = true;
        const BrZone z = zone(gi, gj);
        const float f = base + float(fy(gi, gj)), ct = base + float(chh(gi, gj));
        // An edge in any state but open darkens its side of the floor and ceiling to 0.74,
        // doorways included.
        auto shade = [](BrEdge e) { return e != E_OPEN ? 0.74f : 1.0f; };
        // A cell's north edge is stored as the south edge of the cell at gj - 1, and its west edge
        // as the east edge of the cell at gi - 1.
        const float sn = shade(wall_s(gi, gj - 1)), ss = shade(wall_s(gi, gj));
        const float sw = shade(wall_e(gi - 1, gj)), se = shade(wall_e(gi, gj));
        // The floor's rows run west to east, its columns north to south; the
        // ceiling's the other way round, so both face away from the room.
        grid(_zmat("floor", z), {x0, f, z0}, {x0, f, z1}, {x1, f, z1}, {x1, f, z0}, nt, nt, {sn, ss, sw, se});
        // The shade values swap in pairs along with the corners: here the first side runs west to
        // east, so sw and se come first.
        grid(_zmat("ceil", z), {x0, ct, z0}, {x1, ct, z0}, {x1, ct, z1}, {x0, ct, z1}, nt, nt, {sw, se, sn, ss});
        if (sunk) {
          // Sunk levels have floors at different heights, so each used cell gets its own slab. It
          // is 1.8 thick and centred 0.9 below f, which puts its top exactly at the floor.
          _shape({x0 + c / 2.0f, f - 0.9f, z0 + c / 2.0f}, {c, 1.8f, c});
          struct Nb {
            int di, dj;
            Vec3 n, mid;
          };
          // Each entry holds the step to a neighbour, the normal pointing back into this cell, and
          // the middle of the shared edge. Its y stays 0 because face takes the heights
          // separately.
          const Nb nbs[4] = {{1, 0, {-1, 0, 0}, {x1, 0, z0 + c / 2}},
                             {-1, 0, {1, 0, 0}, {x0, 0, z0 + c / 2}},
                             {0, 1, {0, 0, -1}, {x0 + c / 2, 0, z1}},
                             {0, -1, {0, 0, 1}, {x0 + c / 2, 0, z0}}};
          for (const Nb& nb : nbs) {
            if (!used(gi + nb.di, gj + nb.dj)) continue;
            const float f2 = base + float(fy(gi + nb.di, gj + nb.dj));
            // The lower cell draws the riser. With floors 1.2 m apart it spans f to f + 1.2, while
            // the higher cell fails this test, so the step is drawn once even across a chunk
            // border.
            if (f2 > f + 0.01f) face("floor", nb.n, nb.mid, c, f, f2, 2, 1, {1.0f, 1.0f, 0.8f, 1.0f});
          }
        }
      }
      // One top serves both edges: the highest ceiling among this cell and its east and south
      // neighbours. Heights of 2.75, 2.75 and 4 give 4 for both walls.
      const float top = float(std::max({chh(gi, gj), chh(gi + 1, gj), chh(gi, gj + 1)}));
      // This runs for unused cells as well, since a used neighbour still needs the wall between
      // them. The front belongs to the neighbour and the back to this cell, each with its own
      // material and its own used flag.
      if (const BrEdge e = wall_e(gi, gj); e != E_OPEN)
        _wall_edge(false, x1, z0, e, used(gi + 1, gj), u, wmat(gi + 1, gj), wmat(gi, gj), top);
      if (const BrEdge e = wall_s(gi, gj); e != E_OPEN)
        _wall_edge(true, z1, x0, e, used(gi, gj + 1), u, wmat(gi, gj + 1), wmat(gi, gj), top);
      if (u) _decor(gi, gj, x0, z0, zone(gi, gj));
    }
  if (any) {
    const float s = float(size);
    const float ox = float(k.first * size), oz = float(k.second * size);
    // The slab's top lies exactly at BASE_Y. Sunk levels skip it because it would close off the
    // lowered floors.
    if (!sunk) _shape({ox + s / 2, base - 0.25f, oz + s / 2}, {s, 0.5f, s});
    // With H at 2.75 the slab's underside is at 2.8, just above the usual ceiling; a tall chunk
    // raises it to 5.75.
    _shape({ox + s / 2, base + (tall ? 6.0f : float(H) + 0.3f), oz + s / 2}, {s, 0.5f, s});
  }
  _place_exits(k, size);
}

// A tag that matches no exit of this level is ignored, so callers need not check first.
void BrBuild::pt(std::string_view tag, const Vec3& pos, std::optional<float> r) {
  if (const std::optional<int> e = tag_exit(tag)) out.exits.push_back({pos, *e, r});
}

// An exit with a fixed position goes to the one chunk that contains it. The others are rolled per
// chunk from hashes, so rebuilding a chunk at the same epoch gives the same exits.
void BrBuild::_place_exits(BrKey k, double size) {
  std::set<std::pair<int, int>> taken;
  const float c = float(cell);
  for (size_t ei = 0; ei < _level->exits.size(); ++ei) {
    const BrExitDef& e = _level->exits[ei];
    const int idx = int(ei);
    if (e.at) {
      const Vec3 at = *e.at;
      // floor rather than a plain cast, so that x = -5 falls in chunk -1 and not in chunk 0.
      if (int(std::floor(at.x / size)) == k.first && int(std::floor(at.z / size)) == k.second) {
        const Vec3 o(at.x, float(BASE_Y) + at.y, at.z);
        _exit_visual(o, e.n, e);
        out.exits.push_back({o + e.n * 0.5f, idx, std::nullopt});
      }
      continue;
    }
    // This comes before the forced case, so a chance of zero keeps even the first exit out of
    // those chunks.
    if (e.p <= 0.0) continue;
    // The first exit skips the roll in three chunks near the origin, but it still has to find a
    // cell below.
    const bool forced = ei == 0 && ((k.first == 1 && k.second == -1) || (k.first == -1 && k.second == 1) ||
                                    (k.first == 0 && k.second == 1));
    // The chunk's first cell supplies the epoch, so raising it rerolls whether the exit appears.
    // The cell picks below do not use the epoch.
    if (!forced && !(h01(k.first, k.second, 60 + idx + ep(k.first * CH, k.second * CH)) < e.p)) continue;
    const bool floor_kind = e.kind == "hole" || e.kind == "stairs";
    // Up to ten cells are tried; if none fits, the chunk goes without this exit. Different exits
    // can draw the same cell: exit 0 at a = 7 and exit 1 at a = 0 both use salts 77 and 97, hence
    // the taken set.
    for (int a = 0; a < 10; ++a) {
      const int gi = k.first * CH + pick(h01(k.first, k.second, 70 + idx * 7 + a), CH);
      const int gj = k.second * CH + pick(h01(k.first, k.second, 90 + idx * 7 + a), CH);
      if (taken.count({gi, gj}) || !used(gi, gj) || _in_clear(gi, gj) || zone(gi, gj) != Z_NONE) continue;
      if (floor_kind) {
        const Vec3 o((float(gi) + 0.5f) * c, float(BASE_Y + fy(gi, gj)), (float(gj) + 0.5f) * c);
        _exit_visual(o, {0.0f, 0.0f, 1.0f}, e);
        out.exits.push_back({o, idx, std::nullopt});
      } else {
        // Passing a as the pick varies the wall along with the cell. A cell with no solid wall
        // uses up a try but is not marked taken.
        const std::optional<BrWallSpot> s = wall_spot(gi, gj, a);
        if (!s) continue;
        _exit_visual(s->pos, s->normal, e);
        out.exits.push_back({s->pos + s->normal * 0.6f, idx, std::nullopt});
      }
      taken.insert({gi, gj});
      break;
    }
  }
}

// Here o is on the floor at the wall. The frame reaches 0.09 out and the leaf 0.06, so the frame
// stands proud; none of these parts collide.
void BrBuild::_door(const Vec3& o, const Vec3& n, const Vec3& col, const Vec3& frame) {
  lbox("plain", o, n, {0.0f, 1.03f, 0.03f}, {0.95f, 2.06f, 0.06f}, false, col);
  lbox("metal", o, n, {-0.54f, 1.08f, 0.03f}, {0.12f, 2.16f, 0.12f}, false, frame);
  lbox("metal", o, n, {0.54f, 1.08f, 0.03f}, {0.12f, 2.16f, 0.12f}, false, frame);
  lbox("metal", o, n, {0.0f, 2.2f, 0.03f}, {1.2f, 0.12f, 0.12f}, false, frame);
  lbox("metal", o, n, {0.36f, 1.0f, 0.08f}, {0.05f, 0.14f, 0.05f}, false, {0.75f, 0.65f, 0.35f});
}

void BrBuild::_exit_visual(const Vec3& o, const Vec3& n, const BrExitDef& e) {
  const std::string& kind = e.kind;
  const Vec3 col = e.color;
  const Vec3 r = glm::cross(UP, n);
  // cyl takes world points, so this converts offsets along the wall, up and out into them.
  auto at = [&](float x, float y, float z) { return o + r * x + Vec3(0.0f, y, 0.0f) + n * z; };
  if (kind == "hole" || kind == "stairs") {
    box("plain", o + Vec3(0.0f, 0.01f, 0.0f), {1.8f, 0.02f, 1.8f}, false, 1, BLACK);
    // The strips rest on top of the black sheet, from 0.02 to 0.03, so the surfaces do not
    // coincide. Their grey falls from 0.3 to 0.1 along x.
    const float xs[3] = {-0.6f, -0.3f, 0.0f};
    for (int q = 0; q < 3; ++q)
      box("plain", o + Vec3(xs[q], 0.025f, 0.0f), {0.28f, 0.01f, 1.6f}, false, 1, Vec3(0.3f - 0.1f * float(q)));
    // Rails 0.5 m high from post to post.
    for (float z : {-0.95f, 0.95f}) {
      box("metal", o + Vec3(0.0f, 0.48f, z), {1.8f, 0.04f, 0.04f}, false, 1, GREY);
      for (float x : {-0.9f, 0.9f}) box("metal", o + Vec3(x, 0.24f, z), {0.04f, 0.48f, 0.04f}, false, 1, GREY);
    }
  } else if (kind == "noclip") {
    lbox("glitch", o, n, {0.0f, 1.1f, 0.02f}, {1.2f, 2.2f, 0.03f});
  } else if (kind == "manila" || kind == "none") {
    // an interaction point with nothing to show
  } else if (kind == "elevator") {
    // Two leaves 0.58 wide centred at -0.3 and 0.3 leave a 0.02 gap between them.
    lbox("metal", o, n, {-0.3f, 1.05f, 0.03f}, {0.58f, 2.1f, 0.04f}, false, col);
    lbox("metal", o, n, {0.3f, 1.05f, 0.03f}, {0.58f, 2.1f, 0.04f}, false, col * 0.9f);
    lbox("metal", o, n, {0.0f, 2.2f, 0.04f}, {1.4f, 0.16f, 0.08f}, false, col * 0.7f);
    for (float x : {-0.68f, 0.68f}) lbox("metal", o, n, {x, 1.1f, 0.04f}, {0.12f, 2.2f, 0.08f}, false, col * 0.7f);
    lbox("glow", o, n, {0.86f, 1.15f, 0.04f}, {0.08f, 0.12f, 0.03f}, false, {1.0f, 0.7f, 0.2f});
    if (e.cage) {
      const Vec3 bar(0.85f, 0.5f, 0.3f);
      for (int q = 0; q < 7; ++q) {
        const float x = -0.6f + 0.2f * float(q);
        cyl("pipe:metal", at(x, 0.0f, 0.1f), at(x, 2.1f, 0.1f), 0.012f, bar);
      }
      // The bars span the grille's 1.2 x 2.1 m edge to edge, both ways.
      for (int q = 0; q < 4; ++q) {
        const float y = 0.7f * float(q);
        cyl("pipe:metal", at(-0.6f, y, 0.1f), at(0.6f, y, 0.1f), 0.012f, bar);
      }
    }
  } else if (kind == "light") {
    _door(o, n, {0.01f, 0.01f, 0.015f}, col);
    lbox("glow", o, n, {0.0f, 1.03f, 0.07f}, {0.9f, 2.02f, 0.02f}, false, e.glow);
  } else if (kind == "window") {
    lbox("metal", o, n, {0.0f, 1.5f, 0.03f}, {1.9f, 1.2f, 0.06f}, false, GREY);
    lbox("glow", o, n, {0.0f, 1.5f, 0.07f}, {1.75f, 1.05f, 0.02f}, false, {1.0f, 0.97f, 0.85f});
    // Added after the window's own boxes, so it lights only what is emitted later; in a grid chunk
    // that means the exits placed after this one.
    lights.emplace_back(o + n * 0.6f + Vec3(0.0f, 1.5f, 0.0f), Vec4(1.0f, 0.95f, 0.8f, 1.0f) * 4.0f);
  } else if (kind == "bookshelf") {
    lbox("wood", o, n, {0.0f, 1.05f, 0.18f}, {1.5f, 2.1f, 0.36f}, true, {0.45f, 0.3f, 0.18f});
    // The books sit 0.01 in front of the case, whose front is at 0.36, to avoid flickering between
    // coplanar surfaces.
    for (float y : {0.42f, 0.88f, 1.34f, 1.80f}) ldecal("books", o, n, {0.0f, y, 0.37f}, 1.36f, 0.36f);
  } else if (kind == "party") {
    _door(o, n, {0.75f, 0.65f, 0.3f}, {0.5f, 0.42f, 0.2f});
    ldecal("smiley", o, n, {-1.1f, 1.5f, 0.02f}, 0.6f, 0.6f);
    // Tied to the floor, the string reaches up to the balloon's bottom.
    const Vec3 foot = o + n * 0.35f + r * 0.75f, bp = foot + Vec3(0.0f, 2.1f, 0.0f);
    ball("ball:balloon", bp, {0.3f, 0.36f, 0.3f}, {0.9f, 0.05f, 0.05f});
    cyl("pipe:plain", foot, bp - Vec3(0.0f, 0.18f, 0.0f), 0.004f);
  } else if (kind == "fire") {
    _door(o, n, {0.55f, 0.6f, 0.58f}, {0.4f, 0.4f, 0.4f});
    lbox("metal", o, n, {0.0f, 1.0f, 0.1f}, {0.8f, 0.07f, 0.05f});
    ldecal("fire", o, n, {0.0f, 2.45f, 0.04f}, 0.7f, 0.32f, true);
  } else if (kind == "pit") {
    box("plain", o + Vec3(0.0f, 0.01f, 0.0f), {1.6f, 0.02f, 1.6f}, false, 1, BLACK);
  } else {
    _door(o, n, col, e.frame_color());
    if (e.sign) ldecal("exit", o, n, {0.0f, 2.48f, 0.04f}, 0.62f, 0.3f, true);
  }
}

void BrBuild::crate(const Vec3& c, float s, const Vec3& tint) {
  box("wood", c + Vec3(0.0f, s / 2.0f, 0.0f), Vec3(s), true, 1, tint);
}

void BrBuild::shelf(const Vec3& o, const Vec3& n, float w) {
  const float heights[4] = {0.25f, 0.77f, 1.29f, 1.81f};
  for (float y : heights) lbox("metal", o, n, {0.0f, y, 0.22f}, {w, 0.04f, 0.42f}, false, {0.5f, 0.52f, 0.55f});
  for (float x : {-w / 2.0f, w / 2.0f})
    lbox("metal", o, n, {x, 0.95f, 0.22f}, {0.05f, 1.9f, 0.42f}, false, {0.4f, 0.42f, 0.45f});
  // One box stands in for the whole shelf. Boxes follow the world axes, so the width goes along x
  // when the wall faces z and along z otherwise; n must therefore be axis-aligned.
  _shape(o + n * 0.22f + Vec3(0.0f, 0.95f, 0.0f), std::abs(n.z) > 0.5f ? Vec3(w, 1.9f, 0.42f) : Vec3(0.42f, 1.9f, w));
  for (int b = 0; b < 5; ++b) {
    // Hashing the position gives a shelf the same goods on every build.
    if (!(h01(int64_t(o.x * 7.0f) + b, int64_t(o.z * 7.0f), 51) < 0.6)) continue;
    const float bs = 0.16f + 0.14f * float(h01(int64_t(o.x * 9.0f) + b, int64_t(o.z * 9.0f), 52));
    // Goods stand on the board's upper face, 0.02 above its centre. Since b % 3 never reaches 3,
    // the top board stays empty; b = 4 lands on the board at 0.77.
    const float y = heights[b % 3] + 0.02f + bs / 2.0f;
    lbox(b % 2 == 0 ? "wood" : "metal", o, n, {float(b - 2) * w * 0.19f, y, 0.22f}, {bs * 1.3f, bs, bs}, false,
         {0.6f, 0.5f, 0.4f});
  }
}

void BrBuild::drum(const Vec3& c, const Vec3& tint) {
  cyl("pipe:metal", c, c + Vec3(0.0f, 0.88f, 0.0f), 0.29f, tint);
  _shape(c + Vec3(0.0f, 0.44f, 0.0f), {0.5f, 0.88f, 0.5f});
}

void BrBuild::table(const Vec3& c, const Vec3& s, const std::string& mat, const Vec3& tint) {
  box(mat, c + Vec3(0.0f, s.y - 0.03f, 0.0f), {s.x, 0.06f, s.z}, false, 1, tint);
  // Legs end at the underside of the top: a table 0.75 high has legs of 0.69 and a top 0.06 thick.
  const float lx = s.x / 2.0f - 0.09f, lz = s.z / 2.0f - 0.09f, lh = s.y - 0.06f;
  for (float x : {-lx, lx})
    for (float z : {-lz, lz}) box(mat, c + Vec3(x, lh / 2.0f, z), {0.06f, lh, 0.06f}, false, 1, tint * 0.8f);
  // The collision box fills the whole volume, so the space under the table is blocked too.
  _shape(c + Vec3(0.0f, s.y / 2.0f, 0.0f), s);
}

void BrBuild::sofa(const Vec3& o, const Vec3& n, float w, const Vec3& tint) {
  // Only the seat block collides; the back and arms are added without collision.
  lbox("fabric", o, n, {0.0f, 0.22f, 0.45f}, {w, 0.44f, 0.9f}, true, tint);
  lbox("fabric", o, n, {0.0f, 0.62f, 0.12f}, {w, 0.5f, 0.24f}, false, tint * 0.9f);
  for (float x : {-(w / 2.0f - 0.1f), w / 2.0f - 0.1f})
    lbox("fabric", o, n, {x, 0.42f, 0.45f}, {0.2f, 0.36f, 0.9f}, false, tint * 0.85f);
}

}  // namespace quorl
