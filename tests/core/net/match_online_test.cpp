// A server match and a client match in one process over loopback ENet, in
// lockstep: prediction without corrections, convergence under lag and loss,
// a shot from the client that the server turns into damage and events, the
// 13th human, and a leaver replaced by a bot.
#include "core/g.h"
#include "core/match.h"
#include "core/net.h"
#include "core/net_link.h"
#include "core/player_view_api.h"
#include "core/sound_service.h"
#include "core/wire_records.h"
#include "core/wire_values.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <span>
#include <thread>

namespace quorl {
namespace {

// Runs a server Match and a client Match under one SceneTree, so one step() call advances both.
// Each step runs the installed script, steps the tree and then raises steps_done, which serves as
// the clock of the links and as the client's local_ticks. The tests call serve(), then
// join_client(), then until_spawned(), as each relies on pointers or a listening match set up by
// the one before. Extra players are bare NetLinks outside the tree, so a test has to poll them
// itself.
constexpr int PORT = 27111;

// Team 0 gets two columns of four points and team 1 the same points turned half round the origin.
// For i = 5, x is -16 + 2 = -14 and z is -6 + 8 = 2, so team 1 gets (14, 0.1, -2). Every point
// lies beyond x = -10 or x = 10, inside its own team's zone as zone_fn draws it.
std::array<std::vector<Vec3>, 2> spawns() {
  std::array<std::vector<Vec3>, 2> s;
  for (int i = 0; i < 8; ++i) s[0].emplace_back(-16.0f + 2.0f * static_cast<float>(i % 2), 0.1f, -6.0f + 4.0f * static_cast<float>(i / 2));
  for (const Vec3& p : s[0]) s[1].emplace_back(-p.x, p.y, -p.z);
  return s;
}

// The same collision in both worlds: a floor, a wall and a low step.
void build_world(World3D& w) {
  PhysicsWorld& pw = PhysicsWorld::of(w);
  std::vector<BoxPart> parts(3);
  // With a height of 1 centred at -0.5, the floor's top lies at y = 0; the wall and the step are
  // centred at half their height, so they stand on it.
  parts[0].placement.origin = Vec3(0.0f, -0.5f, 0.0f);
  parts[0].size = Vec3(80.0f, 1.0f, 60.0f);
  parts[1].placement.origin = Vec3(0.0f, 1.5f, -12.0f);
  parts[1].size = Vec3(10.0f, 3.0f, 1.0f);
  parts[2].placement.origin = Vec3(-8.0f, 0.2f, 4.0f);
  parts[2].size = Vec3(3.0f, 0.4f, 3.0f);
  pw.add_boxes(std::span<const BoxPart>(parts.data(), parts.size()));
}

// The tree owns Net, both worlds and both matches; the raw pointers here only borrow them and
// dangle once the tree is reset.
class MatchOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    // G is global state, so settings left by an earlier test would leak in without this reset. The
    // seed and the name come after it, or it would wipe them.
    G::reset();
    G::rng.set_seed(99);
    G::settings.set("name", "Pat");
    tree = std::make_unique<SceneTree>();
    net = tree->root()->make_child<Net>();
    server_world = tree->root()->make_child<World3D>("ServerWorld");
    client_world = tree->root()->make_child<World3D>("ClientWorld");
    build_world(*server_world);
    build_world(*client_world);
    arena.map_id = "freight";
    arena.spawns = spawns();
    // The comparisons are strict: x = -10 and x = 10 themselves belong to no zone and give -1.
    arena.zone_fn = [](const Vec3& p) { return p.x < -10.0f ? 0 : (p.x > 10.0f ? 1 : -1); };
    server_link = std::make_unique<NetLink>();
    ASSERT_EQ(server_link->start_server(PORT, 16), 0);
    // Link time is counted in steps, not real time, so a simulated lag lasts the same number of
    // steps on a slow machine.
    server_link->set_clock([this] { return clock_ms(); });
    // Connected before any join starts, so that neither answer can be missed; join_client()
    // watches the two fields these handlers fill.
    net->welcomed.connect([this](const Value& w) { welcome = w; });
    net->join_failed.connect([this](const std::string& r) { failed = r; });
  }
  void TearDown() override {
    // The match borrows the link. It lets go first, then the tree destroys the match, and the link
    // dies last. The pointer is null when a test fails before serve().
    if (server) server->link = nullptr;
    tree.reset();
    server_link.reset();
    G::reset();
  }

