/*
 * Builds lamp maps from catalogue records and checks their bytes: that equal inputs repeat, that
 * the visit count and the catalogue index change the result where they should, and that lamps keep
 * to the record's spacing and shares. map_of supplies all three inputs of a map, so a test names a
 * level by its id and a visit by its count.
 */
#include "explore/levels/br_catalogue.h"
#include "explore/levels/br_light_map.h"

#include <gtest/gtest.h>

using namespace quorl;

namespace {

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

std::shared_ptr<const BrLightMap> map_of(const char* id, int switch_count) {
  return BrLightMap::make(*cat().find(id), cat().index_of(id), switch_count);
}

int lamp_count(const BrLightMap& m) {
  int n = 0;
  for (int j = 0; j < BrLightMap::SIDE; ++j)
    for (int i = 0; i < BrLightMap::SIDE; ++i) n += m.state(i, j) != 0;
  return n;
}

}  // namespace

TEST(BrLightMap, LevelZeroLooksTheSameOnEveryVisitLevelOneDoesNot) {
  EXPECT_EQ(map_of("0", 1)->bytes, map_of("0", 5)->bytes);
  EXPECT_NE(map_of("1", 1)->bytes, map_of("1", 2)->bytes);
  EXPECT_EQ(map_of("1", 3)->bytes, map_of("1", 3)->bytes);
}

TEST(BrLightMap, StatesVariantsAndSpacingHoldOnEveryLevel) {
  for (const auto& id : cat().order) {
    const BrLevel& l = *cat().find(id);
    auto m = map_of(id.c_str(), 1);
    for (int j = 0; j < BrLightMap::SIDE; ++j)
      for (int i = 0; i < BrLightMap::SIDE; ++i) {
        const int s = m->state(i, j), v = m->variant(i, j);
        ASSERT_TRUE(s == 0 || s == 128 || s == 255) << id << " " << i << "," << j;
        ASSERT_TRUE(v == 0 || v == 255) << id << " " << i << "," << j;
        if (s) {
          ASSERT_TRUE(i % l.space == 0 && j % l.space == 0) << id << " lamp off the spacing at " << i << "," << j;
        }
      }
  }
}

TEST(BrLightMap, SharesFollowTheRecord) {
  // Level 0: 84 % of candidates lit, 14 % of 4 x 4 blocks dead, 7 % flicker.
  auto m = map_of("0", 1);
  // With all cells as candidates the record gives 4096 x 0.84 x 0.86, about 2959 lamps, between
  // the bounds 2457.6 and 3481.6. Flickering cells count as lit here.
  const int lit = lamp_count(*m);
  EXPECT_GT(lit, 4096 * 0.6);
  EXPECT_LT(lit, 4096 * 0.85);
  int flicker = 0;
  // A cell is a pair of bytes, the state first and the variant after it.
  for (int k = 0; k < 4096; ++k) flicker += m->bytes[k * 2] == BrLightMap::FLICKER;
  EXPECT_GT(flicker, 0);
  EXPECT_LT(flicker, lit / 5);
  // Level 2 marks half its cells as variants; Level 0 none.
  int var2 = 0, var0 = 0;
  auto m2 = map_of("2", 1);
  for (int k = 0; k < 4096; ++k) {
    var2 += m2->bytes[k * 2 + 1] != 0;
    var0 += m->bytes[k * 2 + 1] != 0;
  }
  EXPECT_GT(var2, 1500);
  EXPECT_LT(var2, 2600);
  EXPECT_EQ(var0, 0);
}

TEST(BrLightMap, DarkLevelsHaveNoLamps) {
  for (const char* id : {"6", "8", "7", "94"}) {
    auto m = map_of(id, 1);
    for (uint8_t b : m->bytes) ASSERT_EQ(b, 0) << id;
  }
}

TEST(BrLightMap, TheLevelsIndexSaltsItsLamps) {
  // Same record at two catalogue positions: different lamps.
  const BrLevel& l = *cat().find("4");
  // Record and visit count are equal, so the index alone can make the difference.
  EXPECT_NE(BrLightMap::make(l, 4, 1)->bytes, BrLightMap::make(l, 5, 1)->bytes);
}
