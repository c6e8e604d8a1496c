// An offline match in lockstep with the real driver and real chunk tasks:
// through the secret door onto Level 0's floor, into a manila room's exit and
// on to Level 1, then back into the match.
#include "driver_fixture.h"

#include "explore/driver/br_point_rules.h"
#include "nearest_point.h"

#include <chrono>
#include <thread>

namespace quorl::test {
namespace {

class FreightMatch : public DriverTest {
 protected:
  void SetUp() override {
    // The base class installs a hook that gives the driver a pool run by hand, so it has to go
    // first and be replaced afterwards. In the other order chunk tasks would sit in that pool
    // until a test ran them.
    DriverTest::SetUp();
    // The process-wide pool, as the game runs it.
    Match::hooks.make_backrooms = [](Match& m) -> std::unique_ptr<BackroomsApi> {
      return std::make_unique<Backrooms>(m.is_server());
    };
  }
  // Lockstep steps; hand-backs of the worker threads arrive between them.
  void steps_waiting(int n) {
    for (int i = 0; i < n; ++i) {
      tree->step_lockstep();
      // Waiting after the step means the work is finished before the next step begins, so results
      // do not depend on thread speed. Empty refs are skipped.
      for (const TaskRef& t : br()->_tasks)
        if (t) t->wait();
    }
  }
};

TEST_F(FreightMatch, DoorLevel0ManilaRoomLevel1AndBack) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  stand_at_door(me);
  ASSERT_EQ(match->interact_prompt(&me), "OPEN  ???");
  match->try_interact(me);
  ASSERT_TRUE(me.in_backrooms);
  Backrooms& b = *br();
  EXPECT_EQ(b.cur_id, "0");
  steps_waiting(60);
  EXPECT_TRUE(me.is_on_floor());
  EXPECT_NEAR(me.feet().y, Backrooms::BASE_Y, 0.3);
  EXPECT_FLOAT_EQ(me.br_cap, 5.6f);
  EXPECT_GT(b.chunks.size(), 4u) << "tasks came back between the steps";

  // The nearest manila room of the loaded chunks.
  const std::optional<int> manila = b.L.tag_exit("manila");
  ASSERT_TRUE(manila);
  std::optional<BrExitPoint> best;
  // Chunks load over several steps, so the search repeats after each one and stops at the first
  // hit: the nearest among the chunks loaded by then. The limit of 600 steps turns a missing room
  // into a failure instead of an endless loop.
  for (int i = 0; i < 600 && !best; ++i) {
    steps_waiting(1);
    best = nearest_point(b, *manila, me.feet());
  }
  ASSERT_TRUE(best) << "a manila room within the loaded square";
  // An exit without a target reads as empty text and fails the comparison instead of throwing.
  ASSERT_EQ(b.L.exits.at(size_t(best->exit)).to.value_or(""), "1");
  me.teleport(best->pos + Vec3(0.0f, 0.1f, 0.0f));
  EXPECT_EQ(match->interact_prompt(&me), "WAIT IN THE MANILA ROOM");
  match->try_interact(me);
  EXPECT_EQ(b.cur_id, "1");
  EXPECT_EQ(b.prev_id, "0");
  EXPECT_EQ(b.visited, (std::vector<std::string>{"0", "1"}));
  steps_waiting(60);
  EXPECT_TRUE(me.is_on_floor());
  EXPECT_NEAR(me.feet().y, Backrooms::BASE_Y, 0.3);
  EXPECT_EQ(b.level_title()[0], "LEVEL 1");

  match->leave_backrooms(me);
  EXPECT_FALSE(me.in_backrooms);
  EXPECT_GT(me.feet().y, -10.0f);
  // The driver gets one more step before its level id and chunks are expected to be cleared.
  steps_waiting(1);
  EXPECT_EQ(b.cur_id, "");
  EXPECT_TRUE(b.chunks.empty());
}

TEST_F(FreightMatch, NoclipThroughLevel0sWallLeadsWhereItsPlaceSays) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  stand_at_door(me);
  match->try_interact(me);
  Backrooms& b = *br();
  std::optional<int> noclip;
  // If several entries are noclip exits, the last one is kept.
  for (size_t i = 0; i < b.L.exits.size(); ++i)
    if (b.L.exits[i].kind == "noclip") noclip = int(i);
  ASSERT_TRUE(noclip);
  ASSERT_EQ(b.L.exits.at(size_t(*noclip)).to.value_or(""), "rand");
  std::optional<BrExitPoint> best;
  for (int i = 0; i < 600 && !best; ++i) {
    steps_waiting(1);
    best = nearest_point(b, *noclip, me.feet());
  }
  ASSERT_TRUE(best) << "a noclip wall within the loaded square";
  me.teleport(best->pos + Vec3(0.0f, 0.1f, 0.0f));
  EXPECT_EQ(match->interact_prompt(&me), "NOCLIP THROUGH THE WALL");
  // The destination is worked out before the interaction, from the exit's position alone. best is
  // a copy, so it stays valid when the level change replaces the chunks.
  const std::string want = br_pts::rand_target(best->pos);
  match->try_interact(me);
  EXPECT_EQ(b.cur_id, want);
  EXPECT_EQ(b.prev_id, "0");
  steps_waiting(60);
  EXPECT_TRUE(me.in_backrooms);
  EXPECT_EQ(b.level_title()[0], b.levels.at(want).name.value_or("?"));
}

TEST_F(FreightMatch, AServersMatchMakesNoTexturePlayerOrChunk) {
  start(Value::map({{"net", "server"}}));
  Backrooms& b = *br();
  ASSERT_TRUE(b.idle());
  EXPECT_EQ(b.n_fbm, nullptr);
  EXPECT_EQ(b.ltex, nullptr);
  EXPECT_EQ(b.amb_player, nullptr);
  EXPECT_EQ(b.entry_point().y, float(Backrooms::BASE_Y));
  // Stepping shows that no chunk, material or child node turns up later either.
  steps_waiting(5);
  EXPECT_TRUE(b.chunks.empty());
  EXPECT_TRUE(b.mats.empty());
  EXPECT_EQ(b.child_count(), 0u);
}

}  // namespace
}  // namespace quorl::test
