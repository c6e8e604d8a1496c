/*
 * Checks an image type with 8-bit and float formats: pixel access, clipping, scaling, and PNG
 * encoding and decoding. Bad sizes and undecodable data give an empty image instead of an
 * exception, so callers test is_empty(). Colours pass through Vec4 whatever the storage format.
 */
#include "engine/mesh/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quorl {
namespace {

TEST(Image, InvalidSizesGiveEmptyImages) {
  // In the last pair each side is allowed by itself, so the total size must have its own limit.
  for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {Image::MAX_SIDE + 1, 1}, {Image::MAX_SIDE, Image::MAX_SIDE}}) {
    EXPECT_TRUE(Image(w, h, Image::Format::RGBA8).is_empty()) << w << "x" << h;
  }
  EXPECT_FALSE(Image(3, 2, Image::Format::RF).is_empty());
}

TEST(Image, PixelsFillAndOutOfRange) {
  Image img(4, 3, Image::Format::RGBA8);
  img.fill({0.0f, 0.0f, 1.0f, 1.0f});
  // Channels are rounded to the nearest of 256 steps: 0.5 * 255 = 127.5 is stored as 128, and 0.25
  // * 255 = 63.75 as 64.
  img.set_pixel(1, 2, {1.0f, 0.5f, 0.0f, 0.25f});
  img.set_pixel(-1, 0, Vec4(1.0f));  // ignored
  img.set_pixel(4, 0, Vec4(1.0f));
  Vec4 p = img.get_pixel(1, 2);
  EXPECT_NEAR(p.r, 1.0f, 1e-6f);
  EXPECT_NEAR(p.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(p.a, 64.0f / 255.0f, 1e-6f);
  EXPECT_EQ(img.get_pixel(0, 0), Vec4(0, 0, 1, 1));
  EXPECT_EQ(img.get_pixel(9, 9), Vec4(0.0f));
  // On this 4 by 3 image only x 2..3 and y 1..2 remain, so the pixel at 1,1 keeps its fill colour.
  img.fill_rect(2, 1, 100, 100, Vec4(1.0f));  // clipped
  EXPECT_EQ(img.get_pixel(3, 2), Vec4(1.0f));
  EXPECT_EQ(img.get_pixel(1, 1), Vec4(0, 0, 1, 1));

  Image f(2, 2, Image::Format::RF);
  // The float format neither clamps nor rounds. Reading spreads the one value over r, g and b and
  // sets alpha to 1.
  f.set_pixel(1, 1, Vec4(-3.5f));
  EXPECT_EQ(f.get_pixel(1, 1), Vec4(-3.5f, -3.5f, -3.5f, 1.0f));
}

TEST(Image, BlitClipsAndConverts) {
  Image dst(4, 4, Image::Format::RGBA8);
  Image src(3, 3, Image::Format::L8);
  src.fill(Vec4(1.0f));
  // The target y of -1 pushes source row 0 off the top, so rows 1 and 2 land on y 0 and 1.
  dst.blit(src, 0, 0, 3, 3, 2, -1);  // lands on x 2..3, y 0..1
  EXPECT_EQ(dst.get_pixel(2, 0), Vec4(1.0f));
  EXPECT_EQ(dst.get_pixel(3, 1), Vec4(1.0f));
  EXPECT_EQ(dst.get_pixel(3, 2), Vec4(0.0f));
  EXPECT_EQ(dst.get_pixel(1, 0), Vec4(0.0f));
}

TEST(Image, ResizeNearestAndBilinear) {
  Image img(2, 1, Image::Format::L8);
  img.set_pixel(0, 0, Vec4(0.0f));
  img.set_pixel(1, 0, Vec4(1.0f));
  Image n = img.resized(4, 1, Image::Interpolation::NEAREST);
  EXPECT_EQ(n.get_pixel(1, 0).r, 0.0f);
  EXPECT_EQ(n.get_pixel(2, 0).r, 1.0f);
  // Samples are taken at pixel centres: output x maps to (x + 0.5) * 2 / 4 - 0.5. That gives -0.25
  // for x 0, which clamps to the first pixel, then 0.25 and 0.75.
  Image b = img.resized(4, 1, Image::Interpolation::BILINEAR);
  EXPECT_EQ(b.get_pixel(0, 0).r, 0.0f);  // edges clamp
  EXPECT_NEAR(b.get_pixel(1, 0).r, 0.25f, 1.0f / 255.0f);
  EXPECT_NEAR(b.get_pixel(2, 0).r, 0.75f, 1.0f / 255.0f);
  EXPECT_TRUE(img.resized(0, 5, Image::Interpolation::NEAREST).is_empty());
}

TEST(Image, PngExportDecodesBack) {
  Image img(5, 3, Image::Format::RGBA8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.set_pixel(x, y, Vec4(x / 4.0f, y / 2.0f, 0.5f, (x + y) / 6.0f));
  // The process id keeps test runs at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("quorl_image_test_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(img.save_png(path).is_ok());
  Image back = Image::load(path);
  // Removed before the assertions, so a failing one leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(back.width(), 5);
  ASSERT_EQ(back.height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.get_pixel(x, y), img.get_pixel(x, y)) << x << "," << y;

  // single-channel float images are written as grey
  Image f(2, 1, Image::Format::RF);
  // Values above 1 are clamped on export, so 2.0 reads back as white.
  f.set_pixel(0, 0, Vec4(2.0f));
  f.set_pixel(1, 0, Vec4(0.2f));
  std::vector<uint8_t> png = f.encode_png();
  Image g = Image::decode(png.data(), png.size());
  ASSERT_EQ(g.width(), 2);
  EXPECT_EQ(g.get_pixel(0, 0), Vec4(1.0f));
  EXPECT_NEAR(g.get_pixel(1, 0).g, 0.2f, 1.0f / 255.0f);
}

TEST(Image, UndecodableInputIsEmpty) {
  // The PNG signature is correct and only what follows is junk, so a check of the signature alone
  // would let it through.
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3};
  EXPECT_TRUE(Image::decode(junk, sizeof junk).is_empty());
  EXPECT_TRUE(Image::decode(nullptr, 10).is_empty());
  EXPECT_TRUE(Image::load("/nonexistent/quorl/none.png").is_empty());
  // a PNG header claiming a huge size is refused before decoding
  Image small(1, 1, Image::Format::RGBA8);
  std::vector<uint8_t> png = small.encode_png();
  ASSERT_GT(png.size(), 24u);
  // The 8-byte signature, 4-byte length and 4-byte chunk name come before the width, so byte 16 is
  // its highest byte. The width turns from 1 into 0x7F000001, over two billion.
  png[16] = 0x7f;  // width field of the header chunk
  EXPECT_TRUE(Image::decode(png.data(), png.size()).is_empty());
  EXPECT_TRUE(Image().encode_png().empty());
  EXPECT_FALSE(Image().save_png("/tmp/never.png").is_ok());
}

}  // namespace
}  // namespace quorl
