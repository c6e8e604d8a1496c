// Match states: warm-up timing and sounds, respawn delays, regeneration,
// the result and its ties, the end and what follows it, minimal damage.
#include "support/value_print.h"
#include "core/shell/shell_fixture.h"
#include "core/match/match_fixture.h"

#include <cmath>

namespace quorl::test {
namespace {

using MatchStates = MatchTest;

// Rounds to the nearest whole step of a 60 Hz clock: 0.5 is added before the cast, which by itself
// would cut off the fraction. 8.0 s gives 480 steps, and a product that lands just under a whole
// number doesn't lose one. This holds for non-negative times, since the cast goes toward zero.
constexpr int steps_for(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }

TEST_F(MatchStates, WarmupReachesPlayOnTime) {
  struct Case {
    const char* name;
    Value cfg;
    double warmup;
  };
  const Case cases[] = {
      {"offline", Value::map({{"bots", 3}}), Match::WARMUP_OFFLINE},
      {"server after its lobby", Value::map({{"net", "server"}, {"min_players", 0}}), Match::WARMUP_SERVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tearing down and setting up by hand gives each row a new fixture, so the clock, roster and
    // queued events of one row don't reach the next.
    TearDown();
    SetUp();
    start(c.cfg);
    // A server opens in the lobby, and with min_players 0 one step is enough to leave it. Taking
    // that step before the count starts keeps it out of n, which then measures the warm-up alone
    // in both rows.
    if (match->state == "lobby") steps(1);
    ASSERT_EQ(match->state, "warmup");
    const int n = steps_until("play", 2000);
    // One step of slack allows for the rounding that builds up when a countdown is fed sixtieths
    // of a second.
    EXPECT_NEAR(n, steps_for(c.warmup), 1);
    EXPECT_DOUBLE_EQ(match->time_left, G::MODES.at("tdm").time);
    for (const Actor* a : match->actor_list) EXPECT_DOUBLE_EQ(a->spawn_time, match->now);
  }
}

TEST_F(MatchStates, CountdownBeepsOfflineOnlyAndGo) {
  start(Value::map({{"bots", 1}}));
  steps_until("play", 400);
  // The whole list is compared, so this fixes the order and also that nothing else was played
  // during the warm-up.
  EXPECT_EQ(sound->played, (std::vector<std::string>{"beep -6", "beep -6", "beep -6", "go -4"}));

  TearDown();
  SetUp();
  start(Value::map({{"net", "server"}, {"min_players", 0}}));
  steps_until("play", 1000);
  EXPECT_TRUE(sound->played.empty());
  // An outbox entry is a pair of event kind and payload. The change to play has to be the last
  // thing queued when steps_until stops, with the new state's name first in its payload. The
  // ASSERT protects back() from an empty list.
  const std::vector<int> k = event_kinds();
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k.back(), static_cast<int>(Match::Ev::STATE));
  EXPECT_EQ(match->outbox.back().at(1).at(0), Value("play"));
}

TEST_F(MatchStates, EveryActorSpawnsAtStartOnTheTable) {
  // A wall between the halves: nobody sees the other side's points.
  wall(Vec3(0.0f, 2.0f, 0.0f), Vec3(1.0f, 4.0f, 60.0f));
  // Eleven bots and the player make twelve actors. Spawn numbers 0 to 7 lie on side 0 and 8 to 15
  // on side 1, so dividing by 8 gives the side. It is compared through team_zone because teams can
  // swap sides.
  start(Value::map({{"bots", 11}}));
  for (const Actor* a : match->actor_list) {
    EXPECT_TRUE(a->alive);
    EXPECT_FLOAT_EQ(a->hp, 100.0f);
    ASSERT_GE(a->spawn_idx, 0);
    // enemies are all far and out of sight, so each team starts at home
    EXPECT_EQ(a->spawn_idx / 8, match->team_zone[static_cast<size_t>(a->team)]) << a->actor_name;
  }
}

TEST_F(MatchStates, RespawnDelays) {
  start(Value::map({{"bots", 3}}));
  steps_until("play", 400);
  Actor& v = *match->actor_list[1];
  // Protection would swallow damage that comes from another actor, so it has to go first. 150
  // against 100 hp then kills in one hit.
  v.spawn_protect = 0.0f;
  match->apply_damage(v, match->actor_list[0], 150.0f, 1, 0, Vec3(0.0f));
  EXPECT_FALSE(v.alive);
  EXPECT_FLOAT_EQ(v.respawn_t, Match::RESPAWN_DELAY);
  EXPECT_EQ(v.deaths, 1);
  int n = 0;
  while (!v.alive && n < 1000) {
    steps(1);
    ++n;
  }
  EXPECT_NEAR(n, steps_for(Match::RESPAWN_DELAY), 1);

  // A replacement bot waits 1 s into play, not during the warm-up.
  TearDown();
  SetUp();
  start(Value::map({{"bots", 3}}));
  Actor& bot = *match->actor_list[3];
  bot.set_alive_state(false);
  // This death bypasses apply_damage, so the delay is set by hand. If the timer ran during the
  // warm-up, the bot would be back before play or the second count would come out short; the full
  // delay is expected from the first step of play.
  bot.respawn_t = Match::REPLACEMENT_RESPAWN;
  int to_play = steps_until("play", 400);
  EXPECT_GT(to_play, 0);
  EXPECT_FALSE(bot.alive);
  n = 0;
  while (!bot.alive && n < 1000) {
    steps(1);
    ++n;
  }
  EXPECT_NEAR(n, steps_for(Match::REPLACEMENT_RESPAWN), 1);
}

TEST_F(MatchStates, RescueWaitsForPlay) {
  start(Value::map({{"bots", 1}}));
  Actor& a = *match->actor_list[0];
  match->rescue(a);
  EXPECT_TRUE(a.alive);  // no damage during the warm-up
  steps_until("play", 400);
  a.spawn_protect = 1.0f;  // world damage passes protection
  match->rescue(a);
  EXPECT_FALSE(a.alive);
  // A fall from 100 to -899 or lower means the rescue deals at least 999, so no health an actor
  // normally has survives it. The view reports an empty killer because no actor is behind the
  // damage.
  EXPECT_LE(a.hp, -899.0f);
  ASSERT_EQ(made_views.size(), 1u);
  EXPECT_EQ(made_views[0]->killed_by, "");
}

TEST_F(MatchStates, DamageRules) {
  start(Value::map({{"mode", "tdm"}, {"bots", 3}}));
  steps_until("play", 400);
  Actor& me = *match->actor_list[0];   // team 0, local
  Actor& foe = *match->actor_list[1];  // team 1
  Actor& mate = *match->actor_list[2]; // team 0
  for (Actor* a : match->actor_list) a->spawn_protect = 0.0f;
  struct Case {
    const char* name;
    Actor* victim;
    Actor* attacker;
    int wi;
    float protect;
    bool backrooms;
    float hp_after;
  };
  // Each row takes 30 from 100 hp, so 70 means the hit counted and 100 that it was refused.
  // Protection and exploring stop other actors but not the world, which has no attacker. Hurting
  // oneself counts even though victim and attacker share a team.
  const Case cases[] = {
      {"enemy hit", &foe, &me, 0, 0.0f, false, 70.0f},
      {"team mate", &mate, &me, 0, 0.0f, false, 100.0f},
      {"self", &me, &me, Match::W_NADE, 0.0f, false, 70.0f},
      {"protected", &foe, &me, 0, 0.5f, false, 100.0f},
      {"protected, world", &foe, nullptr, Match::W_WORLD, 0.5f, false, 70.0f},
      {"exploring", &foe, &me, 0, 0.0f, true, 100.0f},
      {"exploring, world", &foe, nullptr, Match::W_WORLD, 0.0f, true, 70.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Actor* a : match->actor_list) a->hp = 100.0f;
    c.victim->spawn_protect = c.protect;
    c.victim->in_backrooms = c.backrooms;
    match->apply_damage(*c.victim, c.attacker, 30.0f, 1, c.wi, Vec3(0.0f));
    EXPECT_FLOAT_EQ(c.victim->hp, c.hp_after);
    c.victim->spawn_protect = 0.0f;
    c.victim->in_backrooms = false;
  }
  // the local attacker's view saw its hits, the local victim its damage
  const std::vector<std::string>& calls = made_views[0]->calls;
  // Only the first row makes an entry "hit". The self-inflicted row shows up as "damage 30"
  // instead, and the refused rows leave neither.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hit"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "damage 30"), 1);

  // Health isn't clamped at zero: 10 less 30 gives -20. A second hit that got through would make
  // it -50, so the unchanged -20 shows that a dead victim is skipped.
  foe.hp = 10.0f;
  match->apply_damage(foe, &me, 30.0f, 0, 0, Vec3(0.0f));
  EXPECT_FALSE(foe.alive);
  EXPECT_EQ(made_views[0]->calls.back(), "hit kill head");
  match->apply_damage(foe, &me, 30.0f, 0, 0, Vec3(0.0f));  // dead: ignored
  EXPECT_FLOAT_EQ(foe.hp, -20.0f);
}

TEST_F(MatchStates, RegenerationAfterFiveQuietSeconds) {
  start(Value::map({{"bots", 1}}));
  steps_until("play", 400);
  Actor& a = *match->actor_list[0];
  // The bot sits out: its shots would be damage too.
  Actor& bot = *match->actor_list[1];
  bot.set_alive_state(false);
  bot.respawn_t = 1e6f;
  a.spawn_protect = 0.0f;
  match->apply_damage(a, nullptr, 60.0f, 1, Match::W_WORLD, Vec3(0.0f));
  ASSERT_FLOAT_EQ(a.hp, 40.0f);
  // Stopping one step short of the wait shows that no health comes early. Of the next 32 steps one
  // completes the wait and 31 heal at 50 a second: 40 + 50 * 31 / 60 is about 65.8, with one
  // step's healing as tolerance.
  steps(steps_for(Match::REGEN_WAIT) - 1);
  EXPECT_FLOAT_EQ(a.hp, 40.0f);
  steps(2 + 30);  // past the wait, then half a second of regeneration
  EXPECT_NEAR(a.hp, 40.0f + 50.0f * (31.0f / 60.0f), 50.0f / 60.0f + 1e-3f);
  // Two more seconds would add 100 at that rate, so ending at exactly 100 shows the cap.
  steps(120);
  EXPECT_FLOAT_EQ(a.hp, 100.0f);
}

TEST_F(MatchStates, WinnerAndTies) {
  struct Case {
    const char* name;
    const char* mode;
    std::array<int, 2> team_scores;
    std::vector<std::pair<int, int>> kills_rank;  // per actor in roster order
    int winner_team;
    int64_t winner_id;
  };
  // Team modes set only winner_team and the others only winner_id, with -1 for none. Ids count
  // from 1 in roster order, so id 2 is the second actor. In the gun row the second and fourth
  // actors tie at rank 3 and the kills, 2 against 0, decide; the first actor's nine kills don't
  // help at rank 1.
  const Case cases[] = {
      {"tdm draw", "tdm", {4, 4}, {}, -1, -1},
      {"tdm team 1", "tdm", {3, 5}, {}, 1, -1},
      {"ffa tie goes to the first made", "ffa", {0, 0}, {{1, 0}, {3, 0}, {3, 0}, {2, 0}}, -1, 2},
      {"ffa nobody scored", "ffa", {0, 0}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, -1, 1},
      {"gun rank before kills", "gun", {0, 0}, {{9, 1}, {2, 3}, {5, 2}, {0, 3}}, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    start(Value::map({{"mode", c.mode}, {"bots", 3}}));
    steps_until("play", 400);
    match->team_scores = c.team_scores;
    for (size_t i = 0; i < c.kills_rank.size(); ++i) {
      match->actor_list[i]->kills = c.kills_rank[i].first;
      match->actor_list[i]->gun_rank = c.kills_rank[i].second;
    }
    // Half a second is 30 steps, so play runs out by itself within the 40 allowed.
    match->time_left = 0.5;
    EXPECT_GT(steps_until("end", 40), 0);
    EXPECT_EQ(match->winner_team, c.winner_team);
    EXPECT_EQ(match->winner_id, c.winner_id);
    int won = 0;
    for (const Actor* a : match->actor_list) won += match->won_by(a) ? 1 : 0;
    // Four actors make two per team, so a team win counts two winners, a single winner one and a
    // draw none.
    const int want = c.winner_team >= 0 ? 2 : (c.winner_id >= 0 ? 1 : 0);
    EXPECT_EQ(won, want);
    EXPECT_FALSE(match->won_by(nullptr));
    EXPECT_EQ(made_views[0]->calls.back(), "end");
    const double t = match->time_left;
    match->_finish();  // a second end changes nothing
    EXPECT_DOUBLE_EQ(match->time_left, t);
  }
}

TEST_F(MatchStates, NobodyRespawnsOutsidePlay) {
  start(Value::map({{"bots", 1}}));
  steps_until("play", 400);
  Actor& a = *match->actor_list[1];
  a.spawn_protect = 0.0f;
  match->apply_damage(a, nullptr, 200.0f, 1, Match::W_WORLD, Vec3(0.0f));
  match->_finish();
  // Eight seconds still fall within the end show, as the state check below confirms, so the victim
  // stays dead because of the state and not because the match has moved on.
  steps(steps_for(8.0));
  EXPECT_FALSE(a.alive);
  EXPECT_EQ(match->state, "end");
}

TEST_F(MatchStates, ServerReturnsToLobbyAndStartsAgain) {
  start(Value::map({{"net", "server"}, {"min_players", 1}}));
  // One human meets min_players 1, so the next step can leave the lobby. Bots fill the other
  // eleven places.
  Actor* h = match->_make_actor(match->_take_id(), "Joe", 0, Actor::Ctl::INPUT, false, G::loadout(), 2);
  steps(1);
  steps_until("play", 700);
  h->kills = 3;
  match->team_scores = {2, 1};
  std::vector<int64_t> first_bots;
  for (const Actor* a : match->actor_list)
    if (a->is_bot) first_bots.push_back(a->actor_id);
  match->time_left = 1.0 / 60.0;
  steps(1);
  ASSERT_EQ(match->state, "end");
  // The mark splits the outbox: what lies before it belongs to the end of play, and
  // event_kinds(mark) later reads just what the way back to the lobby adds.
  const size_t mark = match->outbox.size();
  // the end sends the scores, then END
  ASSERT_GE(mark, 2u);
  EXPECT_EQ(match->outbox[mark - 2].at(0).as_int(), static_cast<int>(Match::Ev::SCORES));
  EXPECT_EQ(match->outbox[mark - 1].at(0).as_int(), static_cast<int>(Match::Ev::END));
  EXPECT_EQ(match->outbox[mark - 1].at(1), Value::array({0, -1}));

  const int n = steps_until("lobby", 1000);
  EXPECT_NEAR(n, steps_for(Match::END_SHOW), 1);
  EXPECT_EQ(match->actor_list, std::vector<Actor*>{h});
  EXPECT_FALSE(h->alive);
  EXPECT_EQ(h->deaths, 0);  // set not alive, no death counted
  // One REMOVE for each of the eleven bots has to come before the RESET; the comparison covers
  // order as well as number.
  std::vector<int> want(11, static_cast<int>(Match::Ev::REMOVE));
  want.push_back(static_cast<int>(Match::Ev::RESET));
  // the periodic scores go on during the end show
  std::vector<int> got = event_kinds(mark);
  std::erase(got, static_cast<int>(Match::Ev::SCORES));
  EXPECT_EQ(got, want);

  // one step later: new bots with new ids, a 10 s warm-up, scores reset
  steps(1);
  EXPECT_EQ(match->state, "warmup");
  EXPECT_DOUBLE_EQ(match->state_t, Match::WARMUP_SERVER);
  EXPECT_EQ(match->actor_list.size(), static_cast<size_t>(Match::MAX_HUMANS));
  EXPECT_EQ(h->kills, 0);
  EXPECT_EQ(match->team_scores, (std::array<int, 2>{0, 0}));
  EXPECT_TRUE(h->alive);
  for (const Actor* a : match->actor_list)
    if (a->is_bot) {
      // The old bots' ids must not come back straight away, or a new bot could be taken for one
      // that was just removed.
      EXPECT_EQ(std::count(first_bots.begin(), first_bots.end(), a->actor_id), 0) << a->actor_id;
    }
}

TEST_F(MatchStates, ClientCountsDownWithoutDeciding) {
  start(Value::map({{"net", "client"}}));
  match->state = "play";
  // 0.05 s is used up after three steps. The other seven show that the clock stops at exactly zero
  // and that a client doesn't change state on its own.
  match->time_left = 0.05;
  steps(10);
  EXPECT_EQ(match->state, "play");
  EXPECT_DOUBLE_EQ(match->time_left, 0.0);
  match->state = "warmup";
  match->state_t = 0.05;
  steps(10);
  EXPECT_EQ(match->state, "warmup");
}

TEST_F(MatchStates, ClockAdvancesByStep) {
  start(Value::map({{"bots", 0}}));
  steps(120);
  EXPECT_EQ(match->tick, 120);
  // The tick is an exact integer, while now is a sum of 120 rounded sixtieths and needs a
  // tolerance.
  EXPECT_NEAR(match->now, 2.0, 1e-9);
}

// The offline end goes back to the shell's main menu 10 s after it.
using MatchShell = ShellTest;

TEST_F(MatchShell, OfflineEndReturnsToMenu) {
  start_shell();
  shell->start_match(Value::map({{"mode", "tdm"}, {"bots", 1}}));
  Match* m = shell->game.get();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 220 && m->state != "play"; ++i) tree->step_lockstep();
  ASSERT_EQ(m->state, "play");
  m->_finish();
  // The raw pointer m must not be used once the shell lets go of the match. The NodeRef turns null
  // when the node is destroyed, which shows that the match is really gone and not merely detached.
  NodeRef<Match> ref = m;
  int n = 0;
  while (shell->game.get() && n < 1000) {
    tree->step_lockstep();
    ++n;
  }
  EXPECT_NEAR(n, steps_for(Match::END_SHOW), 1);
  EXPECT_FALSE(ref.get());
  EXPECT_EQ(menu->screen, "main");
  EXPECT_EQ(menu->note, "");
}

}  // namespace
}  // namespace quorl::test
