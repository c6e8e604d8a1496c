// The decal atlas painter, its glyph font and the wheat card.
#include "explore/levels/br_art.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace quorl;

namespace {

const Vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};

Image blank(int w = BrArt::SIZE, int h = BrArt::SIZE) {
  Image img(w, h, Image::Format::RGBA8);
  img.fill(Vec4(0.0f));
  return img;
}

uint8_t alpha(const Image& img, int x, int y) { return img.data()[(size_t(y) * img.width() + x) * 4 + 3]; }

bool clear_rect(const Image& img, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (alpha(img, x, y) != 0) return false;
  return true;
}

const std::vector<Image>& atlas() {
  static const std::vector<Image> a = BrArt::make_atlas();
  return a;
}

uint64_t fnv(const Image& img) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < img.data_size(); ++i) {
    h ^= img.data()[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

TEST(BrArt, ABlankAdvancesThePenByOneGlyph) {
  Image a = blank(64, 16);
  BrArt::_text(a, 0, 0, "FUN =)", 1, RED);
  EXPECT_TRUE(clear_rect(a, 18, 0, 6, 7));
  EXPECT_FALSE(clear_rect(a, 24, 0, 5, 7));  // "=" in the fifth place
  // The same in the atlas: the gaps of "FUN =)" (scale 3) and "SAFE =)" (scale 2).
  const Image& img = atlas()[0];
  EXPECT_TRUE(clear_rect(img, 68 + 3 * 18, 0, 18, 64));
  EXPECT_FALSE(clear_rect(img, 68 + 3 * 24, 0, 15, 64));
  EXPECT_TRUE(clear_rect(img, 324 + 2 * 24, 0, 12, 64));
  EXPECT_FALSE(clear_rect(img, 324 + 2 * 30, 0, 10, 64));
}

TEST(BrArt, DiscsClipAtTheEdgeAndShortStrokesPaintOneDisc) {
  Image a = blank();
  BrArt::_disc(a, 1.0, 100.0, 5.0, RED);
  EXPECT_EQ(alpha(a, 0, 100), 255);
  EXPECT_EQ(alpha(a, 6, 100), 255);
  EXPECT_EQ(alpha(a, 7, 100), 0);
  for (int y = 90; y <= 110; ++y) EXPECT_EQ(alpha(a, 511, y), 0) << "wrapped at row " << y;
  Image c = blank();
  BrArt::_disc(c, 510.5, 0.5, 4.0, RED);
  EXPECT_EQ(alpha(c, 511, 0), 255);
  EXPECT_EQ(alpha(c, 0, 0), 0);
  EXPECT_EQ(alpha(c, 511, 511), 0);

  Image line = blank(), disc = blank();
  BrArt::_line(line, {50, 60}, {50, 60}, 3.0, RED);
  BrArt::_disc(disc, 50, 60, 3.0, RED);
  EXPECT_EQ(fnv(line), fnv(disc));
  EXPECT_EQ(alpha(line, 53, 60), 255);
  EXPECT_EQ(alpha(line, 54, 60), 0);
}

TEST(BrArt, GlyphPixelsMatchTheFont) {
  for (const BrArt::Glyph& g : BrArt::FONT) {
    Image a = blank(16, 16);
    BrArt::_text(a, 2, 3, std::string(1, g.ch), 1, RED);
    for (int r = 0; r < 7; ++r)
      for (int q = 0; q < 5; ++q)
        EXPECT_EQ(alpha(a, 2 + q, 3 + r) != 0, (g.rows[r] & (0x10 >> q)) != 0) << g.ch << " " << r << "," << q;
    EXPECT_EQ(BrArt::glyph(g.ch), &g);
  }
  EXPECT_EQ(BrArt::glyph('a'), nullptr);
  EXPECT_EQ(BrArt::glyph(' '), nullptr);
}

TEST(BrArt, EmptyTilesStayTransparentDownTheMipChain) {
  const std::vector<Image>& m = atlas();
  ASSERT_EQ(m.size(), 10u);  // 512 .. 1
  for (size_t l = 0; l < m.size(); ++l) EXPECT_EQ(m[l].width(), 512 >> l);
  for (int l = 0; l <= 6; ++l) {
    const int t = 64 >> l;
    EXPECT_TRUE(clear_rect(m[size_t(l)], 7 * t, 0, t, t)) << "tile (7, 0) at level " << l;
    EXPECT_TRUE(clear_rect(m[size_t(l)], 0, 6 * t, 8 * t, 2 * t)) << "rows 6 and 7 at level " << l;
  }
  // A box filter: a level-1 pixel is the mean of its four.
  const Image& a = m[0];
  const Image& b = m[1];
  for (auto [x, y] : {std::pair{100, 10}, std::pair{150, 90}, std::pair{230, 150}}) {
    int sum = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) sum += a.data()[(size_t(2 * y + dy) * 512 + 2 * x + dx) * 4];
    EXPECT_NEAR(b.data()[(size_t(y) * 256 + x) * 4], sum / 4.0, 1.0);
  }
}

TEST(BrArt, PicturesStayInsideTheirTiles) {
  const Image& img = atlas()[0];
  // Under the digit "3" (tile (3, 1)) the arrow's head must not show, nor above the mascot.
  EXPECT_TRUE(clear_rect(img, 192, 120, 64, 8));
  EXPECT_TRUE(clear_rect(img, 214, 192, 4, 2));  // the mascot's tile above its pink card
  // The books' spines end at their tile's bottom; the map card's top stays clear.
  EXPECT_TRUE(clear_rect(img, 448, 320, 64, 6));
  EXPECT_FALSE(clear_rect(img, 448, 300, 64, 20));
}

TEST(BrArt, AtlasGoldenImageAndProbes) {
  const Image& img = atlas()[0];
  ASSERT_EQ(img.width(), 512);
  struct Probe {
    int x, y;
    Vec4 want;
  };
  const Probe probes[] = {
      {196, 8, {0.05f, 0.4f, 0.14f, 1}},     // the EXIT sign
      {4, 328, {0.6f, 0.05f, 0.04f, 1}},     // the fire exit sign
      {393, 135, {0.85f, 0.82f, 0.72f, 1}},  // scrawl paper
      {455, 135, {0.25f, 0.18f, 0.1f, 1}},   // painting frame
      {32, 224, {0.12f, 0.05f, 0.04f, 1}},   // clock hands
      {260, 260, {0.02f, 0.07f, 0.04f, 1}},  // crt screen
      {500, 20, {0, 0, 0, 0}},               // tile (7, 0)
  };
  for (const Probe& p : probes) {
    const Vec4 c = img.get_pixel(p.x, p.y);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[k], p.want[k], 1.0f / 255.0f + 1e-4f) << p.x << "," << p.y;
  }
  // Changing the atlas is a deliberate act.
  EXPECT_EQ(fnv(img), 4310974389895644275u);
}