  // Sixty steps make one second: 3 steps are 50 ms.
  double clock_ms() const { return static_cast<double>(steps_done) * 1000.0 / 60.0; }

  void serve(Value cfg) {
    // Overwrites any "net" entry the caller passed, so the match is a server whatever the test's
    // settings say.
    cfg.set("net", "server");
    auto m = std::make_unique<Match>();
    m->cfg = std::move(cfg);
    m->arena = arena;
    m->map = server_world->make_child<Node3D>("Arena");
    m->link = server_link.get();
    // The match is fully configured before it enters the tree, which takes ownership; the cast
    // recovers the typed pointer from what add_child returns.
    server = static_cast<Match*>(server_world->add_child(std::move(m)));
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Runs before the tree step so that the commands it sets are there for that same step.
      if (script) script();
      tree->step_lockstep();
      ++steps_done;
      // Loopback needs no real time; a short yield lets the kernel move it.
      if (steps_done % 8 == 0) std::this_thread::yield();
    }
  }
  // Joins through Net and makes the client match from the welcome.
  Match* join_client() {
    // Must be set before join() so that the link Net uses runs on the step clock too.
    net->make_link = [this] {
      auto l = std::make_unique<NetLink>();
      l->set_clock([this] { return clock_ms(); });
      return l;
    };
    EXPECT_TRUE(net->join("127.0.0.1", PORT));
    // Ends at the first answer, welcome or refusal, or after 600 steps. The sleep gives real
    // sockets time to deliver.
    for (int i = 0; i < 600 && welcome.is_null() && failed.empty(); ++i) {
      step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A refusal leaves its text in failed; after a timeout failed is still empty.
    if (welcome.is_null()) return nullptr;
    auto m = std::make_unique<Match>();
    m->cfg = Value::map({{"net", "client"}, {"mode", welcome.get("mode").as_string()}, {"welcome", welcome}});
    m->arena = arena;
    m->map = client_world->make_child<Node3D>("Arena");
    // Counts the same steps as the server's link clock, so the two ends do not drift apart in this
    // process.
    m->local_ticks = [this] { return static_cast<double>(steps_done); };
    client = static_cast<Match*>(client_world->add_child(std::move(m)));
    return client;
  }
  // Steps until the client's own actor is alive on both ends and at rest.
  Actor* until_spawned() {
    // Needs both matches to exist. Allows 900 steps, 15 simulated seconds, for the spawn, then 90
    // more to settle. The actor is looked up again afterwards, so the result is null if it was
    // removed meanwhile.
    for (int i = 0; i < 900; ++i) {
      step();
      Actor* me = client->actor_by_id(client->my_id);
      Actor* sv = server->actor_by_id(client->my_id);
      if (me && sv && me->alive && sv->alive) {
        step(90);
        return client->actor_by_id(client->my_id);
      }
    }
    return nullptr;
  }
  Actor* server_me() const { return server->actor_by_id(client->my_id); }

  // A scripted player: walks, strafes, turns, sprints, jumps and crouches.
  void walk_script(Actor* me, int* t) {
    // The script keeps the pointers me and t, so both must outlive it or it must be replaced
    // first. Everything derives from the step count k, which makes each run the same: sprint is
    // off for k = 0 to 89 and on for 90 to 179, jumps come at 40, 137 and 234, stance taps at 75
    // and 226. The unequal periods make the actions overlap differently over time.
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
    // Replaces the walking script; the view angles stay where they were left.
    script = [me] {
      me->c_move = Vec2(0.0f);
      me->c_sprint = false;
    };
  }

  std::unique_ptr<SceneTree> tree;
  Net* net = nullptr;
  World3D* server_world = nullptr;
  World3D* client_world = nullptr;
  ArenaApi arena;
  std::unique_ptr<NetLink> server_link;
  Match* server = nullptr;
  Match* client = nullptr;
  // Null until the server has accepted the join, which is what join_client() waits on.
  Value welcome;
  std::string failed;
  int64_t steps_done = 0;
  std::function<void()> script;
};

