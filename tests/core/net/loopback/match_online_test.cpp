// A server match and a client match in one process over loopback ENet, in
// lockstep: prediction without corrections, convergence under lag and loss,
// a shot from the client that the server turns into damage and events, the
// 13th human, and a leaver replaced by a bot.
#include "core/net/loopback/online_fixture.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"

#include <cmath>

namespace quorl {
namespace {

class MatchOnline : public test::OnlineMatchTest {
 protected:
  // A scripted player: walks, strafes, turns, sprints, jumps and crouches.
  void walk_script(Actor* me, int* t) {
    script = [this, me, t] {
      if (!client->actor_by_id(client->my_id)) return;
      const int k = (*t)++;
      me->c_move = Vec2(std::sin(k * 0.013f) * 0.8f, std::cos(k * 0.021f));
      me->yaw += 0.011f * std::sin(k * 0.005f);
      me->pitch = 0.3f * std::sin(k * 0.01f);
      me->c_sprint = (k / 90) % 2 == 1;
      if (k % 97 == 40) me->c_jump = true;
      if (k % 151 == 75) me->c_stance_tap = true;
    };
  }
  void still_script(Actor* me) {
    script = [me] {
      me->c_move = Vec2(0.0f);
      me->c_sprint = false;
    };
  }
};

TEST_F(MatchOnline, ScriptedMovementNeedsNoCorrection) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  ASSERT_NE(join_client(), nullptr) << failed;
  Actor* me = until_spawned();
  ASSERT_NE(me, nullptr);
  const int64_t before = client->corrections;
  int t = 0;
  walk_script(me, &t);
  Vec3 start = me->feet();
  step(600);
  EXPECT_GT(glm::distance(start, me->feet()), 5.0f);  // it really went somewhere
  EXPECT_EQ(client->corrections, before);
  still_script(me);
  step(30);
  EXPECT_LT(glm::distance(me->feet(), server_me()->feet()), 0.03f);
  EXPECT_LE(client->pending.size(), 10u);
}

TEST_F(MatchOnline, LagAndLossConvergeAfterInputStops) {
  server_link->set_lag_ms(200.0);
  server_link->set_loss(0.10);
  server_link->set_seed(7);
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  ASSERT_NE(join_client(), nullptr) << failed;
  Actor* me = until_spawned();
  ASSERT_NE(me, nullptr);
  int t = 0;
  walk_script(me, &t);
  step(400);
  // About the round trip in frames waits for its ack.
  EXPECT_GT(client->pending.size(), 8u);
  EXPECT_GT(client->rtt_ms, 150.0);
  still_script(me);
  step(120);
  EXPECT_LT(glm::distance(me->feet(), server_me()->feet()), 0.03f);
}

TEST_F(MatchOnline, ShotOnTheClientDamagesOnTheServerAndEventsArrive) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  // The target: a second human whose client stands still (it sends idle
  // frames, without which its spawn protection would never run out).
  NetLink target;
  ASSERT_EQ(target.start_client("127.0.0.1", PORT), 0);
  std::vector<std::vector<uint8_t>> at_target;
  for (int i = 0; i < 200 && target.status() != NetLink::Status::CONNECTED; ++i) {
    step();
    for (auto& p : target.poll()) at_target.push_back(std::move(p.second));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  target.send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, JoinRequest{G::VERSION, "Tgt", G::loadout()}.to_value());
  ASSERT_NE(join_client(), nullptr) << failed;
  Actor* me = until_spawned();
  ASSERT_NE(me, nullptr);
  Actor* victim = nullptr;
  for (Actor* a : server->actor_list)
    if (a->actor_id != client->my_id) victim = a;
  ASSERT_NE(victim, nullptr);
  server->state_t = 0.0;  // into play
  uint32_t target_seq = 0;
  const auto target_frame = [&] {
    InputMessage m;
    m.frames.push_back(CmdFrame::from_commands(++target_seq, ActorCommands{}));
    target.send(NetLink::SERVER_PEER, m.encode(), false);
    for (auto& p : target.poll()) at_target.push_back(std::move(p.second));
  };
  script = target_frame;
  step(100);  // spawn protection runs out
  ASSERT_TRUE(victim->alive);
  // The target stands 8 m from the shooter, toward the middle of the floor.
  const Vec3 sp = server_me()->feet();
  victim->teleport(sp + glm::normalize(Vec3(-sp.x, 0.0f, -sp.z)) * 8.0f);
  // Aim at the target's chest where the client shows it.
  script = [&] {
    target_frame();
    const Actor* seen = client->actor_by_id(victim->actor_id);
    if (!seen) return;
    const Vec3 d = seen->feet() + Vec3(0.0f, 1.2f, 0.0f) - me->eye_pos();
    me->yaw = std::atan2(-d.x, -d.z);
    me->pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    me->c_ads = true;
    me->c_fire = true;
    me->c_move = Vec2(0.0f);
  };
  for (int i = 0; i < 600 && victim->alive; ++i) {
    step();
  }
  script = [&] {
    target_frame();
    me->c_fire = false;
  };
  step(20);
  EXPECT_FALSE(victim->alive);
  EXPECT_GE(me->actor_id, 1);
  EXPECT_GT(client->hitmarks, 0);  // HITMARK to the shooter
  const Actor* shown = client->actor_by_id(victim->actor_id);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->alive);  // KILL reached the client
  EXPECT_FALSE(client->feed.empty());
  EXPECT_EQ(client->actor_by_id(client->my_id)->kills, 1);  // and the scores
  int damage_events = 0;
  for (const auto& b : at_target) {
    if (b.empty() || b[0] != NetLink::S_EVENT) continue;
    std::optional<Value> v = reliable_value(b);
    if (v && v->at(0).as_int() == static_cast<int>(Match::Ev::DAMAGE)) ++damage_events;
  }
  EXPECT_GT(damage_events, 0);  // DAMAGE to the victim
}

