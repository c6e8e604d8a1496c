// Scorestreaks: costs and readiness, grants and refusals (a client's request
// included), the sentry's placement, aim, rate, damage, points and life, the
// artillery barrage's timing, spread and points, the recon drone's bonus,
// sweeps and reset, and what is built for the picture in which role.
#include "core/match/combat_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl::test {
namespace {

using Ev = Match::Ev;
// One simulation step. The tick functions are called directly with it, so a test advances one
// system while the rest of the match stands still.
constexpr float DT = 1.0f / 60.0f;

// Helpers for driving streaks without the full step loop. Time passed through turret_steps doesn't
// move match->now, so a test that depends on the clock has to advance that itself. Events and
// shots pile up in the match's queues, so tests compare counts before and after a step or clear
// the queue first.
class MatchStreaks : public CombatTest {
 protected:
  // Returns the payloads alone, oldest first, as copies, so they stay valid when the outbox is
  // cleared or grows.
  std::vector<Value> events(Ev kind) const {
    std::vector<Value> out;
    for (const Value& e : match->outbox)
      if (e.at(0).as_int() == static_cast<int>(kind)) out.push_back(e.at(1));
    return out;
  }
  // Writes the points straight in and skips the ways they are normally earned, so score and kills
  // stay untouched.
  static void points(Actor& a, int pts) { a.streak_pts = pts; }
  // A larger dt covers a long span in few calls, such as a sentry's whole life in 120 steps of
  // half a second.
  void turret_steps(int n, float dt = DT) {
    for (int i = 0; i < n; ++i) match->_tick_turrets(dt);
  }
  // Counts by shooter because fire_out can also hold shots of actors. The total covers everything
  // queued so far and not just the last step.
  size_t turret_shots() const {
    return static_cast<size_t>(std::count_if(match->fire_out.begin(), match->fire_out.end(),
                                             [](const FireOut& f) { return f.shooter == Match::TURRET_SHOOTER; }));
  }
};

TEST_F(MatchStreaks, CostsUnlockTheHighestStreakFirst) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  struct Case {
    int pts;
    int want;
  };
  // The values sit on both sides of each threshold: 399 gives nothing, 400 opens index 0, 600
  // index 1 and 800 index 2. Only the highest one reached is reported, and more points than that
  // change nothing.
  const Case cases[] = {{0, -1}, {399, -1}, {400, 0}, {599, 0}, {600, 1}, {799, 1}, {800, 2}, {5000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pts);
    points(a, c.pts);
    EXPECT_EQ(match->ready_streak(a), c.want);
  }
}

TEST_F(MatchStreaks, EightHundredPointsCallSentryArtilleryReconOncePerLife) {
  server_play("tdm", {0, 1});
  park_all();
  Actor& a = actor(0);
  points(a, 800);
  // use_streak takes whatever ready_streak offers, so each used mark lets the next lower streak
  // through. The costs of 800, 600 and 400 add up to more than the caller has; all three still go
  // through, so a call doesn't spend points and only the marks prevent a repeat.
  for (int want : {2, 1, 0}) {
    SCOPED_TRACE(want);
    const size_t before = events(Ev::STREAK).size();
    match->use_streak(a);
    ASSERT_EQ(events(Ev::STREAK).size(), before + 1);
    EXPECT_EQ(events(Ev::STREAK).back().at(1).as_int(), want);
    EXPECT_TRUE(a.streak_used[static_cast<size_t>(want)]);
  }
  EXPECT_EQ(match->ready_streak(a), -1);
  EXPECT_EQ(match->turrets.size(), 1u);
  EXPECT_EQ(match->strikes.size(), 1u);
  EXPECT_EQ(match->m_streaks[0], 3);
  ASSERT_EQ(match->announce.size(), 3u);
  EXPECT_EQ(match->announce[0].text, a.actor_name + "  //  SENTRY TURRET");

  // A new life locks them all until the points come anew.
  a.spawn(a.feet(), 0.0f);
  EXPECT_EQ(match->ready_streak(a), -1);
  points(a, 800);
  EXPECT_EQ(match->ready_streak(a), 2);
}

