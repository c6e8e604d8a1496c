// Damage, kills and points: falloff and multipliers, who is told what and in
// which order, points by source, assists, the drone bonus, team score, the
// end by limit, gun-game ranks, the kill feed and the shot effects.
#include "core/match/combat_fixture.h"

#include <algorithm>

namespace quorl::test {
namespace {

using Ev = Match::Ev;

// Damage is interpolated linearly between the ranges: 50 m is halfway from 35 to 65, so it is 33 -
// 0.5 * (33 - 25) = 29. Outside the ranges it stays at the nearer figure, with no further loss at
// 280 m.
TEST(MatchShotDamage, FalloffBetweenTheTwoRanges) {
  const WeaponData& karn = G::wdata("karn7");  // 33 to 25 between 35 and 65 m
  WeaponData flat = karn;
  // Equal ranges leave no width to interpolate over, and a plain division by it would be a
  // division by zero. The damage has to act as a step instead, still 33 at exactly 20 m and 25
  // just past it.
  flat.rng = {20.0f, 20.0f};
  struct Case {
    const char* name;
    const WeaponData* d;
    float dist;
    float want;
  };
  const Case cases[] = {
      {"point blank", &karn, 0.0f, 33.0f},     {"at the first range", &karn, 35.0f, 33.0f},
      {"between", &karn, 50.0f, 29.0f},        {"at the second range", &karn, 65.0f, 25.0f},
      {"far beyond", &karn, 280.0f, 25.0f},    {"equal ranges, short of them", &flat, 19.99f, 33.0f},
      {"equal ranges, at them", &flat, 20.0f, 33.0f}, {"equal ranges, past them", &flat, 20.02f, 25.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Match::falloff_damage(*c.d, c.dist), c.want, 1e-4f);
  }
}

class MatchDamage : public CombatTest {
 protected:
  // Kills `victim` outright with one hit of `wi` by `killer`.
  void kill(Actor& victim, Actor* killer, int wi, int zone = 1) {
    // apply_damage takes the final amount: the multipliers belong to shot_damage, and the zone
    // passed here only marks a headshot. With 1 health left, 50 kills whatever the zone. The
    // victim must be unprotected and the match in play, or nothing is dealt.
    victim.hp = 1.0f;
    match->apply_damage(victim, killer, 50.0f, zone, wi, victim.feet() + Vec3(0.0f, 0.0f, 10.0f));
  }
  // Brings a dead actor back where it stands, unprotected.
  void revive(Actor& a) {
    a.spawn(a.feet(), 0.0f);
    // Has to follow spawn, which starts the protection that would swallow the next hit.
    a.spawn_protect = 0.0f;
  }
};

TEST_F(MatchDamage, ZoneMultipliersAndTheBotFactorByDifficulty) {
  struct Case {
    int64_t difficulty;
    bool bot;
    int zone;
    float dist;
    float want;
  };
  // All figures start from karn7, which does 33 at 20 m and 29 at 50 m. The head gives 33 * 1.4 =
  // 46.2. Bots are scaled by 0.5, 0.7 or 0.9 for difficulty 0, 1 or 2: 29 * 0.7 = 20.3, and a hard
  // bot's headshot does 33 * 1.4 * 0.9 = 41.58.
  const Case cases[] = {
      {1, false, 1, 50.0f, 29.0f},  {1, false, 0, 20.0f, 46.2f},  {1, false, 2, 20.0f, 33.0f},
      {1, true, 1, 50.0f, 20.3f},   {0, true, 1, 20.0f, 16.5f},   {2, true, 0, 20.0f, 41.58f},
      {7, true, 1, 20.0f, 29.7f},   {-3, true, 1, 20.0f, 16.5f},  // clamped to 2 and 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " bot " << c.bot << " zone " << c.zone);
    // The fixture is run through by hand so that each case gets a fresh match with its own
    // difficulty. References to actors have to be taken again afterwards.
    TearDown();
    SetUp();
    start(Value::map({{"mode", "ffa"}, {"bots", 1}, {"difficulty", c.difficulty}}));
    Actor& shooter = actor(0);
    // Flipping the flag on the same actor leaves the bot factor as the only difference between the
    // cases.
    shooter.is_bot = c.bot;
    EXPECT_NEAR(match->shot_damage(shooter, G::wdata("karn7"), c.dist, c.zone), c.want, 1e-3f);
  }
}

TEST_F(MatchDamage, ServerTellsVictimAttackerAndEveryoneInOrder) {
  server_play("tdm", {0, 1});
  Actor& me = actor(0);
  Actor& foe = actor(1);
  const Vec3 from(1.0f, 2.0f, 3.0f);
  match->apply_damage(foe, &me, 30.0f, 1, 0, from);
  // 30 damage leaves the victim alive, so only the two private notices go out. Their third element
  // is the peer they are meant for; a message to everyone has just two elements.
  ASSERT_EQ(match->outbox.size(), 2u);
  EXPECT_EQ(match->outbox[0], Value::array({static_cast<int>(Ev::DAMAGE), Value::array({foe.actor_id, from, 30.0}),
                                            foe.owner_peer}));
  EXPECT_EQ(match->outbox[1], Value::array({static_cast<int>(Ev::HITMARK), Value::array({false, false}), me.owner_peer}));

  match->outbox.clear();
  foe.hp = 10.0f;
  match->apply_damage(foe, &me, 30.0f, 0, 0, from);
  // The victim's ammunition goes down before the kill is told.
  EXPECT_EQ(event_kinds(), (std::vector<int>{static_cast<int>(Ev::DAMAGE), static_cast<int>(Ev::HITMARK),
                                             static_cast<int>(Ev::DROP), static_cast<int>(Ev::KILL),
                                             static_cast<int>(Ev::SCORES)}));
  // The pair says whether the hit killed and whether it was a headshot; zone 0 is the head.
  EXPECT_EQ(match->outbox[1].at(1), Value::array({true, true}));
  EXPECT_EQ(match->outbox[3], Value::array({static_cast<int>(Ev::KILL), Value::array({foe.actor_id, me.actor_id, 0, true})}));
  EXPECT_EQ(match->outbox[3].size(), 2u);  // to every client
  EXPECT_FALSE(foe.alive);
  EXPECT_EQ(foe.deaths, 1);
  EXPECT_FLOAT_EQ(foe.respawn_t, Match::RESPAWN_DELAY);

  // A kill that reaches the limit ends the match after it: scores, then the end.
  match->outbox.clear();
  revive(foe);
  // One point short of the limit, so that the kill below is the one that ends the match.
  match->team_scores[0] = static_cast<int>(match->limit) - 1;
  kill(foe, &me, 0);
  // SCORES comes twice: once after the kill, as before, and once more from the end of the match,
  // so clients hold the final scores when END arrives.
  EXPECT_EQ(event_kinds(), (std::vector<int>{static_cast<int>(Ev::DAMAGE), static_cast<int>(Ev::HITMARK),
                                             static_cast<int>(Ev::DROP), static_cast<int>(Ev::KILL),
                                             static_cast<int>(Ev::SCORES), static_cast<int>(Ev::SCORES),
                                             static_cast<int>(Ev::END)}));
  EXPECT_EQ(match->state, "end");
  EXPECT_EQ(match->winner_team, 0);
}

TEST_F(MatchDamage, PointsAndTeamScoreBySource) {
  struct Case {
    const char* name;
    int wi;
    int points;
    int team_point;
    bool killer;
    std::string label;
  };
  // Artillery and sentry kills pay 25 instead of 100 but still count as a full kill and a full
  // team point. Index 16 is one past the last weapon, 15, and is treated like -1: the victim dies,
  // yet the attacker is neither paid nor named.
  const Case cases[] = {
      {"rifle", 0, 100, 1, true, "KARN-7"},
      {"knife", Match::W_KNIFE, 100, 1, true, "KNIFE"},
      {"frag", Match::W_NADE, 100, 1, true, "FRAG"},
      {"artillery", Match::W_ARTY, 25, 1, true, "ARTILLERY"},
      {"sentry", Match::W_SENTRY, 25, 1, true, "SENTRY"},
      // no weapon index: world damage, nobody's kill
      {"no weapon index", -1, 0, 0, false, ""},
      {"outside the table", 16, 0, 0, false, ""},
  };
  server_play("tdm", {0, 1});
  Actor& me = actor(0);
  Actor& foe = actor(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    revive(foe);
    // All cases share one match, so counters and scores are put back to zero; otherwise each case
    // would see the sum of those before it.
    me.score = me.streak_pts = me.kills = 0;
    match->team_scores = {0, 0};
    match->outbox.clear();
    kill(foe, &me, c.wi);
    EXPECT_FALSE(foe.alive);
    EXPECT_EQ(me.score, c.points);
    EXPECT_EQ(me.streak_pts, c.points);
    EXPECT_EQ(me.kills, c.killer ? 1 : 0);
    EXPECT_EQ(match->team_scores, (std::array<int, 2>{c.team_point, 0}));
    ASSERT_FALSE(match->feed.empty());
    EXPECT_EQ(match->feed.back().a, c.killer ? me.actor_name : "");
    EXPECT_EQ(match->feed.back().w, c.label);
    // Searched for by kind because DAMAGE, HITMARK and DROP are sent ahead of it. Its payload is
    // victim id, killer id, weapon index and headshot, with -1 as killer when nobody is credited.
    const auto kill_ev = std::find_if(match->outbox.begin(), match->outbox.end(),
                                      [](const Value& e) { return e.at(0).as_int() == static_cast<int>(Ev::KILL); });
    ASSERT_NE(kill_ev, match->outbox.end());
    EXPECT_EQ(kill_ev->at(1).at(1).as_int(), c.killer ? me.actor_id : -1);
  }
}

TEST_F(MatchDamage, SelfKillsGiveNothingButTheDeath) {
  server_play("tdm", {0, 1});
  Actor& me = actor(0);
  match->outbox.clear();
  kill(me, &me, Match::W_NADE);
  EXPECT_FALSE(me.alive);
  EXPECT_EQ(me.deaths, 1);
  EXPECT_EQ(me.kills, 0);
  EXPECT_EQ(me.score, 0);
  // A self-kill neither pays nor costs the team a point, and the other team gains nothing from it.
  EXPECT_EQ(match->team_scores, (std::array<int, 2>{0, 0}));
  ASSERT_EQ(match->feed.size(), 1u);
  EXPECT_EQ(match->feed[0].a, "");
  // With no killer to take a colour from, the feed entry keeps plain white next to its empty name.
  EXPECT_EQ(match->feed[0].ac, Vec3(1.0f));
  EXPECT_EQ(match->feed[0].w, "FRAG");
  // Damage to oneself tells no hit marker.
  EXPECT_EQ(event_kinds(), (std::vector<int>{static_cast<int>(Ev::DAMAGE), static_cast<int>(Ev::DROP),
                                             static_cast<int>(Ev::KILL), static_cast<int>(Ev::SCORES)}));
  // KILL sits at index 2, one earlier than in an ordinary kill, because there is no HITMARK. The
  // killer is -1, but the weapon index is still sent so that clients can show the cause.
  EXPECT_EQ(match->outbox[2].at(1), Value::array({me.actor_id, -1, Match::W_NADE, false}));
}

TEST_F(MatchDamage, AssistsFromTwentyFiveDamage) {
  server_play("ffa", {0, 0, 0, 0, 0});
  Actor& victim = actor(0);
  Actor& killer = actor(1);
  Actor& full = actor(2);
  Actor& short_of = actor(3);
  Actor& twice = actor(4);
  // Enough health to survive every hit but the last: 25 + 24.9 + 12.5 + 12.5 + 40 = 114.9 leaves
  // 35.1, and the second 40 kills.
  victim.hp = 150.0f;
  match->apply_damage(victim, &full, 25.0f, 1, 0, Vec3(0.0f));
  match->apply_damage(victim, &short_of, 24.9f, 1, 0, Vec3(0.0f));
  // Damage is summed per attacker, so two hits of 12.5 reach the threshold. Both numbers are exact
  // in binary, and the sum is exactly 25 with no rounding to blur the edge.
  match->apply_damage(victim, &twice, 12.5f, 1, 0, Vec3(0.0f));
  match->apply_damage(victim, &twice, 12.5f, 1, 0, Vec3(0.0f));
  match->apply_damage(victim, &killer, 40.0f, 1, 0, Vec3(0.0f));
  EXPECT_TRUE(victim.alive);
  match->apply_damage(victim, &killer, 40.0f, 1, 0, Vec3(0.0f));
  ASSERT_FALSE(victim.alive);
  EXPECT_EQ(killer.score, 100);  // no assist for its own damage
  EXPECT_EQ(full.score, 50);
  EXPECT_EQ(short_of.score, 0);
  EXPECT_EQ(twice.score, 50);
  EXPECT_EQ(full.streak_pts, 50);
  EXPECT_EQ(victim.score, 0);

  // The tally starts again with the next life.
  revive(victim);
  EXPECT_TRUE(victim.damage_from.empty());
  kill(victim, &killer, 0);
  // Still the 50 from the first life: had the old damage been kept, this kill would have paid a
  // second assist.
  EXPECT_EQ(full.score, 50);
}

TEST_F(MatchDamage, ReconDroneOwnerEarnsFromTeamMatesKills) {
  struct Case {
    const char* name;
    double runs_for;  // seconds left on the drone
    bool owner_kills;
    int64_t owner_id_override;  // 0: the owner actor
    int owner_points;
  };
  // The bonus is 25 and goes to the owner only for a kill by somebody else on the team. The
  // owner's own kill pays the usual 100, not 125. Id 200 belongs to no actor in this match, so the
  // lookup of an owner who has left must come to nothing without harm.
  const Case cases[] = {
      {"team mate's kill", 10.0, false, 0, 25},
      {"own kill", 10.0, true, 0, 100},
      {"drone expired", -0.5, false, 0, 0},
      {"owner left", 10.0, false, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    server_play("tdm", {0, 1, 0});
    Actor& mate = actor(0);
    Actor& foe = actor(1);
    Actor& owner = actor(2);
    // The drone's end is a time on the match clock, so it is set relative to now; -0.5 puts it
    // half a second in the past.
    match->recon_until[0] = match->now + c.runs_for;
    match->recon_owner[0] = c.owner_id_override ? c.owner_id_override : owner.actor_id;
    kill(foe, c.owner_kills ? &owner : &mate, 0);
    EXPECT_EQ(owner.score, c.owner_points);
    EXPECT_EQ(mate.score, c.owner_kills ? 0 : 100);
  }
  // The other team's drone pays nothing for this team's kills.
  TearDown();
  SetUp();
  server_play("tdm", {0, 1, 1});
  // Drones are kept per team. This one belongs to team 1, the victim's side, while the kill is
  // made by team 0.
  match->recon_until[1] = match->now + 10.0;
  match->recon_owner[1] = actor(2).actor_id;
  revive(actor(2));
  kill(actor(1), &actor(0), 0);
  EXPECT_EQ(actor(2).score, 0);
}

TEST_F(MatchDamage, EndByLimitPerMode) {
  struct Case {
    const char* mode;
    bool near_limit;
    bool ends;
  };
  const Case cases[] = {{"tdm", true, true}, {"tdm", false, false}, {"ffa", true, true}, {"ffa", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.near_limit ? " at limit - 1" : " far from it"));
    TearDown();
    SetUp();
    server_play(c.mode, {0, 1});
    Actor& me = actor(0);
    if (c.near_limit) {
      // Team modes compare the team score with the limit, the others the kills of a single player,
      // so a different counter is raised to one short of it.
      if (match->teams) match->team_scores[0] = static_cast<int>(match->limit) - 1;
      else me.kills = static_cast<int>(match->limit) - 1;
    }
    kill(actor(1), &me, 0);
    EXPECT_EQ(match->state, c.ends ? "end" : "play");
    if (c.ends) {
      EXPECT_TRUE(match->won_by(&me));
    }
  }
  // Outside play nothing is dealt, so nothing ends either.
  TearDown();
  SetUp();
  server_play("ffa", {0, 1});
  match->state = "warmup";
  // One kill short of the limit, so that a kill wrongly counted during warmup would also show as
  // an ended match.
  actor(0).kills = static_cast<int>(match->limit) - 1;
  kill(actor(1), &actor(0), 0);
  EXPECT_TRUE(actor(1).alive);
  EXPECT_EQ(match->state, "warmup");
}

TEST_F(MatchDamage, GunGameRanksStepOnGunKillsOnly) {
  server_play("gun", {0, 0});
  Actor& me = actor(0);
  Actor& foe = actor(1);
  const auto& order = G::GUN_GAME_ORDER;
  ASSERT_EQ(me.cur().id, order[0]);
  struct Step {
    const char* name;
    int wi;
    int rank_after;
  };
  // Indices 0 and 5 are guns and raise the rank by one each. Knife, frag, artillery and sentry
  // kills still count as kills but leave the rank at 2.
  const Step steps_[] = {
      {"gun kill", 0, 1},
      {"another gun kill", 5, 2},
      {"knife kill", Match::W_KNIFE, 2},
      {"frag kill", Match::W_NADE, 2},
      {"artillery kill", Match::W_ARTY, 2},
      {"sentry kill", Match::W_SENTRY, 2},
  };
  for (const Step& s : steps_) {
    SCOPED_TRACE(s.name);
    revive(foe);
    kill(foe, &me, s.wi);
    EXPECT_EQ(me.gun_rank, s.rank_after);
    // The new weapon is handed over at once, with a full magazine, without waiting for a respawn.
    EXPECT_EQ(me.cur().id, order[static_cast<size_t>(s.rank_after)]);
    EXPECT_EQ(me.cur().mag, G::wdata(me.cur().id).mag);  // full
  }
  // At rank 9 a knife kill does not end it; the tenth gun kill does.
  me.gun_rank = 9;
  revive(foe);
  kill(foe, &me, Match::W_KNIFE);
  EXPECT_EQ(match->state, "play");
  revive(foe);
  kill(foe, &me, 0);
  EXPECT_EQ(me.gun_rank, 10);
  EXPECT_EQ(match->state, "end");
  EXPECT_EQ(match->winner_id, me.actor_id);
}

TEST_F(MatchDamage, OfflineNoticesFeedAndLabels) {
  offline_play("ffa", 2);
  Actor& me = actor(0);
  Actor& bot = actor(1);
  ASSERT_EQ(combat_views.size(), 1u);
  CombatView& view = *combat_views[0];

  // A knife into 1 health: -149, and the marker reports the kill.
  park_all();
  // Yaw 0 looks along -z, so the bot at z = -1.2 stands straight ahead and within knife reach.
  // Recoil is zeroed because leftover kick could turn the aim away.
  place(me, Vec3(0.0f, 0.1f, 0.0f));
  me.recoil = Vec2(0.0f);
  place(bot, Vec3(0.0f, 0.1f, -1.2f));
  bot.hp = 1.0f;
  view.calls.clear();
  match->melee(me);
  // The knife does 150, and health is not stopped at zero: 1 - 150 = -149.
  EXPECT_FLOAT_EQ(bot.hp, -149.0f);
  // The hit marker comes before the kill notice. No damage notice appears, since that one goes to
  // the victim, here a bot without a view.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"hit kill", "kill " + bot.actor_name + " " +
                                                                     std::to_string(Match::W_KNIFE)}));
  ASSERT_EQ(match->feed.size(), 1u);
  const KillFeedEntry& e = match->feed[0];
  EXPECT_EQ(e.a, me.actor_name);
  EXPECT_EQ(e.ac, match->actor_color(me));
  EXPECT_EQ(e.b, bot.actor_name);
  EXPECT_EQ(e.w, "KNIFE");
  EXPECT_FALSE(e.head);
  EXPECT_EQ(std::count(sound->played3d.begin(), sound->played3d.end(), "hurt"), 1);

  // The player killed by a headshot learns by whom.
  view.calls.clear();
  me.hp = 10.0f;
  match->apply_damage(me, &actor(2), 40.0f, 0, 0, Vec3(0.0f));
  // The victim's view gets the damage but neither a hit marker nor a kill notice. The killer is
  // passed on through killed_by instead.
  EXPECT_EQ(view.calls, std::vector<std::string>{"damage 40"});
  EXPECT_EQ(view.killed_by, actor(2).actor_name);
  EXPECT_TRUE(match->feed.back().head);

  // At most five entries, oldest first out; gone after six seconds.
  for (int i = 0; i < 6; ++i) {
    revive(bot);
    kill(bot, &actor(2), 0);
  }
  // Eight entries were made, the knife kill, the headshot and these six, so the three oldest have
  // been pushed out. The front entry therefore names actor 2 and no longer the player.
  EXPECT_EQ(match->feed.size(), Match::FEED_MAX);
  EXPECT_EQ(match->feed.front().a, actor(2).actor_name);
  // Marks everyone dead without apply_damage, which would write new feed entries. The long respawn
  // delay set next keeps bots from coming back and fighting while the entries age.
  for (Actor* a : match->actor_list) a->set_alive_state(false);  // nothing else happens
  for (Actor* a : match->actor_list) a->respawn_t = 100.0f;
  // 6 s at 60 steps per second is 360 steps; two more carry the clock clearly past the edge
  // despite rounding.
  steps(static_cast<int>(Match::FEED_LIFE * 60.0) + 2);
  EXPECT_TRUE(match->feed.empty());
}