TEST_F(MatchOnline, ThirteenthHumanIsToldTheMatchIsFull) {
  serve(Value::map({{"mode", "tdm"}}));
  std::vector<std::unique_ptr<NetLink>> humans;
  for (int i = 0; i < Match::MAX_HUMANS; ++i) {
    auto l = std::make_unique<NetLink>();
    ASSERT_EQ(l->start_client("127.0.0.1", PORT), 0);
    humans.push_back(std::move(l));
  }
  for (int i = 0; i < 300; ++i) {
    step();
    for (auto& l : humans) l->poll();
    bool all = true;
    for (auto& l : humans) all = all && l->status() == NetLink::Status::CONNECTED;
    if (all) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (size_t i = 0; i < humans.size(); ++i)
    humans[i]->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN,
                        JoinRequest{G::VERSION, "H" + std::to_string(i), G::loadout()}.to_value());
  for (int i = 0; i < 60 && server->humans() < Match::MAX_HUMANS; ++i) {
    step();
    for (auto& l : humans) l->poll();
  }
  ASSERT_EQ(server->humans(), Match::MAX_HUMANS);
  EXPECT_EQ(join_client(), nullptr);
  EXPECT_EQ(failed, "That match is full");
  EXPECT_EQ(server->humans(), Match::MAX_HUMANS);
}

TEST_F(MatchOnline, LeavingHumanIsReplacedByABot) {
  serve(Value::map({{"mode", "tdm"}}));
  NetLink other;
  ASSERT_EQ(other.start_client("127.0.0.1", PORT), 0);
  for (int i = 0; i < 200 && other.status() != NetLink::Status::CONNECTED; ++i) {
    step();
    other.poll();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  other.send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, JoinRequest{G::VERSION, "Leaver", G::loadout()}.to_value());
  ASSERT_NE(join_client(), nullptr) << failed;
  ASSERT_NE(until_spawned(), nullptr);
  server->state_t = 0.0;
  step(5);
  ASSERT_EQ(server->state, "play");
  int64_t leaver = 0;
  int team = -1;
  for (const Actor* a : server->actor_list)
    if (!a->is_bot && a->actor_id != client->my_id) {
      leaver = a->actor_id;
      team = a->team;
    }
  ASSERT_GT(leaver, 0);
  ASSERT_NE(client->actor_by_id(leaver), nullptr);
  const size_t count = client->actor_list.size();
  other.close();
  for (int i = 0; i < 200 && server->actor_by_id(leaver); ++i) {
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  step(10);
  EXPECT_EQ(server->actor_by_id(leaver), nullptr);
  EXPECT_EQ(client->actor_by_id(leaver), nullptr);
  const Actor* bot = client->actor_list.back();
  EXPECT_TRUE(bot->is_bot);
  EXPECT_EQ(bot->team, team);
  EXPECT_EQ(client->actor_list.size(), count);
  step(70);
  EXPECT_TRUE(server->actor_by_id(bot->actor_id)->alive);
  EXPECT_TRUE(bot->alive);  // its SPAWN reached the client
}

}  // namespace
}  // namespace quorl
