// A headless offline match on the freight arena, stepped in lockstep with
// scripted commands for all twelve actors: warm-up, play with deaths and
// respawns, the end. Run twice from the same seeds it gives the same poses.
#include "arena/arena_map.h"
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/world3d.h"
#include "support/arena_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace quorl {
namespace {

// Writes every actor's commands before the match steps, as the diagnostic
// runner would: walking figures that turn, sprint, jump and crouch.
class Script : public Node {
 public:
  explicit Script(Match* m) : Node("Script"), _m(m) { set_physics_priority(-8); }
  int64_t t = 0;

 protected:
  void _physics_process(double) override {
    Match* m = _m.get();
    if (!m) return;
    ++t;
    for (Actor* a : m->actor_list) {
      const int64_t k = a->actor_id;
      const float phase = static_cast<float>(t + 37 * k) / 60.0f;
      a->c_move = Vec2(0.4f * std::sin(phase * 0.7f), 1.0f);
      if (glm::length(a->c_move) > 1.0f) a->c_move = glm::normalize(a->c_move);
      a->yaw = wrap_angle(a->yaw + 0.015f * static_cast<float>((k % 3) - 1) + 0.004f);
      a->c_sprint = (t / 120 + k) % 2 == 0;
      if ((t + 11 * k) % 97 == 0) a->c_jump = true;
      if ((t + 5 * k) % 331 == 0) a->c_stance_tap = true;
    }
  }

 private:
  NodeRef<Match> _m;
};

struct MatchRun {
  std::vector<float> trace;  // feet points of everyone once a second
  int steps_to_play = -1;
  int steps_to_end = -1;
  int deaths = 0;
  int respawns_on_table = 0;
  bool finite = true;
  bool stayed_inside = true;
};

MatchRun run_match(double play_seconds) {
  G::reset();
  G::rng.set_seed(77);
  MatchRun r;
  SceneTree tree;
  ArenaMap* arena = build_arena(tree, "freight");
  Match* match = start_match(*arena, Value::map({{"mode", "tdm"}, {"bots", 11}, {"local_players", 1}, {"net", "off"}}));
  EXPECT_EQ(match->actor_list.size(), 12u);
  match->time_left = play_seconds;  // shortened; the mode would play ten minutes
  // The script is the only writer of commands: the bots' brains are let go.
  for (Actor* a : match->actor_list) a->brain.reset();
  tree.root()->add_child(std::make_unique<Script>(match));

  const Vec3 lo = arena->bounds.position - Vec3(2.0f, 2.0f, 2.0f);
  const Vec3 hi = arena->bounds.end() + Vec3(2.0f, 30.0f, 2.0f);
  std::vector<int> deaths_before(match->actor_list.size(), 0);
  for (int i = 1; i <= 60 * 60 && match->state != "end"; ++i) {
    const std::string before = match->state;
    std::vector<bool> was_alive;
    for (const Actor* a : match->actor_list) was_alive.push_back(a->alive);
    // In play, one bot a few seconds in falls out of the world's rules.
    if (match->state == "play" && i == r.steps_to_play + 180) match->rescue(*match->actor_list[5]);
    tree.step_lockstep();
    if (before == "warmup" && match->state == "play") r.steps_to_play = i;
    if (match->state == "end") r.steps_to_end = i;
    for (size_t k = 0; k < match->actor_list.size(); ++k) {
      const Actor* a = match->actor_list[k];
      const Vec3 p = a->feet();
      if (!is_finite(p)) r.finite = false;
      if (p.x < lo.x || p.z < lo.z || p.x > hi.x || p.z > hi.z || p.y < lo.y || p.y > hi.y) r.stayed_inside = false;
      if (!was_alive[k] && a->alive && a->spawn_idx >= 0) ++r.respawns_on_table;
    }
    if (i % 60 == 0)
      for (const Actor* a : match->actor_list) {
        const Vec3 p = a->feet();
        r.trace.insert(r.trace.end(), {p.x, p.y, p.z});
      }
  }
  for (const Actor* a : match->actor_list) r.deaths += a->deaths;
  EXPECT_EQ(match->state, "end");
  EXPECT_EQ(match->winner_team, -1);  // nobody scores without weapons: a draw
  return r;
}

TEST(MatchFreight, OfflineMatchFromWarmupToEndInLockstep) {
  const double play = 12.0;
  MatchRun a = run_match(play);
  EXPECT_NEAR(a.steps_to_play, 210, 1);
  EXPECT_NEAR(a.steps_to_end - a.steps_to_play, static_cast<int>(play * 60), 1);
  EXPECT_TRUE(a.finite);
  EXPECT_TRUE(a.stayed_inside);
  EXPECT_GE(a.deaths, 1);             // the rescued bot
  EXPECT_GE(a.respawns_on_table, 1);  // and its respawn 4 s later, on a table point
  ASSERT_FALSE(a.trace.empty());
  // Everyone walked: each actor got at least 5 m from where it first stood.
  const size_t per_sample = 3 * 12;
  for (size_t k = 0; k < 12; ++k) {
    float far = 0.0f;
    const Vec3 first(a.trace[3 * k], a.trace[3 * k + 1], a.trace[3 * k + 2]);
    for (size_t s = 0; s + per_sample <= a.trace.size(); s += per_sample) {
      const Vec3 p(a.trace[s + 3 * k], a.trace[s + 3 * k + 1], a.trace[s + 3 * k + 2]);
      far = std::max(far, glm::distance(p, first));
    }
    EXPECT_GT(far, 5.0f) << "actor " << k;
  }

  MatchRun b = run_match(play);
  ASSERT_EQ(a.trace.size(), b.trace.size());
  EXPECT_EQ(std::memcmp(a.trace.data(), b.trace.data(), a.trace.size() * sizeof(float)), 0);
  G::reset();
}

}  // namespace
}  // namespace quorl
