// A match's telemetry: one file per start, the lines of spawns, contacts and
// kills with their keys in file order, the summary and its "PILLARS " line,
// and who writes none.
#include "core/match/combat_fixture.h"
#include "engine/io/console.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace quorl::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Each line is parsed on its own, so a half-written record throws and fails the calling test. A
// file that can't be opened gives an empty vector instead.
std::vector<Json> read_events(const fs::path& p) {
  std::ifstream in(p);
  std::vector<Json> out;
  for (std::string l; std::getline(in, l);) out.push_back(Json::parse(l));
  return out;
}

std::vector<std::string> keys_in_file_order(const fs::path& p, size_t line) {
  std::ifstream in(p);
  std::string l;
  for (size_t i = 0; i <= line; ++i) std::getline(in, l);
  std::vector<std::string> keys;
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(l);
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

class MatchTelemetry : public CombatTest {
 protected:
  // The console object outlives this fixture while the captured stream is a member of it.
  // std::cout therefore goes back in before the member is destroyed, or later output would be
  // written to a dead stream.
  void TearDown() override {
    Console::stdout_console().set_stream(std::cout);
    CombatTest::TearDown();
  }
  // Console lines from now on.
  std::ostringstream& capture() {
    // Text from an earlier capture is dropped, so a test that captures repeatedly reads just the
    // output since its last call.
    console.str("");
    Console::stdout_console().set_stream(console);
    return console;
  }
  std::ostringstream console;
};

TEST_F(MatchTelemetry, StartAndSpawnLines) {
  start(Value::map({{"mode", "tdm"}, {"bots", 3}}));
  ASSERT_TRUE(match->telemetry.is_open());
  const fs::path p = match->telemetry.path();
  EXPECT_EQ(p.parent_path(), telemetry_dir());
  EXPECT_EQ(p.filename().string().rfind("match_", 0), 0u);
  EXPECT_EQ(p.extension(), ".jsonl");

  const std::vector<Json> evs = read_events(p);
  // Three bots and the one human make four spawn lines, and the match_start line before them makes
  // five.
  ASSERT_EQ(evs.size(), 5u);
  EXPECT_EQ(keys_in_file_order(p, 0),
            (std::vector<std::string>{"ev", "humans", "limit", "mode", "net", "players", "t", "version"}));
  EXPECT_EQ(evs[0]["ev"], "match_start");
  EXPECT_EQ(evs[0]["humans"], 1);
  EXPECT_EQ(evs[0]["limit"], 75);
  EXPECT_EQ(evs[0]["mode"], "tdm");
  EXPECT_EQ(evs[0]["net"], "off");
  EXPECT_EQ(evs[0]["players"], 4);
  EXPECT_EQ(evs[0]["version"], G::VERSION);
  EXPECT_EQ(evs[0]["t"], 0);

  for (size_t i = 1; i < evs.size(); ++i) {
    SCOPED_TRACE(i);
    const Actor& a = *match->actor_list[i - 1];
    EXPECT_EQ(keys_in_file_order(p, i), (std::vector<std::string>{"bot", "ev", "id", "name", "nearest_enemy_m",
                                                                   "spawn_idx", "t", "team", "x", "z"}));
    EXPECT_EQ(evs[i]["ev"], "spawn");
    EXPECT_EQ(evs[i]["id"], a.actor_id);
    EXPECT_EQ(evs[i]["name"], a.actor_name);
    EXPECT_EQ(evs[i]["bot"], a.is_bot);
    EXPECT_EQ(evs[i]["team"], a.team);
    EXPECT_EQ(evs[i]["spawn_idx"], a.spawn_idx);
    // The tolerance admits a coordinate rounded to one decimal, which is off by at most 0.05, plus
    // a little for float error.
    EXPECT_NEAR(evs[i]["x"].get<double>(), a.feet().x, 0.051);
    EXPECT_NEAR(evs[i]["z"].get<double>(), a.feet().z, 0.051);
  }
  EXPECT_EQ(evs[1]["nearest_enemy_m"], 999.0);  // the first has nobody alive to measure
  EXPECT_LT(evs[4]["nearest_enemy_m"].get<double>(), 999.0);
}

TEST_F(MatchTelemetry, ContactAndKillLines) {
  offline_play("tdm", 1);
  Actor& me = actor(0);
  Actor& bot = actor(1);
  const fs::path p = match->telemetry.path();
  // The start and spawn lines are already in the file; counting them here lets the checks below
  // index the new lines relative to this number.
  const size_t before = read_events(p).size();
  park_all();
  place(bot, Vec3(0.0f, 0.1f, 0.0f));
  // The clock is moved by hand, so the expected times are exact: the first hit falls 250 ms after
  // the spawn, and the kill 500 ms after that hit.
  match->now += 0.25;
  match->apply_damage(bot, &me, 40.0f, 1, 0, Vec3(0.0f, 0.1f, -12.0f));
  match->apply_damage(bot, &me, 40.0f, 1, 0, Vec3(0.0f, 0.1f, -12.0f));  // no second contact
  match->now += 0.5;
  // The fourth argument is 0 here and 1 in the two hits before; the kill line below reports this
  // last hit with head set to true.
  match->apply_damage(bot, &me, 40.0f, 0, 0, Vec3(0.0f, 0.1f, -12.0f));
  ASSERT_FALSE(bot.alive);

  std::vector<Json> evs = read_events(p);
  // Three hits add three lines: one contact for each side from the first hit, nothing from the
  // second, and the kill from the third.
  ASSERT_EQ(evs.size(), before + 3);
  const Json& c0 = evs[before];
  const Json& c1 = evs[before + 1];
  EXPECT_EQ(keys_in_file_order(p, before), (std::vector<std::string>{"ev", "id", "ms_since_spawn", "name", "t"}));
  EXPECT_EQ(c0["ev"], "contact");
  EXPECT_EQ(c0["id"], me.actor_id);  // the attacker first
  EXPECT_EQ(c0["ms_since_spawn"], 250);
  EXPECT_EQ(c1["id"], bot.actor_id);
  const Json& k = evs[before + 2];
  EXPECT_EQ(keys_in_file_order(p, before + 2),
            (std::vector<std::string>{"dist_m", "ev", "head", "killer", "killer_bot", "killer_id", "t", "ttk_ms",
                                      "victim", "victim_alive_s", "victim_bot", "victim_id", "victim_spawn_idx",
                                      "weapon"}));
  EXPECT_EQ(k["ev"], "kill");
  // The position passed with the shots, z = -12, lies 12 m from the bot's place at the origin.
  EXPECT_EQ(k["dist_m"], 12.0);
  EXPECT_EQ(k["head"], true);
  EXPECT_EQ(k["killer"], me.actor_name);
  EXPECT_EQ(k["killer_bot"], false);
  EXPECT_EQ(k["killer_id"], me.actor_id);
  // Counted from the first hit on the victim to the fatal one, not from the spawn; victim_alive_s
  // covers the whole 0.25 + 0.5 s.
  EXPECT_EQ(k["ttk_ms"], 500);
  EXPECT_EQ(k["victim"], bot.actor_name);
  EXPECT_EQ(k["victim_alive_s"], 0.75);
  EXPECT_EQ(k["victim_bot"], true);
  EXPECT_EQ(k["victim_spawn_idx"], bot.spawn_idx);
  EXPECT_EQ(k["weapon"], "KARN-7");
  EXPECT_EQ(k["t"], match->now);

  // A grenade suicide: a kill without killer, logged as world damage.
  match->apply_damage(me, &me, 150.0f, 1, Match::W_NADE, me.feet());
  // Reassigning the vector destroys the elements that c0, c1 and k refer to, so checks through
  // those references must stay above this line.
  evs = read_events(p);
  // Without a killer the record has no dist_m, head, killer_bot, ttk_ms or victim_bot, nine keys
  // instead of fourteen.
  EXPECT_EQ(keys_in_file_order(p, evs.size() - 1),
            (std::vector<std::string>{"ev", "killer", "killer_id", "t", "victim", "victim_alive_s", "victim_id",
                                      "victim_spawn_idx", "weapon"}));
  EXPECT_EQ(evs.back()["killer"], "");
  EXPECT_EQ(evs.back()["killer_id"], -1);
  EXPECT_EQ(evs.back()["weapon"], "WORLD");
  // The feed keeps the grenade's own name although the telemetry line says WORLD.
  EXPECT_EQ(match->feed.back().w, "FRAG");

  // The suicide leaves all three tallies as the kill before it left them: one weapon kill, one
  // time to kill and a contact time for each side.
  EXPECT_EQ(match->m_weapon_kills, (std::map<std::string, int64_t>{{"KARN-7", 1}}));
  EXPECT_EQ(match->m_ttk, (std::map<std::string, std::vector<int64_t>>{{"KARN-7", {500}}}));
  EXPECT_EQ(match->m_contact, (std::vector<int64_t>{250, 250}));
}

TEST_F(MatchTelemetry, SummaryFigures) {
  offline_play("tdm", 1);
  // Nobody hurt, nobody killed.
  Value s = match->pillar_summary();
  EXPECT_EQ(s.get("kill_share_pct_by_weapon"), Value::map());
  EXPECT_EQ(s.get("median_ttk_ms_by_weapon"), Value::map());
  // With no samples the median is -1, which can't be mistaken for a real time; the percentage
  // below falls back to 0 rather than dividing by zero.
  EXPECT_EQ(s.get("median_spawn_to_contact_ms").as_int(), -1);
  EXPECT_EQ(s.get("spawn_points_median_life_under_3s"), Value::array());
  EXPECT_DOUBLE_EQ(s.get("streaks_by_below_avg_killers_pct").as_float(), 0.0);
  EXPECT_EQ(s.get("streaks_total").as_int(), 0);

  // The tallies are planted directly, so the summary is checked without playing. Two of three
  // kills give 66.7 percent and one gives 33.3.
  match->m_weapon_kills = {{"KARN-7", 2}, {"KNIFE", 1}};
  // Sorted these are 100, 400, 700, 900; index 4 / 2 = 2 picks 700, with no averaging of the
  // middle pair.
  match->m_ttk = {{"KARN-7", {400, 900, 100, 700}}};
  match->m_contact = {300, 100, 200};
  // 1, 2, 10, 2.5 s: median 2.5 (the upper middle), flagged; 9 has only two lives.
  match->m_spawn_life = {{4, {1.0, 2.0, 10.0, 2.5}}, {9, {0.5, 0.5}}, {12, {3.0, 3.0, 3.0}}, {1, {1.0, 1.0, 1.0}}};
  // The flagged points come out in this order, not by key: 4 before 1. Point 12 has a median of
  // exactly 3.0, which is not under 3, so it stays out.
  match->m_spawn_order = {12, 9, 4, 1};
  // The first number is the total of streaks, the second those by below-average killers: 1 of 3 is
  // 33.3 percent.
  match->m_streaks = {3, 1};
  match->team_scores = {7, 4};
  // Duration is the 600 s match length less the time left, here 123.44, reported as 123.4.
  match->time_left = 600.0 - 123.44;
  s = match->pillar_summary();
  const Value share = s.get("kill_share_pct_by_weapon");
  ASSERT_EQ(share.size(), 2u);
  EXPECT_NEAR(share.get("KARN-7").as_float(), 66.7, 1e-9);
  EXPECT_NEAR(share.get("KNIFE").as_float(), 33.3, 1e-9);
  EXPECT_EQ(s.get("median_ttk_ms_by_weapon"), Value::map({{"KARN-7", 700}}));
  EXPECT_EQ(s.get("median_spawn_to_contact_ms").as_int(), 200);
  EXPECT_EQ(s.get("spawn_points_median_life_under_3s"), Value::array({4, 1}));
  EXPECT_NEAR(s.get("streaks_by_below_avg_killers_pct").as_float(), 33.3, 1e-9);
  EXPECT_EQ(s.get("streaks_total").as_int(), 3);
  EXPECT_EQ(s.get("scores"), Value::array({7, 4}));
  EXPECT_NEAR(s.get("duration_s").as_float(), 123.4, 1e-9);
  EXPECT_EQ(s.get("winner_team").as_int(), -1);  // not decided yet

  EXPECT_EQ(Match::median(std::vector<int64_t>{}), -1);
  EXPECT_EQ(Match::median(std::vector<int64_t>{5}), 5);
  EXPECT_EQ(Match::median(std::vector<int64_t>{9, 1}), 9);
  EXPECT_EQ(Match::median(std::vector<int64_t>{3, 9, 1}), 3);
}

TEST_F(MatchTelemetry, PillarsLineInServerAndDiagnosticRunsOnly) {
  struct Case {
    const char* name;
    std::string net;
    std::string test_mode;
    bool printed;
  };
  const Case cases[] = {
      {"offline", "off", "", false},
      {"offline diagnostic run", "off", "bots", true},
      {"server", "server", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework calls these two once around the whole test body. Tearing down first and
    // setting up again gives each case a fresh match and keeps the calls paired.
    TearDown();
    SetUp();
    G::test_mode = c.test_mode;
    if (c.net == "server") server_play("tdm", {0, 1});
    else offline_play("tdm", 1);
    ASSERT_TRUE(match->telemetry.is_open());
    const fs::path p = match->telemetry.path();
    // Capturing starts after the match does, because the check below wants the PILLARS text at the
    // very beginning of the output.
    std::ostringstream& out = capture();
    match->team_scores = {3, 1};
    match->_finish();
    const std::vector<Json> evs = read_events(p);
    ASSERT_FALSE(evs.empty());
    const Json& end = evs.back();
    EXPECT_EQ(end["ev"], "match_end");
    EXPECT_EQ(end["winner_team"], 0);
    EXPECT_EQ(end["scores"], Json::array({3, 1}));
    EXPECT_TRUE(end.contains("t"));
    const std::string text = out.str();
    if (!c.printed) {
      EXPECT_EQ(text.find("PILLARS "), std::string::npos);
      continue;
    }
    ASSERT_EQ(text.rfind("PILLARS ", 0), 0u) << text;
    // The prefix is 8 characters long; what follows up to the line break is the JSON object.
    const std::string json = text.substr(8, text.find('\n') - 8);
    EXPECT_EQ(Json::parse(json), end);  // the same object, "t" included
  }

  // Without a file the console line lacks "t".
  TearDown();
  SetUp();
  G::test_mode = "bots";
  offline_play("tdm", 1);
  // Ending the match must still print the summary when the file is already closed.
  match->_tele_close();
  std::ostringstream& out = capture();
  match->_finish();
  const std::string text = out.str();
  ASSERT_EQ(text.rfind("PILLARS ", 0), 0u);
  const Json j = Json::parse(text.substr(8, text.find('\n') - 8));
  EXPECT_FALSE(j.contains("t"));
  EXPECT_EQ(j["ev"], "match_end");
}

TEST_F(MatchTelemetry, NewFileEveryStartAndNoneWithoutAuthority) {
  server_play("ffa", {0, 0});
  // A copy is needed, since the same telemetry object holds another path after the restart.
  const fs::path first = match->telemetry.path();
  ASSERT_FALSE(first.empty());
  // A leftover figure that the next start has to clear.
  match->m_contact = {5};
  const size_t lines = read_events(first).size();
  match->_finish();
  // The bound of 682 steps makes a match that never restarts fail at the assertion below instead
  // of hanging the run.
  for (int i = 0; i < 62 * 11 && match->state != "warmup"; ++i) steps(1);  // end screen, lobby, next start
  ASSERT_EQ(match->state, "warmup");
  const fs::path second = match->telemetry.path();
  EXPECT_NE(second, first);
  EXPECT_TRUE(match->m_contact.empty());
  EXPECT_EQ(read_events(first).size(), lines + 1);  // the old file ends with its summary
  EXPECT_EQ(read_events(first).back()["ev"], "match_end");
  EXPECT_EQ(read_events(second).front()["ev"], "match_start");

  TearDown();
  SetUp();
  start(Value::map({{"net", "client"}}));
  EXPECT_FALSE(match->telemetry.is_open());

  TearDown();
  SetUp();
  // Offline with a bot would normally write a file; this test mode alone turns it off.
  G::test_mode = "menu";
  start(Value::map({{"bots", 1}}));
  EXPECT_FALSE(match->telemetry.is_open());
}

}  // namespace
}  // namespace quorl::test
