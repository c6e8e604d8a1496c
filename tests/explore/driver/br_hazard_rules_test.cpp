#include "explore/driver/br_hazard_rules.h"

#include <gtest/gtest.h>

namespace quorl {
namespace {

using namespace br_haz;

TEST(BrFloodHeight, RisesHoldsAndFalls) {
  struct Case {
    double ft, y;
  } cases[] = {
      {0.0, BASE_Y - 0.07},        // still at the floor
      {5.0, BASE_Y - 0.07 + 1.5},  // risen
      {16.0, BASE_Y - 0.07 + 1.5}, // held
      {25.0, BASE_Y - 0.07 + 0.75},
      {34.0, BASE_Y - 0.07},       // gone again
  };
  for (auto c : cases) EXPECT_NEAR(flood_height(c.ft), c.y, 1e-9) << c.ft;
}

TEST(BrBlackoutPower, StuttersOnlyInTheLastSecondsOfTheGap) {
  EXPECT_EQ(blackout_power(true, 10.0), 0.0);
  EXPECT_EQ(blackout_power(false, 2.6), 1.0);
  // frac(9 ev): 2.0 -> 0.0 lit, 2.5 -> 0.5 lit, 0.1 -> 0.9 dim
  EXPECT_EQ(blackout_power(false, 2.0), 1.0);
  EXPECT_EQ(blackout_power(false, 0.1), 0.15);
  EXPECT_EQ(blackout_power(false, 2.0 + 0.7 / 9.0), 0.15);
}

TEST(BrScaldStrip, BothFacesOfTheHotWall) {
  const double cell = 3.2;
  struct Case {
    double lz;
    bool here, north, hit;
  } cases[] = {
      {3.0, true, false, true},    // near the south wall of a hot cell
      {2.5, true, false, false},   // off the strip
      {0.3, true, false, false},   // the hot pipe is on the other wall
      {0.3, false, true, true},    // the north neighbour's pipe, this face
      {0.7, false, true, false},
      {3.0, false, false, false},
  };
  for (auto c : cases) EXPECT_EQ(scalded(c.lz, cell, c.here, c.north), c.hit) << c.lz;
}

TEST(BrDayNight, PhasesOfTheDay) {
  struct Case {
    double t, day;
    bool night;
  } cases[] = {{0.0, 1.0, false}, {100.0, 1.0, false}, {125.0, 0.5, false},
               {150.0, 0.0, true}, {203.0, 0.5, false}, {210.0, 1.0, false}};
  for (auto c : cases) {
    DayNight d = daynight(c.t);
    EXPECT_NEAR(d.day, c.day, 1e-9) << c.t;
    EXPECT_EQ(d.night, c.night) << c.t;
    EXPECT_NEAR(d.pw, 0.14 + 0.86 * c.day, 1e-9);
    EXPECT_NEAR(d.sun_energy, 1.1 * c.day, 1e-9);
  }
  DayNight n = daynight(160.0);
  EXPECT_NEAR(n.sky_top.z, 0.05f, 1e-6);
  EXPECT_NEAR(n.fog.x, 0.02f, 1e-6);
  DayNight d = daynight(10.0);
  EXPECT_NEAR(d.sky_horizon.y, 0.85f, 1e-6);
}

TEST(BrChase, HordeKeepsUpAndDarkens) {
  EXPECT_DOUBLE_EQ(chase_next(-45.0, 3.0, 0.5, -20.0), -43.5);
  EXPECT_DOUBLE_EQ(chase_next(-45.0, 3.0, 0.5, 100.0), 70.0);  // never more than 30 m behind
  EXPECT_DOUBLE_EQ(chase_dark(-30.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(chase_dark(-8.0, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(chase_dark(5.0, 0.0), 1.0);
  EXPECT_NEAR(chase_power(0.0), 0.4, 1e-12);
}

TEST(BrChase, DistanceText) {
  // 3334 cells: the exit stands at 10005 m
  EXPECT_EQ(chase_text(3334, 5.0), "10.0 km to the fire exit");
  EXPECT_EQ(chase_text(3334, 9704.0), "0.3 km to the fire exit");
  EXPECT_EQ(chase_text(334, 705.0), "300 m to the fire exit");
  EXPECT_EQ(chase_text(334, 1004.5), "0 m to the fire exit");
}

TEST(BrGlass, GapAndSafeDoorways) {
  EXPECT_NEAR(glass_gap(22.0, 0.0), 0.75, 1e-9);
  EXPECT_NEAR(glass_gap(0.0, -20.0), 0.75, 1e-9);
  EXPECT_NEAR(glass_gap(0.0, 0.0), 12.0, 1e-9);
  struct Case {
    double x, z;
    bool gram, hit;
  } cases[] = {
      {22.0, 0.0, false, true},    // 0.75 m from the east glass
      {21.0, 0.0, false, false},   // 1.75 m
      {21.0, 0.0, true, true},     // in reach while the gramophone plays
      {23.0, 0.0, false, false},   // outside the courtyard
      {-9.0, -20.0, false, false}, // the south doorway
      {22.0, 6.0, false, false},   // the east doorway
      {0.0, 0.0, true, false},
  };
  for (auto c : cases) EXPECT_EQ(at_glass(c.x, c.z, c.gram), c.hit) << c.x << "," << c.z;
}

TEST(BrSea, TintDeepensToBlack) {
  Vec4 a = sea_under(0.01);
  EXPECT_NEAR(a.x, 0.3f, 0.01f);
  EXPECT_NEAR(a.w, 0.35f, 1e-6f);
  Vec4 m = sea_under(17.0);
  EXPECT_NEAR(m.z, 0.22f, 1e-6f);
  Vec4 b = sea_under(40.0);
  EXPECT_EQ(b.x + b.y + b.z, 0.0f);
  EXPECT_NEAR(b.w, 0.95f, 1e-6f);
  EXPECT_EQ(swell_amount(0.0), 0.0);
  EXPECT_EQ(swell_amount(8.0), 1.0);
  EXPECT_EQ(swell_amount(17.0), 0.0);
}

TEST(BrAmbientFormulas, MuffleRainTilt) {
  EXPECT_NEAR(muffle_db(0.0), -14.0, 1e-9);
  EXPECT_NEAR(muffle_db(40.99), 2.0, 1e-3);
  EXPECT_NEAR(muffle_db(45.0), -74.0, 1e-9);
  EXPECT_NEAR(muffle_db(47.0), -14.0, 1e-9);
  EXPECT_FALSE(raining(0.0));
  EXPECT_TRUE(raining(1.5707963 / 0.021));
  EXPECT_EQ(tilt_target(0.0, 0.0), 0.0);
  // sin(0.013 x) sin(0.017 z) = 1 near x = 120.8, z = 92.4; sin(0.05 x) < 0 there
  EXPECT_NEAR(tilt_target(120.83, 92.4), -0.3, 1e-6);
  EXPECT_NEAR(pitch_period(1.0), 14.0, 1e-12);
  EXPECT_NEAR(pitch_period(0.0), 4.0, 1e-12);
  EXPECT_NEAR(pitch_period(-3.0), 4.0, 1e-12);
}

}  // namespace
}  // namespace quorl
