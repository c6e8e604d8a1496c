// Decor by zone: hot pipes, the hospital barricade, room numbers, tagged
// points and what a cell without a solid wall keeps.
#include "explore/grid/br_build.h"
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_grid_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>

using namespace quorl;

namespace {

constexpr float B = float(BrBuild::BASE_Y);

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

// Edits a private copy of the catalogue's record, so a change made for one test does not reach
// another. The edit has to come before the light map is made, because the map is derived from the
// record. The callback is a plain function pointer, so a lambda passed here cannot capture.
BrBuild level(const std::string& id, void (*edit)(BrLevel&) = nullptr) {
  auto l = std::make_shared<BrLevel>(*cat().find(id));
  if (edit) edit(*l);
  return BrBuild(l, BrLightMap::make(*l, cat().index_of(id), 1));
}

// Tests boxes by centre and size only and ignores rotation, so it holds for axis-aligned shapes.
// The comparisons are strict: boxes that merely touch do not overlap.
bool overlaps(const BrShape& s, const Vec3& lo, const Vec3& hi) {
  const Vec3 a = s.xf.origin - s.size * 0.5f, b = s.xf.origin + s.size * 0.5f;
  return a.x < hi.x && b.x > lo.x && a.y < hi.y && b.y > lo.y && a.z < hi.z && b.z > lo.z;
}

}  // namespace

TEST(BrDecor, HotPipesRunOnlyAlongSolidSouthWalls) {
  // The real maze, and the same decor in rooms with many doorways.
  for (bool doors : {false, true}) {
    BrBuild b = doors ? level("2", [](BrLevel& l) {
      l.layout = "rooms";
      l.pd = 0.9;
    })
                      : level("2");
    int hot = 0, opening = 0;
    for (int gi = -40; gi < 40; ++gi)
      for (int gj = -40; gj < 40; ++gj) {
        const bool h = b.hot_pipe(gi, gj);
        if (h) {
          ++hot;
          EXPECT_EQ(b.wall_s(gi, gj), E_WALL) << gi << "," << gj;
        }
        const BrEdge s = b.wall_s(gi, gj);
        // Counts the cells that meet the zone or hash condition but have a doorway or crawlway to
        // the south. They are the ones where a pipe would cross an opening, and counting them
        // shows that the check below was really exercised.
        if ((b.zone(gi, gj) == Z_HEAT || BrBuild::h01(gi, gj, 99) < 0.12) && (s == E_DOOR || s == E_CRAWL)) {
          ++opening;
          EXPECT_FALSE(h) << gi << "," << gj;
        }
      }
    EXPECT_GT(hot, 0) << doors;
    // Only the edited rooms are required to have such openings; the level's own maze may have
    // none.
    if (doors) {
      EXPECT_GT(opening, 0);
    }
  }
  // The drawn pipe lies 0.18 m inside the south wall of a hot cell.
  BrBuild g = level("2");
  const BrChunkData d = g.gen({1, 1});
  ASSERT_TRUE(d.inst.count("pipe:hot"));
  for (const BrInstance& p : d.inst.at("pipe:hot")) {
    const int gi = int(std::floor(p.xf.origin.x / g.cell)), gj = int(std::floor(p.xf.origin.z / g.cell));
    // The south wall of row gj lies at (gj + 1) * cell, so a pipe 0.18 m short of it still floors
    // to row gj, the cell it belongs to.
    EXPECT_NEAR(p.xf.origin.z, (gj + 1) * g.cell - 0.18f, 1e-3f);
    EXPECT_TRUE(g.hot_pipe(gi, gj));
  }
  BrBuild other = level("0");
  EXPECT_FALSE(other.hot_pipe(1, 1));
}

