// core/actor: the actor (body, state, commands, movement, weapons), the host
// interface it asks of its match, input intents and haptics.
//
// Actor: the body of one participant of a match, human or bot. A kinematic
// character body on the world layer with a stance capsule, made by the match
// for every participant and kept until the participant leaves.
//
// The match sets it up (setup, then owner_peer, slot and an rng seed), adds
// it to its world, spawns it, kills it and respawns it. Every fixed step the
// actor either runs one command step (movement, then weapons) from its
// ActorCommands, or, as a client's picture of somebody else, follows
// snapshots. The movement state a client rewinds and replays is the
// ActorState base, saved and restored by assignment.
#pragma once

#include "core/actor/actor_commands.h"
#include "core/actor/actor_host.h"
#include "core/actor/actor_state.h"
#include "engine/core/ring_buffer.h"
#include "core/config/g.h"
#include "core/api/player_view_api.h"
#include "core/api/soldier_api.h"
#include "engine/core/value.h"
#include "engine/math/rng.h"
#include "engine/physics/character_body.h"
#include "engine/scene/node_ref.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// The match's names are compared each step: a view compares the lengths
// first and the bytes inline, where a string against a literal calls memcmp.
using namespace std::string_view_literals;

// One pose of the lag-compensation history.
struct ActorPoseSample {
  int64_t tick = 0;
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  G::Stance stance = G::Stance::STAND;
};

