#include "explore/levels/br_catalogue.h"

#include <gtest/gtest.h>

using namespace quorl;
TEST(BrCatalogue, Builds) { BrCatalogue c; EXPECT_EQ(c.order.size(), 19u); }