TEST(BrDecor, TheHospitalBarricadeLeavesOnlyTheWayThroughTheSideRoom) {
  BrBuild b = level("!");
  // Block 1 (cells 12..23): the barricade at 18, its side room on the south.
  const int bar = 18;
  BrBuild g = level("!");
  // Chunk 2 covers cells 16 to 23 and so holds the barricade cell 18.
  const BrChunkData d = g.gen({2, 0});
  const float c = float(g.cell);
  bool closed = false;
  // One box alone must cross the strip about 1 m into the cell and span the full depth of the
  // corridor. Several boxes that each cover a part do not count, since a gap could remain between
  // them.
  for (const BrShape& s : d.shapes)
    closed |= overlaps(s, {bar * c + 0.9f, B + 0.1f, 0.01f}, {bar * c + 1.1f, B + 2.0f, c - 0.01f}) &&
              s.size.z >= c - 1e-4f && s.xf.origin.z - s.size.z / 2 <= 0.0f + 1e-4f;
  EXPECT_TRUE(closed);
  // A search that may not enter the barricade cell still gets from 17 to 19,
  // and only through cells off the corridor.
  auto reach = [&](bool side_rooms) {
    std::set<std::pair<int, int>> seen{{17, 0}};
    std::deque<std::pair<int, int>> q{{17, 0}};
    while (!q.empty()) {
      auto [i, j] = q.front();
      q.pop_front();
      if (i == 19 && j == 0) return true;
      const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (auto& dv : dirs) {
        const int ni = i + dv[0], nj = j + dv[1];
        if (ni < 12 || ni > 23 || (ni == bar && nj == 0) || (!side_rooms && nj != 0)) continue;
        // The order of the two tests matters: a cell is marked as seen only after the step into it
        // proved passable. Marking it first would shut out a cell that is walled off from one side
        // but open from another.
        if (!b.passable(i, j, dv[0], dv[1]) || !seen.insert({ni, nj}).second) continue;
        q.push_back({ni, nj});
      }
    }
    return false;
  };
  EXPECT_TRUE(reach(true));
  EXPECT_FALSE(reach(false));
}

TEST(BrDecor, HotelRoomNumbersHaveThreeDigitsFrom100To999) {
  int numbers = 0;
  for (int kx = -2; kx <= 2; ++kx)
    for (int ky = -2; ky <= 2; ++ky) {
      BrBuild b = level("5");
      const BrChunkData d = b.gen({kx, ky});
      if (!d.surf.count("decal")) continue;
      const BrSurfBuffer& s = d.surf.at("decal");
      // A number is three quads of four corners, so twelve texture coordinates belong together.
      ASSERT_EQ(s.uv.size() % 12, 0u);
      for (size_t k = 0; k < s.uv.size(); k += 12) {
        int num = 0;
        for (int q = 0; q < 3; ++q) {
          const Vec2 uv = s.uv[k + size_t(q) * 4];
          // Reads a digit back from its place in an 8 by 8 sheet: the column from the first
          // corner, the row from the third. Row 2 and column 1 give (2 - 1) * 8 + 1 = 9, and the
          // digits 4, 1, 9 build up to 419.
          const int col = int(uv.x * 8), row = int(s.uv[k + size_t(q) * 4 + 2].y * 8);
          num = num * 10 + (row - 1) * 8 + col;
        }
        EXPECT_GE(num, 100);
        EXPECT_LE(num, 999);
        ++numbers;
      }
    }
  EXPECT_GT(numbers, 20);
}

// Looks up the exit index by tag, then searches 81 chunks for points carrying that index. The
// second half strips the tags from a copy of the level and expects only exit 0 to remain.
TEST(BrDecor, PointsExistOnlyWhenTheLevelHasTheirTag) {
  struct Case {
    const char* id;
    const char* tag;
  };
  for (const Case& c : {Case{"3", "power"}, Case{"0", "manila"}, Case{"8", "camp"}}) {
    BrBuild probe = level(c.id);
    const std::optional<int> idx = probe.tag_exit(c.tag);
    ASSERT_TRUE(idx) << c.id;
    int found = 0;
    for (int kx = -4; kx <= 4; ++kx)
      for (int ky = -4; ky <= 4; ++ky) {
        BrBuild b = level(c.id);
        for (const BrExitPoint& e : b.gen({kx, ky}).exits) {
          if (e.exit != *idx) continue;
          ++found;
          if (std::string(c.tag) == "power") {
            // The point stands off its cell's corner by 0.3 m and 1.2 m, so the offset is taken
            // away before the cell is worked out.
            const int gi = int(std::floor((e.pos.x - 0.3f) / b.cell)), gj = int(std::floor((e.pos.z - 1.2f) / b.cell));
            // Generators stand on every third cell in both directions, such as 1, 4 and 7.
            EXPECT_EQ(mod(gi, 3), 1);
            EXPECT_EQ(mod(gj, 3), 1);
            EXPECT_EQ(b.zone(gi, gj), Z_GEN);
          }
        }
      }
    EXPECT_GT(found, 0) << c.id << " " << c.tag;
  }
  // Without the tag no point, whatever the cells hold.
  for (int kx = -4; kx <= 4; ++kx)
    for (int ky = -4; ky <= 4; ++ky) {
      BrBuild b = level("3", [](BrLevel& l) {
        for (BrExitDef& e : l.exits) e.tag.reset();
      });
      for (const BrExitPoint& e : b.gen({kx, ky}).exits) EXPECT_EQ(e.exit, 0) << "only the chance exit";
    }
}

