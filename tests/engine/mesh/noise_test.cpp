/*
 * Checks that seeded simplex and cellular noise is repeatable, bounded and, where asked, periodic,
 * and that textures made from it wrap. Generators built from one seed are sampled side by side and
 * compared exactly. The texture test first compares single samples a whole texture apart, then
 * lets edge_jump and inner_step judge the finished pixels.
 */
#include "engine/mesh/cellular_noise.h"
#include "engine/mesh/noise_texture.h"
#include "engine/mesh/simplex_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorl {
namespace {

TEST(SimplexNoise, DeterministicPerSeedAndBounded) {
  SimplexNoise a(7), b(7), c(8);
  a.octaves = b.octaves = c.octaves = 4;
  bool differs = false;
  // The range starts inside out, so the first sample within [-1, 1] sets both ends.
  float lo = 1, hi = -1;
  for (int i = 0; i < 500; ++i) {
    double x = i * 0.137, y = i * -0.291, z = i * 0.05, w = 1.0 - i * 0.011;
    float va = a.get3(x, y, z);
    EXPECT_EQ(va, b.get3(x, y, z));
    EXPECT_EQ(a.get2(x, y), b.get2(x, y));
    EXPECT_EQ(a.get4(x, y, z, w), b.get4(x, y, z, w));
    // One differing sample in 500 is enough, since two seeds may agree at a point by chance.
    differs |= va != c.get3(x, y, z);
    for (float v : {a.raw2(x, y), va, a.raw4(x, y, z, w)}) {
      EXPECT_GE(v, -1.0f);
      EXPECT_LE(v, 1.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  EXPECT_TRUE(differs);
  EXPECT_LT(lo, -0.3f);  // it really varies
  EXPECT_GT(hi, 0.3f);
}

TEST(SimplexNoise, ContinuousAndSafeOnSillyInput) {
  SimplexNoise n(3);
  for (double x = -5; x < 5; x += 0.37) EXPECT_NEAR(n.raw3(x, 1.3, 2.7), n.raw3(x + 1e-4, 1.3, 2.7), 1e-2);
  double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // 1e300 is finite but far beyond any 64-bit integer, so a plain cast of its floor to a cell
  // index would be undefined behaviour.
  for (double v : {inf, -inf, nan, 1e300}) {
    EXPECT_TRUE(std::isfinite(n.raw2(v, 0))) << v;
    EXPECT_TRUE(std::isfinite(n.get3(v, v, 1))) << v;
    EXPECT_TRUE(std::isfinite(n.raw4(0, v, 1, 2))) << v;
  }
}

TEST(CellularNoise, DeterministicPeriodicAndOrdered) {
  CellularNoise a(11), b(11);
  a.period_x = b.period_x = 5;
  a.period_y = b.period_y = 3;
  for (int i = 0; i < 200; ++i) {
    double x = i * 0.173, y = i * 0.071;
    auto s = a.get2(x, y);
    EXPECT_EQ(s.f1, b.get2(x, y).f1);
    EXPECT_LE(s.f1, s.f2);
    EXPECT_GE(s.cell_value, 0.0f);
    EXPECT_LT(s.cell_value, 1.0f);
    // One whole period on each axis, in opposite directions, so negative y must wrap too. Adding
    // 5.0 rounds the coordinate, hence the tolerance on the distance; the cell's value must match
    // exactly.
    auto shifted = a.get2(x + 5.0, y - 3.0);
    EXPECT_NEAR(s.f1, shifted.f1, 1e-5);
    EXPECT_EQ(s.cell_value, shifted.cell_value);
  }
  EXPECT_LT(a.get3(0.2, 0.3, 0.4).f1, 2.0f);
}

// The wrap-around step of a seamless texture must be no bigger than the
// steps between neighbours inside it; a plain one shows a seam.
double edge_jump(const Image& img) {
  double worst = 0;
  for (int y = 0; y < img.height(); ++y)
    worst = std::max(worst, double(std::abs(img.get_pixel(0, y).r - img.get_pixel(img.width() - 1, y).r)));
  for (int x = 0; x < img.width(); ++x)
    worst = std::max(worst, double(std::abs(img.get_pixel(x, 0).r - img.get_pixel(x, img.height() - 1).r)));
  return worst;
}
// Looks along rows only, so this horizontal maximum is the yardstick for both wraps. A single
// column gives 0.
double inner_step(const Image& img) {
  double worst = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x + 1 < img.width(); ++x)
      worst = std::max(worst, double(std::abs(img.get_pixel(x, y).r - img.get_pixel(x + 1, y).r)));
  return worst;
}

TEST(NoiseTexture, SeamlessFieldsRepeatAcrossTheEdges) {
  for (auto kind : {NoiseTexture::Kind::SIMPLEX, NoiseTexture::Kind::CELLULAR}) {
    NoiseTexture::Settings s;
    s.width = 64;
    s.height = 48;
    s.kind = kind;
    s.seed = 5;
    s.format = Image::Format::RF;
    // The offsets 64 and 48 repeat the width and height set above, so change them together.
    for (double px : {0.0, 3.3, 40.7})
      for (double py : {0.0, 7.9})
        EXPECT_NEAR(NoiseTexture::sample(s, px, py), NoiseTexture::sample(s, px + 64, py - 48), 1e-4)
            << int(kind) << " at " << px << "," << py;
    Image img = NoiseTexture::make(s);
    ASSERT_EQ(img.width(), 64);
    EXPECT_TRUE(img.mipmaps);
    EXPECT_LE(edge_jump(img), inner_step(img) + 1e-6) << int(kind);
    Image again = NoiseTexture::make(s);
    EXPECT_EQ(std::vector<uint8_t>(img.data(), img.data() + img.data_size()),
              std::vector<uint8_t>(again.data(), again.data() + again.data_size()));
  }
}

TEST(NoiseTexture, InvalidSizeIsEmpty) {
  NoiseTexture::Settings s;
  s.width = -3;
  EXPECT_TRUE(NoiseTexture::make(s).is_empty());
  // The width is valid again, so only the NaN frequency is under test, and it must still yield an
  // image.
  s.width = 8;
  s.frequency = std::nanf("");
  EXPECT_FALSE(NoiseTexture::make(s).is_empty());
}

}  // namespace
}  // namespace quorl
