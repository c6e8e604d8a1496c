// The distance field global illumination marches: distances grow away from
// the surfaces and carry the colour of the nearest one.
#include "engine/render/gi_volume.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

// A square at height y across the whole 4 m box, in one colour.
std::vector<GiTriangle> floor_at(float y, const Vec3& color) {
  Vec3 a(-1.0f, y, -1.0f), b(5.0f, y, -1.0f), c(5.0f, y, 5.0f), d(-1.0f, y, 5.0f);
  return {{a, b, c, color}, {a, c, d, color}};
}

TEST(GiVolume, DistanceGrowsAwayFromASurfaceAndCarriesItsColour) {
  GiVolume v;
  std::vector<GiTriangle> tris = floor_at(1.0f, {1.0f, 0.0f, 0.0f});
  auto ceiling = floor_at(3.0f, {0.0f, 0.0f, 1.0f});
  tris.insert(tris.end(), ceiling.begin(), ceiling.end());
  v.build(tris, Vec3(0.0f), Vec3(4.0f), 16);  // 0.25 m cells
  struct Case {
    int y;
    float distance;  // metres from the cell centre to the nearest plane
    int red;         // 1: the floor's colour, 0: the ceiling's
  } cases[] = {{0, 0.875f, 1}, {2, 0.375f, 1}, {3, 0.0f, 1}, {6, 0.625f, 1}, {9, 0.625f, 0}, {12, 0.0f, 0}, {15, 0.875f, 0}};
  for (const Case& c : cases) {
    // the cells next to a plane touch it and count as on it
    float want = c.distance <= 0.125f ? 0.0f : c.distance - 0.125f;
    EXPECT_NEAR(v.distance_at(8, c.y, 8), want, 0.13f) << "y " << c.y;
    size_t i = ((size_t(8) * 16 + size_t(c.y)) * 16 + 8) * 4;
    EXPECT_EQ(v.color()[i] > 128, c.red == 1) << "y " << c.y;
    EXPECT_EQ(v.color()[i + 2] > 128, c.red == 0) << "y " << c.y;
  }
}

TEST(GiVolume, AnEmptyBoxIsFarEverywhereAndBadSizesAreClamped) {
  GiVolume v;
  v.build({}, Vec3(0.0f), Vec3(2.0f), 8);
  for (float d : v.distance()) EXPECT_GT(d, 3.0f);
  v.build(floor_at(1.0f, Vec3(1.0f)), Vec3(0.0f), Vec3(4.0f), 100000);
  EXPECT_EQ(v.res(), 128);
  v.build(floor_at(1.0f, Vec3(1.0f)), Vec3(0.0f), Vec3(0.0f), 0);
  EXPECT_EQ(v.res(), 2);
  EXPECT_EQ(v.distance().size(), 8u);
}

}  // namespace
}  // namespace quorl
