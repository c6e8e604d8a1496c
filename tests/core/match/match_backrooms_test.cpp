// The least of the exploration driver the match relies on, and the client
// match's registration with the network service.
#include "core/match/match_fixture.h"
#include "core/net/net.h"

namespace quorl::test {
namespace {

using MatchBackrooms = MatchTest;

TEST_F(MatchBackrooms, DriverResetsCapsOfActorsInsideBeforeTheyStep) {
  start(Value::map({{"bots", 1}}));
  BackroomsApi* br = match->backrooms.get();
  ASSERT_NE(br, nullptr);
  EXPECT_EQ(br->cur_id, "");
  br->health = 0.1f;
  br->thirst = 0.5f;
  const Vec3 entry = br->entry_point();
  EXPECT_EQ(br->cur_id, "0");
  EXPECT_FLOAT_EQ(br->health, 1.0f);
  EXPECT_FLOAT_EQ(br->thirst, 0.0f);
  EXPECT_LT(entry.y, -300.0f);  // far below every arena
  br->health = 0.4f;
  br->entry_point();  // later calls keep the stats
  EXPECT_FLOAT_EQ(br->health, 0.4f);

  Actor& in = *match->actor_list[0];
  Actor& out = *match->actor_list[1];
  in.in_backrooms = true;
  in.br_cap = 2.2f;
  in.br_swim = true;
  out.br_cap = 2.2f;
  steps(1);
  EXPECT_FLOAT_EQ(in.br_cap, BackroomsApi::DEFAULT_CAP);
  EXPECT_FALSE(in.br_swim);
  EXPECT_FLOAT_EQ(out.br_cap, 2.2f);
  EXPECT_EQ(br->prompt(in.feet()), "");
  EXPECT_EQ(match->host_step_snd(), "step");
}

TEST_F(MatchBackrooms, ClientRegistersWithNetUntilRemoved) {
  Net* net = tree->root()->make_child<Net>();
  start(Value::map({{"net", "client"}}));
  EXPECT_EQ(net->game.get(), match);
  std::unique_ptr<Node> gone = world->remove_child(match);
  EXPECT_EQ(net->game.get(), nullptr);
}

}  // namespace
}  // namespace quorl::test