TEST_F(MatchStreaks, CallsThatAreNotReadyDeadOrOutsidePlayAreIgnored) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  points(a, 399);
  EXPECT_FALSE(match->activate_streak(a, 0, a.feet()));
  // From here the points suffice for every streak, so each refusal below has a single cause. Life
  // and state are put back before the next check for the same reason.
  points(a, 800);
  a.set_alive_state(false);
  EXPECT_FALSE(match->activate_streak(a, 2, a.feet()));
  a.set_alive_state(true);
  match->state = "end";
  EXPECT_FALSE(match->activate_streak(a, 2, a.feet()));
  match->state = "play";
  EXPECT_FALSE(match->activate_streak(a, 7, a.feet()));
  // A refused call must leave no trace: a mark set here would cost the player the streak for this
  // life, and an event would announce it to clients.
  EXPECT_EQ(a.streak_used, (std::array<bool, 3>{false, false, false}));
  EXPECT_TRUE(events(Ev::STREAK).empty());
}

TEST_F(MatchStreaks, AClientsRequestIsCheckedBeforeItIsGranted) {
  server_play("tdm", {0, 1});
  Actor& a = actor(0);
  const float inf = std::numeric_limits<float>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Value data;
    bool backrooms;
    bool alive;
    int granted;  // the streak index marked, -1 for a refusal
  };
  const Vec3 here(0.0f, 0.0f, -5.0f);
  // A request is an array of exactly two elements, index and target. A finite index outside 0 to 2
  // is pulled to the nearest end, so -9 calls recon and 1e300 the sentry. NaN has no nearest end
  // and is refused, as is a target with a component that isn't finite. The points cover all three
  // streaks, so no refusal comes from the cost.
  const Case cases[] = {
      {"plain", Value::array({1, here}), false, true, 1},
      {"index saturates and clamps high", Value::array({1e300, here}), false, true, 2},
      {"too short", Value::array({int64_t{1}}), false, true, -1},
      {"negative index clamps to recon", Value::array({int64_t{-9}, here}), false, true, 0},
      {"NaN index", Value::array({nan, here}), false, true, -1},
      {"infinite target", Value::array({1, Vec3(inf, 0.0f, 0.0f)}), false, true, -1},
      {"NaN target", Value::array({1, Vec3(0.0f, static_cast<float>(nan), 0.0f)}), false, true, -1},
      {"target not a vector", Value::array({1, 3.0}), false, true, -1},
      {"too long", Value::array({1, here, 1}), false, true, -1},
      {"inside the exploration mode", Value::array({1, here}), true, true, -1},
      {"dead", Value::array({1, here}), false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Spawning anew clears the marks of the previous row, without which a later row asking for
    // index 1 would be refused as already used. The actor is killed only after the points are set,
    // because spawning would bring it back to life.
    a.spawn(Vec3(0.0f, 0.1f, 0.0f), 0.0f);
    a.spawn_protect = 0.0f;
    points(a, 800);
    a.in_backrooms = c.backrooms;
    if (!c.alive) a.set_alive_state(false);
    EXPECT_EQ(match->_client_streak_req(a, c.data), c.granted >= 0);
    // Checks all three marks, so a grant may set only its own. With granted at -1 no index matches
    // and all must be clear.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.streak_used[static_cast<size_t>(i)], i == c.granted) << i;
    a.in_backrooms = false;
  }
}

TEST_F(MatchStreaks, AStreakEventOutsideTheTableOrForAnUnknownActorIsIgnored) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  // Indices 3 and -1 lie just outside the three-entry tables and no actor has id 99. The handler
  // must drop such events before it looks anything up.
  match->_streak_local(a.actor_id, 3, Vec3(0.0f), Value::array());
  match->_streak_local(a.actor_id, -1, Vec3(0.0f), Value::array());
  match->_streak_local(99, 1, Vec3(0.0f), Value::array());
  EXPECT_TRUE(match->announce.empty());
  EXPECT_TRUE(match->strikes.empty());
  EXPECT_EQ(a.streak_used, (std::array<bool, 3>{false, false, false}));
}