TEST_F(MatchDamage, WeaponLabelsAndColours) {
  // Labels exist for the table indices 0 to 15 and for the special sources. Anything else, such as
  // 16 or 249, yields an empty label and must not index the table.
  const std::pair<int, std::string> labels[] = {
      {0, "KARN-7"},           {4, "BREAKER"},          {15, "HORNET"},         {Match::W_KNIFE, "KNIFE"},
      {Match::W_NADE, "FRAG"}, {Match::W_ARTY, "ARTILLERY"}, {Match::W_SENTRY, "SENTRY"}, {Match::W_WORLD, ""},
      {-1, ""},                {16, ""},                {249, ""},
  };
  for (const auto& [wi, label] : labels) EXPECT_EQ(Match::weapon_label(wi), label) << wi;

  offline_play("tdm", 1);
  EXPECT_EQ(match->actor_color(actor(0)), G::TEAM_COLORS[static_cast<size_t>(actor(0).team)]);
  EXPECT_EQ(match->actor_color(actor(1)), G::TEAM_COLORS[static_cast<size_t>(actor(1).team)]);
  TearDown();
  SetUp();
  // Without teams the colour comes from the actor id, which is why the id is asserted below before
  // the figures are compared.
  offline_play("ffa", 1);
  // id 1: hue 0.137 at saturation 0.6: red full, blue lowest
  const Vec3 c = match->actor_color(actor(0));
  ASSERT_EQ(actor(0).actor_id, 1);
  EXPECT_NEAR(c.r, 1.0f, 1e-5f);
  EXPECT_NEAR(c.b, 0.4f, 1e-5f);
  // Hue 0.137 * 6 = 0.822 lies in the first sixth of the colour circle, where green climbs from
  // the lowest channel, 1 - 0.6 = 0.4, towards 1: 0.4 + 0.6 * 0.822 = 0.8932.
  EXPECT_NEAR(c.g, 0.4f + 0.6f * 0.137f * 6.0f, 1e-4f);
}

