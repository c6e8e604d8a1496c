/*
 * Tests the map dump of a grid level, from its rectangle argument to the finished text and
 * picture. Parsing and argument errors are checked from tables. The drawing is then checked
 * directly on a builder, where the exact characters are known, and once through the complete
 * command, which writes a real file to a temporary directory.
 */
#include "explore/grid/br_map_dump.h"
#include "explore/levels/br_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace quorl;

// Both corners belong to the rectangle, so "5,5,5,5" is one cell and "0,0,511,0" is 512 cells
// wide, the most a side may have. The whole text must fit the pattern: a blank, an empty field or
// a fifth number makes it invalid, and a number too large for an int is refused instead of
// wrapping.
TEST(BrMapDump, ParsesRectanglesAndRejectsMalformedOnes) {
  using R = BrMapDump::Rect;
  struct Case {
    const char* text;
    std::optional<R> want;
  };
  const Case cases[] = {{"0,0,7,7", R{0, 0, 7, 7}},
                        {"-12,-8,12,8", R{-12, -8, 12, 8}},
                        {"5,5,5,5", R{5, 5, 5, 5}},
                        {"0,0,511,0", R{0, 0, 511, 0}},
                        {"0,0,512,0", std::nullopt},  // 513 cells
                        {"3,0,2,0", std::nullopt},
                        {"0,0,7", std::nullopt},
                        {"0,0,7,7,9", std::nullopt},
                        {"0,0,7,x", std::nullopt},
                        {"0,,7,7", std::nullopt},
                        {"0, 0,7,7", std::nullopt},
                        {"99999999999,0,1,1", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(BrMapDump::parse_rect(c.text), c.want) << c.text;
}

TEST(BrMapDump, BadArgumentsGetOneLineAndCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // "13" is no level at all, while "7" exists but has another generator, so the two need different
  // messages.
  const Case cases[] = {{{"13"}, "valid ids are 0, 1, 2, 3, 4, 5, 5b, 6, 7, 8, 9, 10, 11, 37, !, fun, 94, 188, 974"},
                        {{"0", "1,2,3"}, "expected GI0,GJ0,GI1,GJ1"},
                        {{"7"}, "not a grid level"},
                        {{}, "usage"},
                        {{"0", "--run=5"}, "--run=0 or --run=1"}};
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(BrMapDump::run(c.args, out, err), 2) << c.says;
    const std::string e = err.str();
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
    // Exactly one line break: the message must end its line and must not run on into a second one.
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_TRUE(out.str().empty());
  }
}

TEST(BrMapDump, DrawsTheCorridorWithItsSideRoomDoorways) {
  // The temporary catalogue dies at the end of this statement, so the level is copied out of it.
  auto l = std::make_shared<BrLevel>(*BrCatalogue().find("!"));
  BrBuild b(l, std::make_shared<BrLightMap>());
  // Five cells by two. Each cell takes three characters and each row two lines, plus a closing
  // column and line, which gives 16 characters on 5 lines. Row -1 is drawn above row 0.
  const std::string map = BrMapDump::ascii(b, {4, -1, 8, 0});
  // North room over cells 5..7 with doorways at 5 and 7; the corridor below.
  EXPECT_EQ(map,
            "+  +--+--+--+  +\n"
            " ##|.  .  . |## \n"
            "+--+dd+--+dd+--+\n"
            " .  .  .  .  .  \n"
            "+--+--+--+--+--+\n");
  Image img = BrMapDump::image(b, {4, -1, 8, 0});
  EXPECT_EQ(img.width(), 5 * BrMapDump::PX);
  EXPECT_EQ(img.height(), 2 * BrMapDump::PX);
  EXPECT_EQ(img.get_pixel(2, 2), Vec4(0, 0, 0, 1)) << "unused cell";
  EXPECT_NE(img.get_pixel(BrMapDump::PX + 8, 8), Vec4(0, 0, 0, 1)) << "room cell";
}

TEST(BrMapDump, RunPrintsTheMapAndSavesThePicture) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("br_dump_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto png = dir / "lobby.png";
  std::ostringstream out, err;
  // From -2 to 9 inclusive is 12 cells each way, hence the picture's size below. The rectangle
  // also has to contain the entry cell (3, 3), or no "@" would be printed.
  ASSERT_EQ(BrMapDump::run({"0", "-2,-2,9,9", "--png=" + png.string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("LEVEL 0"), std::string::npos);
  EXPECT_NE(out.str().find("@"), std::string::npos) << "the entry is marked";
  Image img = Image::load(png);
  EXPECT_EQ(img.width(), 12 * BrMapDump::PX);
  EXPECT_EQ(img.height(), 12 * BrMapDump::PX);
  std::filesystem::remove_all(dir);
}
