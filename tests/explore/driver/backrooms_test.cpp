// The exploration driver: the way in, the level chain, the level switch and
// its materials, arrival points, teardown, and the idle driver of a server.
#include "driver_fixture.h"

#include "engine/mesh/shader_material.h"

namespace quorl::test {
namespace {

using BackroomsDriver = DriverTest;

// A journey records the level it leaves as prev, unless that level is "!" or "fun", or is also the
// destination. In the last case 0 -> 5 -> 1 -> 5 leaves prev at 1, so "prev" leads to 1 and
// records 5.
TEST_F(BackroomsDriver, LevelChainRecordsPrevButNeverTheRunOrTheParty) {
  enter();
  Backrooms& b = *br();
  struct Case {
    const char* name;
    std::vector<std::string> path;  // travels after Level 0
    std::string cur, prev;
  };
  const Case cases[] = {
      {"0 -> 5 -> !: prev is 5", {"5", "!"}, "!", "5"},
      {"! -> prev leads back to 5", {"5", "!", "prev"}, "5", "5"},
      {"1 -> 1 keeps prev", {"1", "1"}, "1", "0"},
      {"0 -> fun -> ! -> prev: back to 0", {"fun", "!", "prev"}, "0", "0"},
      {"5 -> 1 -> 5 -> prev: back to 1", {"5", "1", "5", "prev"}, "1", "5"},
  };
  for (const Case& c : cases) {
    b.prev_id = "0";
    b.travel_all("0");
    // Set again, because the journey to Level 0 has just recorded where the previous case ended.
    b.prev_id = "0";
    for (const std::string& id : c.path) b.travel_all(id);
    EXPECT_EQ(b.cur_id, c.cur) << c.name;
    EXPECT_EQ(b.prev_id, c.prev) << c.name;
  }
  // prev naming the level one stands on goes to Level 0.
  b.travel_all("5");
  // Following prev to the current level would lead nowhere, so Level 0 stands in for it.
  b.prev_id = "5";
  b.travel_all("prev");
  EXPECT_EQ(b.cur_id, "0");

  const int64_t gid = b.gen_id;
  // An unknown id is refused before anything changes: the level, gen_id and the notice stay as
  // they were.
  EXPECT_FALSE(b.set_level("nowhere"));
  b.travel_all("nowhere", "why");
  EXPECT_EQ(b.cur_id, "0");
  EXPECT_EQ(b.gen_id, gid);
  EXPECT_NE(b.notice, "why");
}

TEST_F(BackroomsDriver, TheRunIsShortOrLongByTheSetting) {
  enter();
  Backrooms& b = *br();
  for (int run : {0, 1}) {
    G::settings.set("br_run", int64_t(run));
    // The second round travels to the level it already stands on, which must still be set up anew
    // to pick up the changed setting.
    b.travel_all("!");
    const int len = run ? 334 : 3334;
    EXPECT_EQ(b.L.length, len);
    ASSERT_FALSE(b.L.exits.empty());
    ASSERT_TRUE(b.L.exits[0].at);
    // Cells are 3 m long: 334 of them put the exit at 335 * 3 - 0.09 = 1004.91 m.
    EXPECT_NEAR(b.L.exits[0].at->x, (len + 1) * 3.0 - 0.09, 1e-3);
  }
}

TEST_F(BackroomsDriver, ASecondFreshEntryStartsOverAndTheTitleOutlivesTeardown) {
  Actor& me = enter();
  Backrooms& b = *br();
  EXPECT_EQ(b.cur_id, "0");
  EXPECT_EQ(b.msg, "press FIRE to switch your flashlight");
  EXPECT_EQ(me.feet(), b.entry_pos());
  steps(2);
  EXPECT_FALSE(b.chunks.empty());
  // Values a fresh entry must clear; none of them is a starting value.
  b.health = 0.2f;
  b.sanity = 0.1f;
  b.thirst = 0.9f;
  b.bottles = 2;
  b.notice = "the place changed around you";
  b._fade_to = "you blacked out";

  match->leave_backrooms(me);
  steps(1);
  EXPECT_EQ(b.cur_id, "");
  EXPECT_TRUE(b.chunks.empty());
  // The title still answers with Level 0 although cur_id is now empty.
  EXPECT_EQ(b.level_title()[0], "LEVEL 0");
  EXPECT_FLOAT_EQ(b.health, 0.2f);  // kept until the next entry

  stand_at_door(me);
  // The resets are checked before any step, so the entry itself has to make them.
  match->try_interact(me);
  EXPECT_FLOAT_EQ(b.health, 1.0f);
  EXPECT_FLOAT_EQ(b.sanity, 1.0f);
  EXPECT_FLOAT_EQ(b.thirst, 0.0f);
  EXPECT_EQ(b.bottles, 0);
  EXPECT_EQ(b.notice, "");
  EXPECT_EQ(b._fade_to, "");
  steps(1);
  EXPECT_EQ(b.cur_id, "0");
  // Only Level 0, so the list of visited levels starts over too.
  EXPECT_EQ(b.visited, std::vector<std::string>{"0"});
}

TEST_F(BackroomsDriver, MaterialsFillOnlyMissingStandardKeys) {
  enter();
  Backrooms& b = *br();
  // The fallback of -1 is no real kind, so a parameter that was never set cannot match.
  auto kind = [&](const char* k) { return b.mats.at(k)->param("kind").as_int(-1); };
  // Level 0 names its own "wall"; "plain" is a standard entry.
  ASSERT_TRUE(b.L.mats.count("wall"));
  EXPECT_EQ(kind("wall"), b.L.mats.at("wall").kind);
  EXPECT_EQ(kind("plain"), 5);
  EXPECT_EQ(kind("wood"), 18);
  // The fallback is the opposite of what is expected, so an unset parameter fails the check; the
  // checks for true below use false likewise.
  EXPECT_FALSE(b.mats.at("plain")->param("fixtures").as_bool(true));
  EXPECT_EQ(b.mats.at("glow")->shader, "shaders/glow");
  EXPECT_FLOAT_EQ(float(b.mats.at("glow")->param("energy").as_float()), 3.0f);
  EXPECT_EQ(b.mats.at("decalg")->shader, "shaders/br_decal");
  EXPECT_TRUE(b.mats.at("decalg")->param("glow").as_bool(false));
  // Level 0's ceiling is tiles: its panels reflect.
  EXPECT_TRUE(b.mats.at("wall")->param("reflect_panels").as_bool(false));

  // The clay village turns every standard entry into clay.
  b.travel_all("94");
  EXPECT_EQ(kind("plain"), 21);
  EXPECT_TRUE(b.mats.at("plain")->param("clay").as_bool(false));
  EXPECT_EQ(kind("hedge"), 21);

  // Power is written only when it moves by 0.004 or more.
  b._set_power(0.5);
  EXPECT_FLOAT_EQ(float(b.mats.at("plain")->param("power").as_float()), 0.5f);
  b._set_power(0.503);
  // 0.503 is only 0.003 from the 0.5 last written, so the material keeps 0.5.
  EXPECT_FLOAT_EQ(float(b.mats.at("plain")->param("power").as_float()), 0.5f);
  b._set_power(0.505, Vec3(0.1f));
  // 0.505 is 0.005 from the written value and goes through, together with the ambient colour.
  EXPECT_FLOAT_EQ(float(b.mats.at("plain")->param("power").as_float()), 0.505f);
  EXPECT_EQ(b.mats.at("plain")->param("amb_col").as_vec3(), Vec3(0.1f));
}

TEST_F(BackroomsDriver, ArrivalPointPerGenerator) {
  enter();
  Backrooms& b = *br();
  const float B = float(Backrooms::BASE_Y);
  // With this size the 20 in "suburb" and "field" is half of csize; the other points do not use
  // it.
  b.csize = 40.0;
  struct Case {
    const char* gen;
    Vec3 want;
  };
  const Case cases[] = {
      {"ocean", {4.6f, B - 0.5f, 6.0f}},  {"suburb", {3.0f, B + 0.2f, 20.0f}}, {"city", {2.5f, B + 0.2f, 2.5f}},
      {"field", {20.0f, B + 0.2f, 2.0f}}, {"motion", {0.0f, B + 0.2f, 8.0f}},  {"atrium", {6.0f, B + 0.1f, 10.0f}},
      {"house", {3.0f, B + 0.1f, 3.6f}},  {"other", {0.0f, B + 0.2f, 0.0f}},
  };
  for (const Case& c : cases) {
    // entry_pos reads the generator's name at each call, so no level has to be built. A name it
    // does not know gives the origin, 0.2 above the base.
    b.L.gen = c.gen;
    EXPECT_EQ(b.entry_pos(), c.want) << c.gen;
  }
  b.L.gen = "grid";
  // Grid levels have no fixed point and leave the answer to the probe.
  EXPECT_EQ(b.entry_pos(), b.probe->entry_pos());
}

TEST_F(BackroomsDriver, ArrivalPlacesEveryPlayerInsideAndSaysTheHint) {
  Actor& me = enter();
  Backrooms& b = *br();
  // Turned and moving, so that arrival has something to reset.
  me.yaw = 1.0f;
  me.vel = Vec3(3.0f, 0.0f, 0.0f);
  b.travel_all("4", "the arrows led you here");
  EXPECT_EQ(b.notice, "the arrows led you here");
  EXPECT_EQ(me.feet(), b.entry_pos());
  EXPECT_EQ(me.vel, Vec3(0.0f));
  // A level need not name a yaw, and the check applies only if it does.
  if (b.L.yaw) EXPECT_FLOAT_EQ(me.yaw, float(*b.L.yaw));
  EXPECT_EQ(sound->played.back(), "glitch -6");
}

}  // namespace
}  // namespace quorl::test
