// Bots alone on freight: offline matches of twelve bots in every mode, run
// in lockstep from warm-up to their end. The bots must walk, fight on both
// sides, stay inside the arena with finite poses and commands, and the match
// must leave its telemetry file behind. Across the modes the bots must also
// call scorestreaks and kill with grenades, artillery and sentries.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/match/combat_fixture.h"
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorl {
namespace {

// The text value of `key` in a telemetry line, or "" without it.
std::string text_of(const std::string& line, const std::string& key) {
  const std::string open = "\"" + key + "\":\"";
  const size_t at = line.find(open);
  if (at == std::string::npos) return "";
  const size_t from = at + open.size();
  return line.substr(from, line.find('"', from) - from);
}

struct SoakRun {
  bool ended = false;
  bool finite = true;
  bool inside = true;
  int bots = 0;
  int walkers = 0;             // bots that got 10 m from where they first stood
  std::array<int, 2> team_kills{0, 0};
  int killers = 0;             // actors with at least one kill
  int shots = 0;               // actors that ever fired
  int steps = 0;
  std::map<std::string, int> tele_events;
  std::map<std::string, int> kills_by;  // kill lines by their "weapon"
  std::map<std::string, int> streaks;   // streak lines by their "streak"
  std::string first_fault;
};

// `strong` bots (the first in the roster) get the hard brain whatever the
// match's difficulty.
SoakRun soak(const std::string& mode, int64_t difficulty = 2, int strong = 0) {
  G::reset();
  G::rng.set_seed(4242);
  G::test_mode = "spectate";  // no local player: the bots take its place
  SoakRun r;
  SceneTree tree;
  ArenaMap* arena = build_arena(tree, "freight");
  Match* match =
      start_match(*arena, Value::map({{"mode", mode}, {"bots", 11}, {"local_players", 1}, {"net", "off"}, {"difficulty", difficulty}}));
  for (int i = 0; i < strong && i < static_cast<int>(match->actor_list.size()); ++i) {
    Actor* a = match->actor_list[static_cast<size_t>(i)];
    if (Node* old = a->brain.get()) old->queue_free();
    a->brain = a->add_child(std::make_unique<BotBrain>(*a, *match, 2));
  }
  for (const Actor* a : match->actor_list) r.bots += a->is_bot && a->brain.get() ? 1 : 0;
  const std::filesystem::path tele = match->telemetry.path();

  const Vec3 lo = arena->bounds.position - Vec3(1.0f, 1.0f, 1.0f);
  const Vec3 hi = arena->bounds.end() + Vec3(1.0f, 20.0f, 1.0f);
  std::vector<Vec3> first(match->actor_list.size(), Vec3(NAN));
  std::vector<float> far(match->actor_list.size(), 0.0f);
  std::set<int64_t> fired;
  // the whole match: warm-up and the mode's clock, unless a kill limit ends it first
  const int max_steps = static_cast<int>((match->time_left + 10.0) * 60.0);
  for (int i = 0; i < max_steps && match->state != "end"; ++i) {
    tree.step_lockstep();
    ++r.steps;
    for (size_t k = 0; k < match->actor_list.size(); ++k) {
      const Actor* a = match->actor_list[k];
      const Vec3 p = a->feet();
      const bool ok = is_finite(p) && std::isfinite(a->yaw) && std::isfinite(a->pitch) &&
                      std::isfinite(a->c_move.x) && std::isfinite(a->c_move.y) && glm::length(a->c_move) <= 1.0001f;
      if (!ok && r.finite) {
        r.finite = false;
        r.first_fault = a->actor_name + " not finite at step " + std::to_string(i);
      }
      const bool in = p.x >= lo.x && p.z >= lo.z && p.x <= hi.x && p.z <= hi.z && p.y >= lo.y && p.y <= hi.y;
      if (!in && r.inside) {
        r.inside = false;
        r.first_fault = a->actor_name + " left the arena at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                        ", " + std::to_string(p.z) + ") at step " + std::to_string(i);
      }
      if (match->state != "play" || !a->alive) continue;
      if (!is_finite(first[k])) first[k] = p;
      far[k] = std::max(far[k], glm::distance(p, first[k]));
      if (a->last_fire_time > 0.0) fired.insert(a->actor_id);
    }
  }
  r.ended = match->state == "end";
  for (size_t k = 0; k < match->actor_list.size(); ++k) {
    const Actor* a = match->actor_list[k];
    if (far[k] > 10.0f) ++r.walkers;
    if (a->kills > 0) ++r.killers;
    r.team_kills[static_cast<size_t>(a->team == 1 ? 1 : 0)] += a->kills;
  }
  r.shots = static_cast<int>(fired.size());
  std::ifstream in(tele);
  std::string line;
  while (std::getline(in, line)) {
    const std::string ev = text_of(line, "ev");
    if (ev.empty()) continue;
    r.tele_events[ev] += 1;
    if (ev == "kill") r.kills_by[text_of(line, "weapon")] += 1;
    if (ev == "streak") r.streaks[text_of(line, "streak")] += 1;
  }
  G::reset();
  return r;
}

// Each mode is played once and shared by the tests that read it.
const SoakRun& soak_of(const std::string& mode) {
  static std::map<std::string, SoakRun> runs;
  auto it = runs.find(mode);
  if (it == runs.end()) it = runs.emplace(mode, soak(mode)).first;
  return it->second;
}

const std::vector<std::string> MODES = {"tdm", "ffa", "gun"};

class BotSoak : public ::testing::TestWithParam<std::string> {};

TEST_P(BotSoak, TwelveBotsPlayAMatchToItsEnd) {
  SoakRun r = soak_of(GetParam());
  std::printf("soak %s: steps %d, walkers %d, fired %d, kills %d/%d, killers %d, kill lines %d\n", GetParam().c_str(),
              r.steps, r.walkers, r.shots, r.team_kills[0], r.team_kills[1], r.killers, r.tele_events["kill"]);
  EXPECT_EQ(r.bots, 12);
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.finite) << r.first_fault;
  EXPECT_TRUE(r.inside) << r.first_fault;
  EXPECT_GE(r.walkers, 10) << "bots that walked";
  EXPECT_GE(r.shots, 8) << "bots that fired";
  if (GetParam() == "tdm") {
    EXPECT_GT(r.team_kills[0], 0);
    EXPECT_GT(r.team_kills[1], 0);
  }
  EXPECT_GE(r.killers, 4) << "actors with a kill";
  EXPECT_EQ(r.tele_events.count("match_start"), 1u);
  EXPECT_EQ(r.tele_events.count("match_end"), 1u);
  EXPECT_GE(r.tele_events["spawn"], 12);
  EXPECT_GE(r.tele_events["kill"], 4);
  EXPECT_GE(r.tele_events["contact"], 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, BotSoak, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(BotSoakEquipment, StreaksAndEquipmentKillAcrossTheModes) {
  std::map<std::string, int> kills_by;
  std::map<std::string, int> streaks;
  int streak_lines = 0;
  // The hard matches, and one hard bot among easy ones: only a bot that
  // outplays the rest lives long enough for a sentry (800 points in a life).
  static const SoakRun strong = soak("tdm", 0, 1);
  std::vector<std::pair<std::string, const SoakRun*>> runs;
  for (const std::string& mode : MODES) runs.emplace_back(mode, &soak_of(mode));
  runs.emplace_back("tdm, one hard bot", &strong);
  EXPECT_TRUE(strong.ended);
  EXPECT_TRUE(strong.finite && strong.inside) << strong.first_fault;
  for (const auto& [mode, run] : runs) {
    const SoakRun& r = *run;
    auto n = [](const std::map<std::string, int>& m, const char* k) { return m.count(k) ? m.at(k) : 0; };
    std::printf("soak %s: kills FRAG %d, ARTILLERY %d, SENTRY %d, WORLD %d; streaks recon %d, artillery %d, sentry %d\n",
                mode.c_str(), n(r.kills_by, "FRAG"), n(r.kills_by, "ARTILLERY"), n(r.kills_by, "SENTRY"),
                n(r.kills_by, "WORLD"), n(r.streaks, "recon"), n(r.streaks, "artillery"), n(r.streaks, "sentry"));
    for (const auto& [w, k] : r.kills_by) kills_by[w] += k;
    for (const auto& [id, k] : r.streaks) streaks[id] += k;
    streak_lines += r.tele_events.count("streak") ? r.tele_events.at("streak") : 0;
  }
  EXPECT_GE(kills_by["FRAG"], 1) << "grenade kills";
  EXPECT_GE(kills_by["ARTILLERY"], 1) << "artillery kills";
  EXPECT_GE(kills_by["SENTRY"], 1) << "sentry kills";
  EXPECT_GE(streak_lines, 1) << "streak lines";
  EXPECT_GE(streaks["recon"], 1);
  EXPECT_GE(streaks["artillery"], 1);
  EXPECT_GE(streaks["sentry"], 1);
}

}  // namespace
}  // namespace quorl