// --- sentry ----------------------------------------------------------------------------

TEST_F(MatchStreaks, ASentryStandsAheadOnTheFirstSurfaceBelow) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  wall(Vec3(10.0f, 0.5f, -1.6f), Vec3(1.0f, 1.0f, 1.0f));    // a crate ahead: top at 1.0
  wall(Vec3(20.0f, 2.5f, 0.0f), Vec3(2.0f, 5.0f, 2.0f));     // a tower; its edge at z = -1
  struct Case {
    const char* name;
    Vec3 feet;
    Vec3 want;
  };
  // Yaw 0 looks along -z, and the sentry goes 1.6 m ahead of the feet. The crate covers z from
  // -2.1 to -1.1, so the second point falls on its top. In the third row the point is past the
  // tower's edge with a 5 m drop below, and the sentry keeps the height of the feet.
  const Case cases[] = {
      {"open floor", Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -1.6f)},
      {"onto a crate", Vec3(10.0f, 0.0f, 0.0f), Vec3(10.0f, 1.0f, -1.6f)},
      {"over a deep drop: feet height", Vec3(20.0f, 5.0f, 0.0f), Vec3(20.0f, 5.0f, -1.6f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new life clears the mark on streak 2, which would otherwise refuse the second and third
    // rows. Clearing the outbox further down leaves exactly one event to inspect in each row.
    a.spawn(c.feet, 0.0f);
    place(a, c.feet, 0.0f);
    points(a, 800);
    match->outbox.clear();
    ASSERT_TRUE(match->activate_streak(a, 2, a.feet()));
    const TurretEntry& t = match->turrets.back();
    EXPECT_NEAR(glm::distance(t.pos, c.want), 0.0f, 1e-3f);
    EXPECT_EQ(t.owner, a.actor_id);
    EXPECT_FLOAT_EQ(t.hp, 200.0f);
    EXPECT_FLOAT_EQ(t.t, 60.0f);
    const std::vector<Value> ev = events(Ev::STREAK);
    ASSERT_EQ(ev.size(), 1u);
    // The last payload element carries the sentry's id, position and yaw.
    EXPECT_EQ(ev[0].at(3), Value::array({t.id, t.pos, 0.0f}));
  }
  // Nothing expires in between, so the three sentries stand in the order they were made and their
  // ids count up from 1.
  EXPECT_EQ(match->turrets[0].id, 1);
  EXPECT_EQ(match->turrets[2].id, 3);
}

// Places a sentry without going through a streak call, so points and marks play no part. The
// helper isn't GoogleTest's SetUp, so each test calls it. A failed ASSERT inside it leaves only
// the helper and the test body goes on. The owner waits about 39 m from the origin, well away from
// the line of fire.
class MatchSentry : public MatchStreaks {
 protected:
  // A server tdm match: owner (team 0) and one enemy; a turret of the owner
  // at the origin facing `yaw`; the enemy standing at `foe_at`.
  void setup(const Vec3& foe_at, float yaw = 0.0f) {
    server_play("tdm", {0, 1});
    park_all();
    place(actor(0), Vec3(-30.0f, 0.1f, 25.0f));
    place(actor(1), foe_at);
    ASSERT_TRUE(match->_spawn_turret(1, actor(0).actor_id, Vec3(0.0f), yaw));
  }
};