// One interpolation sample of a puppet.
struct ActorNetSample {
  double tick = 0.0;
  Vec3 pos{0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// One received command frame queued on the server.
struct ActorQueuedFrame {
  int64_t seq = 0;
  int64_t buttons = 0;
  Vec2 move{0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  double view_tick = 0.0;
};

class Actor : public CharacterBody, public ActorCommands, public ActorState {
 public:
  using Stance = G::Stance;
  enum class Ctl : int { LOCAL = 0, BOT = 1, REMOTE = 2, INPUT = 3 };

  // --- constants (lists indexed by stance)
  static constexpr std::array<float, 3> HEIGHTS{1.8f, 1.15f, 0.72f};
  static constexpr std::array<float, 3> EYES{1.62f, 1.02f, 0.4f};
  static constexpr std::array<float, 3> SPEEDS{5.5f, 2.9f, 1.1f};
  static constexpr float RADIUS = 0.36f;
  static constexpr float GRAVITY = 22.0f;
  static constexpr float JUMP_V = 6.7f;
  static constexpr float SLIDE_TIME = 0.7f;
  static constexpr float SPRINT_SPEED = 7.0f;
  static constexpr float OUT_OF_WORLD_Y = -80.0f;
  static constexpr float HEAD_RADIUS = 0.17f;
  // Hit shapes of one stance in the body frame (origin at the feet, y up,
  // -z the facing direction): a head sphere and two boxes (centre, full size).
  struct HitShapes {
    Vec3 head;
    Vec3 body;
    Vec3 body_size;
    Vec3 legs;
    Vec3 legs_size;
  };
  static const std::array<HitShapes, 3> HITS;
  // The body capsule of a stance, shared by every actor of the process.
  static const ConvexShape& capsule(Stance st);

  // Builds the soldier model (a Node implementing SoldierApi); the program
  // sets it, tests may. Never used in the server role.
  inline static std::function<std::unique_ptr<Node>()> soldier_factory;

  Actor();
  ~Actor() override;

  // --- set-up (by the match, before the actor enters the world)
  // `g` is the match, a node implementing ActorHost.
  void setup(Node* g, int64_t aid, std::string aname, int ateam, Ctl actl, bool bot, Value lo);
  // The view of a local player: a node implementing PlayerViewApi (none: nullptr).
  void set_view(Node* v);
  void refresh_layers();

 private:
  // The fields a step reads sit together ahead of those it seldom reads
  // (names, score, loadout, damage records, network queues), so a step
  // started cold reads fewer cache lines of each actor.
  // Lifetime tokens, not registry lookups: both are read every step.
  std::weak_ptr<const void> _game_life;
  ActorHost* _host = nullptr;  // valid while _game_life lives
  std::weak_ptr<const void> _view_life;
  PlayerViewApi* _view_api = nullptr;
  NodeId _model = NO_NODE;
  bool _blocked = false;

 public:
  // --- identity and links
  int64_t actor_id = 0;  // the actor id handed out by the authority (Node::id() is the node id)
  int team = 0;
  Ctl ctl = Ctl::BOT;
  bool is_bot = false;
  int64_t owner_peer = 1;
  int slot = -1;
  NodeRef<Node> brain;  // the bot brain of an authoritative match's bot
  ActorHost* game() const;
  PlayerViewApi* view() const;
  SoldierApi* model() const;

  // --- pose, health and protection (position and velocity: ActorState)
  float eye_h = 1.62f;
  float ads_amt = 0.0f;
  float hp = 100.0f;
  bool alive = false;
  bool in_backrooms = false;
  float spawn_protect = 0.0f;
  float dead_t = 0.0f;  // seconds since death

  // --- match bookkeeping (written and read by the match each step, beside the health it regenerates)
  double last_hurt_time = -99.0;
  bool contact_done = false;
  double spawn_time = 0.0;
  int spawn_idx = -1;
  float respawn_t = 0.0f;

  // --- loadout and weapons
  std::string perk;
  std::vector<CarriedWeapon> weapons;
  int widx = 0;
  int grenades = 0;

  // --- movement state outside ActorState (not rewound)
  float step_acc = 0.0f;
  float land_kick = 0.0f;   // 0..1.2, read by the view's camera
  float anim_speed = 0.0f;  // smoothed horizontal speed (m/s)
  Vec3 last_pos{0.0f};
  bool replaying = false;   // a client replays frames: no sounds, effects or damage
  float br_cap = 5.6f;      // speed cap inside the exploration mode
  bool br_swim = false;

  // --- weapon state (weapon step)
  float fire_cd = 0.0f;
  int burst_left = 0;
  bool reloading = false;
  float reload_t = 0.0f;
  float reload_total = 1.0f;
  float switch_t = 0.0f;
  bool prev_fire = false;
  float bloom = 0.0f;
  Vec2 recoil{0.0f};  // degrees: x upward, y sideways
  float sprint_out = 0.0f;
  float melee_cd = 0.0f;
  float melee_t = 0.0f;
  float gren_cd = 0.0f;
  int64_t shot_seq = 0;
  float cycle_snd_t = 0.0f;
  double last_fire_time = -99.0;
  Rng rng;

  // --- network state (hit and network steps)
  static constexpr size_t POSE_HISTORY = 20;
  RingBuffer<ActorPoseSample, POSE_HISTORY> hist;
  bool net_sprint = false;
  bool net_slide = false;
  int64_t q_seq = 0;
  int64_t last_seq = 0;
  double view_tick = 0.0;

  // --- score
  int kills = 0;
  int deaths = 0;
  int score = 0;
  int gun_rank = 0;
  int streak_pts = 0;
  std::array<bool, 3> streak_used{false, false, false};

  // --- read seldom (kept behind the per-step fields)
  std::string actor_name = "?";
  // the loadout chosen (weapons, perk, streaks)
  Value loadout = Value::map();
  std::map<int64_t, float> damage_from;   // match bookkeeping
  std::map<int64_t, double> damage_first;
  std::vector<ActorNetSample> net_buf;     // network state
  std::vector<ActorQueuedFrame> in_q;

  // --- queries
  bool is_local() const { return ctl == Ctl::LOCAL; }
  // The current weapon; a default entry while none is carried.
  const CarriedWeapon& cur() const;
  const WeaponData& wd() const { return *cur().d; }
  Vec3 feet() const { return global_position(); }
  Vec3 eye_pos() const;
  Vec3 chest_pos() const;
  Basis aim_basis() const;
  Vec3 aim_dir() const;
  Vec3 muzzle_pos() const;
  bool blocked() const { return _blocked; }

  // --- lifecycle (called by the match)
  void set_alive_state(bool a);
  static CarriedWeapon make_weapon(const std::string& wid);
  void reset_weapons();
  void spawn(const Vec3& at, float syaw);
  void die();
  // Moves the body at once (no sweep, drawn there at once).
  void teleport(const Vec3& at);

  // --- prediction
  // The movement state now (position read from the body).
  ActorState save_state() const;
  // Puts the movement state back: body position, capsule, velocity and floor
  // contact. Non-finite reals and a stance out of range are replaced.
  void restore_state(const ActorState& s);

  // --- stepping
  // One command step: cooldowns, movement, weapons, end of tick.
  void _simulate(float dt);
  void _end_tick(float dt);
  // The weapon step (actor_weapons.cpp); `blocked` is the flag the movement
  // step left (vault, mantle or a dive in the air).
  void _weapon_tick(float dt, bool blocked);

  // --- weapons (actor_weapons.cpp)
  static constexpr float SWITCH_TIME = 0.42f;
  static constexpr float QUICKHANDS = 0.7f;     // switch, reload and aim-in time factor
  static constexpr float ADS_OUT_RATE = 1.3f;   // aiming out, relative to aiming in
  static constexpr float CYCLE_SND_DELAY = 0.28f;
  static constexpr float MELEE_CD = 0.8f;
  static constexpr float MELEE_SWING = 0.32f;
  static constexpr float GRENADE_CD = 1.0f;
  static constexpr float PELLET_SPREAD_MIN = 2.4f;  // degrees, weapons of several pellets
  // The seed of `rng` for command frame `seq` of actor `aid`; a server and the
  // shooter's client seed with it before the same frame, so their pellets agree.
  static uint64_t shot_seed(int64_t seq, int64_t aid);
  void seed_shots(int64_t seq) { rng.set_seed(shot_seed(seq, actor_id)); }
  // Cone half-angle of the next shot, degrees (the HUD's crosshair reads it).
  float current_spread() const;
  // Switches to the next carried weapon (wrapping).
  void switch_weapon();
  // The weapon index of the current weapon, -1 for an id outside the table.
  int widx_global() const;
  // Points that scorestreak i costs (0 for an index outside the table).
  static int streak_cost(int i);
  // Streak i is unused in this life and its cost is reached.
  bool streak_ready(int i) const;
  // weapon verbs, called by _weapon_tick; qh is QUICKHANDS with that perk, else 1
  float _qh() const { return perk == "quickhands"sv ? QUICKHANDS : 1.0f; }
  void _start_reload(const WeaponData& d, float qh);
  void _finish_reload(CarriedWeapon& w, const WeaponData& d, float qh);
  void _fire(CarriedWeapon& w, const WeaponData& d);
  void _fire_modes(CarriedWeapon& w, const WeaponData& d, bool edge, bool can_fire);
  void _knife();
  void _throw_grenade();
  // A weapon-handling sound: flat at vol - 4 dB for the own local player,
  // otherwise 1.2 m above the feet; nothing in the server role.
  void _snd(const char* sname, float vol_db = 0.0f, float pitch = 1.0f) const;

  // --- movement verbs (actor_movement.cpp), in the order _move runs them
  void _move(float dt);
  bool _has_room(Stance st, const Vec3& at) const;
  bool _try_stance(Stance st);
  void _set_stance(Stance st);
  void _apply_stance_shapes();
  void _start_slide();
  void _start_dive();
  bool _try_vault();
  void _vault_step(float dt);
  std::optional<RayHit> _ray(const Vec3& from, const Vec3& to) const;

 protected:
  void _ready() override;
  void _physics_process(double dt) override;

 private:
  // one rule each, called by _move
  void _clean_commands();
  void _sanitize_state();
  void _stance_tap(bool on_floor);
  void _stance_hold(bool on_floor);
  bool _swim_up();
  bool _jump(bool on_floor);
  void _sprint(bool fwd, bool on_floor);
  void _stamina(float dt);
  Vec3 _wish_dir() const;
  float _wish_speed() const;
  Vec3 _horizontal(float dt, const Vec3& wish, float speed, bool fwd, bool on_floor);
  void _vertical(float dt);
  void _land(float pre_vy);
  void _footsteps(float dt, const Vec3& hv);
  void _out_of_world();
  float _stamina_max() const { return perk == "fleet"sv ? 12.0f : 7.0f; }
  // sounds and rumbles (silent in the server role and while replaying)
  bool _audible() const;
  void _sound_at(const char* sname, float vol_db, float pitch = 1.0f, float max_dist = 80.0f) const;
  void _rumble(int ms, float amp) const;
  void _place(const Vec3& at);
};

}  // namespace quorl
