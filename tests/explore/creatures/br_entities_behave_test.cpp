// The behaviours on a fake flat floor: when each kind moves, turns, hurts or
// catches, threat, removal, and the waypoint search on a small grid.
#include "br_entities_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace quorl::test {
namespace {

// Every case starts on Level 4 with spawning off and the light at zero, the lead at the origin
// looking along -z. A creature placed at negative z is therefore in front of it.
class BrBehave : public BrEnts {
 protected:
  void SetUp() override {
    BrEnts::SetUp();
    level("4");
    stand(Vec3(0.0f, BY, 0.0f));
    ld.aim = Vec3(0.0f, 0.0f, -1.0f);
  }
  // Steps until e's state is `state`; seconds taken, or -1 after `max` seconds.
  float until_state(BrCreature& e, int state, float max) {
    // The state is read after each step of 1/60 s, so the result is exact to one step. The -1 for
    // a timeout lies far outside the tolerance of the callers' EXPECT_NEAR checks.
    for (int i = 1; i <= int(max * 60.0f); ++i) {
      steps(1);
      if (e.state == state) return float(i) / 60.0f;
    }
    return -1.0f;
  }
};

// The hound charges after holding a watched gaze 2.8 s, an unwatched one 0.7 s
// or 0.4 s of the lead moving fast; "mild" doubles the first two and slows it.
TEST_F(BrBehave, TheHoundChargesAfterItsStare) {
  struct Case {
    bool mild, watched, fast;
    float after, speed;
  };
  for (const Case& c : std::vector<Case>{{false, true, false, 2.8f, 6.1f},
                                         {false, false, false, 0.7f, 6.1f},
                                         {false, true, true, 0.4f, 6.1f},
                                         {true, true, false, 5.6f, 6.1f * 0.75f},
                                         {true, false, false, 1.4f, 6.1f * 0.75f}}) {
    ents->clear();
    br->L.mild = c.mild;
    ld.sprinting = c.fast;
    BrCreature* e = ents->spawn("hound", Vec3(0.0f, BY, -12.0f));
    aim_at(*e, c.watched);
    // The first step only lets the hound notice the lead and enter state 1. The stare is timed
    // from here, which is why the tolerance is one and a half steps.
    steps(1);
    ASSERT_EQ(e->state, 1) << "it saw the lead";
    const Vec3 at = pos(*e);
    const float t = until_state(*e, 2, 8.0f);
    EXPECT_NEAR(t, c.after, 1.5f / 60.0f) << "mild " << c.mild << " watched " << c.watched << " fast " << c.fast;
    EXPECT_LT(hdist(pos(*e), at), 1e-4f) << "it stood while it stared";
    // The hound has not yet moved in the step that switches it to state 2, as the check above
    // shows, so its charge speed can be read only one step later.
    steps(1);
    EXPECT_NEAR(glm::length(Vec3(e->node->velocity().x, 0.0f, e->node->velocity().z)), c.speed, 1e-3f);
  }
  // The count runs on across clear(), so five cases with one growl each make 5.
  EXPECT_EQ(sounds->count("growl"), 5);
}

TEST_F(BrBehave, AWatchedStatueOrDullerStaysStill) {
  struct Case {
    const char* kind;
    Vec3 aim;  // relative to the direction to it: along it, or 90 degrees off
    bool moves;
  };
  // The last aim is a near miss: normalized, (0.7, 0, -0.6) has about 0.65 along -z, under the
  // 0.78 compared below, so the duller moves although it is still roughly ahead.
  for (const Case& c : std::vector<Case>{{"statue", Vec3(0, 0, -1), false},
                                         {"statue", Vec3(1, 0, 0), true},
                                         {"duller", Vec3(0, 0, -1), false},
                                         {"duller", safe_normalized(Vec3(0.7f, 0, -0.6f)), true}}) {
    ents->clear();
    BrCreature* e = ents->spawn(c.kind, Vec3(0.0f, BY, -10.0f));
    ld.aim = c.aim;
    const Vec3 at = pos(*e);
    steps(60);
    ASSERT_TRUE(e->see);
    EXPECT_EQ(ents->look(*e, ld) > 0.78f, !c.moves);
    EXPECT_EQ(hdist(pos(*e), at) > 0.5f, c.moves) << c.kind << " aim x " << c.aim.x;
  }
}

TEST_F(BrBehave, TheSmilerCalmsUnderAHeldGazeAndGoes) {
  br->torch_on = false;
  BrCreature* e = ents->spawn("smiler", Vec3(0.0f, BY, -20.0f));
  aim_at(*e);
  // One second of held gaze with the torch off takes 0.3 away: 3.0 becomes 2.7.
  e->aggr = 3.0f;
  steps(60);
  EXPECT_NEAR(e->aggr, 2.7f, 0.01f);
  e->aggr = 0.0f;
  // alive() compares addresses without reading the creature, so it may be given a removed one.
  // Asserting it after each step keeps the loop from reading life through a dead pointer. The 12
  // steps that follow add 0.2 s, enough to pass 16 s.
  while (e->life < 15.9f) {
    steps(1);
    ASSERT_TRUE(alive(e));
  }
  steps(12);
  EXPECT_FALSE(alive(e)) << "gone after 16 s";

  // the torch raises it instead
  br->torch_on = true;
  BrCreature* f = ents->spawn("smiler", Vec3(0.0f, BY, -10.0f));
  aim_at(*f);
  steps(60);
  EXPECT_NEAR(f->aggr, 0.45f, 0.01f);
}

TEST_F(BrBehave, TheFacelingTurnsWhenCrowdedAndGivesUp) {
  for (bool mild : {false, true}) {
    ents->clear();
    br->L.mild = mild;
    BrCreature* e = ents->spawn("faceling", Vec3(0.0f, BY, -1.0f));
    float t = 0.0f;
    while (e->state == 0 && t < 8.0f) {
      // The lead is put back beside the faceling before every step, so that no movement of either
      // can end the crowding early.
      stand(pos(*e) + Vec3(0.0f, 0.0f, 1.3f));  // within 1.5 m, out of reach
      steps(1);
      t += 1.0f / 60.0f;
    }
    EXPECT_NEAR(t, mild ? 5.0f : 2.5f, 2.0f / 60.0f) << "mild " << mild;
    EXPECT_TRUE(ents->hostile(*e));
    // At 30 m nothing crowds it any more. It stays hostile for 9 s in both modes, then returns to
    // state 0 with crowd reset.
    stand(pos(*e) + Vec3(0.0f, 0.0f, 30.0f));
    EXPECT_NEAR(until_state(*e, 0, 12.0f), 9.0f, 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(e->crowd, 0.0f);
    EXPECT_FALSE(ents->hostile(*e));
  }
}

TEST_F(BrBehave, ThePeekKindShrieksNearOrAfterFourSecondsWatched) {
  BrCreature* e = ents->spawn("bacteria", Vec3(0.0f, BY, -8.0f));
  steps(1);
  EXPECT_EQ(e->state, 1);
  EXPECT_EQ(sounds->count("shriek"), 1);

  // A fresh creature at 30 m is too far for the shriek at first sight, so only the watched time
  // can set it off. The shriek count carries over from the first one.
  ents->clear();
  BrCreature* f = ents->spawn("bacteria", Vec3(0.0f, BY, -30.0f));
  aim_at(*f);
  const Vec3 at = pos(*f);
  EXPECT_NEAR(until_state(*f, 1, 6.0f), 4.0f, 2.0f / 60.0f);
  EXPECT_LT(hdist(pos(*f), at), 1e-4f) << "watched, it stood";
  EXPECT_EQ(sounds->count("shriek"), 2);
}

TEST_F(BrBehave, TheKittyFollowsBehindAndNeverCatches) {
  br->L.ents.clear();
  ld.yaw = 0.0f;  // facing -z: behind is +z
  BrCreature* e = ents->spawn("kitty", Vec3(0.0f, BY, 12.0f));
  steps(600);
  const float d = hdist(pos(*e), ld.feet);
  EXPECT_LE(d, 3.25f);
  EXPECT_GT(d, 2.0f);
  EXPECT_GT(pos(*e).z, 0.0f);
  // Standing right on the kitty for a second is the closest contact there can be; an empty
  // _fade_to shows that no catch came of it.
  stand(pos(*e));
  steps(60);
  EXPECT_TRUE(br->_fade_to.empty());
  EXPECT_FLOAT_EQ(ents->threat(), 0.0f);
}

TEST_F(BrBehave, HurtRatesAndTheirReasons) {
  struct Case {
    const char* kind;
    Vec3 at;
    float rate;
    const char* why;
  };
  br->torch_on = true;
  for (const Case& c : std::vector<Case>{{"wretch", Vec3(0, BY, -0.8f), 0.3f, "the wretch pulled you down"},
                                         {"rat", Vec3(0, BY, -0.8f), 0.22f, "the rats got to you"},
                                         {"moth", Vec3(0, BY + 1.6f, -3.0f), 0.13f, "the deathmoth's acid ate through you"}}) {
    ents->clear();
    br->health = 1.0f;
    // The previous case leaves its reason here, and it must go before this one can show that a
    // second of hurt alone ends nothing.
    br->_fade_to.clear();
    ents->spawn(c.kind, c.at);
    steps(60);
    EXPECT_NEAR(br->health, 1.0f - c.rate, 0.02f) << c.kind;
    EXPECT_TRUE(br->_fade_to.empty()) << c.kind;
    // 0.05 is less than the slowest kind takes in a second (0.13), so each of them empties it
    // within the next 60 steps and its own reason is set.
    br->health = 0.05f;
    steps(60);
    EXPECT_EQ(br->_fade_to, c.why);
  }
}

TEST_F(BrBehave, ACatchEndsTheStepBeforeLaterCreaturesAndTheHorde) {
  level("!");
  stand(Vec3(0.0f, BY, 0.0f));
  // Spawn order matters: the partygoer is stepped first and catches at 0.5 m, so the hound's life
  // stays at 0 and the horde is not made.
  ents->spawn("partygoer", Vec3(0.0f, BY, -0.5f));
  BrCreature* later = ents->spawn("hound", Vec3(0.0f, BY, -10.0f));
  steps(1);
  EXPECT_EQ(br->_fade_to, "you joined the party =)");
  EXPECT_EQ(sounds->count("hurt"), 1);
  EXPECT_FLOAT_EQ(later->life, 0.0f);
  EXPECT_FALSE(ents->horde);
}

TEST_F(BrBehave, ThreatAndRemovalByDistanceAndDepth) {
  BrCreature* near = ents->spawn("hound", Vec3(0.0f, BY, -8.0f));
  ents->spawn("kitty", Vec3(0.0f, BY, 4.0f));  // not hostile: no threat
  BrCreature* far = ents->spawn("statue", Vec3(76.0f, BY, 0.0f));
  BrCreature* deep = ents->spawn("statue", Vec3(5.0f, BY - 41.0f, 0.0f));
  // The floor ends at x = 4 because FakeWorld::slide lifts a walking creature below the ground up
  // to it. Without the hole, the deep statue would be back at floor height before its depth
  // counted.
  fake->ground = [](float x, float) { return x > 4.0f ? std::nullopt : std::optional<FakeWorld::Ground>(FakeWorld::Ground{BY}); };
  steps(1);
  EXPECT_TRUE(alive(near));
  EXPECT_FALSE(alive(far));
  EXPECT_FALSE(alive(deep));
  EXPECT_NEAR(ents->threat(), 0.5f, 0.01f);
  ents->clear();
  EXPECT_TRUE(ents->list.empty());
  EXPECT_FLOAT_EQ(ents->threat(), 0.0f);
  EXPECT_FLOAT_EQ(ents->countdown(), 6.0f);
}

// At 3 m in plain view a single step would normally put the hound in state 1; here 120 steps leave
// its place, state and life untouched.
TEST_F(BrBehave, FrozenOnlyAnimates) {
  BrCreature* e = ents->spawn("hound", Vec3(0.0f, BY, -3.0f));
  ents->frozen = true;
  steps(120);
  EXPECT_EQ(pos(*e), Vec3(0.0f, BY, -3.0f));
  EXPECT_EQ(e->state, 0);
  EXPECT_FLOAT_EQ(e->life, 0.0f);
}

// A wall along x = 3.2 between the columns, with a doorway in row 2; each
// cell is 1 m.
TEST(BrWaypoint, AroundAWallThroughADoorway) {
  // The step between columns 2 and 3 is refused from both sides, except in row 2.
  auto passable = [](int gi, int gj, int dx, int) {
    const bool crosses = (gi == 2 && dx == 1) || (gi == 3 && dx == -1);
    return !crosses || gj == 2;
  };
  const Vec3 from(1.5f, 0.3f, 2.5f), to(5.5f, 0.0f, 2.5f);
  // The result is the middle of the edge to the next cell, at the height of the start. Here that
  // edge is exactly 0.5 m away, which does not yet count as within 0.5 m.
  EXPECT_EQ(BrEntities::grid_waypoint(from, to, 1.0, passable), Vec3(2.0f, 0.3f, 2.5f));
  EXPECT_EQ(BrEntities::grid_waypoint(Vec3(2.5f, 0.3f, 0.5f), to, 1.0, passable), Vec3(2.5f, 0.3f, 1.0f));
  // within 0.5 m of the edge's middle: the next cell's centre
  EXPECT_EQ(BrEntities::grid_waypoint(Vec3(2.5f, 0.3f, 0.7f), to, 1.0, passable), Vec3(2.5f, 0.3f, 1.5f));
  // the same cell: the target itself
  EXPECT_EQ(BrEntities::grid_waypoint(Vec3(5.2f, 0, 2.1f), to, 1.0, passable), to);
}

TEST(BrWaypoint, NoneBeyondElevenCellsOrFiveHundredVisits) {
  auto open = [](int, int, int, int) { return true; };
  EXPECT_TRUE(BrEntities::grid_waypoint(Vec3(0.5f, 0, 0.5f), Vec3(11.5f, 0, 0.5f), 1.0, open));
  EXPECT_FALSE(BrEntities::grid_waypoint(Vec3(0.5f, 0, 0.5f), Vec3(12.5f, 0, 0.5f), 1.0, open));
  // the far corner of the square lies past the 500th visited cell
  EXPECT_TRUE(BrEntities::grid_waypoint(Vec3(0.5f, 0, 0.5f), Vec3(8.5f, 0, 8.5f), 1.0, open));
  // Both offsets are 11, so the cell limit allows this target and only the visit limit refuses it:
  // 11 cells each way from the start make 23 x 23 = 529 cells, more than 500.
  EXPECT_FALSE(BrEntities::grid_waypoint(Vec3(0.5f, 0, 0.5f), Vec3(11.5f, 0, 11.5f), 1.0, open));
  // a closed cell: no way
  auto shut = [](int, int, int, int) { return false; };
  EXPECT_FALSE(BrEntities::grid_waypoint(Vec3(0.5f, 0, 0.5f), Vec3(2.5f, 0, 0.5f), 1.0, shut));
}

TEST_F(BrBehave, WithNoWayTheCreatureStands) {
  fake->walls.push_back({Vec3(-50.0f, BY, -3.0f), Vec3(50.0f, BY + 5.0f, -2.5f)});  // hides the lead
  const Vec3 at(0.0f, BY, -45.0f);
  BrCreature* e = ents->spawn("statue", at);
  e->alert = 50.0f;  // it pursues without seeing
  ASSERT_FALSE(ents->_waypoint(at, ld.feet)) << "more than 11 cells apart";
  steps(30);
  // A statue also stands still while watched, so see must be false for the standing to come from
  // the missing way.
  EXPECT_FALSE(e->see);
  EXPECT_LT(hdist(pos(*e), at), 1e-4f);
  EXPECT_GT(e->path_t, 0.0f);
}

}  // namespace
}  // namespace quorl::test