// The three placements separate the two conditions. At 29 m nothing is in the way, so distance
// alone decides. At 8 m the wall, which reaches 1.5 m to either side, hides the enemy. From (6,
// -8) the line to the sentry crosses z = -4 at x = 3, clear of the wall.
TEST_F(MatchSentry, ItIgnoresEnemiesBeyondRangeOrBehindCover) {
  setup(Vec3(0.0f, 0.1f, -29.0f));
  turret_steps(60);
  EXPECT_EQ(match->turrets[0].target, -1);
  wall(Vec3(0.0f, 1.0f, -4.0f), Vec3(3.0f, 2.0f, 0.3f));
  place(actor(1), Vec3(0.0f, 0.1f, -8.0f));
  turret_steps(60);
  EXPECT_EQ(match->turrets[0].target, -1);
  EXPECT_EQ(turret_shots(), 0u);
  place(actor(1), Vec3(6.0f, 0.1f, -8.0f));  // out from behind it
  int noticed = 0;
  while (match->turrets[0].target == -1 && noticed < 30) {
    turret_steps(1);
    ++noticed;
  }
  EXPECT_EQ(match->turrets[0].target, actor(1).actor_id);
  EXPECT_LE(noticed, 10);  // the next scan, 0.15 s at most plus the step rounding
}

TEST_F(MatchSentry, ItTurnsAtItsRateBeforeTheFirstShotThenFiresEveryEighthStep) {
  setup(Vec3(0.0f, 0.1f, 10.0f), 0.0f);  // behind the turret: a half turn
  Actor& foe = actor(1);
  // Enough health for the whole run: 180 steps at one shot every eight make at most 23 shots, or
  // 414 damage. A death would cut the series of shots short.
  foe.hp = 1000.0f;
  int first = -1;
  std::vector<int> shot_steps;
  for (int i = 1; i <= 180; ++i) {
    const size_t before = turret_shots();
    turret_steps(1);
    if (turret_shots() > before) shot_steps.push_back(i);
  }
  ASSERT_GE(shot_steps.size(), 2u);
  first = shot_steps.front();
  // The barrel needn't point exactly at the enemy. It may fire once the remaining angle is within
  // TURRET_AIM, so only the half turn less that angle has to be covered, in whole steps of
  // TURRET_TURN * DT. The checks allow one step either way for rounding.
  const int turn_steps = static_cast<int>(std::ceil((PI - Match::TURRET_AIM) / (Match::TURRET_TURN * DT)));
  EXPECT_GE(first, turn_steps - 1);
  EXPECT_LE(first, turn_steps + 1);
  for (size_t i = 1; i < shot_steps.size(); ++i) EXPECT_EQ(shot_steps[i] - shot_steps[i - 1], 8);
  // 18 a hit, nothing else; at 10 m the spread misses rarely.
  const float lost = 1000.0f - foe.hp;
  EXPECT_NEAR(std::fmod(lost, 18.0f), 0.0f, 1e-3f);
  // Each shot may miss through spread, so the lower bound asks for half of them to hit. The check
  // above is the stricter one: whatever was lost must be a whole number of 18s.
  EXPECT_GE(lost, 18.0f * static_cast<float>(shot_steps.size() / 2));
  // Every shot goes out to clients as a two-point fire message of shooter 255.
  const FireOut& f = match->fire_out.back();
  EXPECT_EQ(f.wi, 0);
  EXPECT_EQ(f.skip_peer, -1);
  ASSERT_EQ(f.ends.size(), 2u);
  // The shot starts 0.7 m away from a point 0.7 m above the sentry's base, so clients draw it from
  // the muzzle and not from the pivot.
  EXPECT_NEAR(glm::distance(f.ends[0], Vec3(0.0f, 0.7f, 0.0f)), 0.7f, 1e-3f);
}

TEST_F(MatchSentry, ASentryKillIsWorthTwentyFivePointsToItsOwner) {
  setup(Vec3(0.0f, 0.1f, -6.0f));
  Actor& owner = actor(0);
  Actor& foe = actor(1);
  // Less than the 18 of one hit, so the first one kills. The enemy stands straight ahead, so no
  // time goes into turning.
  foe.hp = 5.0f;
  turret_steps(30);
  ASSERT_FALSE(foe.alive);
  EXPECT_EQ(owner.kills, 1);
  EXPECT_EQ(owner.score, 25);
  // The owner gets 25 points where a kill of its own brings 100, yet it counts in full as a kill
  // and for the team.
  EXPECT_EQ(match->team_scores[0], 1);
}

