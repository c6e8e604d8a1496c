#include "explore/outdoor/br_out.h"
#include "explore/levels/br_catalogue.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorl;

TEST(BrOut, GridLevelsBuildAndOtherGeneratorsAreEmptyForNow) {
  const BrCatalogue cat;
  for (const char* id : {"0", "7", "188", "974"}) {
    auto l = std::make_shared<const BrLevel>(*cat.find(id));
    BrOut o(l, BrLightMap::make(*l, cat.index_of(id), 1));
    const BrChunkData d = o.gen({0, 0});
    EXPECT_EQ(d.empty(), std::string(id) != "0") << id;
    BrOut m(l, BrLightMap::make(*l, cat.index_of(id), 1));
    const BrChunkData lm = m.landmark();
    EXPECT_TRUE(lm.empty()) << id;
    EXPECT_EQ(m.layout, BrBuild::Layout::OUT);
  }
}

TEST(BrOut, ChunkSizeFollowsTheGenerator) {
  const BrCatalogue cat;
  struct Case {
    const char* id;
    double size;
  };
  for (const Case& c : {Case{"0", 3.2 * 8}, Case{"!", 3.0 * 8}, Case{"7", 40.0}, Case{"10", 24.0}}) {
    auto l = std::make_shared<const BrLevel>(*cat.find(c.id));
    EXPECT_NEAR(BrOut(l, nullptr).chunk_size(), c.size, 1e-9) << c.id;
  }
}
