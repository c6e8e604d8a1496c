/*
 * Checks the rules for exit points as plain functions, with no driver or world. Tables of inputs
 * go through the random-exit bands, the prompt text, the key that marks a point as used and the
 * fridge's messages.
 */
#include "explore/driver/br_point_rules.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

using namespace br_pts;

// A limit belongs to the band above it: 0.7599 still gives "1" and 0.76 gives "2".
TEST(BrRandExit, Bands) {
  struct Case {
    double h;
    const char* to;
  } cases[] = {{0.0, "1"}, {0.7599, "1"}, {0.76, "2"}, {0.82, "2"}, {0.83, "3"},
               {0.88, "3"}, {0.90, "6"}, {0.93, "6"}, {0.96, "!"}, {1.0, "!"}};
  for (auto c : cases) EXPECT_EQ(rand_band(c.h), c.to) << c.h;
}

TEST(BrRandExit, FollowsThePointsPosition) {
  // Same truncated coordinates, same target; the result is one of the bands.
  EXPECT_EQ(rand_target(Vec3(1.01f, 0.0f, 2.0f)), rand_target(Vec3(1.2f, 7.0f, 2.1f)));
  // Between them x and -x give both signs on both axes, so negative coordinates must land in a
  // band too.
  for (float x : {-7.3f, 0.0f, 3.4f, 55.5f}) {
    std::string t = rand_target(Vec3(x, 0.0f, -x));
    EXPECT_TRUE(t == "1" || t == "2" || t == "3" || t == "6" || t == "!") << t;
  }
}

// A used crate loses its prompt, but a used tap keeps it.
TEST(BrPrompt, PowerAndSpentSupplies) {
  BrExitDef door;
  door.label = "OPEN";
  BrExitDef gated = door;
  gated.need_power = true;
  BrExitDef crate;
  crate.label = "TAKE";
  crate.act = "crate";
  BrExitDef tap;
  tap.label = "DRINK";
  tap.act = "tap";
  struct Case {
    const BrExitDef* d;
    bool used;
    double power_t;
    std::string want;
  } cases[] = {
      {&door, false, 0.0, "OPEN"},   {&gated, false, 0.0, NO_POWER}, {&gated, false, 10.0, "OPEN"},
      {&crate, false, 0.0, "TAKE"},  {&crate, true, 0.0, ""},        {&tap, true, 0.0, "DRINK"},
  };
  for (auto& c : cases) EXPECT_EQ(prompt_of(*c.d, c.used, c.power_t), c.want);
}

TEST(BrPrompt, UsedKeyRoundsHalfMetres) {
  // Coordinates are doubled and rounded: -2.6 becomes -5.2 and then -5, as does -2.55 by way of
  // -5.1.
  EXPECT_EQ(used_key(Vec3(1.0f, 0.0f, -2.6f)), (std::array<int, 3>{2, 0, -5}));
  EXPECT_EQ(used_key(Vec3(1.1f, 0.1f, -2.55f)), (std::array<int, 3>{2, 0, -5}));
  EXPECT_NE(used_key(Vec3(1.0f, 0.0f, 0.0f)), used_key(Vec3(1.5f, 0.0f, 0.0f)));
}

TEST(BrFridge, SweetensOverTime) {
  EXPECT_EQ(fridge_text(10.0), "it has restocked itself");
  EXPECT_EQ(fridge_text(150.0), "everything tastes sweeter than it should");
  EXPECT_EQ(fridge_text(360.0), "it is all pure sugar now");
}

}  // namespace
}  // namespace quorl