TEST_F(MatchSentry, ItLastsSixtySecondsAndOutlivesItsOwner) {
  setup(Vec3(-20.0f, 0.1f, 25.0f));
  actor(0).die();
  // 119 steps of 0.5 s make 59.5 s and one more makes 60. Halves are exact in binary, so the life
  // ends on that very step with no tolerance. The enemy is about 32 m away, out of range. The
  // event carries only the sentry's id.
  turret_steps(119, 0.5f);
  ASSERT_EQ(match->turrets.size(), 1u);
  EXPECT_TRUE(events(Ev::TURRET).empty());
  turret_steps(1, 0.5f);
  EXPECT_TRUE(match->turrets.empty());
  EXPECT_EQ(events(Ev::TURRET), std::vector<Value>{Value::array({1})});
}

// A newcomer takes the id of an actor that left, with the departed's sentry
// still standing and a victim it hurt still alive: nothing of the departed's
// passes to it.
class MatchRecycledId : public MatchStreaks {
 protected:
  // Runs the same sequence with and without teams. The id is read before the removal and the
  // departed isn't touched afterwards. Every later check is against the newcomer, which has that
  // id but must have none of the credit.
  void check(const std::string& mode) {
    // the departed (team 0), its enemy (team 1) and a team mate of the departed
    server_play(mode, {0, 1, 0});
    park_all();
    Actor& foe = actor(1);
    Actor& mate = actor(2);
    Actor* departed = &actor(0);
    const int64_t id = departed->actor_id;
    ASSERT_TRUE(match->_spawn_turret(1, id, Vec3(0.0f), 0.0f));
    foe.hp = 1000.0f;
    match->apply_damage(foe, departed, 30.0f, 1, 0, Vec3(0.0f));  // worth an assist
    match->_remove_actor(departed);

    // An id rests for ID_REST after its actor leaves. Moving the clock past that is what makes
    // _take_id hand out the same one; the ASSERT stops the test if it doesn't, since nothing below
    // would prove anything then.
    match->now += Match::ID_REST + 1.0;
    const int64_t next = match->_take_id();
    ASSERT_EQ(next, id);
    Actor* newcomer = match->_make_actor(next, "New", 0, Actor::Ctl::INPUT, false, G::loadout(), 9);
    ASSERT_NE(newcomer, nullptr);
    newcomer->spawn(Vec3(-12.0f, 0.1f, 25.0f), 0.0f);
    newcomer->spawn_protect = 0.0f;

    // The departed's sentry still shoots the enemies of its side, for no one.
    place(foe, Vec3(0.0f, 0.1f, -6.0f));
    turret_steps(120);
    EXPECT_GT(turret_shots(), 0u);
    // The departed's own hit had already brought 1000 down to 970, so only health below that
    // proves the sentry's fire. The absent damage_from entry shows that the old hit was forgotten
    // and that the sentry's hits aren't booked under the reused id.
    EXPECT_LT(foe.hp, 970.0f);
    EXPECT_EQ(foe.damage_from.count(id), 0u);
    EXPECT_EQ(newcomer->score, 0);

    // The newcomer is not its owner: shot in a mode without teams, spared
    // as one of the turret's side in a team mode.
    place(foe, Vec3(20.0f, 0.1f, 25.0f));
    place(*newcomer, Vec3(0.0f, 0.1f, -6.0f));
    const float hp = newcomer->hp;
    turret_steps(120);
    // Both sides are booleans: in "ffa" the newcomer must have lost health, and in a team mode it
    // must not.
    EXPECT_EQ(newcomer->hp < hp, mode == "ffa");

    // A kill of the victim the departed hurt earns the newcomer no assist.
    place(foe, Vec3(20.0f, 0.1f, 25.0f));
    foe.hp = 10.0f;
    // The team mate deals the killing blow, so the newcomer could gain only through an assist left
    // over from the departed's 30 damage.
    match->apply_damage(foe, &mate, 50.0f, 1, 0, Vec3(0.0f));
    ASSERT_FALSE(foe.alive);
    EXPECT_EQ(newcomer->score, 0);
    EXPECT_EQ(newcomer->kills, 0);
    EXPECT_EQ(newcomer->streak_pts, 0);
  }
};

