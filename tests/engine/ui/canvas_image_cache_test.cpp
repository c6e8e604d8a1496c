/*
 * Feeds images to a CanvasImageCache and compares the handles, pixels and conversion count it
 * gives back. An entry is tied to a live source image and its revision, so the tests edit, release
 * and replace sources between calls to get.
 */
#include "engine/ui/canvas_image_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorl {
namespace {

std::shared_ptr<Image> solid(int w, int h, const Vec4& c, Image::Format f = Image::Format::RGBA8) {
  auto img = std::make_shared<Image>(w, h, f);
  img->fill(c);
  return img;
}

TEST(CanvasImageCache, ConvertsOncePerImageAndRevision) {
  CanvasImageCache cache;
  auto img = solid(4, 2, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  const ImageHandle a = cache.get(img);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width(), 4);
  EXPECT_EQ(a->height(), 2);
  // Opaque red packs as alpha in the top byte and red in the lowest.
  EXPECT_EQ(a->get(3, 1), 0xff0000ffu);
  EXPECT_EQ(cache.get(img), a);
  EXPECT_EQ(cache.conversions(), 1);

  // An edit bumps the revision: the same handle, new pixels, a new revision
  // for the back end's upload.
  const uint64_t rev = a->revision();
  img->set_pixel(0, 0, Vec4(0.0f, 1.0f, 0.0f, 1.0f));
  const ImageHandle b = cache.get(img);
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->get(0, 0), 0xff00ff00u);
  EXPECT_NE(b->revision(), rev);
  EXPECT_EQ(cache.conversions(), 2);
}

TEST(CanvasImageCache, DropsEntriesWhoseImageIsGoneAndTellsImagesApart) {
  CanvasImageCache cache;
  auto one = solid(2, 2, Vec4(1.0f));
  auto two = solid(3, 3, Vec4(0.0f, 0.0f, 1.0f, 1.0f));
  const ImageHandle h1 = cache.get(one);
  const ImageHandle h2 = cache.get(two);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(cache.size(), 2u);
  // The cache must not keep the source alive; h1 still holds the converted pixels.
  one.reset();
  // A new image may reuse the freed address; it must not get the old pixels.
  auto three = solid(2, 2, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
  const ImageHandle h3 = cache.get(three);
  ASSERT_NE(h3, nullptr);
  EXPECT_EQ(h3->get(0, 0), 0xff000000u);
  // The entry of the released image no longer counts, leaving two and three.
  EXPECT_EQ(cache.size(), 2u);
}

TEST(CanvasImageCache, OtherFormatsBecomeRgbaAndEmptyImagesNothing) {
  CanvasImageCache cache;
  const ImageHandle l = cache.get(solid(2, 2, Vec4(0.5f), Image::Format::L8));
  ASSERT_NE(l, nullptr);
  const uint32_t px = l->get(1, 1);
  EXPECT_EQ(px >> 24, 0xffu) << "opaque";
  EXPECT_EQ(px & 0xff, (px >> 8) & 0xff) << "grey";
  EXPECT_EQ(cache.get(nullptr), nullptr);
  EXPECT_EQ(cache.get(std::make_shared<Image>()), nullptr);
  // The L8 source was a temporary that died with its statement, and null or empty images add no
  // entry.
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace quorl
