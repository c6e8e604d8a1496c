/*
 * Draws a rectangle of a grid level as text and as an image, both from the same queries on the
 * level build. run() drives it: it reads the arguments, finds the level record, builds the level,
 * settles on a rectangle, prints the map and saves the picture. An edge is stored with the cell on
 * its west or north side, so both drawings also ask the cells just outside the rectangle for its
 * west and north borders.
 */
#include "explore/grid/br_map_dump.h"

#include "explore/levels/br_catalogue.h"

#include <cctype>
#include <charconv>
#include <ostream>

namespace quorl {

namespace {

// Accepts a whole string only: from_chars stops at the first foreign character, so "12x" reads 12
// but fails the end test. A leading plus sign or space is refused, and so is a number too large
// for int.
bool parse_int(std::string_view s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

char edge_char(BrEdge e, bool vertical) {
  switch (e) {
    case E_WALL:
      return vertical ? '|' : '-';
    case E_DOOR:
      return 'd';
    case E_CRAWL:
      return 'c';
    default:
      return ' ';
  }
}

Vec4 zone_color(BrZone z) {
  switch (z) {
    case Z_PILLAR: return {0.62f, 0.58f, 0.36f, 1};
    case Z_RED: return {0.6f, 0.08f, 0.06f, 1};
    case Z_MANILA: return {0.85f, 0.72f, 0.45f, 1};
    case Z_WHITE: return {0.85f, 0.85f, 0.82f, 1};
    case Z_HEAT: return {0.7f, 0.35f, 0.15f, 1};
    case Z_GEN: return {0.35f, 0.45f, 0.3f, 1};
    case Z_FACT: return {0.3f, 0.3f, 0.4f, 1};
    case Z_BEV: return {0.55f, 0.2f, 0.35f, 1};
    case Z_BRICK: return {0.5f, 0.3f, 0.25f, 1};
    case Z_STORE: return {0.4f, 0.55f, 0.7f, 1};
    case Z_DEEP: return {0.1f, 0.35f, 0.55f, 1};
    case Z_PIT: return {0.05f, 0.05f, 0.1f, 1};
    default: return {0.45f, 0.43f, 0.38f, 1};
  }
}

std::string file_safe(std::string_view id) {
  std::string s;
  // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be. The
  // id "!" becomes "_".
  for (char ch : id) s += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return s;
}

}  // namespace

std::optional<BrMapDump::Rect> BrMapDump::parse_rect(std::string_view s) {
  int v[4];
  for (int k = 0; k < 4; ++k) {
    const size_t comma = s.find(',');
    const bool last = k == 3;
    // The first three numbers need a comma after them and the fourth must have none, so "1,2,3"
    // fails at the third and "1,2,3,4,5" at the fourth.
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    if (!parse_int(last ? s : s.substr(0, comma), v[k])) return std::nullopt;
    if (!last) s.remove_prefix(comma + 1);
  }
  Rect r{v[0], v[1], v[2], v[3]};
  // Wide enough for any level, small enough that no product overflows.
  for (int x : v)
    if (x < -1000000 || x > 1000000) return std::nullopt;
  // Runs after the range test, so width() and height() subtract values within a million and cannot
  // overflow. Corners are inclusive: 0 to 511 is 512 cells and passes, 0 to 512 does not.
  if (r.gi0 > r.gi1 || r.gj0 > r.gj1 || r.width() > MAX_SIDE || r.height() > MAX_SIDE) return std::nullopt;
  return r;
}

char BrMapDump::zone_letter(BrZone z) {
  static constexpr char L[] = {'.', 'P', 'R', 'M', 'W', 'H', 'G', 'F', 'B', 'K', 'S', '~', 'O'};
  // The table is indexed by the enum value, so its order must follow BrZone, and a new zone needs
  // a letter here.
  return z <= Z_PIT ? L[z] : '?';
}

std::string BrMapDump::ascii(BrBuild& b, const Rect& r) {
  // Each cell is two characters (zone, lamp) and the edge to its east; under
  // each row of cells a row of south edges. The rectangle's west and north
  // borders come first.
  std::string s;
  const BrCell entry = b.entry_cell;
  // Two characters a cell plus a corner match the width of a cell row, so the columns line up: 25
  // cells give 76 characters in both.
  auto south_row = [&](int gj) {
    s += '+';
    for (int gi = r.gi0; gi <= r.gi1; ++gi) {
      const char c = edge_char(b.wall_s(gi, gj), false);
      s += c;
      s += c;
      s += '+';
    }
    s += '\n';
  };
  south_row(r.gj0 - 1);
  for (int gj = r.gj0; gj <= r.gj1; ++gj) {
    s += edge_char(b.wall_e(r.gi0 - 1, gj), true);
    for (int gi = r.gi0; gi <= r.gi1; ++gi) {
      if (!b.used(gi, gj)) {
        s += "##";
      } else {
        s += zone_letter(b.zone(gi, gj));
        const BrCellLight l = b.cell_light(gi, gj);
        char lamp = ' ';
        if (l.on) lamp = b.lit(gi, gj) == 255 ? '*' : (b.lit(gi, gj) == 128 ? 'f' : 'o');
        if (gi == entry.i && gj == entry.j && b.layout != BrBuild::Layout::CORRIDOR) lamp = '@';
        s += lamp;
      }
      s += edge_char(b.wall_e(gi, gj), true);
    }
    s += '\n';
    south_row(gj);
  }
  return s;
}

Image BrMapDump::image(BrBuild& b, const Rect& r) {
  Image img(r.width() * PX, r.height() * PX, Image::Format::RGBA8);
  img.fill({0, 0, 0, 1});
  const Vec4 wall{0.08f, 0.07f, 0.06f, 1}, door{0.2f, 0.85f, 0.3f, 1}, crawl{1.0f, 0.55f, 0.1f, 1};
  // An edge is two pixels thick and straddles the boundary, one pixel in each cell. With PX at 16
  // the opening starts 5 pixels in and is 6 long.
  auto edge_px = [&](BrEdge e, int x, int y, bool vertical) {
    if (e == E_OPEN) return;
    const Vec4 col = e == E_WALL ? wall : (e == E_DOOR ? door : crawl);
    // Openings are drawn as a coloured gap in the middle third of a wall.
    if (vertical) {
      img.fill_rect(x - 1, y, 2, PX, wall);
      if (e != E_WALL) img.fill_rect(x - 1, y + PX / 3, 2, PX - 2 * (PX / 3), col);
    } else {
      img.fill_rect(x, y - 1, PX, 2, wall);
      if (e != E_WALL) img.fill_rect(x + PX / 3, y - 1, PX - 2 * (PX / 3), 2, col);
    }
  };
  for (int gj = r.gj0; gj <= r.gj1; ++gj)
    for (int gi = r.gi0; gi <= r.gi1; ++gi) {
      const int x = (gi - r.gi0) * PX, y = (gj - r.gj0) * PX;
      if (!b.used(gi, gj)) continue;
      Vec4 c = zone_color(b.zone(gi, gj));
      // Sunk floors read darker.
      if (b.fy(gi, gj) < 0.0) c = Vec4(Vec3(c) * 0.7f, 1.0f);
      img.fill_rect(x, y, PX, PX, c);
      const BrCellLight l = b.cell_light(gi, gj);
      if (l.on) {
        // Dividing by the cell size gives the position in cells; less the cell index, it is the
        // fraction across this cell. A lamp at 0.5 lands on pixel 8 and its square covers 6 to 9.
        const int lx = int((l.pos.x / b.cell - gi) * PX), lz = int((l.pos.z / b.cell - gj) * PX);
        const bool flick = b.lit(gi, gj) == 128;
        img.fill_rect(x + lx - 2, y + lz - 2, 4, 4, flick ? Vec4(0.75f, 0.6f, 0.1f, 1) : Vec4(1.0f, 1.0f, 0.55f, 1));
      }
    }
  // Edges need a second pass: drawn along with the cells, the half lying in the next cell would be
  // painted over by that cell's fill.
  for (int gj = r.gj0; gj <= r.gj1; ++gj)
    for (int gi = r.gi0; gi <= r.gi1; ++gi) {
      const int x = (gi - r.gi0) * PX, y = (gj - r.gj0) * PX;
      edge_px(b.wall_e(gi, gj), x + PX, y, true);
      edge_px(b.wall_s(gi, gj), x, y + PX, false);
      if (gi == r.gi0) edge_px(b.wall_e(gi - 1, gj), x, y, true);
      if (gj == r.gj0) edge_px(b.wall_s(gi, gj - 1), x, y, false);
    }
  if (b.layout != BrBuild::Layout::CORRIDOR) {
    const int ex = b.entry_cell.i, ez = b.entry_cell.j;
    if (ex >= r.gi0 && ex <= r.gi1 && ez >= r.gj0 && ez <= r.gj1)
      img.fill_rect((ex - r.gi0) * PX + PX / 2 - 3, (ez - r.gj0) * PX + PX / 2 - 3, 6, 6, {0.1f, 0.5f, 1.0f, 1});
  }
  return img;
}

// Options may stand anywhere among the arguments. The first argument without a known prefix is the
// level id, the second is the rectangle, and a third is an error.
int BrMapDump::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: br_dump LEVEL_ID [GI0,GJ0,GI1,GJ1] [--png=PATH] [--run=0|1]";
  BrCatalogue cat;
  std::optional<std::string> id;
  std::optional<Rect> rect;
  std::string png;
  int run_setting = 0;
  for (const std::string& a : args) {
    if (a.rfind("--png=", 0) == 0) {
      png = a.substr(6);
    } else if (a.rfind("--run=", 0) == 0) {
      if (a != "--run=0" && a != "--run=1") {
        err << "malformed --run: expected --run=0 or --run=1\n";
        return 2;
      }
      run_setting = a.back() - '0';
    } else if (!id) {
      id = a;
    } else if (!rect) {
      rect = parse_rect(a);
      if (!rect) {
        err << "malformed rectangle: expected GI0,GJ0,GI1,GJ1 (whole cells, GI0 <= GI1, GJ0 <= GJ1, at most "
            << MAX_SIDE << " cells a side)\n";
        return 2;
      }
    } else {
      err << usage << "\n";
      return 2;
    }
  }
  if (!id) {
    err << usage << "\n";
    return 2;
  }
  BrLevel* rec = cat.find_mut(*id);
  if (!rec) {
    err << "unknown level id \"" << *id << "\": valid ids are " << cat.id_list() << "\n";
    return 2;
  }
  if (rec->gen.value_or("grid") != "grid") {
    err << "level \"" << *id << "\" is not a grid level: grid ids are";
    for (const auto& k : cat.order)
      if (cat.find(k)->gen.value_or("grid") == "grid") err << " " << k;
    err << "\n";
    return 2;
  }
  // The run length is applied to the catalogue record before that is copied into the shared level,
  // so the light map and the build both see the change.
  if (*id == "!") BrCatalogue::apply_run_length(*rec, run_setting);
  auto level = std::make_shared<const BrLevel>(*rec);
  BrBuild b(level, BrLightMap::make(*level, cat.index_of(*id), 1));
  if (!rect) {
    const BrCell e = level->layout == "corridor" ? BrCell{1, 0} : level->entry;
    // Gives 25 by 17 cells centred on the start cell, which makes an image of 400 by 272 pixels.
    rect = Rect{e.i - 12, e.j - 8, e.i + 12, e.j + 8};
  }
  out << *level->name << " \"" << *level->sub << "\" cells " << rect->gi0 << "," << rect->gj0 << " to " << rect->gi1
      << "," << rect->gj1 << "\n";
  out << "zones: . plain  P pillars  R red  M manila  W white  H heat  G generator  F conveyor  B ballroom  K brick  "
         "S store  ~ deep  O pit  ## unused\n";
  out << "edges: |- wall  d doorway  c crawl hole;  lamps: * lit  f flickering  o other light  @ entry\n";
  out << ascii(b, *rect);
  // An empty --png= also ends up with this default name.
  if (png.empty()) png = "br_dump_" + file_safe(*id) + ".png";
  Image img = image(b, *rect);
  if (!img.save_png(png).is_ok()) {
    err << "could not write " << png << "\n";
    return 1;
  }
  out << "saved " << png << "\n";
  return 0;
}

}  // namespace quorl