TEST_F(MatchRecycledId, NoCreditPassesInATeamMode) { check("tdm"); }

TEST_F(MatchRecycledId, NoCreditPassesWithoutTeams) { check("ffa"); }

// --- artillery ---------------------------------------------------------------------------

TEST_F(MatchStreaks, ArtilleryTargetsAreKeptInsideTheArena) {
  server_play("tdm", {0});
  Actor& a = actor(0);
  points(a, 600);
  ASSERT_TRUE(match->activate_streak(a, 1, Vec3(100.0f, 2.0f, -50.0f)));
  ASSERT_EQ(match->strikes.size(), 1u);
  // x is cut from 100 to 32 and z from -50 to -24, while the height passes through as given. 600
  // points are just enough for index 1.
  EXPECT_EQ(match->strikes[0].pos, Vec3(32.0f, 2.0f, -24.0f));
  EXPECT_FLOAT_EQ(match->strikes[0].t, 3.0f);
}

TEST_F(MatchStreaks, NineShellsFromThreeSecondsOnEachWorthTwentyFiveOnAKill) {
  // Enemies on a 4 m grid over the whole disc, so that every shell kills.
  std::vector<int> teams{0};
  // One caller and 25 enemies, who fill a five by five grid from -8 to 8 in x and z. With 1 hp
  // each, any damage from a shell kills.
  for (int i = 0; i < 25; ++i) teams.push_back(1);
  server_play("tdm", teams);
  Actor& caller = actor(0);
  place(caller, Vec3(-30.0f, 0.1f, 25.0f));
  const Vec3 target(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 25; ++i) {
    Actor& e = actor(static_cast<size_t>(i) + 1);
    place(e, Vec3(-8.0f + 4.0f * static_cast<float>(i % 5), 0.1f, -8.0f + 4.0f * static_cast<float>(i / 5)));
    e.hp = 1.0f;
  }
  points(caller, 600);
  ASSERT_TRUE(match->activate_streak(caller, 1, target));
  std::vector<int> shell_steps;
  // Only the strikes are ticked, so nobody walks away or comes back. The first shell at about step
  // 180 and eight gaps of 14 put the last near step 292, well inside the limit of 400, which is
  // there to end the loop if the strike never clears.
  for (int i = 1; i <= 400 && !match->strikes.empty(); ++i) {
    const size_t before = events(Ev::EXPLODE).size();
    match->_tick_strikes(DT);
    if (events(Ev::EXPLODE).size() > before) shell_steps.push_back(i);
  }
  EXPECT_TRUE(match->strikes.empty());
  ASSERT_EQ(shell_steps.size(), 9u);
  // Three seconds are 180 steps. After that 0.22 s is 13.2 steps, so a shell falls on the 14th.
  // The unused part of that step isn't carried over, or some gaps would be 13.
  EXPECT_NEAR(shell_steps.front(), 180, 1);
  // Each gap starts afresh at 0.22 s: 14 whole steps at 60 per second.
  for (size_t i = 1; i < shell_steps.size(); ++i) EXPECT_EQ(shell_steps[i] - shell_steps[i - 1], 14);
  for (const Value& e : events(Ev::EXPLODE)) {
    const Vec3 p = e.at(0).as_vec3();
    EXPECT_LE(glm::length(Vec2(p.x, p.z)), 10.0f + 1e-3f);
    EXPECT_NEAR(p.y, 0.3f, 1e-3f);  // on the floor, lifted
  }
  EXPECT_GE(caller.kills, 1);
  // Where the shells land is left to chance, so the number of kills isn't fixed. The score must
  // still be exactly 25 for each, with no ordinary kill points mixed in.
  EXPECT_EQ(caller.score, 25 * caller.kills);
  EXPECT_EQ(match->team_scores[0], caller.kills);
}

// --- recon -------------------------------------------------------------------------------

