// Equipment and scorestreaks seen from a client over loopback ENet: a sentry
// the client's player calls stands, fires and falls on the client too; an
// artillery strike arrives as its call and one blast per shell; the player's
// own grenade flies on the client and its blast arrives; a perk reaches a
// late joiner with the welcome.
#include "core/api/fx_api.h"
#include "core/net/loopback/online_fixture.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// The client's effects as they are asked for.
class RecordingFx : public Node, public FxApi {
 public:
  void explosion(const Vec3& pos) override { blasts.push_back(pos); }
  void tracer(const Vec3&, const Vec3&) override { ++tracers; }
  std::vector<Vec3> blasts;
  int tracers = 0;
};

class MatchStreaksOnline : public test::OnlineMatchTest {
 protected:
  void SetUp() override {
    OnlineMatchTest::SetUp();
    Match::hooks.make_fx = [this](Match& m) -> std::unique_ptr<Node> {
      if (m.net_mode != "client") return nullptr;
      auto f = std::make_unique<RecordingFx>();
      fx = f.get();
      return f;
    };
    Match::hooks.make_equipment = [this](Match&, MatchHooks::Equipment kind, const Vec3&) {
      asked.push_back(kind);
      auto root = std::make_unique<Node3D>("Equipment");
      if (kind == MatchHooks::Equipment::TURRET) root->make_child<Node3D>("Head");
      return root;
    };
  }

  void serve_ffa() { serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}})); }
  // The client's player alive and the match in play.
  Actor* playing() {
    if (!join_client()) return nullptr;
    Actor* me = until_spawned();
    if (!me) return nullptr;
    server->state_t = 0.0;
    if (!step_until([this] { return server->state == "play" && client->state == "play"; }, 60)) return nullptr;
    return me;
  }
  // Gives the player `pts` points on the server and waits until the client
  // knows them from its snapshots.
  bool earn(Actor& me, int pts, int streak) {
    server_me()->streak_pts = pts;
    return step_until([&] { return me.streak_ready(streak); }, 30);
  }
  bool announced(const std::string& text) const {
    return std::any_of(client->announce.begin(), client->announce.end(),
                       [&](const AnnounceEntry& e) { return e.text == text; });
  }
  int asked_for(MatchHooks::Equipment kind) const {
    return static_cast<int>(std::count(asked.begin(), asked.end(), kind));
  }

  RecordingFx* fx = nullptr;
  std::vector<MatchHooks::Equipment> asked;
};

TEST_F(MatchStreaksOnline, ASentryStandsFiresAndFallsOnTheClient) {
  // A second human for the turret to shoot at. It sends no frames, so its
  // spawn protection holds and the turret keeps firing.
  serve_ffa();
  NetLink target;
  ASSERT_TRUE(connect_raw(target));
  target.send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, JoinRequest{G::VERSION, "Tgt", G::loadout()}.to_value());
  Actor* me = playing();
  ASSERT_NE(me, nullptr) << failed;
  ASSERT_NE(fx, nullptr);
  script = [&] { target.poll(); };
  Actor* victim = nullptr;
  for (Actor* a : server->actor_list)
    if (a->actor_id != client->my_id) victim = a;
  ASSERT_NE(victim, nullptr);
  ASSERT_TRUE(victim->alive);
  victim->teleport(server_me()->feet() + yaw_dir(server_me()->yaw) * 8.0f);

  ASSERT_TRUE(earn(*me, 800, 2));
  client->use_streak(*me, 2, me->feet());
  EXPECT_TRUE(me->streak_used[2]);  // marked at once
  ASSERT_TRUE(step_until([&] { return !client->turrets.empty(); }, 60));
  ASSERT_EQ(server->turrets.size(), 1u);
  ASSERT_EQ(client->turrets.size(), 1u);
  const TurretEntry& mine = client->turrets[0];
  const TurretEntry& theirs = server->turrets[0];
  EXPECT_EQ(mine.id, theirs.id);
  EXPECT_EQ(mine.owner, client->my_id);
  EXPECT_LT(glm::distance(mine.pos, theirs.pos), 1e-4f);
  EXPECT_LT(glm::distance(mine.pos, server_me()->feet() + yaw_dir(server_me()->yaw) * 1.6f), 0.2f);
  EXPECT_TRUE(announced("Pat  //  SENTRY TURRET"));
  EXPECT_EQ(asked_for(MatchHooks::Equipment::TURRET), 1);
  NodeRef<Node3D> model = mine.node;
  EXPECT_TRUE(model);

  // Its shots reach the client as turret fire messages.
  const int before = fx->tracers;
  EXPECT_TRUE(step_until([&] { return fx->tracers >= before + 3; }, 120));
  EXPECT_EQ(client->turrets[0].target, victim->actor_id);  // the client turns the head itself

  // It runs out on the server; the client removes it with a blast.
  ASSERT_TRUE(fx->blasts.empty());
  server->turrets[0].t = 0.05f;
  ASSERT_TRUE(step_until([&] { return client->turrets.empty(); }, 60));
  EXPECT_TRUE(server->turrets.empty());
  ASSERT_EQ(fx->blasts.size(), 1u);
  EXPECT_LT(glm::distance(fx->blasts[0], theirs.pos + Vec3(0.0f, 0.5f, 0.0f)), 0.01f);
  step(1);
  EXPECT_FALSE(model);
}

