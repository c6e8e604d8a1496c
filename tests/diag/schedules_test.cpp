/*
 * Checks the timing and aiming rules that scripted runs follow. ScenarioClock counts fixed steps,
 * while the weapon, netplay and open-yaw functions are called with plain values and their results
 * compared, so no scene or match is needed. The tap count joins the two, feeding the clock's time
 * into the weapon phases step by step.
 */
#include "diag/schedules.h"

#include "diag/scenario_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quorl {
namespace {

// Counts the steps of a fresh clock that fall inside the window. The 1.0 to 1.2 case holds 12
// steps, which makes 60 a second, so 200 ticks reach about 3.3 s, past the end of the latest
// window tested.
int steps_in(double a, double b) {
  ScenarioClock c;
  int n = 0;
  for (int i = 0; i < 200; ++i) {
    c.tick();
    if (c.window(a, b)) ++n;
  }
  return n;
}

TEST(ScenarioClock, WindowCounts) {
  struct Case {
    double a, b;
    int steps;
  };
  // Width alone does not give the count: 0.3 to 0.35 holds 2 steps and 0.2 to 0.25 holds 3, though
  // both span 0.05 s. The cases pin which steps on an edge belong to the window.
  const Case cases[] = {{0.05, 0.12, 4}, {0.12, 0.2, 5}, {1.0, 1.2, 12}, {0.3, 0.35, 2}, {0.2, 0.25, 3}, {0.1, 0.2, 6}};
  for (const Case& c : cases) EXPECT_EQ(steps_in(c.a, c.b), c.steps) << c.a << ".." << c.b;
}

TEST(ScenarioClock, NextStartsTheStepTimeAgain) {
  ScenarioClock c;
  for (int i = 0; i < 30; ++i) c.tick();
  EXPECT_TRUE(c.after(0.4));
  c.next();
  EXPECT_EQ(c.step, 1);
  // Right after next() the step time is not yet past 0.0; it takes a tick to get there.
  EXPECT_FALSE(c.after(0.0));
}

TEST(WeaponCycle, PhasesOverOneWeapon) {
  struct Case {
    double mt;
    bool fire, read_held;
  };
  const Case cases[] = {
      {0.1, false, false}, {0.5, true, false},  {2.3, true, false},  {2.5, false, true},
      {2.85, true, false}, {2.95, false, false}, {3.15, true, false}, {4.55, false, false},
  };
  for (const Case& c : cases) {
    const WeaponPhase p = weapon_phase(c.mt);
    EXPECT_EQ(p.fire, c.fire) << c.mt;
    EXPECT_EQ(p.read_held, c.read_held) << c.mt;
  }
  // Six taps between the pause and the next weapon.
  ScenarioClock clock;
  // A tap can last several steps, so only the change from not firing to firing counts. Times up to
  // 2.8 are left out because the earlier firing, seen at 0.5 and 2.3 above, is not part of the
  // taps.
  int taps = 0;
  bool prev = false;
  for (;;) {
    clock.tick();
    // The runner moves to the next weapon once the cycle is over.
    if (clock._mt > WEAPON_CYCLE) break;
    const bool f = weapon_phase(clock._mt).fire && clock._mt > 2.8;
    if (f && !prev) ++taps;
    prev = f;
  }
  EXPECT_EQ(taps, 6);
}

TEST(Netplay, AimsAtTheFoeOrKeepsItsAim) {
  // The vector is the offset to the foe and the number its distance. Yaw 0 looks along -Z and
  // grows to the left, so an offset of (-5, 5, 0) gives yaw pi/2 and pitch pi/4.
  const NetFoe ahead{Vec3(0.0f, 0.0f, -10.0f), 10.0f};
  const NetFoe left_up{Vec3(-5.0f, 5.0f, 0.0f), 7.07f};
  // Almost straight up, the pitch would be close to pi/2 (1.571), so it stops at 1.45; the small
  // -Z part keeps the yaw at 0.
  const NetFoe above{Vec3(0.0f, 100.0f, -0.01f), 100.0f};
  struct Case {
    const char* what;
    std::optional<NetFoe> foe;
    float yaw, pitch;
  };
  const Case cases[] = {
      {"no foe keeps the aim", std::nullopt, 1.0f, -0.2f},
      {"ahead", ahead, 0.0f, 0.0f},
      {"to the left and up", left_up, PI / 2.0f, PI / 4.0f},
      {"overhead, pitch clamped", above, 0.0f, 1.45f},
  };
  for (const Case& c : cases) {
    const NetCommand n = netplay_command("play", 1.0, c.foe, 0.0f, 1.0f, -0.2f);
    EXPECT_NEAR(n.yaw, c.yaw, 1e-3f) << c.what;
    EXPECT_NEAR(n.pitch, c.pitch, 1e-3f) << c.what;
  }
}

TEST(Netplay, RoleSchedules) {
  const NetFoe near{Vec3(0.0f, 0.0f, -10.0f), 10.0f};
  const NetFoe far{Vec3(0.0f, 0.0f, -50.0f), 50.0f};
  // play: fires at a foe nearer than 40 m, sprints early in each 5 s
  EXPECT_TRUE(netplay_command("play", 1.0, near, 0.0f, 0, 0).fire);
  EXPECT_FALSE(netplay_command("play", 1.0, far, 0.0f, 0, 0).fire);
  EXPECT_FALSE(netplay_command("play", 1.0, std::nullopt, 0.0f, 0, 0).fire);
  EXPECT_TRUE(netplay_command("play", 1.0, near, 0.0f, 0, 0).sprint);
  EXPECT_FALSE(netplay_command("play", 2.5, near, 0.0f, 0, 0).sprint);
  EXPECT_FLOAT_EQ(netplay_command("play", 3.0, near, 0.0f, 0, 0).move.y, 1.0f);
  EXPECT_FLOAT_EQ(netplay_command("play", 4.0, near, 0.0f, 0, 0).move.y, -0.3f);
  // the step counters: jump at 0, stance tap at 100, grenade at 300
  EXPECT_TRUE(netplay_command("play", 0.0, std::nullopt, 0.0f, 0, 0).jump);
  // The extra half step puts the time in the middle of step 100 (1.675 s), so rounding cannot move
  // it to a neighbour. The same is done for 300 and 301, which show that the grenade command does
  // not carry into the next step.
  EXPECT_TRUE(netplay_command("play", 100.5 / 60.0, std::nullopt, 0.0f, 0, 0).stance_tap);
  EXPECT_TRUE(netplay_command("play", 300.5 / 60.0, std::nullopt, 0.0f, 0, 0).grenade);
  EXPECT_FALSE(netplay_command("play", 301.5 / 60.0, std::nullopt, 0.0f, 0, 0).grenade);

  // shooter: aims down sights, fires only fully aimed, in 0.05 s of every 0.2 s, at a foe
  EXPECT_TRUE(netplay_command("shooter", 0.02, near, 0.96f, 0, 0).ads);
  EXPECT_TRUE(netplay_command("shooter", 0.02, near, 0.96f, 0, 0).fire);
  EXPECT_FALSE(netplay_command("shooter", 0.12, near, 0.96f, 0, 0).fire);
  EXPECT_FALSE(netplay_command("shooter", 0.02, near, 0.5f, 0, 0).fire);
  EXPECT_FALSE(netplay_command("shooter", 0.02, std::nullopt, 1.0f, 0, 0).fire);
  EXPECT_FLOAT_EQ(netplay_command("shooter", 0.02, near, 0.96f, 0, 0).move.y, 0.0f);

  // runner: strafes right then left, never fires, faces +pi/2 whatever the foe
  const NetCommand r1 = netplay_command("runner", 0.5, near, 1.0f, 0, 0);
  const NetCommand r2 = netplay_command("runner", 1.0, near, 1.0f, 0, 0);
  EXPECT_FLOAT_EQ(r1.move.x, 1.0f);
  EXPECT_FLOAT_EQ(r2.move.x, -1.0f);
  EXPECT_FALSE(r1.fire);
  // The foe lies straight ahead at yaw 0, so pi/2 shows that the runner does not turn to it.
  EXPECT_FLOAT_EQ(r1.yaw, PI / 2.0f);
  EXPECT_FLOAT_EQ(r1.pitch, 0.0f);
}

TEST(OpenYaw, LongestFreeRayFirstOfEqual) {
  std::array<float, OPEN_YAW_RAYS> gap{};
  gap.fill(3.0f);
  gap[5] = 40.0f;
  EXPECT_EQ(open_yaw_index(gap), 5);

  std::array<float, OPEN_YAW_RAYS> tie{};
  tie.fill(3.0f);
  tie[4] = 20.0f;
  tie[11] = 20.0f;
  EXPECT_EQ(open_yaw_index(tie), 4);

  // With every ray at full reach, the tie rule picks index 0.
  std::array<float, OPEN_YAW_RAYS> open{};
  open.fill(OPEN_YAW_REACH);
  EXPECT_EQ(open_yaw_index(open), 0);
}

}  // namespace
}  // namespace quorl