TEST_F(MatchOnline, ScriptedMovementNeedsNoCorrection) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  ASSERT_NE(join_client(), nullptr) << failed;
  Actor* me = until_spawned();
  ASSERT_NE(me, nullptr);
  // Taken after the spawn, so corrections made while joining do not count.
  const int64_t before = client->corrections;
  int t = 0;
  walk_script(me, &t);
  Vec3 start = me->feet();
  step(600);
  EXPECT_GT(glm::distance(start, me->feet()), 5.0f);  // it really went somewhere
  EXPECT_EQ(client->corrections, before);
  still_script(me);
  step(30);
  // Bounds the remaining gap between the predicted and the server's position once input has
  // stopped.
  EXPECT_LT(glm::distance(me->feet(), server_me()->feet()), 0.03f);
  EXPECT_LE(client->pending.size(), 10u);
}

TEST_F(MatchOnline, LagAndLossConvergeAfterInputStops) {
  // Set before the join, so the handshake passes through the lag and loss as well. On the step
  // clock 200 ms is 12 steps.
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
  // Corrections are expected under loss, so the test judges just the end state: 120 steps, ten
  // times the lag, to settle.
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
  // Keeps all packets the target receives from here on, as the search for DAMAGE at the end reads
  // them.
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
  // With bots off and two humans joined, the actor that is not the client's own must be the
  // target.
  for (Actor* a : server->actor_list)
    if (a->actor_id != client->my_id) victim = a;
  ASSERT_NE(victim, nullptr);
  server->state_t = 0.0;  // into play
  uint32_t target_seq = 0;
  // Captures by reference, so the numbering continues from 1 without a break when the later
  // scripts call it.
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
  // Moves the target on the server alone; the client learns of it over the network, which is why
  // the script below aims at the client's copy.
  victim->teleport(sp + glm::normalize(Vec3(-sp.x, 0.0f, -sp.z)) * 8.0f);
  // Aim at the target's chest where the client shows it.
  script = [&] {
    target_frame();
    const Actor* seen = client->actor_by_id(victim->actor_id);
    if (!seen) return;
    const Vec3 d = seen->feet() + Vec3(0.0f, 1.2f, 0.0f) - me->eye_pos();
    // Yaw 0 looks along -z: a target at d = (0, 0, -8) gives 0, and one at (8, 0, 0) gives -pi/2.
    me->yaw = std::atan2(-d.x, -d.z);
    me->pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    me->c_ads = true;
    me->c_fire = true;
    me->c_move = Vec2(0.0f);
  };
  for (int i = 0; i < 600 && victim->alive; ++i) {
    step();
  }
  // Stops firing but keeps the target's frames flowing while the last events travel.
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
  // The first byte tells the message kind; other kinds and events that do not decode are skipped.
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
  // Polling is what moves these links forward. Running out of steps is not checked here, but the
  // count of humans below would then fall short.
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
  // The refused join must not have taken a place or pushed anyone out.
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
  // Stays 0 if no other human is found, which the assertion after the loop catches. Bots are
  // skipped because they fill this match.
  int64_t leaver = 0;
  int team = -1;
  for (const Actor* a : server->actor_list)
    if (!a->is_bot && a->actor_id != client->my_id) {
      leaver = a->actor_id;
      team = a->team;
    }
  ASSERT_GT(leaver, 0);
  ASSERT_NE(client->actor_by_id(leaver), nullptr);
  // One actor leaves and one arrives, so the count must come out the same.
  const size_t count = client->actor_list.size();
  other.close();
  // Waits for the server to notice the closed connection; the 10 steps after it carry the change
  // to the client.
  for (int i = 0; i < 200 && server->actor_by_id(leaver); ++i) {
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  step(10);
  EXPECT_EQ(server->actor_by_id(leaver), nullptr);
  EXPECT_EQ(client->actor_by_id(leaver), nullptr);
  // Relies on the replacement being the newest entry, at the end of the client's list.
  const Actor* bot = client->actor_list.back();
  EXPECT_TRUE(bot->is_bot);
  EXPECT_EQ(bot->team, team);
  EXPECT_EQ(client->actor_list.size(), count);
  // The bot is listed before it spawns, so its life is checked only after these further steps.
  step(70);
  EXPECT_TRUE(server->actor_by_id(bot->actor_id)->alive);
  EXPECT_TRUE(bot->alive);  // its SPAWN reached the client
}

}  // namespace
}  // namespace quorl
