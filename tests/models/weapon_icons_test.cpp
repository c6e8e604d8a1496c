#include "models/weapon_icons.h"

#include "core/config/g.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quorl {
namespace {

enum Px { CLEAR, MAIN, DARK, OTHER };

// What a pixel of an icon painted in the default colour holds.
Px px(const Image& img, int x, int y) {
  const uint8_t* p = img.data() + (size_t(y) * size_t(img.width()) + size_t(x)) * 4;
  auto is = [&](int r, int g, int b, int a) { return p[0] == r && p[1] == g && p[2] == b && p[3] == a; };
  if (is(0, 0, 0, 0)) return CLEAR;
  // (0.92, 0.94, 0.96) and that times 0.55
  if (is(235, 240, 245, 255)) return MAIN;
  if (is(129, 132, 135, 255)) return DARK;
  return OTHER;
}

// Painted pixels of one row from x0 to x1 inclusive, as a string of . m d ?
std::string row(const Image& img, int y, int x0, int x1) {
  std::string s;
  for (int x = x0; x <= x1; ++x) s += ".md?"[px(img, x, y)];
  return s;
}

int rightmost_painted(const Image& img) {
  int right = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (px(img, x, y) != CLEAR) right = std::max(right, x);
  return right;
}

TEST(WeaponIcons, EveryIconIsTwoToneOnClearGround) {
  for (const std::string& wid : G::WEAPON_IDS) {
    SCOPED_TRACE(wid);
    ImageRef icon = WeaponIcons::icon(wid);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), WeaponIcons::W);
    EXPECT_EQ(icon->height(), WeaponIcons::H);
    EXPECT_EQ(icon->format(), Image::Format::RGBA8);
    EXPECT_FALSE(icon->mipmaps);
    int counts[4] = {};
    for (int y = 0; y < icon->height(); ++y)
      for (int x = 0; x < icon->width(); ++x) ++counts[px(*icon, x, y)];
    EXPECT_EQ(counts[OTHER], 0);
    EXPECT_GT(counts[MAIN], 300);
    EXPECT_GT(counts[CLEAR], WeaponIcons::W * WeaponIcons::H / 2);
    for (int y : {0, WeaponIcons::H - 1})
      for (int x : {0, WeaponIcons::W - 1}) EXPECT_EQ(px(*icon, x, y), CLEAR);
  }
}

