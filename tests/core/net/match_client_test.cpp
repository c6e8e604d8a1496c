// The client mirror: set-up from the welcome, the clock estimate,
// reconciliation of the predicted actor, ammunition from snapshots, puppet
// interpolation, events, and a welcome that names an arena this client does
// not know.
#include "core/match/match_fixture.h"
#include "core/net/memory_net.h"
#include "core/net/net.h"
#include "core/net/net_link.h"
#include "core/net/wire_actor.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"

namespace quorl::test {
namespace {

class MatchClient : public MatchTest {
 protected:
  // Own actor 3 (team 0) alive at (-20, 0.1, 0); puppet 5 (team 1) alive at
  // (20, 0.1, 0) with the "offgrid" perk; bot 7 not alive.
  Value welcome() const {
    WelcomeData w;
    w.mode = "tdm";
    w.map = "freight";
    w.state = "play";
    w.time = 300.0;
    w.you = 3;
    const auto entry = [](int64_t id, const char* name, int team, bool bot, bool alive, Vec3 pos, const char* perk) {
      ActorEntry e;
      e.id = id;
      e.name = name;
      e.team = team;
      e.bot = bot;
      e.full = true;
      e.alive = alive;
      e.pos = pos;
      e.kills = 2;
      e.weapon = 3;
      e.perk = perk;
      return e;
    };
    w.actors = {entry(3, "Me", 0, false, true, Vec3(-20.0f, 0.1f, 0.0f), "fleet"),
                entry(5, "You", 1, false, true, Vec3(20.0f, 0.1f, 0.0f), "offgrid"),
                entry(7, "Bot", 1, true, false, Vec3(0.0f), "bogus")};
    return w.to_value();
  }
  Match* mirror() {
    Match* m = start(Value::map({{"net", "client"}, {"mode", "tdm"}, {"welcome", welcome()}}));
    m->local_ticks = [this] { return local; };
    return m;
  }
  Actor* me() const { return match->actor_by_id(3); }
  Actor* puppet() const { return match->actor_by_id(5); }
  // A snapshot of the own actor as the server would have it at `pos`.
  std::vector<uint8_t> snap(uint32_t tick, uint32_t ack, const ActorState& server_move, bool active = true) const {
    Snapshot s;
    s.tick = tick;
    s.ack = ack;
    s.active = active;
    s.me = private_state(*me());
    s.me.move = server_move;
    for (const Actor* a : match->actor_list) s.actors.push_back(public_state(*a));
    return s.encode();
  }
  double local = 1000.0;
};

TEST_F(MatchClient, WelcomeBuildsOwnActorPuppetsAndPerks) {
  mirror();
  ASSERT_EQ(match->actor_list.size(), 3u);
  EXPECT_EQ(match->my_id, 3);
  EXPECT_EQ(me()->ctl, Actor::Ctl::LOCAL);
  EXPECT_EQ(me()->slot, 0);
  ASSERT_EQ(made_views.size(), 1u);
  EXPECT_EQ(made_views[0]->actor_id, 3);
  EXPECT_EQ(puppet()->ctl, Actor::Ctl::REMOTE);
  EXPECT_EQ(puppet()->owner_peer, 0);
  EXPECT_TRUE(puppet()->alive);
  EXPECT_EQ(puppet()->weapons.front().id, G::WEAPON_IDS[3]);
  EXPECT_EQ(puppet()->perk, "offgrid");
  EXPECT_EQ(puppet()->kills, 2);
  EXPECT_FALSE(match->actor_by_id(7)->alive);
  EXPECT_EQ(match->actor_by_id(7)->perk, "");  // an unknown perk is not taken
  EXPECT_FALSE(match->nav);  // a client builds no graph
}

TEST_F(MatchClient, ClockFollowsTheLeastDelayedSnapshots) {
  mirror();
  const ActorState st = me()->save_state();
  match->_on_snapshot(snap(5000, 0, st), me());
  EXPECT_DOUBLE_EQ(match->_tick_offset, 4000.0);  // the first sets it at once
  local += 1.0;
  match->_on_snapshot(snap(5000, 0, st), me());  // later arrival: 5 %
  EXPECT_NEAR(match->_tick_offset, 4000.0 - 0.05, 1e-9);
  const double o = match->_tick_offset;
  match->_on_snapshot(snap(5011, 0, st), me());  // earlier arrival: 20 %
  EXPECT_NEAR(match->_tick_offset, o + (4010.0 - o) * 0.2, 1e-9);
  match->_on_snapshot(snap(9000, 0, st), me());  // a jump of more than 30
  EXPECT_DOUBLE_EQ(match->_tick_offset, 7999.0);
}

TEST_F(MatchClient, SmallErrorsStandLargerOnesReplayFromTheServer) {
  mirror();
  Actor& a = *me();
  const Vec3 p = a.feet();
  struct Case {
    float off;
    bool corrected;
  };
  for (Case c : {Case{0.02f, false}, Case{0.04f, true}}) {
    SCOPED_TRACE(c.off);
    a.teleport(p);
    match->pending.clear();
    const int64_t before = match->corrections;
    // Three predicted frames walking forward (+1 m each, for the test's sake).
    for (int64_t s = 1; s <= 3; ++s) {
      Match::PendingFrame f;
      f.seq = s;
      f.move_y = 127;
      f.pos = p + Vec3(0.0f, 0.0f, -static_cast<float>(s));
      match->pending.push_back(f);
    }
    match->seq = 3;
    ActorState server = a.save_state();
    server.pos = p + Vec3(c.off, 0.0f, -1.0f);
    match->_on_snapshot(snap(100, 1, server), &a);
    EXPECT_EQ(match->corrections - before, c.corrected ? 1 : 0);
    ASSERT_EQ(match->pending.size(), 2u);
    if (!c.corrected) {
      EXPECT_EQ(*match->pending[0].pos, p + Vec3(0.0f, 0.0f, -2.0f));
    } else {
      // Replayed from the server's state: two real movement steps from it.
      const Vec3 r1 = *match->pending[0].pos;
      const Vec3 r2 = *match->pending[1].pos;
      EXPECT_NEAR(r1.x, server.pos.x, 1e-3);
      EXPECT_LT(r1.z, server.pos.z);
      EXPECT_LT(r2.z, r1.z);
      EXPECT_EQ(a.feet(), r2);
      EXPECT_FALSE(a.replaying);
    }
  }
}

TEST_F(MatchClient, AmmoWaitsWhileTheOwnActorFiresOrReloads) {
  mirror();
  Actor& a = *me();
  ASSERT_GE(a.weapons.size(), 1u);
  struct Case {
    const char* name;
    double since_shot;
    bool reloading;
    bool taken;
  };
  const Case cases[] = {{"idle", 2.0, false, true}, {"just fired", 0.3, false, false}, {"reloading", 2.0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.weapons[0].mag = 5;
    a.last_fire_time = match->now - c.since_shot;
    a.reloading = c.reloading;
    Snapshot s;
    s.tick = 10;
    s.active = true;
    s.me = private_state(a);
    s.me.ammo[0].mag = 17;
    a.weapons[0].mag = 5;
    match->_on_snapshot(s.encode(), &a);
    EXPECT_EQ(a.weapons[0].mag, c.taken ? 17 : 5);
  }
  a.reloading = false;
}

TEST_F(MatchClient, PuppetGlidesBetweenSamplesAndJumpsFarOnes) {
  mirror();
  Actor& b = *puppet();
  b.net_buf = {ActorNetSample{10.0, Vec3(20.0f, 0.1f, 0.0f), 0.0f, 0.0f},
               ActorNetSample{12.0, Vec3(21.0f, 0.1f, 0.0f), 3.0f, 0.4f}};
  match->render_tick = 11.0;
  match->_puppet(b, 1.0f / 60.0f);
  EXPECT_NEAR(b.feet().x, 20.5f, 1e-4);
  EXPECT_NEAR(b.pitch, 0.2f, 1e-5);
  // Yaw along the shorter arc: 0 to 3 rad is forward, not through -pi.
  EXPECT_NEAR(b.yaw, 1.5f, 1e-4);
  // Beyond the newest sample: held there, never extrapolated.
  match->render_tick = 40.0;
  match->_puppet(b, 1.0f / 60.0f);
  EXPECT_NEAR(b.feet().x, 21.0f, 1e-4);
  // A sample 6 m away is jumped to.
  b.net_buf.push_back(ActorNetSample{14.0, Vec3(27.0f, 0.1f, 0.0f), 3.0f, 0.4f});
  match->_puppet(b, 1.0f / 60.0f);
  EXPECT_NEAR(b.feet().x, 27.0f, 1e-4);
  // Before every sample: the oldest.
  match->render_tick = 1.0;
  match->_puppet(b, 1.0f / 60.0f);
  EXPECT_NEAR(b.feet().x, 20.0f, 1e-4);
}

TEST_F(MatchClient, EventsChangeOnlyWhatTheyMay) {
  mirror();
  using E = Match::Ev;
  // REMOVE of the own actor is ignored; of a puppet it is not.
  match->on_event(int(E::REMOVE), Value::array({3}));
  EXPECT_NE(me(), nullptr);
  match->on_event(int(E::REMOVE), Value::array({7}));
  EXPECT_EQ(match->actor_by_id(7), nullptr);
  // SCORES with a trailing incomplete group: the complete ones count.
  match->on_event(int(E::SCORES), Value::array({120.0, 4, 6, -1.0, -1.0, 3, 9, 1, 900, 0, 5, 8}));
  EXPECT_EQ(me()->kills, 9);
  EXPECT_EQ(me()->score, 900);
  EXPECT_EQ(match->team_scores, (std::array<int, 2>{4, 6}));
  EXPECT_EQ(puppet()->kills, 2);
  // SPAWN gives a puppet its gun and perk; the own actor's buffer empties.
  match->on_event(int(E::KILL), Value::array({5, 3, 2, false}));
  EXPECT_FALSE(puppet()->alive);
  match->on_event(int(E::SPAWN), Value::array({5, Vec3(18.0f, 0.1f, 2.0f), 1.0, 4, "quickhands"}));
  EXPECT_TRUE(puppet()->alive);
  EXPECT_EQ(puppet()->perk, "quickhands");
  EXPECT_EQ(puppet()->weapons.front().id, G::WEAPON_IDS[4]);
  match->pending.push_back(Match::PendingFrame{});
  match->on_event(int(E::KILL), Value::array({3, 5, 4, true}));
  EXPECT_TRUE(match->pending.empty());
  EXPECT_FALSE(me()->alive);
  // HITMARK counts and reaches the own view.
  match->on_event(int(E::HITMARK), Value::array({true, false}));
  EXPECT_EQ(match->hitmarks, 1);
  EXPECT_EQ(made_views[0]->calls.back(), "hit kill");
  // A client never takes an event only clients send.
  match->on_event(int(E::LOADOUT), Value::array({Value::map()}));
  match->on_event(99, Value::array());
}

TEST_F(MatchClient, OwnFramesCarryTheTwoBeforeAndPredictWithTheQuantisedLook) {
  auto mem = MemoryNet::make();
  NetLink server(mem->transport());
  ASSERT_EQ(server.start_server(24565, 16), 0);
  auto link = std::make_unique<NetLink>(mem->transport());
  ASSERT_EQ(link->start_client("127.0.0.1", 24565), 0);
  for (int i = 0; i < 4; ++i) {
    server.poll();
    link->poll();
  }
  ASSERT_EQ(link->status(), NetLink::Status::CONNECTED);
  mirror();
  match->link = link.get();
  me()->yaw = 0.123456f;
  me()->c_move = Vec2(0.3f, 1.0f);
  std::vector<InputMessage> got;
  for (int i = 0; i < 4; ++i) {
    steps(1);
    for (NetLink::Packet& p : server.poll())
      if (auto m = InputMessage::decode(p.second)) got.push_back(*m);
  }
  ASSERT_EQ(got.size(), 4u);
  ASSERT_EQ(got[3].frames.size(), 3u);
  EXPECT_EQ(got[3].frames[0].seq, 4u);
  EXPECT_EQ(got[3].frames[1].seq, 3u);
  EXPECT_EQ(got[3].frames[2].seq, 2u);
  EXPECT_EQ(got[0].frames.size(), 1u);
  EXPECT_EQ(me()->yaw, got[3].frames[0].yaw_rad());
  EXPECT_EQ(match->pending.size(), 4u);
  EXPECT_TRUE(match->pending[2].pos.has_value());
  match->link = nullptr;
}

TEST_F(MatchClient, WelcomeOfAnUnknownArenaFailsTheJoin) {
  auto mem = MemoryNet::make();
  NetLink server(mem->transport());
  ASSERT_EQ(server.start_server(24565, 16), 0);
  Net net;
  net.make_link = [&] { return std::make_unique<NetLink>(mem->transport()); };
  std::string failed;
  net.join_failed.connect([&](const std::string& r) { failed = r; });
  ASSERT_TRUE(net.join("127.0.0.1", 24565));
  int peer = 0;
  for (int i = 0; i < 10 && peer == 0; ++i) {
    for (NetLink::Packet& p : server.poll())
      if (!p.second.empty() && p.second[0] == NetLink::C_JOIN) peer = p.first;
    net.update(1.0 / 60.0);
  }
  ASSERT_NE(peer, 0);
  Value w = welcome();
  w.set("map", "atlantis");
  server.send_var(peer, NetLink::S_WELCOME, w);
  for (int i = 0; i < 3 && failed.empty(); ++i) {
    server.poll();
    net.update(1.0 / 60.0);
  }
  EXPECT_EQ(failed, "That server plays an arena or mode this version does not know");
  EXPECT_EQ(net.mode, "off");
}

}  // namespace
}  // namespace quorl::test