TEST_F(MatchStreaks, TheDroneCallerEarnsTwentyFiveForItsTeamMatesKills) {
  server_play("tdm", {0, 0, 1, 1});
  park_all();
  Actor& caller = actor(0);
  Actor& mate = actor(1);
  points(caller, 400);
  ASSERT_TRUE(match->activate_streak(caller, 0, caller.feet()));
  EXPECT_TRUE(match->recon_active(mate));
  EXPECT_FALSE(match->recon_active(actor(2)));
  // Starting from zero makes the figures below the whole gain: 25 for the mate's kill, then 125
  // after the caller's own, which adds 100 and not 125.
  caller.score = 0;

  actor(2).hp = 1.0f;
  match->apply_damage(actor(2), &mate, 10.0f, 1, 0, mate.feet());
  EXPECT_EQ(caller.score, 25);
  actor(3).hp = 1.0f;
  match->apply_damage(actor(3), &caller, 10.0f, 1, 0, caller.feet());
  EXPECT_EQ(caller.score, 125);  // its own kill: only the usual 100

  // A later call of the team takes the bonus over; after 30 s it is over.
  points(mate, 400);
  ASSERT_TRUE(match->activate_streak(mate, 0, mate.feet()));
  // Each team has one owner slot, so the later call replaces the first caller.
  EXPECT_EQ(match->recon_owner[0], mate.actor_id);
  match->now += 30.5;
  EXPECT_FALSE(match->recon_active(caller));
}

TEST_F(MatchStreaks, ANewMatchStartsWithoutAnyDrone) {
  server_play("ffa", {0, 1});
  points(actor(0), 400);
  ASSERT_TRUE(match->activate_streak(actor(0), 0, Vec3(0.0f)));
  EXPECT_TRUE(match->recon_active(actor(0)));
  // These two arrays are indexed by team and are filled by hand so that the reset has something to
  // clear whatever the mode's own call wrote. The same goes for the ping below. Otherwise a
  // leftover drone could carry on into the next match.
  match->recon_until = {match->now + 10.0, match->now + 10.0};
  match->recon_owner = {actor(0).actor_id, actor(1).actor_id};
  match->recon_pings[1][2] = Match::ReconPing{Vec3(1.0f), match->now};
  match->_start_match(Match::WARMUP_SERVER);
  EXPECT_FALSE(match->recon_active(actor(0)));
  EXPECT_EQ(match->recon_until, (std::array<double, 2>{-1.0, -1.0}));
  EXPECT_EQ(match->recon_owner, (std::array<int64_t, 2>{-1, -1}));
  EXPECT_TRUE(match->recon_actor.empty());
  EXPECT_TRUE(match->recon_pings.empty());
}

TEST_F(MatchStreaks, SweepsShowLivingEnemiesButNeverTheOffgridOnes) {
  offline_play("tdm", 3);
  Actor& me = actor(0);
  ASSERT_NE(me.view(), nullptr);
  std::vector<Actor*> enemies, mates;
  for (Actor* a : match->actor_list)
    if (a != &me) (a->team == me.team ? mates : enemies).push_back(a);
  ASSERT_FALSE(enemies.empty());
  match->_tick_recon(DT);
  // This needs no drone to have been called yet, so it comes before the streak; the same tick
  // function then fills the sweep as soon as a drone is up.
  EXPECT_TRUE(match->recon_dots(me).empty());  // no drone: empty sweeps

  points(me, 400);
  ASSERT_TRUE(match->activate_streak(me, 0, me.feet()));
  enemies[0]->perk = "offgrid";
  // The shot was one second ago, which still reveals the enemy to is_revealed though the sweep
  // leaves it out. After the clock moves on by 1.5 s the shot is 2.5 s old and reveals it no
  // longer.
  enemies[0]->last_fire_time = match->now - 1.0;
  match->_tick_recon(DT);
  const Match::ReconSweep dots = match->recon_dots(me);
  EXPECT_EQ(dots.size(), enemies.size() - 1);
  EXPECT_EQ(dots.count(enemies[0]->actor_id), 0u);
  for (const Actor* m : mates) EXPECT_EQ(dots.count(m->actor_id), 0u);
  // The offgrid one still shows for a while after it fires.
  EXPECT_TRUE(match->is_revealed(*enemies[0], me));
  match->now += 1.5;
  EXPECT_FALSE(match->is_revealed(*enemies[0], me));
  // The next sweep waits three seconds.
  enemies[0]->perk = "";
  // With the perk gone the enemy would be listed, but the sweep already taken stays as it was
  // until the next one. One second isn't enough; two more complete the three.
  match->_tick_recon(1.0f);
  EXPECT_EQ(match->recon_dots(me).count(enemies[0]->actor_id), 0u);
  match->_tick_recon(2.0f);
  EXPECT_EQ(match->recon_dots(me).count(enemies[0]->actor_id), 1u);
}