TEST_F(MatchStreaksOnline, AnArtilleryStrikeArrivesAsItsCallAndNineBlasts) {
  serve_ffa();
  Actor* me = playing();
  ASSERT_NE(me, nullptr) << failed;
  ASSERT_NE(fx, nullptr);
  ASSERT_TRUE(earn(*me, 600, 1));
  ASSERT_FALSE(me->streak_ready(2));
  // Far from the caller, so its own shells spare it.
  const Vec3 aim(me->feet().x > 0.0f ? -6.0f : 6.0f, 0.0f, 10.0f);
  ASSERT_GT(glm::distance(aim, me->feet()), 20.0f);
  client->use_streak(*me, 1, aim);
  ASSERT_TRUE(step_until([&] { return !client->strikes.empty(); }, 60));
  ASSERT_EQ(server->strikes.size(), 1u);
  EXPECT_EQ(client->strikes[0].owner, client->my_id);
  EXPECT_LT(glm::distance(client->strikes[0].pos, aim), 1e-4f);
  EXPECT_TRUE(announced("Pat  //  ARTILLERY STRIKE"));

  // 3 s to the first shell, then one every 0.22 s.
  EXPECT_TRUE(step_until([&] { return fx->blasts.size() >= 9 && client->strikes.empty(); }, 400));
  step(60);
  EXPECT_EQ(fx->blasts.size(), 9u);  // no blast but the server's
  EXPECT_TRUE(server->strikes.empty());
  for (const Vec3& b : fx->blasts) {
    EXPECT_LE(std::hypot(b.x - aim.x, b.z - aim.z), 10.01f);
    EXPECT_NEAR(b.y, 0.3f, 0.05f);  // on the floor
  }
  EXPECT_TRUE(me->alive);
}

TEST_F(MatchStreaksOnline, TheClientsGrenadeFliesThereAndItsBlastArrives) {
  serve_ffa();
  Actor* me = playing();
  ASSERT_NE(me, nullptr) << failed;
  ASSERT_NE(fx, nullptr);
  const int grenades = server_me()->grenades;
  ASSERT_GT(grenades, 0);
  // Toward the middle of the floor, a little upward.
  me->yaw = std::atan2(me->feet().x, me->feet().z);
  me->pitch = 0.3f;
  int k = 0;
  script = [&] {
    me->c_move = Vec2(0.0f);
    me->c_grenade = k++ == 0;
  };
  ASSERT_TRUE(step_until([&] { return !client->nades.empty(); }, 60));
  EXPECT_EQ(client->nades[0].owner, client->my_id);
  EXPECT_EQ(server->nades.size(), 1u);
  EXPECT_EQ(asked_for(MatchHooks::Equipment::GRENADE), 1);
  EXPECT_TRUE(fx->blasts.empty());

  // The client flies its copy until the fuse ends; the blast is the server's.
  Vec3 last = client->nades[0].pos;
  ASSERT_TRUE(step_until(
      [&] {
        if (!client->nades.empty()) last = client->nades[0].pos;
        return client->nades.empty();
      },
      300));
  ASSERT_TRUE(step_until([&] { return !fx->blasts.empty(); }, 60));
  EXPECT_EQ(fx->blasts.size(), 1u);
  EXPECT_LT(glm::distance(fx->blasts[0], last + Vec3(0.0f, 0.15f, 0.0f)), 0.5f);
  EXPECT_GT(glm::distance(fx->blasts[0], me->feet()), 5.0f);  // it really went somewhere
  EXPECT_EQ(server_me()->grenades, grenades - 1);
  EXPECT_EQ(me->grenades, grenades - 1);
}

TEST_F(MatchStreaksOnline, AnOffGridPerkReachesALateJoinerWithTheWelcome) {
  serve_ffa();
  NetLink other;
  ASSERT_TRUE(connect_raw(other));
  Value lo = G::loadout();
  lo.set("perk", "offgrid");
  other.send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, JoinRequest{G::VERSION, "Ghost", lo}.to_value());
  ASSERT_TRUE(step_until([&] { return server->humans() == 1; }, 60));
  ASSERT_EQ(server->actor_list.size(), 1u);
  const Actor* ghost = server->actor_list.front();
  ASSERT_EQ(ghost->perk, "offgrid");
  script = [&] { other.poll(); };
  ASSERT_NE(join_client(), nullptr) << failed;
  const Actor* seen = client->actor_by_id(ghost->actor_id);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->perk, "offgrid");
}

}  // namespace
}  // namespace quorl
