// Match setup and roster: configuration, teams and their balance, creation
// order, names, the caps on local players and bots, split-screen layout, and
// actor ids under churn.
#include "core/match/match_fixture.h"

#include <algorithm>
#include <map>
#include <set>

namespace quorl::test {
namespace {

using MatchRoster = MatchTest;

// A tie in team sizes goes to team 0 and otherwise the smaller team gets the next bot, so the
// sides never end more than one apart. In ffa and gun every actor carries team 0.
TEST_F(MatchRoster, TeamsFollowCreationOrderAndStayBalanced) {
  struct Case {
    const char* name;
    Value cfg;
    std::vector<int> teams;
  };
  // Where a case leaves out bots, 11 are made. So "tdm 2+11" has 13 actors, 7 on team 0 and 6 on
  // team 1.
  const Case cases[] = {
      {"tdm 1+11", Value::map({{"mode", "tdm"}}), {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
      // two players on team 0: bots go 1, 1, then alternate from team 0
      {"tdm 2+11", Value::map({{"mode", "tdm"}, {"local_players", 2}}), {0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {"ffa 1+5", Value::map({{"mode", "ffa"}, {"bots", 5}}), {0, 0, 0, 0, 0, 0}},
      {"gun 3+2", Value::map({{"mode", "gun"}, {"local_players", 3}, {"bots", 2}}), {0, 0, 0, 0, 0}},
      {"unknown mode is tdm", Value::map({{"mode", "ctf"}, {"bots", 3}}), {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already run SetUp once for this test, so each case first tears that match
    // down. The fresh match is what lets ids start at 1 again below.
    TearDown();
    SetUp();
    start(c.cfg);
    EXPECT_EQ(teams_in_order(), c.teams);
    for (size_t i = 0; i < match->actor_list.size(); ++i) {
      // Ids are handed out from 1 in creation order, so index 0 holds id 1. The id map and the
      // ordered list must point at the same actor object.
      EXPECT_EQ(match->actor_list[i]->actor_id, static_cast<int64_t>(i + 1));
      EXPECT_EQ(match->actors.at(match->actor_list[i]->actor_id), match->actor_list[i]);
    }
    EXPECT_EQ(match->state, "warmup");
    EXPECT_DOUBLE_EQ(match->state_t, Match::WARMUP_OFFLINE);
  }
}

TEST_F(MatchRoster, EnemiesByModeNeverSelf) {
  start(Value::map({{"mode", "ffa"}, {"bots", 3}}));
  EXPECT_FALSE(match->teams);
  // Checks all 16 ordered pairs of the four actors. They all carry team 0 in ffa, so hostility
  // here must come from the mode and not from comparing team numbers.
  for (Actor* a : match->actor_list)
    for (Actor* b : match->actor_list) EXPECT_EQ(match->are_enemies(*a, *b), a != b);

  TearDown();
  SetUp();
  start(Value::map({{"mode", "tdm"}, {"bots", 3}}));
  Actor& p = *match->actor_list[0];
  // The tdm roster runs 0, 1, 0, 1, so index 1 is an opponent and index 2 a team mate of the
  // player at index 0.
  EXPECT_FALSE(match->are_enemies(p, p));
  EXPECT_TRUE(match->are_enemies(p, *match->actor_list[1]));
  EXPECT_FALSE(match->are_enemies(p, *match->actor_list[2]));
}

TEST_F(MatchRoster, LocalPlayersNamesSlotsAndViews) {
  // Must be set before start, because the names are built while the local actors are created. The
  // first player gets the bare name and later ones a number from 2 up.
  G::settings.set("name", "Ana");
  start(Value::map({{"local_players", 4}, {"bots", 2}}));
  ASSERT_EQ(match->actor_list.size(), 6u);
  const char* names[] = {"Ana", "Ana 2", "Ana 3", "Ana 4"};
  for (int i = 0; i < 4; ++i) {
    const Actor* a = match->actor_list[static_cast<size_t>(i)];
    EXPECT_EQ(a->actor_name, names[i]);
    EXPECT_EQ(a->ctl, Actor::Ctl::LOCAL);
    EXPECT_FALSE(a->is_bot);
    EXPECT_EQ(a->slot, i);
    EXPECT_EQ(a->owner_peer, 1);
    ASSERT_NE(a->view(), nullptr);
    // Views are made in slot order, so view i belongs to local actor i. The cast turns the
    // fixture's view type into the interface type for the pointer comparison.
    EXPECT_EQ(a->view(), static_cast<PlayerViewApi*>(made_views[static_cast<size_t>(i)]));
    EXPECT_EQ(made_views[static_cast<size_t>(i)]->slot, i);
    EXPECT_EQ(made_views[static_cast<size_t>(i)]->n, 4);
  }
  for (size_t i = 4; i < 6; ++i) {
    EXPECT_EQ(match->actor_list[i]->ctl, Actor::Ctl::BOT);
    EXPECT_EQ(match->actor_list[i]->slot, -1);
    EXPECT_EQ(match->actor_list[i]->view(), nullptr);
  }
  EXPECT_EQ(match->humans(), 4);
  EXPECT_EQ(match->local_actor(), match->actor_list[0]);
  // The views sit on the view layer, which joined after the exploration
  // driver and before every actor.
  EXPECT_EQ(made_views[0]->parent(), match->view_layer.get());
  EXPECT_LT(match->backrooms->join_order(), match->view_layer->join_order());
  EXPECT_LT(match->view_layer->join_order(), match->actor_list[0]->join_order());
  // Completes the chain of join order: fx, backrooms, view layer, then the actors.
  EXPECT_LT(match->fx->join_order(), match->backrooms->join_order());
}

TEST_F(MatchRoster, DefaultNameNumbersLaterPlayers) {
  start(Value::map({{"local_players", 2}, {"bots", 0}}));
  // Reads the base name from the settings instead of spelling it out, so the test holds for
  // whatever name is stored there.
  const std::string base = G::settings.get("name").as_string();
  EXPECT_EQ(match->actor_list[1]->actor_name, base + " 2");
}

TEST_F(MatchRoster, BotNamesDifferWithinOneFill) {
  start(Value::map({{"local_players", 1}, {"bots", 11}}));
  std::set<std::string> names;
  for (const Actor* a : match->actor_list)
    if (a->is_bot) names.insert(a->actor_name);
  // A set drops duplicates, so 11 entries from 11 bots means that no name was used twice.
  EXPECT_EQ(names.size(), 11u);
  for (const std::string& n : names)
    EXPECT_NE(std::find(G::BOT_NAMES.begin(), G::BOT_NAMES.end(), n), G::BOT_NAMES.end()) << n;
}

TEST_F(MatchRoster, CountsAreCapped) {
  struct Case {
    const char* name;
    Value cfg;
    int locals;
    int bots;
  };
  // Counts out of range are clamped, not refused: 9 local players become 4, 0 becomes 1, and -4
  // bots become 0. A missing local_players counts as 1.
  const Case cases[] = {
      {"local players above 4", Value::map({{"local_players", 9}, {"bots", 1}}), 4, 1},
      {"local players below 1", Value::map({{"local_players", 0}, {"bots", 1}}), 1, 1},
      {"bots above the cap", Value::map({{"bots", 500}}), 1, Match::MAX_BOTS},
      {"negative bots", Value::map({{"bots", -4}}), 1, 0},
      {"defaults", Value::map(), 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    start(c.cfg);
    EXPECT_EQ(match->humans(), c.locals);
    EXPECT_EQ(match->bots(), c.bots);
    // One view per local player; bots add none.
    EXPECT_EQ(static_cast<int>(made_views.size()), c.locals);
  }
}

TEST_F(MatchRoster, SpectateGivesBotsThePlayersPlaces) {
  // Has to be set before start, which decides there who gets the player's place. The one local
  // player then becomes a bot, giving 9 + 1 = 10.
  G::test_mode = "spectate";
  start(Value::map({{"local_players", 1}, {"bots", 9}}));
  EXPECT_EQ(match->humans(), 0);
  EXPECT_EQ(match->bots(), 10);
  // A view is still made although no human plays. It is tied to no actor (id -1) and fills the
  // whole screen.
  ASSERT_EQ(match->views.size(), 1u);
  EXPECT_EQ(made_views[0]->actor_id, -1);
  EXPECT_EQ(match->local_actor(), nullptr);
  EXPECT_EQ(made_views[0]->rect, (ViewRect{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(MatchRoster, SplitScreenRectangles) {
  // Row n - 1 holds the layout for n players, each rectangle as x, y, width and height in
  // fractions of the screen. Two players get stacked halves of full width; three use the
  // four-player quarters and leave the last one empty.
  const std::vector<std::vector<ViewRect>> want = {
      {{0, 0, 1, 1}},
      {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 0.5f}},
      {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}},
      {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    start(Value::map({{"local_players", n}, {"bots", 1}}));
    ASSERT_EQ(static_cast<int>(made_views.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(made_views[static_cast<size_t>(i)]->rect, want[static_cast<size_t>(n - 1)][static_cast<size_t>(i)]);
  }
}

TEST_F(MatchRoster, ConfigurationReadsWithDefaults) {
  G::parse_args({"--limit=abc"});
  start(Value::map({{"mode", "gun"}, {"difficulty", 7}, {"bots", 0}}));
  EXPECT_EQ(match->mode, "gun");
  EXPECT_FALSE(match->teams);
  EXPECT_EQ(match->limit, 0);  // a limit that is no number is 0
  EXPECT_DOUBLE_EQ(match->time_left, 720.0);
  // The difficulty is kept as given, but the bot damage factor is looked up with a clamped value,
  // so 7 deals the same 0.9 as 2.
  EXPECT_EQ(match->difficulty, 7);
  EXPECT_FLOAT_EQ(match->bot_dmg, 0.9f);
  EXPECT_TRUE(match->authority);
  EXPECT_TRUE(match->fill_bots);
  EXPECT_EQ(match->min_players, 1);
  EXPECT_EQ(match->physics_priority(), -5);

  struct Case {
    int64_t difficulty;
    float dmg;
  };
  // Covers the lower clamp, where -3 gives the factor of 0, and then each regular step.
  for (const Case c : {Case{-3, 0.5f}, Case{0, 0.5f}, Case{1, 0.7f}, Case{2, 0.9f}}) {
    TearDown();
    SetUp();
    start(Value::map({{"difficulty", c.difficulty}, {"bots", 0}}));
    EXPECT_FLOAT_EQ(match->bot_dmg, c.dmg) << c.difficulty;
  }
}

TEST_F(MatchRoster, ServerStartsInLobbyWithoutActorsAndClientHasNoAuthority) {
  start(Value::map({{"net", "server"}, {"min_players", 1}}));
  EXPECT_EQ(match->state, "lobby");
  EXPECT_TRUE(match->actor_list.empty());
  // Even with min_players at 1 an empty server must not start or fill itself with bots; the next
  // test shows that one human and one step are enough.
  steps(5);
  EXPECT_EQ(match->state, "lobby");  // nobody to wait for yet
  EXPECT_TRUE(match->actor_list.empty());

  TearDown();
  SetUp();
  start(Value::map({{"net", "client"}}));
  EXPECT_FALSE(match->authority);
  EXPECT_TRUE(match->actor_list.empty());
  EXPECT_TRUE(match->outbox.empty());
}

TEST_F(MatchRoster, ServerFillAnnouncesEveryBot) {
  start(Value::map({{"net", "server"}, {"min_players", 1}}));
  Actor* h = match->_make_actor(match->_take_id(), "Joe", 0, Actor::Ctl::INPUT, false, G::loadout(), 2);
  ASSERT_NE(h, nullptr);
  // This single step leaves the lobby, fills the roster up to MAX_HUMANS with bots and queues all
  // the events checked below.
  steps(1);
  EXPECT_EQ(match->state, "warmup");
  ASSERT_EQ(match->actor_list.size(), static_cast<size_t>(Match::MAX_HUMANS));
  // eleven ADD, a SPAWN for everyone, then STATE and SCORES
  std::vector<int> want(11, static_cast<int>(Match::Ev::ADD));
  // Twelve spawns against eleven ADD events: the human made directly above is spawned with the
  // others but gets no ADD. The outbox thus holds ADD at 0 to 10, SPAWN at 11 to 22, STATE at 23
  // and SCORES at 24.
  want.insert(want.end(), 12, static_cast<int>(Match::Ev::SPAWN));
  want.push_back(static_cast<int>(Match::Ev::STATE));
  want.push_back(static_cast<int>(Match::Ev::SCORES));
  EXPECT_EQ(event_kinds(), want);
  // Each event is a pair of kind and payload, so at(1) is the payload. The human took id 1, which
  // leaves 2 for the first bot.
  const Value& add = match->outbox[0].at(1);
  EXPECT_EQ(add.at(0).as_int(), 2);
  EXPECT_EQ(add.at(3), Value(true));
  const Value& spawn = match->outbox[11].at(1);
  EXPECT_EQ(spawn.at(0).as_int(), 1);
  EXPECT_EQ(spawn.at(1).as_vec3(), h->feet());
  EXPECT_EQ(match->outbox[23].at(1).at(0), Value("warmup"));
  EXPECT_DOUBLE_EQ(match->outbox[23].at(1).at(2).as_float(), Match::WARMUP_SERVER);
  // The scores are one flat array: five leading values and five per actor, 65 for twelve actors.
  EXPECT_EQ(match->outbox[24].at(1).size(), 5u + 5u * 12u);
}

// A server that fills and empties its roster many times: ids stay in 1..254,
// live ids never share a byte, and a freed id rests 5 s before it returns.
TEST_F(MatchRoster, IdsUnderChurnStayInOneByteAndRest) {
  start(Value::map({{"net", "server"}, {"min_players", 1}}));
  // The fixed seed makes every run replay the same joins, leaves and time steps.
  Rng r(99);
  std::map<int64_t, double> freed;  // id -> match time it was freed
  std::set<int64_t> seen_ids;
  // A fatal assertion inside this lambda ends only the lambda; the test goes on with the next
  // statement and is still marked as failed.
  auto check_live = [&] {
    std::set<int> bytes;
    for (const Actor* a : match->actor_list) {
      ASSERT_GE(a->actor_id, 1);
      ASSERT_LE(a->actor_id, Match::MAX_ACTOR_ID);
      ASSERT_TRUE(bytes.insert(static_cast<int>(a->actor_id & 0xFF)).second) << a->actor_id;
    }
  };
  // An id missing from freed has not been used before and needs no rest. For others the entry
  // holds the latest release, since every new release overwrites it.
  auto check_new = [&](const Actor* a) {
    auto f = freed.find(a->actor_id);
    if (f != freed.end()) {
      EXPECT_GE(match->now - f->second, Match::ID_REST) << a->actor_id;
    }
    seen_ids.insert(a->actor_id);
  };
  // Notes the id before the removal, while the actor is certainly still there. Callers walk a copy
  // of actor_list, because removing changes the list itself.
  auto remove = [&](Actor* a) {
    freed[a->actor_id] = match->now;
    match->_remove_actor(a);
  };
  for (int round = 0; round < 400; ++round) {
    // a few humans join
    const int joins = static_cast<int>(r.randi_range(0, 3));
    for (int j = 0; j < joins && match->humans() < Match::MAX_HUMANS; ++j) {
      const size_t before = match->actor_list.size();
      Actor* a = match->_make_actor(match->_take_id(), "H", match->_smaller_team(), Actor::Ctl::INPUT, false,
                                    G::loadout(), 2 + j);
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(match->actor_list.size(), before + 1);
      check_new(a);
    }
    // the lobby fills with bots
    const size_t before = match->actor_list.size();
    match->_fill_bots(Match::MAX_HUMANS);
    // New actors are appended, so everything from the old size onward was made by this fill.
    for (size_t i = before; i < match->actor_list.size(); ++i) check_new(match->actor_list[i]);
    check_live();
    // some humans leave, then the match ends and the bots go
    for (Actor* a : std::vector<Actor*>(match->actor_list))
      if (!a->is_bot && r.randi_range(0, 2) == 0) remove(a);
    // The bots are removed inside _back_to_lobby, so their release times must be written down
    // before that call.
    for (Actor* a : std::vector<Actor*>(match->actor_list))
      if (a->is_bot) freed[a->actor_id] = match->now;
    match->_back_to_lobby();
    check_live();
    // Adds at most 2.5 s a round, half the rest time, so ids freed in one round are still resting
    // in the next and the match has to move on to others.
    match->now += r.randf_range(0.0f, 2.5f);
    steps(1);  // lets freed actors go; the lobby refills when humans remain
    // The step restarted the match for the remaining humans. The earlier bots are gone, so each
    // bot here is new and is checked; humans were checked when they joined.
    if (match->state != "lobby") {
      for (const Actor* a : match->actor_list) {
        if (a->is_bot) check_new(a);
      }
      check_live();
      for (Actor* a : std::vector<Actor*>(match->actor_list))
        if (a->is_bot) freed[a->actor_id] = match->now;
      match->_back_to_lobby();
    }
  }
  // 0 is what peek_id answers when no id is left, so it must never name an actor.
  EXPECT_FALSE(seen_ids.count(255));
  EXPECT_FALSE(seen_ids.count(0));
  // Churn walked far up the range and wrapped back to rested low ids.
  EXPECT_GT(*seen_ids.rbegin(), 40);
  EXPECT_LE(*seen_ids.rbegin(), Match::MAX_ACTOR_ID);
}

TEST_F(MatchRoster, NoIdLeftMakesNoActor) {
  start(Value::map({{"net", "server"}, {"min_players", 99}}));
  // Uses up every id from 1 to MAX_ACTOR_ID. _make_actor does not apply the MAX_HUMANS cap itself,
  // which is why the churn test checks humans() before each join.
  for (int i = 0; i < Match::MAX_ACTOR_ID; ++i)
    ASSERT_NE(match->_make_actor(match->_take_id(), "H", 0, Actor::Ctl::INPUT, false, G::loadout(), 2), nullptr);
  EXPECT_EQ(match->peek_id(), 0);
  EXPECT_EQ(match->_make_actor(match->_take_id(), "H", 0, Actor::Ctl::INPUT, false, G::loadout(), 2), nullptr);
  EXPECT_EQ(match->actor_list.size(), static_cast<size_t>(Match::MAX_ACTOR_ID));
  // Everything freed just now: the id freed first comes back first.
  for (Actor* a : std::vector<Actor*>(match->actor_list)) {
    // The 1 ms steps give each id its own release time, with id 1 the oldest.
    match->_remove_actor(a);
    match->now += 0.001;
  }
  // Only about a quarter of a second has passed, so no id has rested for ID_REST. When all are
  // still resting, the longest-freed one is offered instead of 0.
  EXPECT_EQ(match->peek_id(), 1);
  match->_remove_actor(nullptr);  // harmless
}

}  // namespace
}  // namespace quorl::test