TEST(BrDecor, SpotDecorNeedsASolidWallButZoneDecorDoesNot) {
  // Office: everything stands at a spot; a cell without a solid wall gets nothing.
  BrBuild office = level("4");
  int bare = 0;
  for (int gi = -40; gi < 40; ++gi)
    for (int gj = -40; gj < 40; ++gj) {
      // Keeps only the cells that have no wall spot, lie outside the clear area and pass the 0.03
      // hash draw, so that the missing wall is what is left to explain an empty result.
      if (office.wall_spot(gi, gj) || office._in_clear(gi, gj) || !(BrBuild::h01(gi, gj, 120) < 0.03)) continue;
      office._d_office(gi, gj, float(gi * office.cell), float(gj * office.cell), office.zone(gi, gj));
      ++bare;
    }
  EXPECT_GT(bare, 0);
  // The calls all add to the same output, so one check at the end covers every bare cell.
  EXPECT_TRUE(office.out.empty());

  // Station: generators and conveyors stand without a wall.
  BrBuild st = level("3");
  int gens = 0, belts = 0;
  for (int gi = -60; gi < 60 && (gens == 0 || belts == 0); ++gi)
    for (int gj = -60; gj < 60; ++gj) {
      const BrZone z = st.zone(gi, gj);
      const bool gen = z == Z_GEN && mod(gi, 3) == 1 && mod(gj, 3) == 1;
      const bool belt = z == Z_FACT && mod(gj, 2) == 0;
      if (!(gen || belt) || st.wall_spot(gi, gj)) continue;
      // The output grows from call to call, so each cell is judged by the change in its size and
      // not by the total.
      const size_t before = st.out.shapes.size();
      st._d_station(gi, gj, float(gi * st.cell), float(gj * st.cell), z);
      EXPECT_GT(st.out.shapes.size(), before) << gi << "," << gj;
      (gen ? gens : belts)++;
    }
  EXPECT_GT(gens + belts, 0);

  // Lobby: a pillar hall cell keeps its pillar with or without a wall.
  BrBuild lobby = level("0");
  int pillars = 0;
  // Stops at the first fitting cell: the break leaves the inner loop and the count ends the outer
  // one. With a single cell drawn, the shape count below stands for that one pillar.
  for (int gi = -60; gi < 60 && pillars == 0; ++gi)
    for (int gj = -60; gj < 60; ++gj) {
      if (lobby.zone(gi, gj) != Z_PILLAR || lobby.wall_spot(gi, gj) || lobby._in_clear(gi, gj)) continue;
      lobby._d_lobby(gi, gj, float(gi * lobby.cell), float(gj * lobby.cell), Z_PILLAR);
      ++pillars;
      break;
    }
  ASSERT_EQ(pillars, 1);
  EXPECT_EQ(lobby.out.shapes.size(), 1u);
}

TEST(BrDecor, FallingPanelsHangOnlyAtTheirCorridorCells) {
  int panels = 0;
  for (int kx = 0; kx <= 6; ++kx) {
    BrBuild b = level("!");
    for (const BrFallerDef& f : b.gen({kx, 0}).fallers) {
      const int gi = int(std::floor(f.pos.x / b.cell));
      // The pattern repeats every 12 cells, so panels may hang at cells 3, 9, 15, 21 and so on.
      EXPECT_TRUE(mod(gi, 12) == 3 || mod(gi, 12) == 9) << gi;
      EXPECT_NEAR(f.pos.y, B, 1e-4f);
      EXPECT_EQ(f.size, Vec3(1.2f, 0.12f, 0.6f));
      ++panels;
    }
  }
  EXPECT_GT(panels, 0);
}
