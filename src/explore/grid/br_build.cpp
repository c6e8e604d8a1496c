/*
 * Decides what each cell of a grid level is: its zone, the edges to its neighbours, its floor
 * height and its lamp. The answers come from hashes of the cell's coordinates and the level's
 * settings, so cells can be asked in any order and nothing has to be generated beforehand. Zones
 * come first, edges are built on zones and on which cells are in use, and walking and sight tests
 * read the edges. Zones, edges and lights are cached on first use, so even a query changes the
 * object.
 */
#include "explore/grid/br_build.h"

#include "explore/levels/br_grid_math.h"

#include <cmath>
#include <cstdlib>

namespace quorl {

namespace {

BrBuild::Layout parse_layout(std::string_view s) {
  using L = BrBuild::Layout;
  if (s == "rooms") return L::ROOMS;
  if (s == "maze") return L::MAZE;
  if (s == "cave") return L::CAVE;
  if (s == "halls") return L::HALLS;
  if (s == "corridor") return L::CORRIDOR;
  if (s == "out") return L::OUT;
  // An unknown or empty name ends up as regions, so a level with a mistyped layout still builds.
  return L::REGIONS;
}

BrBuild::Decor parse_decor(std::string_view s) {
  using D = BrBuild::Decor;
  static constexpr std::pair<std::string_view, D> names[] = {
      {"lobby", D::LOBBY},   {"party", D::PARTY},   {"garage", D::GARAGE}, {"pipes", D::PIPES},
      {"station", D::STATION}, {"office", D::OFFICE}, {"hotel", D::HOTEL},   {"boiler", D::BOILER},
      {"cave", D::CAVE},     {"pool", D::POOL},     {"hospital", D::HOSPITAL}};
  for (const auto& [n, d] : names)
    if (n == s) return d;
  return D::NONE;
}

// These zones are single cells with one door, whose side _edge picks.
bool single_door(BrZone z) { return z == Z_MANILA || z == Z_STORE; }

}  // namespace

BrBuild::BrBuild(std::shared_ptr<const BrLevel> level, std::shared_ptr<const BrLightMap> lmap, BrEpochs eps)
    : _level(std::move(level)), _lmap(std::move(lmap)), _eps(eps.size() * 2 + 16), _noise(11) {
  // A missing level becomes a default one, so the later reads through _level need no test.
  if (!_level) _level = std::make_shared<const BrLevel>();
  const BrLevel& l = *_level;
  // Positions are divided by the cell size, so zero or less is replaced.
  cell = l.cell > 0.0 ? l.cell : 3.2;
  H = l.h;
  layout = parse_layout(l.layout);
  decor = parse_decor(l.decor);
  bake = l.bake;
  lcol = l.lcol.value_or(Vec3(1.0f));
  lcol2 = l.lamp_color2();
  amb = l.amb.value_or(Vec3(0.03f));
  // Caves count as lit even with p_lit at 0, because _cell_light places their lamps by hash and
  // not from the light map.
  has_lights = l.p_lit.value_or(0.8) > 0.0 || decor == Decor::CAVE;
  displace = layout == Layout::CAVE;
  shift = l.shift;
  sunk = l.sunk;
  entry_cell = l.entry;
  length = l.corridor_length();
  for (const auto& [k, v] : eps) _eps.insert(k.first, k.second, v);
  // One fractal generator for the 2D and 3D lookups of the builders.
  _noise.frequency = 1.0f;
  _noise.octaves = 5;
  _noise.lacunarity = 2.0f;
  _noise.gain = 0.5f;
  for (size_t i = 0; i < l.exits.size(); ++i) {
    if (!l.exits[i].tag) continue;
    bool replaced = false;
    for (auto& t : _tags)
      if (t.first == *l.exits[i].tag) {
        t.second = static_cast<int>(i);  // a later entry with the same tag wins
        replaced = true;
      }
    if (!replaced) _tags.emplace_back(*l.exits[i].tag, static_cast<int>(i));
  }
}

double BrBuild::h01(int64_t a, int64_t b, int64_t c) { return quorl::h01(a, b, c); }

int64_t BrBuild::ep(int gi, int gj) const {
  if (!shift) return 0;
  const int* e = _eps.find(floor_div(gi, CH), floor_div(gj, CH));
  // The factor keeps the hash salts of different epochs apart: salts 300 to 304 become 1277 to
  // 1281 in epoch 1. A chunk without an entry counts as epoch 0.
  return e ? int64_t(*e) * 977 : 0;
}

int BrBuild::lit(int gi, int gj) const {
  if (!_lmap) return 0;
  // The light map is a tile of LT by LT cells repeated over the level. Without a map each cell
  // reads 0, which means no lamp.
  return _lmap->state(int(mod(gi, LT)), int(mod(gj, LT)));
}

int BrBuild::lvar(int gi, int gj) const {
  if (!_lmap) return 0;
  return _lmap->variant(int(mod(gi, LT)), int(mod(gj, LT)));
}

std::optional<int> BrBuild::tag_exit(std::string_view tag) const {
  for (const auto& t : _tags)
    if (t.first == tag) return t.second;
  return std::nullopt;
}

bool BrBuild::_in_clear(int gi, int gj) const {
  // The entry cell and the eight around it are kept open and free of hazards by the callers.
  return std::abs(gi - entry_cell.i) <= 1 && std::abs(gj - entry_cell.j) <= 1;
}

bool BrBuild::used(int gi, int gj) {
  switch (layout) {
    case Layout::HALLS:
      // Halls run along each fourth row and each sixth column. Calling zone here cannot loop back,
      // as _zone does not ask used.
      return mod(gj, 4) == 0 || mod(gi, 6) == 0 || zone(gi, gj) == Z_BEV;
    case Layout::CORRIDOR: {
      if (gi < 0 || gi > length) return false;
      if (gj == 0) return true;
      // Each stretch of 12 cells has one side room of three cells, on alternating sides: cells 5
      // to 7 have it at gj = -1, cells 17 to 19 at gj = 1.
      const int64_t m = mod(gi, 12);
      if (m < 5 || m > 7) return false;
      return gj == (mod(floor_div(gi, 12), 2) == 0 ? -1 : 1);
    }
    default:
      return true;
  }
}

int BrBuild::_region(int gi, int gj) const {
  // The hash takes the chunk and not the cell, so a whole chunk shares one region. Region 0, for
  // values from 0.56 up, keeps the level's own wall settings.
  const double h = h01(floor_div(gi, CH), floor_div(gj, CH), 77 + ep(gi, gj));
  if (h < 0.2) return 1;
  if (h < 0.42) return 2;
  if (h < 0.56) return 3;
  return 0;
}

BrZone BrBuild::zone(int gi, int gj) {
  if (const BrZone* z = _zc.find(gi, gj)) return *z;
  return _zc.insert(gi, gj, _zone(gi, gj));
}

BrZone BrBuild::_zone(int gi, int gj) {
  const int64_t bx = floor_div(gi, CH), by = floor_div(gj, CH);
  const int64_t e = ep(gi, gj);
  const double hb = h01(bx, by, 300 + e);
  // The block at the origin is kept free of the special zones that test this.
  const bool near = bx == 0 && by == 0;
  const int64_t li = mod(gi, CH), lj = mod(gj, CH);
  switch (decor) {
    case Decor::LOBBY: {
      const bool manila = h01(bx, by, 303 + e) < 0.22 || (by == 0 && (bx == 1 || bx == -1));
      // Both offsets are hashed from the block, so at most one cell of it matches. The blocks next
      // to the origin along x always have such a cell; elsewhere the chance is 0.22.
      if (manila && li == 2 + pick(h01(bx, by, 301 + e), 4) && lj == 2 + pick(h01(bx, by, 302 + e), 4))
        return Z_MANILA;
      if (h01(bx, by, 304 + e) < 0.08 && !near && li >= 2 && li <= 5 && lj >= 2 && lj <= 5) return Z_RED;
      return _region(gi, gj) == 1 ? Z_PILLAR : Z_NONE;
    }
    case Decor::PARTY:
      return _region(gi, gj) == 1 ? Z_PILLAR : Z_NONE;
    case Decor::GARAGE:
      if (hb < 0.16 && !near) return Z_WHITE;
      // This hash leaves the epoch out, so these cells stay where they are when a chunk shifts,
      // unless the zone above covers them.
      if (h01(gi, gj, 305) < 0.05 && !_in_clear(gi, gj)) return Z_STORE;
      return Z_NONE;
    case Decor::PIPES:
      if (h01(bx, by, 306) < 0.15 && !near) return Z_HEAT;
      return hb < 0.4 ? Z_BRICK : Z_NONE;
    case Decor::STATION:
      if (near) return Z_NONE;
      if (hb < 0.14) return Z_GEN;
      if (hb < 0.24) return Z_FACT;
      return Z_NONE;
    case Decor::HOTEL: {
      // The hall cells are ruled out first, which leaves rooms of 5 by 3 cells between them. Room
      // (1, 0), cells 7 to 11 by 1 to 3, is always Z_BEV.
      if (mod(gi, 6) == 0 || mod(gj, 4) == 0) return Z_NONE;
      const int64_t hx = floor_div(gi, 6), hy = floor_div(gj, 4);
      return (h01(hx, hy, 307) < 0.1 || (hx == 1 && hy == 0)) ? Z_BEV : Z_NONE;
    }
    case Decor::POOL:
      // Pits are tested per cell before the block zones, so one may lie within either of them;
      // pillars in turn win over deep water.
      if (h01(gi, gj, 309) < 0.012 && !_in_clear(gi, gj)) return Z_PIT;
      if (hb < 0.25) return Z_PILLAR;
      if (h01(bx, by, 308) < 0.4 && li >= 1 && li <= 6 && lj >= 1 && lj <= 6 && !near) return Z_DEEP;
      return Z_NONE;
    default:
      return Z_NONE;
  }
}

double BrBuild::fy(int gi, int gj) {
  if (!sunk) return 0.0;
  const BrZone z = zone(gi, gj);
  // The zone depths come before the entry test; _zone already keeps both zones away from the entry
  // cells or the origin block.
  if (z == Z_DEEP) return -0.75;
  if (z == Z_PIT) return -0.9;
  if (_in_clear(gi, gj)) return 0.0;
  // The hash takes pairs of cells, so the sunken floor comes in patches of 2 by 2.
  return h01(floor_div(gi, 2), floor_div(gj, 2), 310) < 0.45 ? -0.35 : 0.0;
}

double BrBuild::chh(int gi, int gj) { return zone(gi, gj) == Z_BEV ? 5.6 : H; }

BrEdge BrBuild::wall_e(int gi, int gj) {
  if (const BrEdge* e = _we.find(gi, gj)) return *e;
  return _we.insert(gi, gj, _edge(gi, gj, true));
}

BrEdge BrBuild::wall_s(int gi, int gj) {
  if (const BrEdge* e = _ws.find(gi, gj)) return *e;
  return _ws.insert(gi, gj, _edge(gi, gj, false));
}

// An edge belongs to the cell west or north of it, and the other two sides of a cell are asked
// from its neighbours. The order of the tests matters: unused cells, fixed layouts and special
// zones decide before the random walls.
BrEdge BrBuild::_edge(int gi, int gj, bool east) {
  const int gi2 = east ? gi + 1 : gi, gj2 = east ? gj : gj + 1;
  // Added to the salts below, this gives the east and the south edge of a cell separate rolls.
  const int s = east ? 1 : 2;
  const bool ua = used(gi, gj), ub = used(gi2, gj2);
  if (!ua && !ub) return E_OPEN;
  if (ua != ub) return E_WALL;
  if (layout == Layout::CORRIDOR) {
    if (east) return E_OPEN;
    const int64_t m = mod(gi, 12);
    // A side room has doors at its first and last cell and a wall at the middle one.
    return (m == 5 || m == 7) ? E_DOOR : E_WALL;
  }
  const BrZone za = zone(gi, gj), zb = zone(gi2, gj2);
  if (layout == Layout::HALLS) {
    if (za == Z_BEV || zb == Z_BEV) {
      if (za == zb) return E_OPEN;
      // The room opens to the halls at its north and south sides, in the column three cells past a
      // hall.
      return (!east && mod(gi, 6) == 3) ? E_DOOR : E_WALL;
    }
    return E_OPEN;
  }
  if (single_door(za)) {
    // The door side is 0 east, 1 south, 2 west, 3 north. The first two are edges of this cell; the
    // others are found below, when the room is the second cell. With d = 2 the door shows up in
    // the east edge of the cell to the west.
    const int d = pick(h01(gi, gj, 311), 4);
    return ((d == 0 && east) || (d == 1 && !east)) ? E_DOOR : E_WALL;
  }
  if (single_door(zb)) {
    const int d = pick(h01(gi2, gj2, 311), 4);
    return ((d == 2 && east) || (d == 3 && !east)) ? E_DOOR : E_WALL;
  }
  if ((za == Z_RED) != (zb == Z_RED)) return hl(gi, gj, 20 + s) < 0.3 ? E_DOOR : E_WALL;
  // This comes after the special rooms, so their walls hold even next to the entry.
  if (_in_clear(gi, gj) && _in_clear(gi2, gj2)) return E_OPEN;
  const double r = hl(gi, gj, s);
  double pw = _level->pw, pd = _level->pd;
  const double crawl = _level->crawl;
  if (layout == Layout::REGIONS) {
    switch (_region(gi, gj)) {
      case 1:
        pw = 0.05;
        break;
      case 2:
        pw = 0.6;
        pd = 0.4;
        break;
      case 3:
        pw = east ? 0.78 : 0.1;
        pd = 0.3;
        break;
      default:
        break;
    }
    if (za == Z_RED) pw = 0.2;
  } else if (layout == Layout::MAZE || layout == Layout::CAVE) {
    // One roll with the fixed salt 1 serves both edges, so exactly one of east and south is open
    // in each cell and none is sealed in. With a separate roll per edge some cells could be closed
    // on all sides. The loops setting opens further edges.
    const bool open_east = hl(gi, gj, 1) < 0.5;
    if ((east && open_east) || (!east && !open_east) || hl(gi, gj, 8 + s) < _level->loops) return E_OPEN;
    return hl(gi, gj, 30 + s) < crawl ? E_CRAWL : E_WALL;
  } else {
    if (za == Z_WHITE) {
      pw = east ? 0.8 : 0.08;
      pd = 0.3;
    } else if (za == Z_GEN || za == Z_FACT || za == Z_PILLAR || za == Z_DEEP) {
      pw = 0.05;
    }
  }
  // Two rolls decide: the first whether there is a wall, the second whether it has a door. In
  // region 2, with 0.6 and 0.4, about 40% of the edges are open, 24% have a door or crawl hole and
  // 36% are solid.
  if (r >= pw) return E_OPEN;
  if (hl(gi, gj, 4 + s) < pd) return hl(gi, gj, 30 + s) < crawl ? E_CRAWL : E_DOOR;
  return E_WALL;
}

BrCellLight BrBuild::cell_light(int gi, int gj) {
  if (const BrCellLight* c = _cl.find(gi, gj)) return *c;
  return _cl.insert(gi, gj, _cell_light(gi, gj));
}

BrCellLight BrBuild::_cell_light(int gi, int gj) {
  if (!used(gi, gj)) return {};
  const float c = float(cell);
  const float cx = (float(gi) + 0.5f) * c, cz = (float(gj) + 0.5f) * c;
  const float base = float(BASE_Y);
  const BrZone z = zone(gi, gj);
  // This lamp does not depend on the light map, so the room is lit even where the map is dark.
  if (z == Z_MANILA) return {true, {cx, base + float(H) - 0.5f, cz}, {0.6f, 0.3f, 0.09f}, 0.0f};
  if (decor == Decor::CAVE) {
    if (h01(gi, gj, 41) >= 0.17) return {};
    static constexpr float COLS[3][3] = {{0.15f, 0.4f, 1.0f}, {0.2f, 1.0f, 0.4f}, {1.0f, 0.12f, 0.1f}};
    // The factor 2.99 keeps the index within the three colours: 0.9 gives 2.69, so 2, and even 1.0
    // stays at 2.
    const int k = int(h01(gi, gj, 42) * 2.99);
    const Vec3 col = Vec3(COLS[k][0], COLS[k][1], COLS[k][2]) * 0.13f;
    return {true,
            {cx + float((h01(gi, gj, 43) - 0.5) * cell * 0.6), base + 0.4f,
             cz + float((h01(gi, gj, 44) - 0.5) * cell * 0.6)},
            col,
            0.0f};
  }
  if (z == Z_BEV) {
    // One lamp serves the whole room, placed from a single cell so that it is not repeated in the
    // others.
    if (mod(gi, 6) == 3 && mod(gj, 4) == 2) return {true, {cx, base + 4.3f, cz - c / 2.0f}, {3.4f, 2.6f, 1.5f}, 0.0f};
    return {};
  }
  const int st = lit(gi, gj);
  if (st == 0) return {};
  // States below 200 burn at 0.6. A red zone halves that again, to 0.3, and replaces the level's
  // colour.
  float k = st < 200 ? 0.6f : 1.0f;
  Vec3 col = lvar(gi, gj) > 0 ? lcol2 : lcol;
  if (z == Z_RED) {
    col = Vec3(1.0f, 0.1f, 0.07f);
    k *= 0.5f;
  }
  if (decor == Decor::HOTEL) {
    // Wall lamps: in a hall along z they sit near the cell's west side, elsewhere near its north
    // side.
    if (mod(gi, 6) == 0 && mod(gj, 4) != 0) return {true, {float(gi) * c + 0.3f, base + 1.9f, cz}, col * k, 0.0f};
    return {true, {cx, base + 1.9f, float(gj) * c + 0.3f}, col * k, 0.0f};
  }
  if (decor == Decor::POOL) return {true, {cx, base + float(H) - 0.7f, cz}, col * k, 0.0f};
  return {true, {(float(gi) + 0.4f) * c, base + float(H) - 0.05f, cz}, col * k, 1.0f};
}

Vec3 BrBuild::entry_pos() const {
  const float c = float(cell);
  // The corridor ignores the entry cell and starts in the middle of cell (1, 0): with a cell of
  // 3.2 that is x = 4.8, z = 1.6.
  if (layout == Layout::CORRIDOR) return {1.5f * c, float(BASE_Y + 0.1), 0.5f * c};
  return {(float(entry_cell.i) + 0.5f) * c, float(BASE_Y + 0.1), (float(entry_cell.j) + 0.5f) * c};
}

// Takes one step along one axis; a diagonal or a longer step is refused. West and north edges are
// read from the neighbour that owns them, and crawl holes do not count as passable.
bool BrBuild::passable(int gi, int gj, int dx, int dy) {
  if (std::abs(dx) + std::abs(dy) != 1) return false;
  if (!used(gi + dx, gj + dy)) return false;
  BrEdge e;
  if (dx == 1)
    e = wall_e(gi, gj);
  else if (dx == -1)
    e = wall_e(gi - 1, gj);
  else if (dy == 1)
    e = wall_s(gi, gj);
  else
    e = wall_s(gi, gj - 1);
  return e == E_OPEN || e == E_DOOR;
}

bool BrBuild::_opening(BrEdge e, double frac, double y) const {
  // Openings are centred on the edge: with a cell of 3.2 a door spans 1.05 to 2.15 and lets sight
  // through below 2.1 above the base.
  const double off = std::abs(frac - cell / 2.0);
  if (e == E_DOOR) return off < 0.55 && y < BASE_Y + 2.1;
  if (e == E_CRAWL) return off < 0.45 && y < BASE_Y + 1.3;
  return e == E_OPEN;
}

// Walks the grid from the lamp to the point, one cell border at a time, and fails at the first
// edge that blocks the line. Floors and ceilings are not tested.
bool BrBuild::vis(double lx, double ly, double lz, double px, double py, double pz) {
  if (!std::isfinite(lx) || !std::isfinite(lz) || !std::isfinite(px) || !std::isfinite(pz) || !std::isfinite(ly) ||
      !std::isfinite(py))
    return false;
  const double x0 = lx / cell, z0 = lz / cell, x1 = px / cell, z1 = pz / cell;
  int ix = int(std::floor(x0)), iz = int(std::floor(z0));
  // The line crosses exactly this many borders, so the count ends the walk without comparing
  // fractions. Within one cell nothing can block it.
  const int n = std::abs(int(std::floor(x1)) - ix) + std::abs(int(std::floor(z1)) - iz);
  if (n == 0) return true;
  const double dx = x1 - x0, dz = z1 - z0;
  const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
  // The huge values stand for an axis the line never crosses, so the other axis always comes
  // first.
  double tx = 1000000000.0, ddx = 1000000000.0, tz = 1000000000.0, ddz = 1000000000.0;
  if (std::abs(dx) > 0.000001) {
    ddx = 1.0 / std::abs(dx);
    // The fraction of the line at which the first border is met. From x0 = 0.25 to x1 = 2.25 that
    // is 0.75 / 2 = 0.375, and the next border follows 0.5 later, at 0.875.
    tx = ((sx > 0 ? ix + 1 : ix) - x0) / dx;
  }
  if (std::abs(dz) > 0.000001) {
    ddz = 1.0 / std::abs(dz);
    tz = ((sz > 0 ? iz + 1 : iz) - z0) / dz;
  }
  for (int k = 0; k < n; ++k) {
    if (tx < tz) {
      const BrEdge e = sx > 0 ? wall_e(ix, iz) : wall_e(ix - 1, iz);
      if (e != E_OPEN) {
        if (e == E_WALL) return false;
        // Where the line crosses the edge, measured from the cell's corner in world units, as
        // _opening expects; the height is interpolated by the same fraction.
        const double frac = (z0 + dz * tx - iz) * cell;
        if (!_opening(e, frac, ly + (py - ly) * tx)) return false;
      }
      ix += sx;
      tx += ddx;
    } else {
      const BrEdge e = sz > 0 ? wall_s(ix, iz) : wall_s(ix, iz - 1);
      if (e != E_OPEN) {
        if (e == E_WALL) return false;
        const double frac = (x0 + dx * tz - ix) * cell;
        if (!_opening(e, frac, ly + (py - ly) * tz)) return false;
      }
      iz += sz;
      tz += ddz;
    }
  }
  return true;
}

// Collects the solid walls of the cell in a fixed order, each with a spot 0.09 in front of it and
// the direction into the room. The same pick therefore gives the same wall: with two walls, pick 5
// takes the second. A cell without a solid wall gives nothing.
std::optional<BrWallSpot> BrBuild::wall_spot(int gi, int gj, int pick) {
  BrWallSpot cand[4];
  int count = 0;
  const float c = float(cell);
  const float f = float(BASE_Y + fy(gi, gj));
  if (wall_s(gi, gj) == E_WALL) cand[count++] = {{(gi + 0.5f) * c, f, (gj + 1) * c - 0.09f}, {0, 0, -1}};
  if (wall_s(gi, gj - 1) == E_WALL) cand[count++] = {{(gi + 0.5f) * c, f, gj * c + 0.09f}, {0, 0, 1}};
  if (wall_e(gi, gj) == E_WALL) cand[count++] = {{(gi + 1) * c - 0.09f, f, (gj + 0.5f) * c}, {-1, 0, 0}};
  if (wall_e(gi - 1, gj) == E_WALL) cand[count++] = {{gi * c + 0.09f, f, (gj + 0.5f) * c}, {1, 0, 0}};
  if (count == 0) return std::nullopt;
  return cand[mod(pick, count)];
}

}  // namespace quorl
