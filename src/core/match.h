// Match: one match with its rules, roster and player views. Made by the shell
// (offline and client matches) and by the server host (its own server match),
// each time with a configuration dictionary; it sets itself up when added.
//
// The authoritative roles ("off", "server") run the states lobby / warmup /
// play / end, spawn and respawn actors, regenerate health and decide the
// winner; a client mirrors them from the server's events and only counts its
// clocks down. Its fixed step runs at priority -5: after the player views and
// the diagnostic runner, before the exploration driver and the actors.
//
// Files: match_roster.cpp (setup, removal, roster, views), match_states.cpp
// (fixed step, states, end), match_spawn.cpp (spawn choice, respawn),
// match_damage.cpp (damage, minimal until scoring lands).
#pragma once

#include "core/actor.h"
#include "core/actor_host.h"
#include "core/arena_api.h"
#include "core/backrooms.h"
#include "core/match_config.h"
#include "core/match_hooks.h"
#include "engine/core/value.h"
#include "engine/math/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace quorl {


// Where an actor should appear: feet point, yaw facing the origin, spawn
// number (side * 8 + index of a table point, -1 for any other point).
struct SpawnPick {
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  int number = -1;
};

class Match : public Node, public ActorHost {
 public:
  static constexpr int MAX_HUMANS = 12;
  static constexpr int MAX_LOCAL_PLAYERS = static_cast<int>(MatchConfig::MAX_LOCAL_PLAYERS);
  static constexpr int MAX_BOTS = static_cast<int>(MatchConfig::MAX_BOTS);
  // Ids travel in one byte in unreliable records; 255 marks a turret there.
  static constexpr int64_t MAX_ACTOR_ID = 254;
  // A released id rests this long before it is handed out again, so late
  // packets about a gone actor are not taken for a new one.
  static constexpr double ID_REST = 5.0;

  // damage sources besides weapon indices 0..15 (W_WORLD: ActorHost)
  static constexpr int W_KNIFE = 250;
  static constexpr int W_NADE = 251;
  static constexpr int W_ARTY = 252;
  static constexpr int W_SENTRY = 253;

  // timings (seconds)
  static constexpr double WARMUP_OFFLINE = 3.5;
  static constexpr double WARMUP_SERVER = 10.0;
  static constexpr double END_SHOW = 10.0;
  static constexpr float RESPAWN_DELAY = 4.0f;
  static constexpr float REPLACEMENT_RESPAWN = 1.0f;
  static constexpr double REGEN_WAIT = 5.0;
  static constexpr float REGEN_RATE = 50.0f;  // health per second
  static constexpr double ZONE_FLIP_LOCK = 12.0;

  // spawn choice
  static constexpr float SPAWN_SAFE_DIST = 15.0f;
  static constexpr float SPAWN_SIGHT_DIST = 70.0f;
  static constexpr float SPAWN_CROWD_DIST = 1.3f;
  static constexpr float SPAWN_DIST_CAP = 45.0f;

  enum class Ev : int {
    KILL, SPAWN, SCORES, STATE, ADD, REMOVE, STREAK, EXPLODE, GRENADE, DAMAGE,
    END, HITMARK, TURRET, LOADOUT, STREAK_REQ, BACKROOMS, RESET, DROP, PICKUP
  };

  // What later layers plug in (views, overlay, effects).
  inline static MatchHooks hooks;

  Match() : Node("Match") {}
  ~Match() override;

  // --- set by the creator before the match is added
  NodeRef<Node> main;    // the application shell (none in a server host's match)
  NodeRef<Node3D> map;   // the arena node
  ArenaApi arena;        // what the match reads of it
  Value cfg = Value::map();

  // --- set up when added
  MatchConfig conf;      // the typed reading of cfg
  std::string mode = "tdm";
  bool teams = true;
  int64_t limit = 0;
  double time_left = 0.0;
  std::string net_mode = "off";
  bool authority = true;
  int64_t difficulty = 1;
  bool fill_bots = true;
  int64_t min_players = 1;
  float bot_dmg = 0.7f;
  std::string room_code;

  NodeRef<Node> fx;
  NodeRef<Backrooms> backrooms;
  NodeRef<Node> view_layer;

  // --- roster: children of the match, removed only through _remove_actor
  std::map<int64_t, Actor*> actors;  // actor id -> actor
  std::vector<Actor*> actor_list;    // creation order: ties, respawns, snapshots
  std::vector<NodeRef<Node>> views;  // player views in slot order (PlayerViewApi)

  // --- clock and states
  double now = 0.0;
  int64_t tick = 0;
  std::string state = "lobby";  // "lobby", "warmup", "play", "end"
  double state_t = 0.0;         // warm-up seconds left
  double end_t = 0.0;           // seconds since the end
  int winner_team = -1;
  int64_t winner_id = -1;
  std::array<int, 2> team_scores{0, 0};
  std::array<int, 2> team_zone{0, 1};  // spawn side of team 0, of team 1

  // Events of a server's match, [kind, data] in order, for its network step
  // to send; nothing is queued in the other roles.
  std::vector<Value> outbox;

  bool is_set_up() const { return _set_up; }
  bool is_server() const { return net_mode == "server"; }

  // --- roster
  Actor* _make_actor(int64_t aid, const std::string& name, int team, Actor::Ctl ctl, bool bot, const Value& loadout,
                     int64_t peer = 1, int slot = -1);
  void _remove_actor(Actor* a);
  void _fill_bots(int total);
  void _start_match(double countdown);
  int _smaller_team() const;
  Node* _make_view(Actor* a, int slot, int n);
  void _layout_views();
  static ViewRect view_rect(int i, int n);

  bool are_enemies(const Actor& a, const Actor& b) const;
  Actor* local_actor() const;
  int humans() const;
  Actor* actor_by_id(int64_t aid) const;
  int bots() const;

  // Actor ids: the lowest of 1..254 that no actor holds and that was not
  // released in the last ID_REST seconds (then the one released longest
  // ago); 0 when all 254 are held.
  int64_t peek_id() const;
  int64_t _take_id();

  // --- states and spawning
  SpawnPick pick_spawn(Actor& a);
  int _spawn_index(const Vec3& pos) const;
  void _respawn(Actor& a);
  void _set_state(const std::string& s);
  void _finish();
  void _do_end();
  void _back_to_lobby();
  bool won_by(const Actor* a) const;

  // --- damage (minimal until kills and scoring land: health, death and the
  // respawn delay only; no points, feed, assists or end test)
  void apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from) override;
  void rescue(Actor& a) override;
  void _kill_minimal(Actor& victim, Actor* killer, int wi, bool head);

  // --- ActorHost
  bool host_authority() const override { return authority; }
  bool host_server_role() const override { return is_server(); }
  bool host_gun_game() const override { return mode == "gun"; }
  bool host_teams() const override { return teams; }
  double host_now() const override { return now; }
  std::string host_step_snd() const override;

  // The match's own generator (bot names, spawn chance); seeded at setup
  // from the process-wide one.
  Rng rng;

 protected:
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double dt) override;

 private:
  void _setup_offline();
  void _step_state(double dt);
  void _broadcast(Ev kind, Value data);
  Value _scores_payload() const;
  void _release_id(int64_t aid);
  bool _seen_from(const Actor& enemy, const Vec3& c) const;

  bool _set_up = false;
  double _flip_lock = 0.0;  // no side swap before this match time
  int _last_beep = 99;
  std::map<int64_t, double> _released;  // actor id -> match time it was freed
};

}  // namespace quorl
