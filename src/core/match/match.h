// core/match: the match and the files of its rules (roster, states, spawns,
// hits, damage, grenades, streaks, door, scoreboard, telemetry), its entry
// records and the minimal exploration driver.
//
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
// match_hits.cpp (hit-scan, knife, pose history), match_damage.cpp (damage,
// kills, points, kill feed, shot effects), match_door.cpp (the secret door
// and the exploration mode), match_scoreboard.cpp, match_telemetry.cpp
// (telemetry lines and the match summary), match_server.cpp and
// match_client.cpp (the network steps of the two online roles).
#pragma once

#include "core/actor/actor.h"
#include "core/actor/actor_host.h"
#include "core/match/announce_entry.h"
#include "core/api/arena_api.h"
#include "core/match/backrooms_api.h"
#include "core/match/drop_entry.h"
#include "core/match/grenade_entry.h"
#include "core/config/match_config.h"
#include "core/match/match_hooks.h"
#include "core/bots/nav_grid.h"
#include "core/match/strike_entry.h"
#include "core/match/telemetry.h"
#include "core/match/turret_entry.h"
#include "core/net/wire_records.h"
#include "engine/core/value.h"
#include "engine/math/rng.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorl {

class FxApi;
class NetLink;
struct EventMessage;

// Where an actor should appear: feet point, yaw facing the origin, spawn
// number (side * 8 + index of a table point, -1 for any other point).
struct SpawnPick {
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  int number = -1;
};

// An actor's pose at a past tick (lag compensation).
struct HitPose {
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  G::Stance stance = G::Stance::STAND;
};

// Where a ray enters a soldier: distance along the ray, zone 0 head, 1 body, 2 legs.
struct ZoneHit {
  float dist = 0.0f;
  int zone = 1;
};

// One line of the kill feed the HUD draws.
struct KillFeedEntry {
  double t = 0.0;  // match time of the kill
  std::string a;   // killer name, "" without killer
  Vec3 ac{1.0f};   // killer colour, white without killer
  std::string b;   // victim name
  Vec3 bc{1.0f};
  std::string w;   // weapon label
  bool head = false;
};

// One shot of a server's match for its network step to send as a fire
// message: to every client but the one of `skip_peer` (-1: to all).
struct FireOut {
  int64_t shooter = 0;
  int wi = 0;
  std::vector<Vec3> ends;
  int64_t skip_peer = -1;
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

  // hits
  static constexpr double MAX_REWIND = 12.0;  // ticks
  static constexpr size_t HISTORY = Actor::POSE_HISTORY;  // pose samples per actor
  // A client's view tick travels as ticks * 256 in 32 bits: it wraps here.
  static constexpr double VIEW_TICK_WRAP = 16777216.0;
  static constexpr float MELEE_REACH = 2.5f;
  static constexpr float MELEE_COS = 0.45f;
  static constexpr float MELEE_DAMAGE = 150.0f;
  static constexpr Vec3 TURRET_HALF{0.35f, 0.5f, 0.35f};

  // points
  static constexpr int KILL_POINTS = 100;
  static constexpr int STREAK_KILL_POINTS = 25;  // artillery and sentry kills
  static constexpr int ASSIST_POINTS = 50;
  static constexpr float ASSIST_DAMAGE = 25.0f;
  static constexpr int DRONE_POINTS = 25;
  static constexpr size_t FEED_MAX = 5;
  static constexpr double FEED_LIFE = 6.0;

  // the secret door
  static constexpr float DOOR_REACH = 2.4f;
  static constexpr float DOOR_COS = 0.6f;
  // A server takes a client's word for standing at the door within this
  // much more, for the lag between them.
  static constexpr float DOOR_LAG_SLACK = 1.0f;
  static constexpr float BACKROOMS_RETURN_PROTECT = 1.5f;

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
  NodeRef<BackroomsApi> backrooms;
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

  // Events of a server's match, in order, for its network step to send:
  // [kind, data] to every client, [kind, data, peer] to that connection only;
  // nothing is queued in the other roles.
  std::vector<Value> outbox;
  // Shots of a server's match for its network step (fire messages).
  std::vector<FireOut> fire_out;

  // --- kill feed, streak state the scoring reads
  std::vector<KillFeedEntry> feed;
  std::vector<TurretEntry> turrets;
  std::array<double, 2> recon_until{-1.0, -1.0};  // match time a team's drone runs until
  std::array<int64_t, 2> recon_owner{-1, -1};     // actor id of its last caller

