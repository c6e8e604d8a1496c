// Spawn choice: own side first, distance and sight of enemies, crowding,
// the fallback, the side swap of team modes, free-for-all groups, spawn
// numbers, yaw toward the centre and the duel points.
#include "core/match/match_fixture.h"

#include <algorithm>
#include <set>

namespace quorl::test {
namespace {

class MatchSpawn : public MatchTest {
 protected:
  // A tdm match in its warm-up with everyone dead; tests bring back whom they need.
  void start_quiet(int bots) {
    start(Value::map({{"mode", "tdm"}, {"bots", bots}}));
    for (Actor* a : match->actor_list) a->set_alive_state(false);
  }
  void stand(Actor& a, const Vec3& at) {
    a.teleport(at);
    a.set_alive_state(true);
  }
  int side_of(const SpawnPick& p) const { return p.number < 0 ? -1 : p.number / 8; }
};

TEST_F(MatchSpawn, OwnSideWhenFreeAvoidingCrowds) {
  start_quiet(12);  // team 0: the player and six bots
  Actor& me = *match->actor_list[0];
  std::vector<Actor*> mates;
  for (Actor* a : match->actor_list)
    if (a != &me && a->team == 0) mates.push_back(a);
  ASSERT_EQ(mates.size(), 6u);
  for (size_t i = 0; i < mates.size(); ++i) stand(*mates[i], arena.spawns[0][i]);
  std::set<int> used;
  for (int k = 0; k < 40; ++k) used.insert(match->pick_spawn(me).number);
  EXPECT_EQ(used, (std::set<int>{6, 7}));
}

TEST_F(MatchSpawn, EnemiesOnOwnSideSendToTheOther) {
  start_quiet(3);
  Actor& me = *match->actor_list[0];
  Actor& foe = *match->actor_list[1];
  stand(foe, Vec3(-24.5f, 0.1f, 0.0f));  // within 15 m of every own point
  match->team_zone = {0, 1};
  wall(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));  // hides the east side from it
  for (int k = 0; k < 20; ++k) EXPECT_EQ(side_of(match->pick_spawn(me)), 1);
}

TEST_F(MatchSpawn, SeenPointsOnlyAsFallback) {
  start_quiet(3);
  Actor& me = *match->actor_list[0];
  Actor& foe = *match->actor_list[1];
  // In the middle: farther than 15 m from every point, but sees all of
  // them (and every grid point) in the open box. No group qualifies; the
  // best overall scores within the chance of 3 of the farthest east point,
  // far beyond anything west.
  stand(foe, Vec3(-5.0f, 0.1f, 0.0f));
  float far_east = 0.0f;
  for (const Vec3& p : arena.spawns[1]) far_east = std::max(far_east, glm::distance(p, foe.feet()));
  for (int k = 0; k < 20; ++k) {
    const SpawnPick p = match->pick_spawn(me);
    EXPECT_NE(side_of(p), 0);
    EXPECT_GT(glm::distance(p.pos, foe.feet()), far_east - 3.0f);
  }
  // A wall in front of the west side hides it: the own side qualifies again.
  wall(Vec3(-15.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));
  for (int k = 0; k < 20; ++k) EXPECT_EQ(side_of(match->pick_spawn(me)), 0);
}

TEST_F(MatchSpawn, BeyondSightRangeCounts) {
  // A long box: an enemy 80 m from the east points cannot see them.
  arena.spawns[1].clear();
  const auto base = box_spawns();
  for (const Vec3& p : base[0]) arena.spawns[1].emplace_back(-p.x + 60.0f, p.y, p.z);
  wall(Vec3(80.0f, -0.5f, 0.0f), Vec3(100.0f, 1.0f, 60.0f));  // floor under the far points
  start_quiet(3);
  Actor& me = *match->actor_list[0];
  Actor& foe = *match->actor_list[1];
  stand(foe, Vec3(-24.5f, 0.1f, 0.0f));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(side_of(match->pick_spawn(me)), 1);
}

TEST_F(MatchSpawn, NoPointsGiveTheOrigin) {
  arena.spawns = {};
  start_quiet(1);
  SpawnPick p = match->pick_spawn(*match->actor_list[0]);
  EXPECT_EQ(p.pos, Vec3(0.0f));
  EXPECT_EQ(p.number, -1);
  EXPECT_FLOAT_EQ(p.yaw, 0.0f);
}

TEST_F(MatchSpawn, SidesSwapWhenOutnumberedAtHome) {
  struct Case {
    const char* name;
    std::vector<Vec3> enemies;
    bool swaps;
  };
  const Vec3 west(-20.0f, 0.1f, 12.0f), east(20.0f, 0.1f, 12.0f), mid(0.0f, 0.1f, 12.0f);
  const Case cases[] = {
      {"two at home", {west, west + Vec3(1, 0, 0)}, true},
      {"three at home, two away", {west, west, west, east, east}, true},
      {"one at home", {west}, false},
      {"two each", {west, west, east, east}, false},
      {"in the band", {mid, mid, mid}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    start_quiet(11);
    Actor& me = *match->actor_list[0];
    size_t k = 0;
    for (Actor* a : match->actor_list)
      if (a->team == 1 && k < c.enemies.size()) stand(*a, c.enemies[k++]);
    ASSERT_EQ(k, c.enemies.size());
    match->pick_spawn(me);
    EXPECT_EQ(match->team_zone, c.swaps ? (std::array<int, 2>{1, 0}) : (std::array<int, 2>{0, 1}));
  }
}

TEST_F(MatchSpawn, SwapLocksForTwelveSeconds) {
  start_quiet(11);
  Actor& me = *match->actor_list[0];
  std::vector<Actor*> foes;
  for (Actor* a : match->actor_list)
    if (a->team == 1) foes.push_back(a);
  stand(*foes[0], Vec3(-20.0f, 0.1f, 12.0f));
  stand(*foes[1], Vec3(-21.0f, 0.1f, 12.0f));
  match->pick_spawn(me);
  ASSERT_EQ(match->team_zone, (std::array<int, 2>{1, 0}));
  // Team 0 is now east; two enemies there would swap again, but not yet.
  foes[0]->teleport(Vec3(20.0f, 0.1f, 12.0f));
  foes[1]->teleport(Vec3(21.0f, 0.1f, 12.0f));
  match->now += 11.9;
  match->pick_spawn(me);
  EXPECT_EQ(match->team_zone, (std::array<int, 2>{1, 0}));
  match->now += 0.2;
  match->pick_spawn(me);
  EXPECT_EQ(match->team_zone, (std::array<int, 2>{0, 1}));
}

TEST_F(MatchSpawn, FreeForAllUsesAllPointsAndNoZones) {
  start(Value::map({{"mode", "ffa"}, {"bots", 3}}));
  for (Actor* a : match->actor_list) a->set_alive_state(false);
  Actor& me = *match->actor_list[0];
  stand(*match->actor_list[1], Vec3(-20.0f, 0.1f, 12.0f));
  stand(*match->actor_list[2], Vec3(-21.0f, 0.1f, 12.0f));
  wall(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));
  wall(Vec3(-15.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));
  std::set<int> sides;
  for (int k = 0; k < 60; ++k) sides.insert(side_of(match->pick_spawn(me)));
  EXPECT_EQ(match->team_zone, (std::array<int, 2>{0, 1}));
  // the two enemies stand near the west points; the east ones win
  EXPECT_EQ(sides, std::set<int>{1});
  // with nobody about, chance spreads the picks over both sides
  for (Actor* a : match->actor_list) a->set_alive_state(false);
  sides.clear();
  for (int k = 0; k < 60; ++k) sides.insert(side_of(match->pick_spawn(me)));
  EXPECT_EQ(sides, (std::set<int>{0, 1}));
}

TEST_F(MatchSpawn, SpawnNumbersAndYawTowardCentre) {
  start_quiet(1);
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(match->_spawn_index(arena.spawns[static_cast<size_t>(side)][static_cast<size_t>(i)]), side * 8 + i);
  EXPECT_EQ(match->_spawn_index(arena.spawns[0][0] + Vec3(0.001f, 0, 0)), -1);
  for (int k = 0; k < 20; ++k) {
    SpawnPick p = match->pick_spawn(*match->actor_list[0]);
    const Vec3 to_centre = safe_normalized(Vec3(-p.pos.x, 0.0f, -p.pos.z));
    EXPECT_NEAR(glm::dot(yaw_dir(p.yaw), to_centre), 1.0f, 1e-5f);
  }
  // the respawn records the number and empties the per-life records
  Actor& a = *match->actor_list[0];
  a.damage_first[7] = 1.0;
  match->_respawn(a);
  EXPECT_TRUE(a.alive);
  EXPECT_GE(a.spawn_idx, 0);
  EXPECT_EQ(a.feet(), arena.spawns[static_cast<size_t>(a.spawn_idx / 8)][static_cast<size_t>(a.spawn_idx % 8)]);
  EXPECT_TRUE(a.damage_first.empty());
}

TEST_F(MatchSpawn, DuelPointsForHumans) {
  struct Case {
    const char* map_id;
    int team;
    Vec3 at;
    float yaw;
  };
  const Case cases[] = {
      {"freight", 0, Vec3(-12.0f, 0.1f, 10.5f), -PI / 2},
      {"freight", 1, Vec3(12.0f, 0.1f, 10.5f), PI / 2},
      {"box", 0, box_spawns()[0][3], -PI / 2},
      {"box", 1, box_spawns()[1][3], PI / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map_id) + " team " + std::to_string(c.team));
    TearDown();
    SetUp();
    G::parse_args({"--duel=1"});
    arena.map_id = c.map_id;
    // The halves cannot see each other, so the bot's own side qualifies.
    wall(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));
    start_quiet(1);
    Actor& me = *match->actor_list[0];
    me.team = c.team;
    match->_respawn(me);
    EXPECT_EQ(me.feet(), c.at);
    EXPECT_FLOAT_EQ(me.yaw, c.yaw);
    EXPECT_EQ(me.spawn_idx, -1);
    Actor& bot = *match->actor_list[1];
    match->_respawn(bot);
    EXPECT_GE(bot.spawn_idx, 0);  // bots spawn as usual
  }
}

}  // namespace
}  // namespace quorl::test
