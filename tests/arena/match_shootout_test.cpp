// A scripted headless firefight on the freight arena: two against two at
// fixed posts, aiming down sights at the nearest enemy and holding the
// trigger, until the shortened match ends. The telemetry file it writes
// parses back line by line into the events the match saw, and the "PILLARS "
// line repeats the file's summary.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/io/console.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorl {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Writes the commands of every actor before the match steps: a fresh life
// goes to its team's post, then aims at the nearest living enemy's chest
// and fires, reloading when empty.
class Shootout : public Node {
 public:
  explicit Shootout(Match* m) : Node("Script"), _m(m) { set_physics_priority(-8); }

 protected:
  void _physics_process(double) override {
    Match* m = _m.get();
    if (!m) return;
    std::map<int, int> slot_of_team;
    for (Actor* a : m->actor_list) {
      const int slot = slot_of_team[a->team]++;
      a->c_fire = false;
      if (!a->alive || m->state != "play") continue;
      if (_placed[a->actor_id] != a->spawn_time) {
        _placed[a->actor_id] = a->spawn_time;
        // The duel posts of this arena face each other across open ground.
        a->teleport(Vec3(a->team == 0 ? -12.0f : 12.0f, 0.1f, 10.5f + 1.5f * static_cast<float>(slot)));
      }
      const Actor* target = nullptr;
      float best = 1e9f;
      for (const Actor* e : m->actor_list)
        if (e->alive && !e->in_backrooms && m->are_enemies(*a, *e) && glm::distance(a->feet(), e->feet()) < best) {
          best = glm::distance(a->feet(), e->feet());
          target = e;
        }
      if (!target) continue;
      const Vec3 d = target->feet() + Vec3(0.0f, 1.2f, 0.0f) - a->eye_pos();
      a->yaw = std::atan2(-d.x, -d.z);
      a->pitch = std::asin(clampf(d.y / std::max(glm::length(d), 0.01f), -1.0f, 1.0f));
      a->c_ads = true;
      a->c_fire = true;
      if (a->cur().mag == 0) a->c_reload = true;
    }
  }

 private:
  NodeRef<Match> _m;
  std::map<int64_t, double> _placed;  // actor id -> spawn time of the placed life
};

class MatchShootout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorl_shootout_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    home = tmpl;
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_home = old;
    had_home = old != nullptr;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  }
  void TearDown() override {
    Console::stdout_console().set_stream(std::cout);
    if (had_home) ::setenv("XDG_DATA_HOME", old_home.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(home, ec);
    G::reset();
  }
  fs::path home;
  std::string old_home;
  bool had_home = false;
};

TEST_F(MatchShootout, TelemetryOfAFirefightParsesBack) {
  G::reset();
  G::rng.set_seed(4242);
  G::test_mode = "play";  // a diagnostic run prints the summary
  std::ostringstream console;
  Console::stdout_console().set_stream(console);

  SceneTree tree;
  ArenaMap* arena = build_arena(tree, "freight");
  Match* match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 3}, {"local_players", 1}, {"net", "off"}}));
  ASSERT_EQ(match->actor_list.size(), 4u);
  ASSERT_TRUE(match->telemetry.is_open());
  const fs::path file = match->telemetry.path();
  match->time_left = 25.0;
  for (Actor* a : match->actor_list) {
    a->brain.reset();  // the script alone commands
    a->loadout = Value::map({{"primary", "karn7"}, {"secondary", "p5"}, {"perk", "none"}, {"cls", "ASSAULT"}});
    a->reset_weapons();
  }
  tree.root()->add_child(std::make_unique<Shootout>(match));

  for (int i = 0; i < 60 * 40 && match->state != "end"; ++i) tree.step_lockstep();
  ASSERT_EQ(match->state, "end");

  int kills = 0;
  int deaths = 0;
  std::map<int64_t, std::string> names;
  for (const Actor* a : match->actor_list) {
    kills += a->kills;
    deaths += a->deaths;
    names[a->actor_id] = a->actor_name;
  }
  ASSERT_GE(kills, 2) << "the firefight produced too few kills to judge";

  // Every line parses; events in the order the match saw them.
  std::ifstream in(file);
  std::vector<Json> evs;
  for (std::string line; std::getline(in, line);) {
    ASSERT_NO_THROW(evs.push_back(Json::parse(line))) << line;
  }
  ASSERT_GE(evs.size(), 3u);
  EXPECT_EQ(evs.front()["ev"], "match_start");
  EXPECT_EQ(evs.front()["players"], 4);
  EXPECT_EQ(evs.back()["ev"], "match_end");

  std::map<std::string, int> count;
  int kill_lines_with_killer = 0;
  double last_t = -1.0;
  for (const Json& e : evs) {
    ASSERT_TRUE(e.contains("ev") && e.contains("t")) << e.dump();
    const std::string ev = e["ev"];
    ++count[ev];
    EXPECT_GE(e["t"].get<double>(), last_t) << e.dump();
    last_t = e["t"].get<double>();
    if (ev == "kill" && e["killer_id"] != -1) {
      ++kill_lines_with_killer;
      EXPECT_EQ(names.at(e["killer_id"].get<int64_t>()), e["killer"]);
      EXPECT_EQ(names.at(e["victim_id"].get<int64_t>()), e["victim"]);
      EXPECT_NE(e["killer_id"], e["victim_id"]);
      EXPECT_TRUE(e["weapon"] == "KARN-7" || e["weapon"] == "P5") << e.dump();
      EXPECT_GT(e["dist_m"].get<double>(), 10.0);
      EXPECT_GE(e["ttk_ms"].get<int64_t>(), 0);
    }
    if (ev == "spawn") {
      EXPECT_TRUE(names.count(e["id"].get<int64_t>())) << e.dump();
    }
  }
  EXPECT_EQ(count["match_start"], 1);
  EXPECT_EQ(count["match_end"], 1);
  EXPECT_EQ(count["kill"], deaths);
  EXPECT_EQ(kill_lines_with_killer, kills);
  // the start, then a respawn for each death but those too near the end
  EXPECT_GE(count["spawn"], 4);
  EXPECT_LE(count["spawn"], 4 + deaths);
  EXPECT_GE(count["contact"], 2);
  EXPECT_EQ(count["streak"], 0);

  const Json& end = evs.back();
  EXPECT_EQ(end["scores"], Json::array({match->team_scores[0], match->team_scores[1]}));
  EXPECT_EQ(end["winner_team"], match->winner_team);
  double share = 0.0;
  for (const auto& [label, pct] : end["kill_share_pct_by_weapon"].items()) share += pct.get<double>();
  EXPECT_NEAR(share, 100.0, 0.2);
  EXPECT_GE(end["median_spawn_to_contact_ms"].get<int64_t>(), 0);
  EXPECT_FALSE(end["median_ttk_ms_by_weapon"].empty());
  EXPECT_NEAR(end["duration_s"].get<double>(), 600.0 - match->time_left, 0.051);

  // The console line is the same summary.
  const std::string text = console.str();
  const size_t at = text.find("PILLARS ");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t stop = text.find('\n', at);
  EXPECT_EQ(Json::parse(text.substr(at + 8, stop - at - 8)), end);
}

}  // namespace
}  // namespace quorl
