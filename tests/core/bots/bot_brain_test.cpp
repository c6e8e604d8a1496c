// The bot brain on the box floor: what it sees, how long it takes to react,
// where it stands against its target, how it frees itself, what it calls
// (reload, switch, knife, grenade, streaks), how it pulls the trigger, and
// that no target position turns into a non-finite command. Most cases run
// the brain alone on a still world (nothing moves, the clock advances by
// hand); the last ones let the match drive it.
#include "core/bots/bot_brain.h"
#include "core/match/match_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorl::test {
namespace {

constexpr float DT = 1.0f / 60.0f;

class BotBrainTest : public MatchTest {
 protected:
  Actor* me = nullptr;   // the bot, team 1
  Actor* foe = nullptr;  // the local player, team 0
  BotBrain* brain = nullptr;

  // An offline team match of one player and `bots` bots in play, the first
  // bot at a cell centre facing -z, the player 15 m in front of it.
  void begin(int64_t difficulty = 1, int bots = 1) {
    start(Value::map({{"mode", "tdm"}, {"bots", bots}, {"local_players", 1}, {"difficulty", difficulty}}));
    match->state = "play";
    match->time_left = 999.0;
    match->now = 100.0;
    foe = match->actor_list[0];
    me = match->actor_list[1];
    brain = dynamic_cast<BotBrain*>(me->brain.get());
    ASSERT_NE(brain, nullptr);
    place(*me, Vec3(0.5f, 0.0f, 0.5f));
    place(*foe, Vec3(0.5f, 0.0f, -14.5f));
    brain->on_spawn();
  }
  static void place(Actor& a, const Vec3& p, float yaw = 0.0f) {
    a.teleport(p);
    a.yaw = yaw;
    a.pitch = 0.0f;
    a.set_alive_state(true);
  }
  static void arm(Actor& a, const char* wid) {
    a.weapons = {Actor::make_weapon(wid)};
    a.widx = 0;
    a.reloading = false;
  }
  // One brain step on a still world; the one-shots are cleared afterwards,
  // as the actor's step would.
  void tick() {
    match->now += DT;
    brain->tick(DT);
  }
  void clear() { me->clear_one_shots(); }
  Vec3 to_foe() const { return safe_normalized(Vec3(foe->feet().x - me->feet().x, 0.0f, foe->feet().z - me->feet().z)); }
};

// --- sight -------------------------------------------------------------------------

TEST_F(BotBrainTest, SightByConeHearingRangeAndWalls) {
  struct Case {
    const char* name;
    Vec3 foe;            // feet; the bot stands at (0.5, 0, 0.5) facing -z
    double fired_ago;    // seconds since the foe fired; large for never
    float wall_top;      // a wall across x at z = foe.z + 1.5 (toward the bot), 0 for none
    bool is_target;
    bool seen;
  };
  const Case cases[] = {
      {"ahead 20 m", {0.5f, 0.0f, -19.5f}, 99.0, 0.0f, false, true},
      {"behind 20 m", {0.5f, 0.0f, 20.5f}, 99.0, 0.0f, false, false},
      {"behind 20 m, fired 0.5 s ago", {0.5f, 0.0f, 20.5f}, 0.5, 0.0f, false, true},
      {"behind 20 m, fired 1.5 s ago", {0.5f, 0.0f, 20.5f}, 1.5, 0.0f, false, false},
      {"behind 35 m, fired just now", {0.5f, 0.0f, 25.5f + 10.0f}, 0.0, 0.0f, false, false},
      {"behind 4 m", {0.5f, 0.0f, 4.5f}, 99.0, 0.0f, false, true},
      {"behind 20 m, the current target", {0.5f, 0.0f, 20.5f}, 99.0, 0.0f, true, true},
      {"beside at 70 degrees", {0.5f - 18.8f, 0.0f, 0.5f - 6.84f}, 99.0, 0.0f, false, false},
      {"off by 60 degrees", {0.5f - 17.3f, 0.0f, 0.5f - 10.0f}, 99.0, 0.0f, false, true},
      {"behind a wall", {0.5f, 0.0f, -19.5f}, 99.0, 3.0f, false, false},
      {"chest hidden, eyes free", {0.5f, 0.0f, -19.5f}, 99.0, 1.4f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    begin();
    const Vec3 at = c.foe;
    place(*foe, at);
    foe->last_fire_time = match->now - c.fired_ago;
    if (c.wall_top > 0.0f) wall(Vec3(0.0f, 0.5f * c.wall_top, at.z + 1.5f), Vec3(10.0f, c.wall_top, 0.3f));
    brain->target = c.is_target ? foe->actor_id : 0;
    EXPECT_EQ(brain->_visible(*me, *foe), c.seen);
  }
  // range: along the floor's 80 m, the bot facing -x
  TearDown();
  SetUp();
  begin();
  place(*me, Vec3(39.5f, 0.0f, 0.5f), PI / 2.0f);
  place(*foe, Vec3(-30.5f, 0.0f, 0.5f));
  EXPECT_TRUE(brain->_visible(*me, *foe));  // 70 m
  place(*foe, Vec3(-41.5f, 0.0f, 0.5f));
  EXPECT_FALSE(brain->_visible(*me, *foe));  // 81 m
}

TEST_F(BotBrainTest, TargetIsTheNearestEnemySeenOnly) {
  begin(1, 3);  // roster: player (0), bot (1), bot (0), bot (1)
  Actor* mate = match->actor_list[3];
  Actor* far_foe = match->actor_list[2];
  ASSERT_EQ(mate->team, me->team);
  ASSERT_NE(far_foe->team, me->team);
  place(*foe, Vec3(0.5f, 0.0f, 20.5f));       // nearer, but behind and silent
  place(*far_foe, Vec3(0.5f, 0.0f, -24.5f));  // farther, in front
  place(*mate, Vec3(0.5f, 0.0f, -4.5f));      // a team mate in front is never a target
  brain->_think(*me);
  EXPECT_EQ(brain->target, far_foe->actor_id);
  EXPECT_EQ(brain->last_seen_pos, far_foe->feet());
  EXPECT_DOUBLE_EQ(brain->last_seen_t, match->now);
  // the nearer one fires: heard, it becomes the target
  foe->last_fire_time = match->now;
  brain->_think(*me);
  EXPECT_EQ(brain->target, foe->actor_id);
  // an enemy inside the exploration mode is not looked for; none left in view: none
  foe->in_backrooms = true;
  far_foe->set_alive_state(false);
  brain->_think(*me);
  EXPECT_EQ(brain->target, 0);
}

// --- reaction ------------------------------------------------------------------------

TEST_F(BotBrainTest, ReactionDelayBeforeTheFirstShot) {
  for (int skill = 0; skill <= 2; ++skill) {
    SCOPED_TRACE(skill);
    TearDown();
    SetUp();
    begin(skill);
    EXPECT_EQ(brain->skill, skill);
    arm(*me, "p5");
    const float react = BotBrain::REACT[static_cast<size_t>(skill)];
    double acquired = -1.0, fired = -1.0;
    for (int i = 0; i < 600 && fired < 0.0; ++i) {
      tick();
      if (acquired < 0.0 && brain->target == foe->actor_id) {
        acquired = match->now;
        EXPECT_GE(brain->react_t + DT, 0.8f * react - 1e-4f);
        EXPECT_LE(brain->react_t + DT, 1.3f * react + 1e-4f);
      }
      if (me->c_fire) fired = match->now;
      clear();
    }
    ASSERT_GE(acquired, 0.0);
    ASSERT_GE(fired, 0.0) << "never fired";
    EXPECT_GE(fired - acquired, 0.8 * react - DT - 1e-4);
  }
}

TEST_F(BotBrainTest, SwitchingHalvesTheDelayAndAFreedTargetIsGone) {
  begin(0, 2);  // roster: player (0), bot (1), bot (0)
  Actor* other = match->actor_list[2];
  other->set_alive_state(false);
  brain->_think(*me);
  ASSERT_EQ(brain->target, foe->actor_id);
  const float react = BotBrain::REACT[0];
  // a nearer enemy straight in front: a direct switch
  place(*other, Vec3(0.5f, 0.0f, -5.5f));
  brain->_think(*me);
  ASSERT_EQ(brain->target, other->actor_id);
  EXPECT_GE(brain->react_t, 0.4f * react - 1e-4f);
  EXPECT_LE(brain->react_t, 0.65f * react + 1e-4f);
  // it leaves the match: the brain finds it gone and looks again from scratch
  const int64_t gone = other->actor_id;
  match->_remove_actor(other);
  ASSERT_EQ(match->actor_by_id(gone), nullptr);
  EXPECT_EQ(brain->target_actor(), nullptr);
  brain->_think(*me);
  EXPECT_EQ(brain->target, foe->actor_id);
  EXPECT_GE(brain->react_t, 0.8f * react - 1e-4f);
  EXPECT_LE(brain->react_t, 1.3f * react + 1e-4f);
  for (int i = 0; i < 30; ++i) {
    tick();
    clear();
  }
}

// --- steering ------------------------------------------------------------------------

TEST_F(BotBrainTest, PumpShotgunClosesInThenStrafesAndBacksAway) {
  struct Case {
    float dist;
    float along_min, along_max;  // move direction dotted with the direction to the target
  };
  // "bot_range" 5: advance beyond 6.75 m, back away below 2.75 m
  const Case cases[] = {{9.0f, 0.95f, 1.0f}, {6.9f, 0.95f, 1.0f}, {6.6f, -0.01f, 0.01f},
                        {2.9f, -0.01f, 0.01f}, {2.6f, -0.6f, -0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    TearDown();
    SetUp();
    begin(1);
    arm(*me, "breaker");
    ASSERT_FLOAT_EQ(me->wd().bot_range, 5.0f);
    place(*foe, Vec3(0.5f, 0.0f, 0.5f - c.dist));
    for (int i = 0; i < 20; ++i) {
      tick();
      clear();
    }
    ASSERT_EQ(brain->target, foe->actor_id);
    EXPECT_NEAR(glm::length(brain->move_dir), 1.0f, 1e-4f);
    const float along = glm::dot(brain->move_dir, to_foe());
    EXPECT_GE(along, c.along_min);
    EXPECT_LE(along, c.along_max);
    EXPECT_GT(glm::length(me->c_move), 0.9f);
    EXPECT_FALSE(me->c_sprint);  // never in combat
  }
}

TEST_F(BotBrainTest, ScopedBotStandsStillAtLongRange) {
  struct Case {
    float dist;
    bool still;
  };
  for (const Case c : {Case{30.0f, true}, Case{12.0f, false}}) {
    SCOPED_TRACE(c.dist);
    TearDown();
    SetUp();
    begin(2);
    arm(*me, "longreach");
    place(*foe, Vec3(0.5f, 0.0f, 0.5f - c.dist));
    for (int i = 0; i < 20; ++i) {
      tick();
      clear();
    }
    ASSERT_EQ(brain->target, foe->actor_id);
    EXPECT_EQ(me->c_move == Vec2(0.0f), c.still);
    if (!c.still) {
      // strafing, and backing away: 12 m is under 0.55 of its 38 m range
      EXPECT_NEAR(glm::dot(brain->move_dir, to_foe()), -0.6f / std::sqrt(1.36f), 0.01f);
    }
    EXPECT_EQ(me->c_ads, c.dist > BotBrain::ADS_RANGE);
  }
}

TEST_F(BotBrainTest, BlockedBotJumpsThenTurnsAside) {
  begin(1);
  foe->set_alive_state(false);  // nobody to fight: it roams
  const float strafe = brain->strafe;
  // Steps until the brain jumps (the stuck check fired), at most 60.
  const auto until_jump = [&] {
    for (int i = 1; i <= 60; ++i) {
      tick();
      const bool jumped = me->c_jump;
      clear();
      if (jumped) return i;
    }
    return -1;
  };
  // nothing moves the body: the first check finds it stuck after 0.7 s
  const int first = until_jump();
  EXPECT_GE(first, 42);
  EXPECT_LE(first, 43);
  ASSERT_TRUE(brain->has_goal);
  EXPECT_GT(glm::length(brain->move_dir), 0.1f);
  EXPECT_EQ(brain->stuck_n, 1);
  EXPECT_EQ(brain->strafe, strafe);
  const Vec3 goal_before = brain->goal;
  // the second: the other strafe side and a new roaming goal
  const int second = until_jump();
  EXPECT_GE(second, 42);
  EXPECT_LE(second, 43);
  EXPECT_EQ(brain->stuck_n, 0);
  EXPECT_EQ(brain->strafe, -strafe);
  EXPECT_NE(brain->goal, goal_before);
  // stuck once more, then a body that moved by the next check is not
  ASSERT_GT(until_jump(), 0);
  ASSERT_EQ(brain->stuck_n, 1);
  const Vec3 p = me->feet();
  int jumps = 0;
  for (int i = 0; i < 45; ++i) {
    tick();
    if (i == 5) me->teleport(p + Vec3(1.0f, 0.0f, 0.0f));
    jumps += me->c_jump ? 1 : 0;
    clear();
  }
  EXPECT_EQ(jumps, 0);
  EXPECT_EQ(brain->stuck_n, 0);
}

TEST_F(BotBrainTest, TargetStraightAboveGivesNoMoveAndNothingNonFinite) {
  begin(2);
  place(*foe, Vec3(0.5f, 6.0f, 0.5f));  // hovering right over the bot
  brain->target = foe->actor_id;
  brain->react_t = 0.0f;
  for (int i = 0; i < 240; ++i) {
    tick();
    EXPECT_EQ(me->c_move, Vec2(0.0f));
    ASSERT_TRUE(std::isfinite(me->yaw) && std::isfinite(me->pitch));
    ASSERT_TRUE(std::isfinite(brain->want_yaw) && std::isfinite(brain->want_pitch));
    ASSERT_TRUE(is_finite(me->feet()));
    clear();
  }
  EXPECT_EQ(brain->target, foe->actor_id);
  EXPECT_NEAR(me->pitch, BotBrain::PITCH_LIMIT, 0.05f);  // looking up as far as it may
  // the same straight below
  place(*me, Vec3(0.5f, 6.0f, 0.5f));
  place(*foe, Vec3(0.5f, 0.0f, 0.5f));
  for (int i = 0; i < 120; ++i) {
    tick();
    EXPECT_EQ(me->c_move, Vec2(0.0f));
    ASSERT_TRUE(std::isfinite(me->yaw) && std::isfinite(me->pitch));
    clear();
  }
}

// --- what it calls -------------------------------------------------------------------

TEST_F(BotBrainTest, ReloadSwitchAndKnifeCalls) {
  struct Case {
    const char* name;
    float foe_dist;  // 0: no enemy alive
    int mag;
    int reserve;
    bool two_weapons;
    bool reload, sw, melee;
  };
  const Case cases[] = {
      {"low magazine, nobody around", 0.0f, 14, 120, false, true, false, false},
      {"half a magazine", 0.0f, 15, 120, false, false, false, false},
      {"low magazine in a fight", 15.0f, 5, 120, false, false, false, false},
      {"empty with nothing left", 15.0f, 0, 0, true, false, true, false},
      {"empty with nothing left, one weapon", 15.0f, 0, 0, false, false, false, false},
      {"an enemy within reach", 2.0f, 30, 120, false, false, false, true},
      {"an enemy just out of reach", 2.2f, 30, 120, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    begin(1);
    arm(*me, "karn7");
    if (c.two_weapons) me->weapons.push_back(Actor::make_weapon("p5"));
    me->weapons[0].mag = c.mag;
    me->weapons[0].reserve = c.reserve;
    me->grenades = 0;
    if (c.foe_dist > 0.0f) place(*foe, Vec3(0.5f, 0.0f, 0.5f - c.foe_dist));
    else foe->set_alive_state(false);
    brain->_think(*me);
    EXPECT_EQ(me->c_reload, c.reload);
    EXPECT_EQ(me->c_switch, c.sw);
    EXPECT_EQ(me->c_melee, c.melee);
  }
  // already reloading: no second call
  me->weapons[0].mag = 3;
  foe->set_alive_state(false);
  me->reloading = true;
  clear();
  brain->_think(*me);
  EXPECT_FALSE(me->c_reload);
}

TEST_F(BotBrainTest, GrenadeAtTheLastSighting) {
  struct Case {
    const char* name;
    float dist;       // from the bot's eyes to the last sighting, level
    double ago;
    int grenades;
    bool thrown;
  };
  const Case cases[] = {
      {"15 m, 1.5 s ago", 15.0f, 1.5, 2, true},
      {"25 m, 1.0 s ago", 25.0f, 1.0, 1, true},
      {"too near", 7.5f, 1.5, 2, false},
      {"too far", 27.0f, 1.5, 2, false},
      {"too fresh", 15.0f, 0.5, 2, false},
      {"too old", 15.0f, 2.6, 2, false},
      {"no grenade", 15.0f, 1.5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    begin(1);
    foe->set_alive_state(false);
    me->grenades = c.grenades;
    me->gren_cd = 0.0f;
    const Vec3 eye = me->eye_pos();
    const Vec3 seen(eye.x - c.dist * 0.6f, eye.y, eye.z + c.dist * 0.8f);  // behind and to the west
    int thrown = 0;
    const int thinks = 400;
    for (int i = 0; i < thinks; ++i) {
      brain->last_seen_pos = seen;
      brain->last_seen_t = match->now - c.ago;
      me->yaw = 0.0f;
      brain->_think(*me);
      if (me->c_grenade) {
        ++thrown;
        EXPECT_NEAR(me->yaw, yaw_of(seen - eye), 1e-4f);
        EXPECT_NEAR(brain->want_yaw, me->yaw, 1e-6f);
        EXPECT_NEAR(me->pitch, std::clamp(0.12f + 0.012f * c.dist, 0.1f, 0.5f), 1e-4f);
      }
      clear();
    }
    if (c.thrown) {
      // 0.18 per think
      EXPECT_GT(thrown, thinks * 0.1);
      EXPECT_LT(thrown, thinks * 0.27);
    } else {
      EXPECT_EQ(thrown, 0);
    }
  }
}

TEST_F(BotBrainTest, ScorestreakCalls) {
  struct Case {
    const char* name;
    int pts;
    std::array<bool, 3> used;
    double sighting_ago;
    bool call;
  };
  const Case cases[] = {
      {"nothing ready", 300, {false, false, false}, 1.0, false},
      {"recon ready", 400, {false, false, false}, 99.0, true},
      {"artillery alone, no recent sighting", 600, {true, false, false}, 7.0, false},
      {"artillery alone, seen 5 s ago", 600, {true, false, false}, 5.0, true},
      {"artillery and recon ready, no sighting", 600, {false, false, false}, 99.0, true},
      {"sentry ready", 800, {true, true, false}, 99.0, true},
      {"all used", 2000, {true, true, true}, 1.0, false},
  };
  begin(1);
  foe->set_alive_state(false);
  me->grenades = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    me->streak_pts = c.pts;
    me->streak_used = c.used;
    brain->last_seen_t = match->now - c.sighting_ago;
    clear();
    brain->_think(*me);
    EXPECT_EQ(me->c_streak, c.call);
  }
}

// --- the trigger ---------------------------------------------------------------------

TEST_F(BotBrainTest, TriggerPulsesAndBursts) {
  struct Case {
    const char* wid;
    int longest_min, longest_max;  // longest run of held trigger, in steps
    float gap_min;                 // shortest pause between runs (s)
  };
  // semi: one-step pulses at least 60 / rpm + 0.08 s apart; auto: bursts
  // of 0.35 .. 0.9 s with pauses of at least 0.1 s
  const Case cases[] = {{"p5", 1, 1, 60.0f / 480.0f + 0.08f}, {"anvil", 1, 1, 60.0f / 150.0f + 0.08f},
                        {"karn7", 21, 55, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wid);
    TearDown();
    SetUp();
    begin(2);
    arm(*me, c.wid);
    me->weapons[0].mag = 999;
    place(*foe, Vec3(0.5f, 0.0f, -7.5f));
    int run = 0, longest = 0, runs = 0;
    double last_end = -1.0, shortest_gap = 99.0;
    for (int i = 0; i < 60 * 8; ++i) {
      tick();
      if (me->c_fire) {
        if (run == 0) {
          ++runs;
          if (last_end >= 0.0) shortest_gap = std::min(shortest_gap, match->now - last_end);
        }
        ++run;
        longest = std::max(longest, run);
      } else if (run > 0) {
        run = 0;
        last_end = match->now;
      }
      clear();
    }
    EXPECT_GE(runs, 3);
    EXPECT_GE(longest, c.longest_min);
    EXPECT_LE(longest, c.longest_max);
    EXPECT_GE(shortest_gap, c.gap_min - DT - 1e-4);
  }
}

TEST_F(BotBrainTest, NeverFiresOrAimsWithoutALivingTarget) {
  begin(2);
  arm(*me, "karn7");
  place(*foe, Vec3(0.5f, 0.0f, -20.5f));
  for (int i = 0; i < 120; ++i) {
    tick();
    clear();
  }
  ASSERT_EQ(brain->target, foe->actor_id);
  foe->set_alive_state(false);
  tick();
  EXPECT_FALSE(me->c_fire);
  EXPECT_FALSE(me->c_ads);
  // dead or out of play: hands off everything held
  foe->set_alive_state(true);
  me->c_move = Vec2(1.0f, 0.0f);
  me->c_fire = me->c_ads = me->c_sprint = true;
  match->state = "end";
  tick();
  EXPECT_EQ(me->c_move, Vec2(0.0f));
  EXPECT_FALSE(me->c_fire || me->c_ads || me->c_sprint);
}

// --- notices -------------------------------------------------------------------------

TEST_F(BotBrainTest, DamageTurnsAnIdleBotTowardItsAttacker) {
  begin(1);
  place(*foe, Vec3(10.5f, 0.0f, 0.5f));  // east, out of the bot's view (it faces north)
  brain->path.clear();
  brain->has_goal = false;
  brain->on_damaged(foe);
  EXPECT_EQ(brain->alert_pos, foe->feet());
  EXPECT_FLOAT_EQ(brain->alert_dir_t, BotBrain::ALERT_TIME);
  brain->think_t = 10.0f;  // no thinking: the brain stands and only looks
  for (int i = 0; i < 30; ++i) {
    tick();
    clear();
  }
  EXPECT_NEAR(brain->want_yaw, yaw_of(Vec3(1.0f, 0.0f, 0.0f)), 1e-3f);
  EXPECT_LT(brain->alert_dir_t, BotBrain::ALERT_TIME);
  // with a target the notice is ignored
  brain->target = foe->actor_id;
  brain->alert_dir_t = 0.0f;
  brain->on_damaged(foe);
  EXPECT_EQ(brain->alert_dir_t, 0.0f);
  brain->on_damaged(nullptr);
  EXPECT_EQ(brain->alert_dir_t, 0.0f);
  // a respawn forgets the fight
  brain->path = {Vec3(1.0f), Vec3(2.0f)};
  brain->has_goal = true;
  brain->stuck_n = 1;
  place(*me, Vec3(-5.5f, 0.0f, 3.5f), 1.0f);
  brain->on_spawn();
  EXPECT_EQ(brain->target, 0);
  EXPECT_TRUE(brain->path.empty());
  EXPECT_FALSE(brain->has_goal);
  EXPECT_DOUBLE_EQ(brain->last_seen_t, -99.0);
  EXPECT_EQ(brain->stuck_n, 0);
  EXPECT_EQ(brain->last_p, me->feet());
  EXPECT_FLOAT_EQ(brain->want_yaw, 1.0f);
}

// --- driven by the match --------------------------------------------------------------

TEST_F(BotBrainTest, OnlyAuthoritativeBotsGetBrains) {
  start(Value::map({{"mode", "tdm"}, {"bots", 3}, {"local_players", 1}}));
  for (const Actor* a : match->actor_list) EXPECT_EQ(a->brain.get() != nullptr, a->is_bot) << a->actor_name;
  TearDown();
  SetUp();
  start(Value::map({{"net", "client"}}));
  Actor* puppet = match->_make_actor(7, "Rook", 1, Actor::Ctl::REMOTE, true, Value::map());
  ASSERT_NE(puppet, nullptr);
  EXPECT_EQ(puppet->brain.get(), nullptr);
}

TEST_F(BotBrainTest, MatchStepDrivesBotsTowardEachOther) {
  start(Value::map({{"mode", "ffa"}, {"bots", 4}, {"local_players", 1}, {"difficulty", 2}}));
  Actor* player = match->actor_list[0];
  ASSERT_GE(steps_until("play", 400), 0);
  player->set_alive_state(false);  // out of the way: bots only
  player->respawn_t = 1e9f;
  std::vector<Vec3> start_pos;
  for (const Actor* a : match->actor_list) start_pos.push_back(a->feet());
  double fired = 0;
  for (int i = 0; i < 60 * 15; ++i) {
    steps(1);
    for (const Actor* a : match->actor_list) {
      ASSERT_TRUE(is_finite(a->feet()));
      ASSERT_TRUE(std::isfinite(a->yaw) && std::isfinite(a->pitch));
      if (a->is_bot && a->last_fire_time > fired) fired = a->last_fire_time;
    }
  }
  for (size_t k = 1; k < match->actor_list.size(); ++k) {
    const Actor* a = match->actor_list[k];
    SCOPED_TRACE(a->actor_name);
    EXPECT_GT(glm::distance(a->feet(), start_pos[k]) + static_cast<float>(a->deaths) * 100.0f, 3.0f);
  }
  EXPECT_GT(fired, 0.0) << "no bot ever fired";
}

}  // namespace
}  // namespace quorl::test