// --- the picture -------------------------------------------------------------------------

class MatchStreakModels : public MatchStreaks {
 protected:
  // Match::hooks is shared by every match and the function captures this fixture, so it may only
  // run while the fixture lives. Only the sentry's model gets a child named "Head", the node the
  // match later turns toward the target. The order in which models are requested is kept in asked.
  void SetUp() override {
    MatchStreaks::SetUp();
    Match::hooks.make_equipment = [this](Match&, MatchHooks::Equipment kind, const Vec3&) {
      asked.push_back(kind);
      auto root = std::make_unique<Node3D>("Equipment");
      if (kind == MatchHooks::Equipment::TURRET) root->make_child<Node3D>("Head");
      return root;
    };
  }
  std::vector<MatchHooks::Equipment> asked;
};

// A grenade, an ammo box and a sentry are all made without a single request for a model. The
// sentry still exists as an entry, so code that uses its node has to cope with an empty one.
TEST_F(MatchStreakModels, AServerBuildsNoModels) {
  server_play("tdm", {0, 1});
  match->_spawn_nade(1, Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f));
  match->_spawn_drop(1, Vec3(0.0f), {});
  ASSERT_TRUE(match->_spawn_turret(1, actor(0).actor_id, Vec3(0.0f), 0.0f));
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(match->turrets[0].node);
}

TEST_F(MatchStreakModels, OfflineEveryPieceHasItsModelAndTheTurretHeadFollowsItsTarget) {
  using E = MatchHooks::Equipment;
  offline_play("tdm", 1);
  park_all();
  Actor& me = actor(0);
  Actor* foe = nullptr;
  for (Actor* a : match->actor_list)
    if (a->team != me.team) foe = a;
  ASSERT_NE(foe, nullptr);
  match->_spawn_nade(me.actor_id, Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f));
  match->_spawn_drop(1, Vec3(0.0f), {});
  ASSERT_TRUE(match->_spawn_turret(1, me.actor_id, Vec3(0.0f), 0.0f));
  // The requests must match the three calls above in kind and order, one model for each.
  EXPECT_EQ(asked, (std::vector<E>{E::GRENADE, E::AMMO_BOX, E::TURRET}));
  Node3D* head = match->turrets[0].head.get();
  ASSERT_NE(head, nullptr);
  place(*foe, Vec3(8.0f, 0.1f, 0.0f));  // due east: yaw -pi/2
  // One second of ticks covers the quarter turn. The entry's yaw is what the aiming works with and
  // the head's rotation only follows it, so both are checked.
  turret_steps(60);
  EXPECT_NEAR(match->turrets[0].yaw, -PI / 2.0f, 1e-3f);
  EXPECT_NEAR(head->rotation().y, -PI / 2.0f, 1e-3f);
  EXPECT_GT(match->turrets[0].pitch, 0.0f);  // the chest is above the muzzle
  // Offline an expired turret goes without a blast.
  fx->calls.clear();
  match->_remove_turret(1, false);
  EXPECT_TRUE(match->turrets.empty());
  EXPECT_TRUE(fx->calls.empty());
}

}  // namespace
}  // namespace quorl::test
