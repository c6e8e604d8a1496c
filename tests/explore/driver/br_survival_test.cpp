/*
 * Sets thirst, health, sanity and position by hand, runs the driver and checks the messages, fades
 * and travel that follow. Each test enters a level first, because the fields it overwrites belong
 * to the level and stats in play. Stat changes over time are driven with post. The last two tests
 * call _pre_rules directly instead, as distance is measured from one call to the next.
 */
#include "explore/driver/br_rules_fixture.h"

namespace quorl::test {
namespace {

using BrSurvival = BrRules;

TEST_F(BrSurvival, ThirstWarnsOnlyWithoutABottle) {
  enter("0");
  // Starts short of the warning and ends at about 0.857.
  br->thirst = 0.84f;
  post(60 * 30);  // 30 s: +1/60 of thirst
  EXPECT_EQ(br->msg, "your throat is dry. find something to drink");
  EXPECT_TRUE(br->_said.count("thirst"));

  enter("0");
  // With a bottle at hand the drink comes sooner: 0.79 rises to about 0.807, still below the 0.84
  // that the warning case started from.
  br->thirst = 0.79f;
  br->bottles = 2;
  br->msg.clear();
  post(60 * 30);
  EXPECT_EQ(br->bottles, 1);
  EXPECT_LT(br->thirst, 0.1f);
  EXPECT_EQ(br->msg, "you drink a bottle of almond water (1 left)");
  EXPECT_EQ(sounds->count("gulp"), 1);
}

TEST_F(BrSurvival, FullThirstHurtsUntilYouBlackOut) {
  enter("0");
  br->thirst = 1.0f;
  br->health = 0.01f;
  post(60 * 2);
  EXPECT_EQ(br->_fade_to, "you blacked out");
  EXPECT_GE(br->health, 0.0f);
}

TEST_F(BrSurvival, StatsStayInRange) {
  enter("0");
  // Five times full health, so an exact 0 shows the lower clamp.
  br->hurt(5.0);
  EXPECT_EQ(br->health, 0.0f);
  // Clears the pause that hurt puts on healing, leaving 10 s for the last 0.001; an exact 1 then
  // shows the upper clamp.
  br->_hurt_t = 0.0;
  br->health = 0.999f;
  post(600);
  EXPECT_EQ(br->health, 1.0f);
  br->sanity = 0.0001f;
  br->L.haz = {"dark"};
  br->lum = 0.0f;
  br->_lum_t = 100.0;
  post(600);
  EXPECT_EQ(br->sanity, 0.0f);
  EXPECT_EQ(br->_fade_to, "you lost yourself for a while");
}

TEST_F(BrSurvival, HurtRegenerationAndTheFirstReason) {
  enter("0");
  br->health = 0.5f;
  // Damage that leaves some health starts no fade, whatever its reason. Healing resumes between 4
  // and 6 s later.
  br->hurt(0.1, "first");
  EXPECT_FLOAT_EQ(br->health, 0.4f);
  EXPECT_EQ(br->_fade_to, "");
  post(60 * 4);  // 4 s: paused
  EXPECT_FLOAT_EQ(br->health, 0.4f);
  post(60 * 2);
  EXPECT_GT(br->health, 0.4f);
  br->hurt(1.0, "the heat was too much");
  // Health is already zero here, so neither this nor the catch may replace the first reason.
  br->hurt(1.0, "the flood took you");
  br->caught("they caught you");
  EXPECT_EQ(br->_fade_to, "the heat was too much");
}

TEST_F(BrSurvival, ACollapseKeepsBottles) {
  enter("1");
  br->bottles = 2;
  br->thirst = 0.7f;
  br->sanity = 0.1f;
  // Thirst and sanity start on the wrong side of their limits, so the call has to move both.
  br->collapse("you blacked out");
  EXPECT_EQ(br->cur_id, "0");
  EXPECT_EQ(br->bottles, 2);
  EXPECT_LE(br->thirst, 0.4f);
  EXPECT_GE(br->sanity, 0.6f);
  EXPECT_EQ(br->health, 1.0f);
}

TEST_F(BrSurvival, PostEffectsFollowTheStats) {
  enter("0");
  br->health = 0.25f;
  br->sanity = 0.1f;
  br->_hurt_t = 10.0;
  br->_lum_t = 100.0;
  post();
  EXPECT_NEAR(br->fx.get("hurt").as_float(), 0.75, 1e-3);
  EXPECT_NEAR(br->fx.get("desat").as_float(), 0.6, 1e-3);
  EXPECT_NEAR(br->fx.get("wobble").as_float(), 0.5, 1e-3);
}

TEST_F(BrSurvival, WalkedCountsOneLead) {
  enter("0");
  Actor* other = add_actor(Actor::Ctl::LOCAL, br->entry_pos() + Vec3(40.0f, 0.0f, 0.0f));
  other->in_backrooms = true;
  const Vec3 p = br->entry_pos();
  // The first call gives the lead a reference position; the second adds the step, whose 3 m and 4
  // m sides make 5 m.
  br->_pre_rules(1.0 / 60.0, {lead, other}, *lead);
  place(p + Vec3(3.0f, 0.0f, 4.0f));
  br->_pre_rules(1.0 / 60.0, {lead, other}, *lead);
  EXPECT_NEAR(br->walked, 5.0, 1e-4);
  EXPECT_FLOAT_EQ(other->br_cap, static_cast<float>(br->L.cap));
  // The lead left: the next one's first step adds nothing.
  br->_pre_rules(1.0 / 60.0, {other}, *other);
  EXPECT_NEAR(br->walked, 5.0, 1e-4);
}

TEST_F(BrSurvival, TravelByDistance) {
  struct Case {
    const char* what;
    Vec3 move;
    const char* key;  // which travel key the level gets
    bool travels;
    const char* why;
  } cases[] = {
      {"walk_to", {30.0f, 0.0f, 0.0f}, "walk_to", true, "the place changed around you"},
      {"walk_to short", {10.0f, 0.0f, 0.0f}, "walk_to", false, ""},
      {"far_z south", {0.0f, 0.0f, 21.0f}, "far_z", true, "the path gave out among the stalks"},
      {"far_z north", {0.0f, 0.0f, -21.0f}, "far_z", true, "the path gave out among the stalks"},
      {"far_x east", {21.0f, 0.0f, 0.0f}, "far_x", true, "the arrows led you here"},
      {"far_x west", {-21.0f, 0.0f, 0.0f}, "far_x", false, ""},
  };
  for (const Case& c : cases) {
    enter("0");
    // A walk_to in the level's own record could fire during the far_x and far_z cases.
    br->L.walk_to.reset();
    const BrTravel t{std::string(c.key) == "walk_to" ? 25.0 : 20.0, "1"};
    if (std::string(c.key) == "walk_to") br->L.walk_to = t;
    if (std::string(c.key) == "far_z") br->L.far_z = t;
    if (std::string(c.key) == "far_x") br->L.far_x = t;
    br->_pre_rules(1.0 / 60.0, {lead}, *lead);
    // 30 m passes the limit of 25 and 10 m does not; 21 m passes 20. far_z accepts both
    // directions, far_x just +x.
    place(br->_start + c.move);
    const bool went = br->_pre_rules(1.0 / 60.0, {lead}, *lead);
    EXPECT_EQ(went, c.travels) << c.what;
    EXPECT_EQ(br->cur_id, c.travels ? "1" : "0") << c.what;
    if (c.travels) EXPECT_EQ(br->notice, c.why) << c.what;
  }
}

}  // namespace
}  // namespace quorl::test