TEST(WeaponIcons, CachedPerIdAndColour) {
  ImageRef a = WeaponIcons::icon("karn7");
  size_t n = WeaponIcons::cache_size();
  EXPECT_EQ(WeaponIcons::icon("karn7"), a);
  EXPECT_EQ(WeaponIcons::icon("karn7", WeaponIcons::DEFAULT_COLOR), a);
  EXPECT_EQ(WeaponIcons::cache_size(), n);
  ImageRef red = WeaponIcons::icon("karn7", Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_NE(red, a);
  EXPECT_EQ(WeaponIcons::cache_size(), n + 1);
  // same silhouette, its own colours: receiver in red, optic in red x 0.55
  EXPECT_EQ(red->get_pixel(50, 20), Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  Vec4 dark = red->get_pixel(45, 13);
  EXPECT_NEAR(dark.r, 0.55f, 0.5f / 255);
  EXPECT_EQ(dark.g, 0.0f);
  EXPECT_EQ(dark.a, 1.0f);
}

TEST(WeaponIcons, UnknownIdIsPaintedAsTheRifle) {
  size_t n = WeaponIcons::cache_size();
  ImageRef unknown = WeaponIcons::icon("no-such-gun");
  ImageRef rifle = WeaponIcons::icon("karn7");
  EXPECT_NE(unknown, rifle);  // cached under its own id
  EXPECT_GE(WeaponIcons::cache_size(), n + 1);
  ASSERT_EQ(unknown->data_size(), rifle->data_size());
  EXPECT_TRUE(std::equal(unknown->data(), unknown->data() + unknown->data_size(), rifle->data()));
}

TEST(WeaponIcons, HandPaintedShapes) {
  // rifle: the magazine leans 3 pixels toward the muzzle by its last row
  ImageRef rifle = WeaponIcons::icon("karn7");
  EXPECT_EQ(row(*rifle, 25, 51, 60), ".mmmmmmmm.");
  EXPECT_EQ(row(*rifle, 39, 54, 63), ".mmmmmmmm.");
  EXPECT_EQ(px(*rifle, 45, 13), DARK);  // optic
  // pistol: the grip leans 3 pixels toward the stock
  ImageRef pistol = WeaponIcons::icon("p5");
  EXPECT_EQ(row(*pistol, 41, 44, 55), ".mmmmmmmmmm.");
  // revolver: the dark cylinder inside the frame
  ImageRef rev = WeaponIcons::icon("anvil");
  EXPECT_EQ(row(*rev, 20, 51, 72), ".mmmm" + std::string(12, 'd') + "mmmmm");
}

TEST(WeaponIcons, GenericShapesFromProportions) {
  // ak: k = 105 (114 / 1.07 exceeds it); dark handguard from x 66; magazine
  // 19 rows from y 26, its last row shifted 5 pixels toward the muzzle
  ImageRef ak = WeaponIcons::icon("halberd");
  EXPECT_EQ(row(*ak, 20, 65, 87), "m" + std::string(21, 'd') + "m");
  EXPECT_EQ(row(*ak, 44, 48, 62), "......mmmmmmmm.");
  EXPECT_EQ(row(*ak, 45, 48, 62), "...............");
  EXPECT_EQ(row(*ak, 26 + 9, 49, 60).find('m'), 2u);  // row 9 of 19 is shifted round(5 * 9 / 19) = 2

  // pdw: capped at 105 pixels per metre, the gun ends at x 57 (muzzle 53..57)
  ImageRef pdw = WeaponIcons::icon("moth");
  EXPECT_EQ(rightmost_painted(*pdw), 57);

  // autoshot: total just over 1.14 so k is just under 100: a 23-pixel stock
  // and the receiver from x 30
  ImageRef auto_sg = WeaponIcons::icon("rivet");
  EXPECT_EQ(row(*auto_sg, 15, 28, 31), "..mm");
  EXPECT_EQ(px(*auto_sg, 29, 20), MAIN);

  // heavy machine gun: the ammunition box is a dark run of 19 pixels, and
  // the bipod two legs of 2 pixels
  ImageRef ox = WeaponIcons::icon("ox");
  EXPECT_EQ(row(*ox, 30, 43, 63), "." + std::string(19, 'd') + ".");
  EXPECT_EQ(row(*ox, 30, 75, 84), ".mm....mm.");
}

TEST(WeaponIcons, SlantRoundsHalvesAwayFromZero) {
  struct Row {
    int lean, h;
    std::vector<int> starts;
  };
  const Row rows[] = {
      {1, 2, {0, 1}},            // 0.5 rounds up
      {-1, 2, {0, -1}},          // -0.5 rounds down
      {3, 4, {0, 1, 2, 2}},      // 0.75, 1.5, 2.25
      {-4, 16, {0, 0, -1, -1}},  // the first rows of a revolver grip
  };
  for (const Row& r : rows) {
    Image img(40, 20, Image::Format::RGBA8);
    WeaponIcons::_slant(img, 10, 0, 3, r.h, r.lean, Vec4(1.0f));
    for (size_t i = 0; i < r.starts.size(); ++i) {
      int x = 10 + r.starts[i];
      EXPECT_EQ(img.get_pixel(x - 1, int(i)).a, 0.0f) << "lean " << r.lean << " row " << i;
      EXPECT_EQ(img.get_pixel(x, int(i)).a, 1.0f) << "lean " << r.lean << " row " << i;
      EXPECT_EQ(img.get_pixel(x + 2, int(i)).a, 1.0f);
      EXPECT_EQ(img.get_pixel(x + 3, int(i)).a, 0.0f);
    }
  }
}

TEST(WeaponIcons, RectanglesClipAtTheEdges) {
  Image img(WeaponIcons::W, WeaponIcons::H, Image::Format::RGBA8);
  WeaponIcons::_r(img, -5, -5, 10, 10, Vec4(1.0f));
  WeaponIcons::_r(img, 124, 44, 100, 100, Vec4(1.0f));
  WeaponIcons::_r(img, 10, 10, -3, 4, Vec4(1.0f));
  int painted = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) painted += img.get_pixel(x, y).a > 0.0f;
  EXPECT_EQ(painted, 25 + 16);
}

// Writes every icon onto one sheet beside the test binary, for a look by eye.
TEST(WeaponIcons, WritesAContactSheet) {
  constexpr int COLS = 4;
  const int rows = int(G::WEAPON_IDS.size() + COLS - 1) / COLS;
  Image sheet(COLS * WeaponIcons::W, rows * WeaponIcons::H, Image::Format::RGBA8);
  sheet.fill(Vec4(0.1f, 0.1f, 0.12f, 1.0f));
  for (size_t i = 0; i < G::WEAPON_IDS.size(); ++i) {
    ImageRef icon = WeaponIcons::icon(G::WEAPON_IDS[i]);
    int cx = int(i % COLS) * WeaponIcons::W, cy = int(i / COLS) * WeaponIcons::H;
    for (int y = 0; y < WeaponIcons::H; ++y)
      for (int x = 0; x < WeaponIcons::W; ++x) {
        Vec4 c = icon->get_pixel(x, y);
        if (c.a > 0.0f) sheet.set_pixel(cx + x, cy + y, c);
      }
  }
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec || dir.empty()) dir = std::filesystem::temp_directory_path();
  std::filesystem::path out = dir / "weapon_icons_sheet.png";
  ASSERT_TRUE(sheet.save_png(out).is_ok()) << out;
  Image back = Image::load(out);
  ASSERT_EQ(back.width(), sheet.width());
  ASSERT_EQ(back.height(), sheet.height());
  EXPECT_EQ(back.get_pixel(50, 20), WeaponIcons::icon("karn7")->get_pixel(50, 20));
}

}  // namespace
}  // namespace quorl