TEST(BrArt, TileRectangles) {
  struct Case {
    const char* pic;
    std::optional<BrAtlasRect> want;
  };
  const Case cases[] = {{"exit", BrAtlasRect{3, 0, 2, 1}}, {"map", BrAtlasRect{6, 5, 2, 1}}, {"7", BrAtlasRect{7, 1, 1, 1}},
                        {"9", BrAtlasRect{1, 2, 1, 1}},    {"55", BrAtlasRect{7, 7, 1, 1}}, {"56", std::nullopt},
                        {"x", std::nullopt},               {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(BrArt::rect(c.pic), c.want) << c.pic;
}

TEST(BrArt, WheatCardSwaysFromFeetToTips) {
  const MeshSurface m = BrArt::wheat_mesh();
  ASSERT_EQ(m.vertex_count(), 12u);
  // the renderer draws a surface through its indices: none would draw nothing
  EXPECT_TRUE(m.is_valid());
  ASSERT_EQ(m.triangle_count(), 4u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(m.indices[i], i);
  ASSERT_EQ(m.uv2s.size(), 12u);
  int feet = 0, tips = 0;
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(m.normals[i], Vec3(0, 1, 0));
    EXPECT_EQ(m.uv2s[i].x, 0.0f);
    if (m.positions[i].y == 0.0f) {
      EXPECT_EQ(m.uv2s[i].y, 0.0f);
      EXPECT_EQ(m.uvs[i].y, 1.0f);
      ++feet;
    } else {
      EXPECT_NEAR(m.positions[i].y, 1.3f, 1e-6f);
      EXPECT_EQ(m.uv2s[i].y, 1.0f);
      ++tips;
    }
  }
  EXPECT_EQ(feet, 6);
  EXPECT_EQ(tips, 6);
  // two quads: one in the plane z = 0, one in x = 0, 0.9 m wide
  EXPECT_NEAR(m.positions[1].x - m.positions[0].x, 0.9f, 1e-6f);
  EXPECT_NEAR(m.positions[7].z - m.positions[6].z, 0.9f, 1e-6f);
}