  // --- telemetry: the open file and the tallies behind the match summary,
  // emptied whenever a file opens
  Telemetry telemetry;
  std::map<std::string, std::vector<int64_t>> m_ttk;  // weapon label -> times to kill (ms), gun kills
  std::map<std::string, int64_t> m_weapon_kills;      // weapon label -> kills with a killer
  std::vector<int64_t> m_contact;                     // first contacts (ms since spawn)
  std::map<int, std::vector<double>> m_spawn_life;    // spawn number -> lives (s)
  std::vector<int> m_spawn_order;                     // spawn numbers in order of their first death
  std::array<int64_t, 2> m_streaks{0, 0};             // calls, calls by below-average killers

  bool is_set_up() const { return _set_up; }
  bool is_server() const { return net_mode == "server"sv; }

  // --- roster
  Actor* _make_actor(int64_t aid, const std::string& name, int team, Actor::Ctl ctl, bool bot, const Value& loadout,
                     int64_t peer = 1, int slot = -1);
  void _remove_actor(Actor* a);
  // Drops every reference to a departed actor's id (credit, owners, targets).
  void _forget_id(int64_t aid);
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

  // --- hits (match_hits.cpp)
  Vec3 hitscan(Actor& attacker, const Vec3& origin, const Vec3& dir, const WeaponData& d, int wi) override;
  void melee(Actor& attacker) override;
  // Entry distance of the ray into an axis-aligned box (0 from inside), -1 on a miss.
  static float _ray_box(const Vec3& origin, const Vec3& dir, const Vec3& centre, const Vec3& half);
  // The ray against the hit shapes of a soldier standing at `pos`.
  static std::optional<ZoneHit> ray_hit(const Vec3& origin, const Vec3& dir, const Vec3& pos, float yaw,
                                        G::Stance stance);
  // Appends the actor's pose at `at_tick`, keeping the newest HISTORY samples.
  static void record_history(Actor& a, int64_t at_tick);
  // The actor's pose at a past tick from its history (its current pose without one).
  static HitPose rewound(const Actor& a, double t);
  // A received view tick lifted to the wrap period nearest to `server_tick`.
  static double unwrap_view_tick(double view_tick, int64_t server_tick);
  // The shooter's view tick, unwrapped and clamped to the last MAX_REWIND ticks.
  double _rewind_tick(const Actor& shooter) const;
  // Falloff damage at `dist` metres: near damage up to the first range,
  // far damage from the second, linear between.
  static float falloff_damage(const WeaponData& d, float dist);
  // Damage of one bullet into a soldier's zone: falloff, zone multiplier, bot factor.
  float shot_damage(const Actor& shooter, const WeaponData& d, float dist, int zone) const;
  // Lowers a turret's health by list position; at 0 it is removed.
  void _damage_turret(size_t i, float dmg, Actor* by);

