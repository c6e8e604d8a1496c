// What a bullet hits: hit zones on the stance shapes, turned bodies, the box
// test, the pose history and its rewind limits, the order of world,
// soldiers and turrets along a ray, and knife swings.
#include "core/match/combat_fixture.h"

#include <cmath>
#include <limits>

namespace quorl::test {
namespace {

using Stance = G::Stance;

TEST(MatchHitShapes, ZonesAndDistancesOnTheStanceShapes) {
  struct Case {
    const char* name;
    Vec3 origin;
    Vec3 dir;
    float yaw;
    Stance stance;
    bool hit;
    int zone;
    float dist;
  };
  const Vec3 fwd(0.0f, 0.0f, 1.0f);  // shooter 10 m in front of a soldier at the origin facing -z
  const Case cases[] = {
      {"head", {0.0f, 1.64f, -10.0f}, fwd, 0.0f, Stance::STAND, true, 0, 10.0f - 0.17f},
      {"body", {0.0f, 1.2f, -10.0f}, fwd, 0.0f, Stance::STAND, true, 1, 10.0f - 0.17f},
      {"legs", {0.0f, 0.45f, -10.0f}, fwd, 0.0f, Stance::STAND, true, 2, 10.0f - 0.16f},
      {"over the head", {0.0f, 2.0f, -10.0f}, fwd, 0.0f, Stance::STAND, false, 0, 0.0f},
      {"beside the body", {0.4f, 1.2f, -10.0f}, fwd, 0.0f, Stance::STAND, false, 0, 0.0f},
      {"crouched head", {0.0f, 1.06f, -10.0f}, fwd, 0.0f, Stance::CROUCH, true, 0, 10.0f - 0.05f - 0.17f},
      // turned a quarter: the body shows its 0.34 m depth across the ray, not its 0.52 m width
      {"side of a turned body", {-10.0f, 1.2f, 0.0f}, {1.0f, 0.0f, 0.0f}, PI / 2.0f, Stance::STAND, true, 1,
       10.0f - 0.17f},
      {"side of an unturned body", {-10.0f, 1.2f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, Stance::STAND, true, 1,
       10.0f - 0.26f},
      // prone: the head lies 0.72 m ahead of the feet, low over the ground
      {"prone head ahead of the feet", {0.0f, 0.3f, -10.0f}, fwd, 0.0f, Stance::PRONE, true, 0,
       10.0f - 0.72f - 0.17f},
      {"the same ray at a standing soldier", {0.0f, 0.3f, -10.0f}, fwd, 0.0f, Stance::STAND, true, 2, 10.0f - 0.16f},
      {"prone turned round: head behind", {0.0f, 0.3f, 10.0f}, -fwd, PI, Stance::PRONE, true, 0, 10.0f - 0.72f - 0.17f},
      // from inside the head sphere down through the body box top (1.52)
      {"start inside the head", {0.0f, 1.64f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.0f, Stance::STAND, true, 1, 1.64f - 1.52f},
      {"point blank inside the body", {0.0f, 1.2f, 0.0f}, fwd, 0.0f, Stance::STAND, true, 1, 0.0f},
      {"pointing away", {0.0f, 1.2f, -10.0f}, -fwd, 0.0f, Stance::STAND, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ZoneHit> h = Match::ray_hit(c.origin, c.dir, Vec3(0.0f), c.yaw, c.stance);
    ASSERT_EQ(h.has_value(), c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(h->zone, c.zone);
    EXPECT_NEAR(h->dist, c.dist, 1e-4f);
  }
  // The soldier's position moves the shapes with it.
  const auto moved = Match::ray_hit({5.0f, 1.2f, -10.0f}, {0.0f, 0.0f, 1.0f}, {5.0f, 0.0f, 3.0f}, 0.0f, Stance::STAND);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->dist, 13.0f - 0.17f, 1e-4f);
}

TEST(MatchHitShapes, RayBoxEntryInsideAndMisses) {
  const Vec3 c(0.0f, 0.5f, 0.0f);
  const Vec3 half = Match::TURRET_HALF;
  struct Case {
    const char* name;
    Vec3 origin;
    Vec3 dir;
    float want;
  };
  const Case cases[] = {
      {"front face", {0.0f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}, 5.0f - 0.35f},
      {"from inside", {0.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},
      {"beside", {1.0f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}, -1.0f},
      {"parallel above", {0.0f, 1.2f, -5.0f}, {0.0f, 0.0f, 1.0f}, -1.0f},
      {"behind the origin", {0.0f, 0.5f, 5.0f}, {0.0f, 0.0f, 1.0f}, -1.0f},
      {"down onto the top", {0.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_NEAR(Match::_ray_box(k.origin, k.dir, c, half), k.want, 1e-5f);
  }
}

// --- history -------------------------------------------------------------------------

class MatchHistory : public CombatTest {};

TEST_F(MatchHistory, RewoundPoseBetweenAndBeyondSamples) {
  offline_play("tdm", 1);
  Actor& a = actor(1);
  place(a, Vec3(9.0f, 0.1f, 9.0f), 0.5f, Stance::CROUCH);
  const HitPose none = Match::rewound(a, 3.0);
  EXPECT_EQ(none.pos, a.feet());  // no samples: the current pose
  EXPECT_FLOAT_EQ(none.yaw, 0.5f);
  EXPECT_EQ(none.stance, Stance::CROUCH);

  a.hist = {{10, {0.0f, 0.0f, 0.0f}, 3.1f, Stance::STAND},
            {12, {2.0f, 0.0f, 0.0f}, -3.1f, Stance::CROUCH},
            {13, {3.0f, 0.0f, 4.0f}, -3.1f, Stance::PRONE}};
  struct Case {
    double t;
    Vec3 pos;
    Stance stance;
  };
  const Case cases[] = {
      {11.0, {1.0f, 0.0f, 0.0f}, Stance::CROUCH},   // halfway, stance of the newer sample
      {10.5, {0.5f, 0.0f, 0.0f}, Stance::CROUCH},
      {12.0, {2.0f, 0.0f, 0.0f}, Stance::PRONE},    // at the older tick of the newest pair
      {12.5, {2.5f, 0.0f, 2.0f}, Stance::PRONE},
      {13.0, {3.0f, 0.0f, 4.0f}, Stance::PRONE},    // newest
      {40.0, {3.0f, 0.0f, 4.0f}, Stance::PRONE},    // after the newest
      {2.0, {0.0f, 0.0f, 0.0f}, Stance::STAND},     // before the oldest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const HitPose p = Match::rewound(a, c.t);
    EXPECT_NEAR(glm::distance(p.pos, c.pos), 0.0f, 1e-5f);
    EXPECT_EQ(p.stance, c.stance);
  }
  // 3.1 to -3.1 turns the short way, through pi rather than through 0.
  EXPECT_NEAR(std::fabs(Match::rewound(a, 11.0).yaw), PI, 1e-3f);
}

TEST_F(MatchHistory, KeepsTheNewestTwentyOnAServerOnly) {
  server_play("tdm", {0, 1});
  Actor& a = actor(0);
  for (int64_t t = 1; t <= 25; ++t) Match::record_history(a, t);
  ASSERT_EQ(a.hist.size(), Match::HISTORY);
  EXPECT_EQ(a.hist.front().tick, 6);
  EXPECT_EQ(a.hist.back().tick, 25);

  // A server's step records every actor once with the advanced tick.
  a.hist.clear();
  steps(3);
  ASSERT_EQ(a.hist.size(), 3u);
  EXPECT_EQ(a.hist.back().tick, match->tick);
  EXPECT_EQ(a.hist.back().pos, a.feet());

  TearDown();
  SetUp();
  offline_play("tdm", 1);
  steps(3);
  EXPECT_TRUE(actor(0).hist.empty());
}

TEST(MatchViewTick, UnwrapsAgainstTheServerTick) {
  const double W = Match::VIEW_TICK_WRAP;
  struct Case {
    const char* name;
    double view;
    int64_t server;
    double want;
  };
  const Case cases[] = {
      {"fresh match", 100.5, 110, 100.5},
      {"just before the wrap", W - 6.0, static_cast<int64_t>(W) + 4, W - 6.0},
      {"view wrapped, server not yet", 2.0, static_cast<int64_t>(W) - 3, W + 2.0},
      {"server wrapped, view not yet", W - 2.0, static_cast<int64_t>(W) + 5, W - 2.0},
      {"third lap", 3.25, 2 * static_cast<int64_t>(W) + 10, 2.0 * W + 3.25},
      {"already whole", 2.0 * W + 3.0, 2 * static_cast<int64_t>(W) + 10, 2.0 * W + 3.0},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 500, 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(Match::unwrap_view_tick(c.view, c.server), c.want);
  }
}

// --- rewinding shots -----------------------------------------------------------------

class MatchRewind : public CombatTest {
 protected:
  // Shooter (team 0) 10 m south of the line z = 0 where the target (team 1)
  // was j metres east j ticks ago and stands at x = 0 now.
  void SetUp() override {
    CombatTest::SetUp();
    server_play("tdm", {0, 1});
    shooter = &actor(0);
    target = &actor(1);
    place(*shooter, Vec3(0.0f, 0.1f, -10.0f), PI);
    place(*target, Vec3(0.0f, 0.1f, 0.0f));
    const int64_t t = match->tick;
    for (int64_t j = 19; j >= 0; --j) target->hist.push_back({t - j, Vec3(static_cast<float>(j), 0.1f, 0.0f), 0.0f, Stance::STAND});
  }
  // Whether a body-high shot along x = `x` hits the target.
  bool hits_at(float x) {
    target->hp = 100.0f;
    const Vec3 end = match->hitscan(*shooter, Vec3(x, 1.3f, -10.0f), Vec3(0.0f, 0.0f, 1.0f), G::wdata("karn7"), 0);
    return end.z < 0.0f && target->hp < 100.0f;
  }
  Actor* shooter = nullptr;
  Actor* target = nullptr;
};

TEST_F(MatchRewind, ShotsTestWhereTheShooterSawTargetsWithinTwelveTicks) {
  const double now = static_cast<double>(match->tick);
  struct Case {
    const char* name;
    double view;
    float seen_at;  // x where the shot finds the target
  };
  const Case cases[] = {
      {"five ticks back", now - 5.0, 5.0f},
      {"between samples", now - 5.5, 5.5f},
      {"twelve back", now - 12.0, 12.0f},
      {"older than twelve: twelve", now - 30.0, 12.0f},
      {"ahead of the server: now", now + 7.0, 0.0f},
      {"wrapped view tick of the same moment", now - 3.0 + Match::VIEW_TICK_WRAP, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shooter->view_tick = c.view;
    EXPECT_TRUE(hits_at(c.seen_at));
    if (c.seen_at > 0.5f) {
      EXPECT_FALSE(hits_at(0.0f));
    }
  }
}

TEST_F(MatchRewind, NoRewindWithNolagcompOrForBots) {
  shooter->view_tick = static_cast<double>(match->tick) - 6.0;
  G::test_args["nolagcomp"] = "";
  EXPECT_TRUE(hits_at(0.0f));
  EXPECT_FALSE(hits_at(6.0f));
  G::test_args.erase("nolagcomp");
  EXPECT_TRUE(hits_at(6.0f));
  shooter->ctl = Actor::Ctl::BOT;
  EXPECT_TRUE(hits_at(0.0f));
  EXPECT_FALSE(hits_at(6.0f));
}

TEST_F(MatchRewind, KnifeSwingsRewindEvenWithNolagcomp) {
  // Now 3 m east of the swing, 5 ticks ago right in front of it.
  place(*shooter, Vec3(0.0f, 0.1f, -1.5f), PI);
  target->teleport(Vec3(3.0f, 0.1f, 0.0f));
  const int64_t t = match->tick;
  target->hist = {{t - 5, Vec3(0.0f, 0.1f, 0.0f), 0.0f, Stance::STAND}, {t, Vec3(3.0f, 0.1f, 0.0f), 0.0f, Stance::STAND}};
  shooter->view_tick = static_cast<double>(t - 5);
  G::test_args["nolagcomp"] = "1";
  match->melee(*shooter);
  EXPECT_FLOAT_EQ(target->hp, 100.0f - Match::MELEE_DAMAGE);
}

// --- along the ray -------------------------------------------------------------------

class MatchHitscan : public CombatTest {};

TEST_F(MatchHitscan, WorldSoldiersAndTurretsInRayOrder) {
  server_play("tdm", {0, 1, 1, 0});
  Actor& me = actor(0);
  Actor& near_foe = actor(1);
  Actor& far_foe = actor(2);
  Actor& mate = actor(3);
  park_all();
  const Vec3 o(0.0f, 1.3f, -10.0f), dir(0.0f, 0.0f, 1.0f);
  const WeaponData& d = G::wdata("karn7");
  const auto shoot = [&] { return match->hitscan(me, o, dir, d, 0); };
  place(me, Vec3(0.0f, 0.1f, -10.0f), PI);
  place(near_foe, Vec3(0.0f, 0.1f, 0.0f));
  place(far_foe, Vec3(0.0f, 0.1f, 5.0f));

  EXPECT_NEAR(shoot().z, -0.17f, 1e-4f);  // the nearer enemy
  EXPECT_FLOAT_EQ(near_foe.hp, 100.0f - 33.0f);
  EXPECT_FLOAT_EQ(far_foe.hp, 100.0f);

  // A team mate in front is no obstacle.
  place(mate, Vec3(0.0f, 0.1f, -5.0f));
  near_foe.hp = 100.0f;
  shoot();
  EXPECT_FLOAT_EQ(mate.hp, 100.0f);
  EXPECT_LT(near_foe.hp, 100.0f);
  place(mate, Vec3(20.0f, 0.1f, 25.0f));

  // Dead or exploring enemies are passed through.
  struct Skip {
    const char* name;
    bool alive;
    bool backrooms;
  };
  for (const Skip& s : {Skip{"dead", false, false}, Skip{"exploring", true, true}}) {
    SCOPED_TRACE(s.name);
    near_foe.hp = far_foe.hp = 100.0f;
    near_foe.set_alive_state(s.alive);
    near_foe.in_backrooms = s.backrooms;
    EXPECT_NEAR(shoot().z, 5.0f - 0.17f, 1e-4f);
    EXPECT_FLOAT_EQ(near_foe.hp, 100.0f);
    near_foe.set_alive_state(true);
    near_foe.in_backrooms = false;
  }

  // Two enemies in the very same pose: the earlier in the roster takes it.
  place(far_foe, near_foe.feet());
  near_foe.hp = far_foe.hp = 100.0f;
  shoot();
  EXPECT_LT(near_foe.hp, 100.0f);
  EXPECT_FLOAT_EQ(far_foe.hp, 100.0f);
  place(far_foe, Vec3(0.0f, 0.1f, 5.0f));

  // A wall before the soldier keeps the bullet.
  wall(Vec3(0.0f, 1.0f, -1.0f), Vec3(4.0f, 3.0f, 0.2f));
  near_foe.hp = 100.0f;
  EXPECT_NEAR(shoot().z, -1.1f, 1e-3f);
  EXPECT_FLOAT_EQ(near_foe.hp, 100.0f);
}

TEST_F(MatchHitscan, TurretsOfTheOtherSideTakeFalloffDamageOnly) {
  server_play("tdm", {0, 1});
  Actor& me = actor(0);
  Actor& foe = actor(1);
  park_all();
  place(me, Vec3(0.0f, 0.1f, -40.0f + 10.0f), PI);
  place(foe, Vec3(10.0f, 0.1f, 25.0f));
  me.is_bot = true;  // no bot factor against turrets
  const Vec3 o(0.0f, 0.6f, -30.0f), dir(0.0f, 0.0f, 1.0f);
  const WeaponData& d = G::wdata("karn7");  // 33 to 25 between 35 and 65 m
  match->turrets.push_back(TurretEntry{7, foe.actor_id, 1, Vec3(0.0f, 0.0f, 20.35f)});  // front face 50 m away
  match->turrets.push_back(TurretEntry{8, me.actor_id, 0, Vec3(0.0f, 0.0f, 0.0f)});    // own team: no obstacle
  const Vec3 end = match->hitscan(me, o, dir, d, 0);
  EXPECT_NEAR(end.z, 20.0f, 1e-3f);
  ASSERT_EQ(match->turrets.size(), 2u);
  EXPECT_NEAR(match->turrets[0].hp, 200.0f - 29.0f, 1e-3f);
  EXPECT_FLOAT_EQ(match->turrets[1].hp, 200.0f);

  // Enough damage removes it and tells the clients.
  match->outbox.clear();
  match->turrets[0].hp = 10.0f;
  match->hitscan(me, o, dir, d, 0);
  ASSERT_EQ(match->turrets.size(), 1u);
  EXPECT_EQ(match->turrets[0].id, 8);
  ASSERT_EQ(match->outbox.size(), 1u);
  EXPECT_EQ(match->outbox[0], Value::array({static_cast<int>(Match::Ev::TURRET), Value::array({7})}));
}

TEST_F(MatchHitscan, SoldierKeepsATieWithATurret) {
  server_play("tdm", {0, 1});
  Actor& me = actor(0);
  Actor& foe = actor(1);
  park_all();
  const Vec3 o(0.0f, 0.95f, -10.0f), dir(0.0f, 0.0f, 1.0f);  // body height, under the turret's top
  place(me, Vec3(0.0f, 0.1f, -10.0f), PI);
  place(foe, Vec3(0.0f, 0.0f, 0.0f));
  const float soldier = Match::ray_hit(o, dir, foe.feet(), 0.0f, Stance::STAND)->dist;
  // Nudge the turret until its face lies at exactly the soldier's distance.
  float z = 0.18f;
  for (int i = 0; i < 200; ++i) {
    const float t = Match::_ray_box(o, dir, Vec3(0.0f, 0.5f, z), Match::TURRET_HALF);
    if (t == soldier) break;
    z = std::nextafter(z, t < soldier ? 1.0f : -1.0f);
  }
  ASSERT_EQ(Match::_ray_box(o, dir, Vec3(0.0f, 0.5f, z), Match::TURRET_HALF), soldier);
  match->turrets.push_back(TurretEntry{3, foe.actor_id, 1, Vec3(0.0f, 0.0f, z)});
  match->hitscan(me, o, dir, G::wdata("karn7"), 0);
  EXPECT_LT(foe.hp, 100.0f);
  EXPECT_FLOAT_EQ(match->turrets[0].hp, 200.0f);
}

TEST_F(MatchHitscan, SecondPelletPassesTheFreshlyKilledVictim) {
  offline_play("ffa", 2);
  Actor& me = actor(0);
  Actor& front = actor(1);
  Actor& back = actor(2);
  park_all();
  place(me, Vec3(0.0f, 0.1f, -10.0f), PI);
  place(front, Vec3(0.0f, 0.1f, 0.0f));
  place(back, Vec3(0.0f, 0.1f, 4.0f));
  front.hp = 1.0f;
  const Vec3 o(0.0f, 1.3f, -10.0f), dir(0.0f, 0.0f, 1.0f);
  const WeaponData& d = G::wdata("breaker");
  match->hitscan(me, o, dir, d, G::weapon_index("breaker"));
  EXPECT_FALSE(front.alive);
  EXPECT_FLOAT_EQ(back.hp, 100.0f);
  const Vec3 end = match->hitscan(me, o, dir, d, G::weapon_index("breaker"));
  EXPECT_NEAR(end.z, 4.0f - 0.17f, 1e-4f);
  EXPECT_LT(back.hp, 100.0f);
}

TEST_F(MatchHitscan, EffectsByRoleAndAClientDealsNothing) {
  offline_play("ffa", 1);
  Actor& me = actor(0);
  Actor& foe = actor(1);
  park_all();
  place(me, Vec3(0.0f, 0.1f, -10.0f), PI);
  place(foe, Vec3(0.0f, 0.1f, 0.0f));
  ASSERT_NE(fx, nullptr);
  const WeaponData& d = G::wdata("karn7");
  match->hitscan(me, Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, 0.0f, 1.0f), d, 0);
  match->hitscan(me, Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, -0.5f, 0.866f), d, 0);  // into the floor
  match->hitscan(me, Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, 1.0f, 0.0f), d, 0);     // into the sky
  EXPECT_EQ(fx->calls, (std::vector<std::string>{"blood", "impact"}));
  EXPECT_LT(foe.hp, 100.0f);

  // A client's own shot: blood at once, health untouched.
  TearDown();
  SetUp();
  start(Value::map({{"net", "client"}}));
  Actor* own = match->_make_actor(1, "me", 0, Actor::Ctl::LOCAL, false, G::loadout());
  Actor* other = match->_make_actor(2, "you", 1, Actor::Ctl::REMOTE, false, G::loadout());
  own->spawn(Vec3(0.0f, 0.1f, -10.0f), PI);
  other->spawn(Vec3(0.0f, 0.1f, 0.0f), 0.0f);
  other->spawn_protect = 0.0f;
  match->state = "play";
  const Vec3 end = match->hitscan(*own, Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, 0.0f, 1.0f), d, 0);
  EXPECT_NEAR(end.z, -0.17f, 1e-4f);
  EXPECT_EQ(fx->calls, std::vector<std::string>{"blood"});
  EXPECT_FLOAT_EQ(other->hp, 100.0f);

  // A server shows nothing.
  TearDown();
  SetUp();
  server_play("ffa", {0, 0});
  park_all();
  place(actor(0), Vec3(0.0f, 0.1f, -10.0f), PI);
  place(actor(1), Vec3(0.0f, 0.1f, 0.0f));
  match->hitscan(actor(0), Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, 0.0f, 1.0f), d, 0);
  match->hitscan(actor(0), Vec3(0.0f, 1.3f, -10.0f), Vec3(0.0f, -0.5f, 0.866f), d, 0);
  EXPECT_TRUE(fx->calls.empty());
  EXPECT_LT(actor(1).hp, 100.0f);
}

// --- knife ---------------------------------------------------------------------------

TEST_F(MatchHitscan, KnifeReachAngleWallsAndNearest) {
  offline_play("ffa", 2);
  Actor& me = actor(0);
  Actor& a = actor(1);
  Actor& b = actor(2);
  // Eyes 1.62 above feet at 0.1; the tested point 1.1 above a target's feet
  // at 0.1 lies 0.52 lower: dz puts it `len` metres from the eyes.
  const auto ahead = [](float len, float angle_deg) {
    const float flat = std::sqrt(len * len - 0.52f * 0.52f);
    const float r = deg_to_rad(angle_deg);
    return Vec3(flat * std::sin(r), 0.1f, -flat * std::cos(r));
  };
  struct Case {
    const char* name;
    Vec3 at;
    bool hit;
  };
  const Case cases[] = {
      {"2.4 m ahead", ahead(2.4f, 0.0f), true},
      {"2.5 m ahead", ahead(2.5f, 0.0f), false},
      {"60 degrees off", ahead(1.5f, 60.0f), true},
      {"70 degrees off", ahead(1.5f, 70.0f), false},
      {"behind", ahead(1.0f, 180.0f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    park_all();
    place(me, Vec3(0.0f, 0.1f, 0.0f));
    me.recoil = Vec2(0.0f);
    place(a, c.at);
    a.hp = 100.0f;
    a.set_alive_state(true);
    match->melee(me);
    EXPECT_EQ(a.hp < 100.0f, c.hit);
  }

  // A wall between does not stop the swing; of two the nearer is cut.
  park_all();
  place(me, Vec3(0.0f, 0.1f, 0.0f));
  wall(Vec3(0.0f, 1.0f, -1.0f), Vec3(3.0f, 3.0f, 0.2f));
  place(a, ahead(2.3f, 0.0f));
  place(b, ahead(1.9f, 10.0f));
  a.hp = b.hp = 100.0f;
  a.set_alive_state(true);
  b.set_alive_state(true);
  match->melee(me);
  EXPECT_FLOAT_EQ(a.hp, 100.0f);
  EXPECT_FLOAT_EQ(b.hp, 100.0f - Match::MELEE_DAMAGE);
  ASSERT_FALSE(combat_views.empty());
  EXPECT_EQ(combat_views[0]->calls.back(), "kill " + b.actor_name + " " + std::to_string(Match::W_KNIFE));
}

}  // namespace
}  // namespace quorl::test
