// Spawning: the weighted pick, the level's countdown and gates, the weight
// rules, and spawn points on grid and outdoor levels.
#include "br_entities_fixture.h"

#include "explore/grid/br_zone.h"

#include <gtest/gtest.h>

namespace quorl::test {
namespace {

// The draw u is scaled over the summed weights: with a at 1 and b at 3, u 0.5 gives 2.0, past a's
// share of 1, so b; u 0.2 gives 0.8, still a. With no positive row the answer is the empty string,
// which callers must take as "nothing to spawn".
TEST(BrEntitiesPick, RowsWithoutWeightAreNeverChosen) {
  struct Case {
    std::vector<BrEntWeight> rows;
    double u;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {{{"a", 1}, {"b", 3}}, 0.5, "b"},
      {{{"a", 1}, {"b", 3}}, 0.2, "a"},
      // a draw of 0 used to take a leading zero row
      {{{"clay", 0}, {"toy", 1}}, 0.0, "toy"},
      {{{"clay", -2}, {"toy", 1}}, 0.0, "toy"},
      // rounding past the total falls back to the last positive row, not the first
      {{{"a", 1}, {"b", 1}, {"c", 0}}, 1.0000001, "b"},
      {{{"c", 0}, {"a", 0}}, 0.5, ""},
      {{}, 0.5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BrEntities::pick(c.rows, c.u), c.kind) << "u " << c.u;
}

class BrSpawning : public BrEnts {};

TEST_F(BrSpawning, NoTableLeavesTheCountdownStill) {
  level("4");
  ASSERT_FLOAT_EQ(ents->countdown(), 6.0f);
  // Enough steps to take a running countdown well past 6 s, so an unchanged value means it was not
  // counted at all.
  steps(600);
  EXPECT_FLOAT_EQ(ents->countdown(), 6.0f);
  EXPECT_TRUE(ents->list.empty());
}

TEST_F(BrSpawning, WeightsThatComeToNothingResetTheCountdownAndSpawnNothing) {
  level("9");
  br->L.ents = {{"stitched", 5}};
  // "stitched" has weight only in fog, so its 5 becomes 0: the table is not empty, yet there is
  // nothing to pick.
  br->fog_on = false;
  ents->set_countdown(0.01f);
  steps(1);
  EXPECT_TRUE(ents->list.empty());
  // A failed pick still draws a new wait between 0.6 and 1.4 of ent_rate; for a rate of 10 that is
  // 6 to 14 s. Without it the pick would be tried again on the next step.
  const float rate = float(br->L.ent_rate);
  EXPECT_GE(ents->countdown(), rate * 0.6f);
  EXPECT_LE(ents->countdown(), rate * 1.4f);
}

TEST_F(BrSpawning, AtTheLimitTheCountdownRunsOnAndAFreedPlaceIsFilledAtOnce) {
  level("4", true);
  ASSERT_EQ(br->L.ent_max, 1);
  ents->set_countdown(0.5f);
  steps(40);
  ASSERT_EQ(ents->list.size(), 1u);
  // With one creature alive and ent_max 1, the countdown passes zero and keeps falling. At 60
  // steps a second, 60 steps take 0.1 to about -0.9.
  ents->set_countdown(0.1f);
  steps(60);
  EXPECT_EQ(ents->list.size(), 1u);
  EXPECT_LT(ents->countdown(), -0.8f);
  ents->remove(*ents->list.front());
  // The countdown is already below zero, so one step is enough to spawn again and draw a positive
  // wait.
  steps(1);
  EXPECT_EQ(ents->list.size(), 1u) << "the step after the removal spawns";
  EXPECT_GT(ents->countdown(), 0.0f);
}

// "blackout" tries every 2 s while the lights are on; "dark" every 4 s while
// the place is lit.
TEST_F(BrSpawning, TheLevelsGateRetriesUntilItOpens) {
  struct Case {
    std::string id;
    bool dark_now;
    float lum;
    float retry;  // 0: the gate is open
  };
  // Level 1 is gated by dark_now and level 0 by lum, which closes its gate at 0.1 and opens it at
  // 0.01.
  for (const Case& c : std::vector<Case>{
           {"1", false, 0.0f, 2.0f}, {"1", true, 0.0f, 0.0f}, {"0", false, 0.1f, 4.0f}, {"0", false, 0.01f, 0.0f}}) {
    level(c.id, true);
    br->dark_now = c.dark_now;
    br->lum = c.lum;
    // Nearly run out, so that the single step below reaches the gate.
    ents->set_countdown(0.001f);
    steps(1);
    if (c.retry > 0.0f) {
      EXPECT_FLOAT_EQ(ents->countdown(), c.retry) << c.id;
      EXPECT_TRUE(ents->list.empty()) << c.id;
    } else {
      // Only the new wait is checked here, not the list, because spawn_point may find no place.
      // The 0.1 is slack on the lower bound.
      EXPECT_GE(ents->countdown(), float(br->L.ent_rate) * 0.6f - 0.1f) << c.id;
    }
  }
}

TEST_F(BrSpawning, TheWeightRules) {
  level("4");
  // Equal base weights of 2 make a difference in the result the work of a rule. The expected lists
  // below follow this row order, and rows that come to 0 stay in the result.
  br->L.ents = {{"stitched", 2}, {"toy", 2}, {"clay", 2}, {"duller", 2}, {"smiler", 2}, {"hound", 2}};
  struct Case {
    bool fog;
    float y;  // the lead's height above the base
    float sanity;
    float lum;
    bool dark;
    std::vector<double> w;
  };
  // Fog lifts stitched from 0 to 7. At 41 m toy gets 6 and clay drops to 0. Duller gains 3 for
  // each half of sanity lost: 2, 5, 8. Light of 0.3 cuts smiler to 0.6, unless dark_now is set.
  const std::vector<Case> cases = {
      {false, 0.0f, 1.0f, 0.0f, false, {0, 0, 2, 2, 2, 2}},
      {true, 0.0f, 1.0f, 0.0f, false, {7, 0, 2, 2, 2, 2}},
      {false, 41.0f, 1.0f, 0.0f, false, {0, 6, 0, 2, 2, 2}},
      {false, 0.0f, 0.5f, 0.0f, false, {0, 0, 2, 5, 2, 2}},
      {false, 0.0f, 0.0f, 0.0f, false, {0, 0, 2, 8, 2, 2}},
      {false, 0.0f, 1.0f, 0.3f, false, {0, 0, 2, 2, 0.6, 2}},
      {false, 0.0f, 1.0f, 0.3f, true, {0, 0, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    br->fog_on = c.fog;
    br->sanity = c.sanity;
    br->lum = c.lum;
    br->dark_now = c.dark;
    stand(Vec3(0.0f, BY + c.y, 0.0f));
    const std::vector<BrEntWeight> w = ents->weights(ld);
    ASSERT_EQ(w.size(), c.w.size());
    for (size_t i = 0; i < w.size(); ++i)
      EXPECT_NEAR(w[i].weight, c.w[i], 1e-6) << w[i].kind << " fog " << c.fog << " y " << c.y << " sanity "
                                             << c.sanity << " lum " << c.lum;
  }
}

// The castle's clay row has no weight up there: an injected draw of 0 must
// not bring one.
TEST_F(BrSpawning, AnInjectedDrawOfZeroNeverSpawnsAZeroRow) {
  level("94", true);
  // Replaces the random draw; 0 is the value that would land on a leading row of no weight.
  ents->pick_draw = [] { return 0.0; };
  stand(Vec3(0.0f, BY + 45.0f, 0.0f));
  // The ground is raised along with the lead, since outdoor spawn points are taken only near the
  // lead's own height.
  fake->ground = [](float, float) { return std::optional<FakeWorld::Ground>(FakeWorld::Ground{BY + 45.0f}); };
  // Several tries, as a single one may find no spawn point.
  for (int i = 0; i < 5; ++i) {
    ents->set_countdown(0.001f);
    steps(1);
  }
  ASSERT_FALSE(ents->list.empty());
  for (const auto& e : ents->list) EXPECT_EQ(e->type, "toy");
}

TEST_F(BrSpawning, SpawnSoundsAndTheKittysFixedPoint) {
  level("4");
  for (const char* kind : {"partygoer", "rat", "kitty"}) {
    // Creatures and sounds of the previous kind must go, or the size and count checks below would
    // include them.
    ents->clear();
    sounds->plays.clear();
    br->L.ents = {{kind, 1}};
    br->L.ent_max = 3;
    ents->set_countdown(0.001f);
    steps(1);
    ASSERT_EQ(ents->list.size(), 1u) << kind;
    const Vec3 at = pos(*ents->list.front());
    const std::string k = kind;
    if (k == "partygoer") {
      ASSERT_EQ(sounds->count("invite"), 1);
      EXPECT_NEAR(sounds->plays.front().pos.y, at.y + 1.5f, 0.1f);
      EXPECT_FLOAT_EQ(sounds->plays.front().range, 40.0f);
    } else if (k == "rat") {
      EXPECT_EQ(sounds->count("squeal"), 1);
      EXPECT_EQ(br->msg, "the lights flicker. somewhere, screaming");
      EXPECT_FLOAT_EQ(br->msg_t, 3.5f);
    } else {
      // The kitty ignores the usual search for a point and appears at this fixed place.
      EXPECT_LT(glm::distance(at, Vec3(9.2f, BY + 0.1f, 8.0f)), 0.1f) << "after one step of its own";
    }
  }
}

TEST_F(BrSpawning, AKindNoTableHasIsSkipped) {
  level("4");
  EXPECT_EQ(ents->spawn("gremlin", Vec3(0.0f)), nullptr);
  EXPECT_TRUE(ents->list.empty());
  // A direct spawn needs neither a table row nor a countdown, only a known kind.
  BrCreature* e = ents->spawn("hound", Vec3(1.0f, BY, 2.0f));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->spec, br_kind("hound"));
  EXPECT_GE(e->phase, 0.0f);
  EXPECT_LE(e->phase, 6.0f);
  EXPECT_TRUE(e->rig);
  auto* b = e->node.get();
  // The body sits on no layer of its own and collides only with what is on L_WORLD.
  EXPECT_EQ(b->collision_layer(), 0u);
  EXPECT_EQ(b->collision_mask(), G::L_WORLD);
  EXPECT_FLOAT_EQ(b->shape().height(), 1.5f);
  EXPECT_FALSE(b->floating());
  EXPECT_TRUE(ents->spawn("moth", Vec3(0.0f))->node->floating());
  EXPECT_FLOAT_EQ(ents->spawn("kitty", Vec3(0.0f))->node->shape().height(), 1.7f);
  EXPECT_FLOAT_EQ(ents->spawn("rat", Vec3(0.0f))->node->shape().height(), 0.6f);
}

class BrSpawnPoints : public BrEnts {};

TEST_F(BrSpawnPoints, GridPointsKeepTheirDistanceRoomAndSightRules) {
  level("4");
  BrOut& q = *br->probe;
  br->power = 1.0f;  // the lit cells must be skipped by the shy kinds
  const double cs = q.cell;
  // Floor, not a cast alone, so that negative coordinates fall into the right cell.
  const int ci = int(std::floor(ld.feet.x / cs)), cj = int(std::floor(ld.feet.z / cs));
  int found = 0, late = 0;
  for (const char* kind : {"hound", "smiler", "clump"}) {
    const std::string k = kind;
    for (int n = 0; n < 60; ++n) {
      int a = -1;
      std::optional<Vec3> p = ents->spawn_point(kind, ld, &a);
      if (!p) continue;
      ++found;
      const int gi = int(std::floor(p->x / cs)), gj = int(std::floor(p->z / cs));
      // Distance in cells is the larger of the two axes: 3 for the clump, 5 for the others.
      EXPECT_GE(std::max(std::abs(gi - ci), std::abs(gj - cj)), k == "clump" ? 3 : 5) << k;
      EXPECT_TRUE(q.used(gi, gj));
      EXPECT_NE(q.zone(gi, gj), Z_MANILA);
      // From attempt 10 on the sight and light rules are dropped, so that a crowded level can
      // still yield a point; distance and zone rules stay.
      if (a >= 10) {
        ++late;
      } else {
        // Sight runs from 1.5 m above the lead's feet to 1.1 m above the floor at the cell's
        // centre.
        EXPECT_FALSE(q.vis(ld.feet.x, ld.feet.y + 1.5, ld.feet.z, (gi + 0.5) * cs, BY + q.fy(gi, gj) + 1.1,
                           (gj + 0.5) * cs))
            << k << " attempt " << a;
        if (k == "smiler") {
          const Vec3 c = br->light_at(*p);
          EXPECT_LE(c.r + c.g + c.b, 0.12f) << "attempt " << a;
        }
      }
      if (k == "clump") {
        // The attempt number also chooses the wall spot, so the same number finds it again; the
        // clump sits 0.45 m off the wall.
        std::optional<BrWallSpot> s = q.wall_spot(gi, gj, a);
        ASSERT_TRUE(s);
        EXPECT_NEAR(glm::distance(*p, s->pos + s->normal * 0.45f), 0.0f, 1e-4f);
      } else {
        EXPECT_NEAR(p->x, (gi + 0.5) * cs, 1e-4);
        EXPECT_NEAR(p->y, BY + q.fy(gi, gj) + 0.1, 1e-4);
      }
    }
  }
  EXPECT_GT(found, 60);
  // Some points must come from early attempts, or the checks on sight and light would never have
  // run.
  EXPECT_LT(late, found);
}

TEST_F(BrSpawnPoints, OutdoorPointsLieOnLevelGroundAroundAndNotAhead) {
  level("9");
  ld.aim = Vec3(0.0f, 0.0f, -1.0f);
  // a cliff top east, a steep bank west, a hole north-east
  fake->ground = [](float x, float z) -> std::optional<FakeWorld::Ground> {
    if (x > 25.0f) return FakeWorld::Ground{BY + 4.0f};
    // This normal leans about 63 degrees from upright, too steep to stand on.
    if (x < -25.0f) return FakeWorld::Ground{BY, safe_normalized(Vec3(2.0f, 1.0f, 0.0f))};
    if (z < -20.0f && x > 10.0f) return std::nullopt;
    return FakeWorld::Ground{BY + 0.5f};
  };
  for (bool fog : {false, true}) {
    br->fog_on = fog;
    int found = 0, ahead = 0;
    for (int n = 0; n < 200; ++n) {
      int a = -1;
      std::optional<Vec3> p = ents->spawn_point("hound", ld, &a);
      if (!p) continue;
      ++found;
      const float d = hdist(*p, ld.feet);
      EXPECT_GE(d, 22.0f - 1e-3f);
      EXPECT_LE(d, 38.0f + 1e-3f);
      // The ground at 0.5 plus the 0.1 lift given to spawn points.
      EXPECT_NEAR(p->y, BY + 0.6f, 1e-3f) << "only the level ground within reach";
      // A dot product above 0.3 means within about 72 degrees of the aim.
      const bool front = glm::dot(safe_normalized(Vec3(p->x - ld.feet.x, 0.0f, p->z - ld.feet.z)), ld.aim) > 0.3f;
      if (front) ++ahead;
      // In clear air the first six attempts keep out of view; later ones, and those in fog, may
      // lie ahead.
      if (!fog && a < 6) EXPECT_FALSE(front) << "attempt " << a;
    }
    EXPECT_GT(found, 50);
    if (fog) EXPECT_GT(ahead, 0);
  }
}

}  // namespace
}  // namespace quorl::test