  // --- damage, kills, points (match_damage.cpp)
  void apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from) override;
  void rescue(Actor& a) override;
  void _award(Actor& a, int pts);
  void _kill(Actor& victim, Actor* killer, int wi, bool head, const Vec3& from);
  void _kill_local(int64_t victim_id, int64_t killer_id, int wi, bool head);
  static std::string weapon_label(int wi);
  Vec3 actor_color(const Actor& a) const;
  void on_actor_fired(Actor& shooter, const std::vector<Vec3>& ends) override;
  void _fire_fx(const Vec3& muzzle, int wi, const std::vector<Vec3>& ends, bool own);
  // The match's effect pools, when they show anything.
  FxApi* fx_api() const;

  // --- the secret door (match_door.cpp)
  std::string interact_prompt(const Actor* a) const;
  void try_interact(Actor& a);
  void leave_backrooms(Actor& a);
  // A server's handling of a client's BACKROOMS event; entering is taken
  // only from an actor standing within reach of the door. True when acted on.
  bool _client_backrooms(Actor& a, bool on);

  // --- scoreboard (match_scoreboard.cpp)
  std::vector<Actor*> scoreboard() const;

  // --- telemetry (match_telemetry.cpp)
  void _tele_open();
  void tele(Value d);
  void _tele_close();
  void _tele_summary();
  Value pillar_summary() const;
  // -1 for an empty list, else the element at size / 2 of the sorted list.
  static int64_t median(std::vector<int64_t> v);
  static double median(std::vector<double> v);

  // --- ActorHost
  bool host_authority() const override { return authority; }
  bool host_server_role() const override { return is_server(); }
  bool host_gun_game() const override { return mode == "gun"sv; }
  bool host_teams() const override { return teams; }
  double host_now() const override { return now; }
  std::string host_step_snd() const override;

  // The match's own generator (bot names, spawn chance); seeded at setup
  // from the process-wide one.
  Rng rng;

  // --- navigation (match_roster.cpp builds it at setup)
  // The bots' walk graph; only an authoritative match has one, a client none.
  std::unique_ptr<NavGrid> nav;
  void _build_nav();

  // ===== equipment and scorestreaks (match_grenades.cpp, match_streaks.cpp) =====
  // Grenades in flight, ammunition boxes, artillery strikes, sentry turrets
  // (`turrets` above) and recon drones (`recon_until`, `recon_owner` above).
  // Every role keeps the lists and animates its copies; only the authority
  // decides blasts, damage, pick-ups and removals.

  // frag flight
  static constexpr float NADE_GRAVITY = 18.0f;
  static constexpr float NADE_SKIN = 0.08f;  // ray reach beyond the step, and the lift off a surface
  static constexpr float NADE_RESTITUTION = 0.42f;
  static constexpr float NADE_FLOOR_NY = 0.6f;
  static constexpr float NADE_FLOOR_KEEP = 0.7f;  // horizontal speed kept on a floor contact
  static constexpr float NADE_BOUNCE_SND = 1.5f;
  static constexpr float NADE_BLAST_LIFT = 0.15f;
  // ammunition boxes
  static constexpr float DROP_LIFE = 30.0f;
  static constexpr float DROP_RADIUS = 1.5f;
  static constexpr float DROP_HEIGHT = 1.8f;
  static constexpr float DROP_BLINK = 4.0f;
  // recon drone
  static constexpr double RECON_TIME = 30.0;
  static constexpr double RECON_SWEEP = 3.0;
  static constexpr double REVEAL_TIME = 2.2;
  // artillery strike
  static constexpr float STRIKE_DELAY = 3.0f;
  static constexpr float STRIKE_GAP = 0.22f;
  static constexpr int STRIKE_SHELLS = 9;
  static constexpr float STRIKE_RADIUS = 10.0f;
  static constexpr float SHELL_RADIUS = 5.5f;
  static constexpr float SHELL_DAMAGE = 150.0f;
  // sentry turret
  static constexpr float SENTRY_AHEAD = 1.6f;
  static constexpr float TURRET_HP = 200.0f;
  static constexpr float TURRET_LIFE = 60.0f;
  static constexpr float TURRET_MUZZLE = 0.7f;
  static constexpr float TURRET_SCAN = 0.15f;
  static constexpr float TURRET_RANGE = 28.0f;
  static constexpr float TURRET_TURN = 3.2f;  // rad/s
  static constexpr float TURRET_AIM = 0.09f;  // fires within this yaw of the target (rad)
  static constexpr float TURRET_CD = 0.125f;
  static constexpr float TURRET_SPREAD = 0.012f;
  static constexpr float TURRET_REACH = 60.0f;
  static constexpr float TURRET_DAMAGE = 18.0f;
  static constexpr float TURRET_PITCH_MIN = -0.5f;
  static constexpr float TURRET_PITCH_MAX = 0.6f;
  static constexpr int64_t TURRET_SHOOTER = 255;  // shooter id of a turret's fire message
  static constexpr double ANNOUNCE_LIFE = 3.5;

  // One enemy of a recon sweep.
  struct ReconPing {
    Vec3 pos{0.0f};
    double t = 0.0;  // match time of the sweep
  };
  using ReconSweep = std::map<int64_t, ReconPing>;  // enemy id -> ping

  std::vector<GrenadeEntry> nades;
  std::vector<DropEntry> drops;
  std::vector<StrikeEntry> strikes;
  std::vector<AnnounceEntry> announce;
  std::map<int64_t, double> recon_actor;      // actor id -> its own drone's end (modes without teams)
  std::map<int64_t, ReconSweep> recon_pings;  // team (team modes) or actor id -> the last sweep
  double recon_sweep_t = 0.0;                 // seconds to the next sweep
  int64_t next_turret = 1;                    // authority: never reused while the match lives
  int64_t next_drop = 1;

  // grenades (match_grenades.cpp)
  void throw_grenade(Actor& a, const Vec3& origin, const Vec3& vel) override;
  void _spawn_nade(int64_t owner_id, const Vec3& origin, const Vec3& vel);
  void _tick_nades(float delta);
  void explode(const Vec3& pos, int64_t owner_id, int wi, float radius, float max_dmg);
  void _explode_fx(const Vec3& pos);
  // ammunition boxes (match_grenades.cpp)
  void _drop_ammo(Actor& victim);
  void _spawn_drop(int64_t id, const Vec3& pos, const DropEntry::Ammo& ammo);
  // Reserve gains per carried weapon in order; empty when every gain is 0.
  std::vector<int> _drop_gain(const Actor& a, const DropEntry::Ammo& ammo) const;
  void _tick_drops(float delta);
  struct DropTaker {
    Actor* actor;
    Vec3 feet;
  };
  // Scratch lists kept between steps, so a step allocates none of them.
  std::vector<DropTaker> _drop_takers;
  std::vector<Actor*> _state_actors;
  std::vector<Actor*> _net_actors;
  // actor_by_id runs many times a step: ids the match hands out index this
  // table (a line or two read cold) instead of a walk down the map's nodes.
  std::array<Actor*, MAX_ACTOR_ID + 1> _actor_slots{};
  static bool _has_slot(int64_t aid) { return aid > 0 && aid <= MAX_ACTOR_ID; }
  void _pickup_local(int64_t drop_id, int64_t actor_id, int total);
  void _clear_drops();

  // scorestreaks (match_streaks.cpp)
  // The first ready streak in the order sentry, artillery, recon; -1 for none.
  int ready_streak(const Actor& a) const;
  // The actor's own request (the c_streak command): its highest ready streak.
  void use_streak(Actor& a) override;
  void use_streak(Actor& a, int idx, std::optional<Vec3> target = std::nullopt);
  // Grants and starts a call with authority; false when refused.
  bool activate_streak(Actor& a, int idx, const Vec3& target);
  // A server's handling of a client's STREAK_REQ payload [index, target].
  // True when it was granted.
  bool _client_streak_req(Actor& a, const Value& data);
  // `extra` is empty, or for the sentry [turret id, ground point, yaw].
  void _streak_local(int64_t aid, int idx, const Vec3& target, const Value& extra);
  // False, building nothing, when no actor has the owner's id.
  bool _spawn_turret(int64_t tid, int64_t owner_id, const Vec3& pos, float yaw);
  void _remove_turret(int64_t tid, bool boom);
  void _tick_turrets(float delta);
  void turret_fire_fx(const Vec3& muzzle, const Vec3& end);
  void _tick_strikes(float delta);
  void _tick_recon(float delta);
  bool recon_active(const Actor& viewer) const;
  ReconSweep recon_dots(const Actor& viewer) const;
  // Fired within REVEAL_TIME; the viewer is not consulted.
  bool is_revealed(const Actor& enemy, const Actor& viewer) const;
  // Once per fixed step in every role: grenades, drops, turrets, strikes,
  // recon, then old announcements.
  void _tick_equipment(float delta);
  // Frees every turret with its model and every strike (a return to the lobby).
  void _clear_streaks();
  // Drones, sweeps and their owners start empty with every match.
  void _reset_recon();
  // ===== end of equipment and scorestreaks =====

  // ===== match networking (match_server.cpp, match_client.cpp) =====
  // limits of online play
  static constexpr int FRAMES_PER_STEP = 2;
  static constexpr int FRAMES_PER_STEP_BEHIND = 4;   // while more than QUEUE_BEHIND are queued
  static constexpr size_t QUEUE_BEHIND = 6;
  static constexpr size_t QUEUE_CUT_OVER = 40;       // a longer queue keeps only its newest QUEUE_KEEP
  static constexpr size_t QUEUE_KEEP = 10;
  static constexpr int64_t SCORES_EVERY = 120;       // ticks
  // A client may not run ahead of the server's clock: at most this many new
  // frames per message, and over time one per server step plus the burst.
  static constexpr int MAX_NEW_PER_MESSAGE = 3;
  static constexpr double INPUT_BURST = 10.0;
  // A connection that has not joined this long after it came up, or this
  // long after its refusal, is ended, so idle peers cannot hold the slots.
  static constexpr double JOIN_DEADLINE = 10.0;
  static constexpr double REFUSED_GRACE = 2.0;
  static constexpr size_t PENDING_MAX = 120;
  static constexpr double INTERP_TICKS = 6.5;
  static constexpr double CLOCK_JUMP = 30.0;        // ticks
  static constexpr float PREDICT_TOLERANCE = 0.03f;  // metres
  static constexpr float PUPPET_SNAP = 5.0f;         // metres
  static constexpr double AMMO_SETTLE = 0.5;         // seconds after an own shot

  // The server's link (owned by its ServerHost), set before the match is
  // added. A client match uses Net unless a link is set here (tests).
  NetLink* link = nullptr;
  std::map<int64_t, int64_t> peers;  // server: peer id -> actor id of its remote human

  // server (match_server.cpp)
  void _server_net(double delta);
  void _on_join(int64_t peer, const Value& data);
  void _on_leave(int64_t peer);
  void _on_input(int64_t peer, const std::vector<uint8_t>& bytes);
  void _on_client_event(int64_t peer, const EventMessage& ev);
  void _relay_voice(int64_t peer, const std::vector<uint8_t>& bytes);
  void _send_snapshots();
  void _send_scores();
  // The WelcomeData (as its value) for the joiner whose actor id is `for_id`.
  Value _welcome(int64_t for_id) const;
  static void _apply_frame(Actor& a, const ActorQueuedFrame& f);
  // Sends the queued events and fire messages to the joined clients.
  void _flush_out();
  // Connections that joined nothing within their deadline are ended.
  void _drop_idle_peers();

  // client (match_client.cpp)
  struct PendingFrame {
    int64_t seq = 0;
    uint16_t buttons = 0;
    int8_t move_x = 0;
    int8_t move_y = 0;
    uint16_t yaw = 0;
    int16_t pitch = 0;
    std::optional<Vec3> pos;  // after the own step with this frame
    G::Stance stance = G::Stance::STAND;
  };
  int64_t my_id = 0;
  int64_t seq = 0;
  std::deque<PendingFrame> pending;
  double render_tick = 0.0;
  double _tick_offset = 0.0;
  bool _have_time = false;
  double rtt_ms = 0.0;
  int64_t corrections = 0;
  int64_t hitmarks = 0;
  // The local clock in ticks; empty: the process clock (tests may step it).
  std::function<double()> local_ticks;
  double _local_ticks() const;

  void _setup_client(const Value& w);
  void _client_add(const Value& e);
  void _client_net(double delta);
  void _on_snapshot(const std::vector<uint8_t>& bytes, Actor* me);
  void _on_fire(const std::vector<uint8_t>& bytes);
  void on_event(int kind, const Value& data);
  // The interpolation step of a puppet (REMOTE actor), run by the client's
  // network step before the actors step.
  void _puppet(Actor& a, float delta);
  // The server's movement state of the own actor (health, weapons and look untouched).
  static void apply_private_move(Actor& a, const ActorPrivateState& d);

  // per remote human on the server: input credit; per connection: deadline
  std::map<int64_t, double> _in_credit;  // actor id -> new frames it may still send
  std::map<int64_t, double> _conn_deadline;  // unjoined peer id -> match time it is ended
  // Voice relayed per speaker: a steady rate with a short burst, so that one
  // flooding client cannot make the server send many times its traffic.
  static constexpr double VOICE_RELAY_RATE = 30.0;  // packets a second
  static constexpr double VOICE_RELAY_BURST = 10.0;
  struct VoiceCredit {
    double packets = VOICE_RELAY_BURST;  // it may still send
    double t = 0.0;                      // match time of the last refill
  };
  std::map<int64_t, VoiceCredit> _voice_credit;  // actor id -> its credit
  std::set<int64_t> _refused;
  // ===== end of match networking =====

 protected:
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double dt) override;

 private:
  void _setup_offline();
  void _step_state(double dt);
  void _broadcast(Ev kind, Value data);
  void _send_to(int64_t peer, Ev kind, Value data);
  Value _scores_payload() const;
  void _release_id(int64_t aid);
  bool _seen_from(const Actor& enemy, const Vec3& c) const;

  bool _set_up = false;
  Rng _fx_rng;  // shot sound pitches: kept apart so effects never shift the match's draws
  double _flip_lock = 0.0;  // no side swap before this match time
  int _last_beep = 99;
  std::map<int64_t, double> _released;  // actor id -> match time it was freed
};

}  // namespace quorl
