// Matches set up for shooting: a server match of remote humans (no bots,
// nothing moves unless a test moves it), or an offline match with local
// views that record the combat notices.
#pragma once

#include "core/api/fx_api.h"
#include "core/match/match_fixture.h"
#include "support/temp_data_home.h"

#include <filesystem>
#include <string>

namespace quorl::test {

inline std::filesystem::path telemetry_dir() { return TempDataHome::dir() / "quorl" / "telemetry"; }

class CombatView : public Node, public PlayerViewApi {
 public:
  CombatView() : Node("PlayerView") {}
  void on_damage(const Vec3&, float dmg) override { calls.push_back("damage " + std::to_string(int(dmg))); }
  void on_hit_confirm(bool kill, bool head) override {
    calls.push_back(std::string("hit") + (kill ? " kill" : "") + (head ? " head" : ""));
  }
  void on_kill(const Actor& victim, bool head, int wi) override {
    calls.push_back("kill " + victim.actor_name + (head ? " head " : " ") + std::to_string(wi));
  }
  void set_backrooms(bool on) override { calls.push_back(on ? "backrooms on" : "backrooms off"); }
  std::vector<std::string> calls;
};

class RecordingFx : public Node, public FxApi {
 public:
  RecordingFx() : Node("Fx") {}
  void impact(const Vec3&, const Vec3&) override { calls.push_back("impact"); }
  void blood(const Vec3&, const Vec3&) override { calls.push_back("blood"); }
  void tracer(const Vec3&, const Vec3&) override { calls.push_back("tracer"); }
  void casing(const Vec3&, const Vec3&, bool large) override { calls.push_back(large ? "casing large" : "casing"); }
  void muzzle_smoke(const Vec3&) override { calls.push_back("smoke"); }
  void flash(const Vec3&, float) override { calls.push_back("flash"); }
  std::vector<std::string> calls;
};

class CombatTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    combat_views.clear();
    Match::hooks.make_view = [this](Match&, Actor*, int, int) {
      auto v = std::make_unique<CombatView>();
      combat_views.push_back(v.get());
      return v;
    };
    Match::hooks.place_view = [](Node&, const ViewRect&) {};
    Match::hooks.make_fx = [this](Match&) {
      auto f = std::make_unique<RecordingFx>();
      fx = f.get();
      return f;
    };
  }

  // A server match in play with remote humans of the given teams (peers 2,
  // 3, ...), all alive, unprotected and standing still.
  Match* server_play(const std::string& mode, const std::vector<int>& teams) {
    start(Value::map({{"net", "server"}, {"mode", mode}, {"fill_bots", false}, {"min_players", 1}}));
    int64_t peer = 2;
    for (int t : teams) {
      const int64_t aid = match->_take_id();
      match->_make_actor(aid, "H" + std::to_string(aid), t, Actor::Ctl::INPUT, false, G::loadout(), peer++);
    }
    steps(1);  // the lobby starts the match and spawns everyone
    play_now();
    return match;
  }

  // An offline match (one local player with a view, then bots) in play.
  Match* offline_play(const std::string& mode, int bots) {
    start(Value::map({{"mode", mode}, {"bots", bots}}));
    play_now();
    return match;
  }

  void play_now() {
    match->_set_state("play");
    for (Actor* a : match->actor_list) {
      a->spawn_protect = 0.0f;
      a->hp = 100.0f;
    }
    match->outbox.clear();
  }

  Actor& actor(size_t i) { return *match->actor_list.at(i); }

  // Puts an actor somewhere, facing `yaw`, in `stance`, with no history.
  static void place(Actor& a, const Vec3& at, float yaw = 0.0f, G::Stance st = G::Stance::STAND) {
    a.teleport(at);
    a.yaw = yaw;
    a.pitch = 0.0f;
    a.stance = st;
    a.hist.clear();
  }

  // Parks everyone far apart so that only the actors a test places matter.
  void park_all() {
    float x = -30.0f;
    for (Actor* a : match->actor_list) {
      place(*a, Vec3(x, 0.1f, 25.0f));
      x += 3.0f;
    }
  }

  std::vector<CombatView*> combat_views;
  RecordingFx* fx = nullptr;
};

}  // namespace quorl::test