TEST_F(MatchDamage, ShotsDrawnByRoleAndSentByTheServer) {
  offline_play("ffa", 1);
  Actor& me = actor(0);
  Actor& bot = actor(1);
  const std::vector<Vec3> two{Vec3(0.0f, 1.0f, -5.0f), Vec3(1.0f, 1.0f, -5.0f)};
  struct Case {
    const char* name;
    Actor* shooter;
    std::string weapon;
    std::vector<std::string> fx;
    bool flat_sound;
  };
  // There is one tracer for each end point. The player's own shot adds smoke and plays flat; a
  // bot's shot adds a flash and sounds from its place in the world. The sniper and the machine gun
  // throw a large casing, while the shotgun throws none when it fires.
  const Case cases[] = {
      {"own rifle", &me, "karn7", {"tracer", "tracer", "casing", "smoke"}, true},
      {"bot's shotgun", &bot, "breaker", {"tracer", "tracer", "flash"}, false},
      {"bot's sniper", &bot, "longreach", {"tracer", "tracer", "casing large", "flash"}, false},
      {"bot's machine gun", &bot, "bulwark", {"tracer", "tracer", "casing large", "flash"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.shooter->weapons = {Actor::make_weapon(c.weapon)};
    c.shooter->widx = 0;
    fx->calls.clear();
    sound->played.clear();
    sound->played3d.clear();
    // Moves the clock on so that last_fire_time has to be written anew; a value left from the case
    // before would not match.
    match->now += 1.0;
    match->on_actor_fired(*c.shooter, two);
    EXPECT_DOUBLE_EQ(c.shooter->last_fire_time, match->now);
    EXPECT_EQ(fx->calls, c.fx);
    const std::string& snd = G::wdata(c.weapon).snd;
    if (c.flat_sound) {
      EXPECT_EQ(sound->played, std::vector<std::string>{snd + " -3"});
      EXPECT_TRUE(sound->played3d.empty());
    } else {
      EXPECT_TRUE(sound->played.empty());
      EXPECT_EQ(sound->played3d, std::vector<std::string>{snd});
    }
  }

  // A server draws nothing and sends the shot, skipping a remote human's own client.
  TearDown();
  SetUp();
  server_play("ffa", {0, 0});
  // Turned into a bot to cover the other branch: no client has drawn this shot in advance, so
  // skip_peer is -1 and everybody receives it. Its empty list of end points must still produce an
  // entry.
  actor(1).ctl = Actor::Ctl::BOT;
  match->on_actor_fired(actor(0), two);
  match->on_actor_fired(actor(1), {});
  ASSERT_EQ(match->fire_out.size(), 2u);
  EXPECT_EQ(match->fire_out[0].shooter, actor(0).actor_id);
  EXPECT_EQ(match->fire_out[0].skip_peer, actor(0).owner_peer);
  EXPECT_EQ(match->fire_out[0].ends, two);
  EXPECT_EQ(match->fire_out[1].skip_peer, -1);
  EXPECT_TRUE(fx->calls.empty());
  EXPECT_TRUE(sound->played3d.empty());
}

}  // namespace
}  // namespace quorl::test
