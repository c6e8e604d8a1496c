/*
 * Carries an actor from set-up through spawning, fixed steps and death, and saves and restores the
 * movement state that prediction replays. A fixed step runs _simulate for living LOCAL and BOT
 * actors: timers count down, _move leaves the _blocked flag, _weapon_tick receives it, and
 * _end_tick clears the one-shot commands last. The host and view pointers are paired with lifetime
 * tokens and the model is kept as a node id, so game(), view() and model() can each return null
 * and callers test the result. setup has to run before the actor enters the world, because _ready
 * reads the host's role and team rule.
 */
#include "core/actor/actor.h"

#include "core/api/sound_service.h"
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float EYE_EASE = 13.0f;      // per second, toward the stance's eye height
// Sits between the crouched eye height of 1.02 and the prone one of 0.4, and replaces the stance's
// value while slide_t runs.
constexpr float SLIDE_EYE = 0.82f;
constexpr float LAND_KICK_EASE = 9.0f; // per second, toward 0
constexpr float MODEL_HIDE_AFTER = 4.0f;
constexpr float SPAWN_PROTECT = 1.2f;
constexpr float CHEST_OF_EYE = 0.72f;

float count_down(float v, float dt) { return std::max(0.0f, v - dt); }

struct SharedCapsules {
  std::array<ConvexShape, 3> shapes;
  SharedCapsules() {
    for (size_t i = 0; i < shapes.size(); ++i) shapes[i] = ConvexShape::capsule(Actor::RADIUS, Actor::HEIGHTS[i]);
  }
};

// The function-local static is built on the first call and lives until the process exits, so
// references to its shapes stay valid.
const SharedCapsules& capsules() {
  static const SharedCapsules c;
  return c;
}

}  // namespace

// Rows follow the stance index. Standing, the body box spans 1.2 +- 0.32, so 0.88 to 1.52, and the
// legs box spans 0 to 0.9, which leaves no gap between them. Prone, the head lies at z -0.72 and
// the legs at +0.55, stretched along the facing direction.
const std::array<Actor::HitShapes, 3> Actor::HITS{{
    {{0.0f, 1.64f, 0.0f}, {0.0f, 1.2f, 0.0f}, {0.52f, 0.64f, 0.34f}, {0.0f, 0.45f, 0.0f}, {0.44f, 0.9f, 0.32f}},
    {{0.0f, 1.06f, -0.05f}, {0.0f, 0.72f, 0.0f}, {0.52f, 0.5f, 0.4f}, {0.0f, 0.24f, 0.0f}, {0.5f, 0.48f, 0.55f}},
    {{0.0f, 0.3f, -0.72f}, {0.0f, 0.22f, -0.25f}, {0.52f, 0.34f, 0.7f}, {0.0f, 0.18f, 0.55f}, {0.44f, 0.28f, 0.9f}},
}};

const ConvexShape& Actor::capsule(Stance st) {
  int i = std::clamp(static_cast<int>(st), 0, 2);
  return capsules().shapes[static_cast<size_t>(i)];
}

Actor::Actor() : CharacterBody("Actor") {
  capsule(Stance::STAND);  // the first actor makes the shared capsules
  _apply_stance_shapes();
}

Actor::~Actor() = default;

// --- set-up

void Actor::setup(Node* g, int64_t aid, std::string aname, int ateam, Ctl actl, bool bot, Value lo) {
  // A node that is no ActorHost leaves a null pointer and an empty token. An empty token counts as
  // expired, so game() then returns null.
  _host = g ? dynamic_cast<ActorHost*>(g) : nullptr;
  _game_life = _host ? g->lifetime_token() : std::weak_ptr<const void>();
  actor_id = aid;
  actor_name = std::move(aname);
  team = ateam;
  ctl = actl;
  is_bot = bot;
  loadout = std::move(lo);
  perk = loadout.get("perk").is_string() ? loadout.get("perk").as_string() : "";
}

void Actor::set_view(Node* v) {
  _view_api = v ? dynamic_cast<PlayerViewApi*>(v) : nullptr;
  _view_life = _view_api ? v->lifetime_token() : std::weak_ptr<const void>();
}

// A token expires when its node is discarded, so the type test is done once
// when the pointer is set.
ActorHost* Actor::game() const { return _host && !_game_life.expired() ? _host : nullptr; }

PlayerViewApi* Actor::view() const { return _view_api && !_view_life.expired() ? _view_api : nullptr; }

SoldierApi* Actor::model() const {
  return _model == NO_NODE ? nullptr : dynamic_cast<SoldierApi*>(Node::from_id(_model));
}

void Actor::refresh_layers() {
  // Slot 2 gives VL_BODY0 << 2, a layer of its own; the default slot of -1 falls back to the
  // common world layer.
  if (SoldierApi* m = model()) m->set_layers(slot >= 0 ? (G::VL_BODY0 << slot) : G::VL_WORLD);
}

// Entry into the match's world: found by nobody, colliding with the world.
void Actor::_ready() {
  set_collision_layer(0);
  set_collision_mask(G::L_WORLD);
  set_floor_max_angle(deg_to_rad(48.0f));
  set_floor_snap_length(0.35f);
  set_safe_margin(0.02f);
  set_physics_interpolated(true);  // drawn between fixed steps
  ActorHost* g = game();
  if (soldier_factory && g && !g->host_server_role() && _model == NO_NODE) {
    std::unique_ptr<Node> made = soldier_factory();
    // The tree takes ownership in add_child and the actor keeps just the id. A product without
    // SoldierApi is destroyed with `made`, and the actor goes on without a model.
    if (auto* api = dynamic_cast<SoldierApi*>(made.get())) {
      Node* m = add_child(std::move(made));
      _model = m->id();
      bool teams = g->host_teams();
      // Without teams the hue comes from the id: id 8 gives 8 * 0.137 = 1.096, and fmod leaves
      // 0.096. Neighbouring ids therefore land well apart on the colour wheel.
      Vec3 colour = teams ? G::TEAM_COLORS[team == 1 ? 1 : 0]
                          : hsv_to_rgb(static_cast<float>(std::fmod(static_cast<double>(actor_id) * 0.137, 1.0)), 0.75f, 1.0f);
      api->setup(team, teams, colour);
    }
  }
  refresh_layers();
  _apply_stance_shapes();
  set_alive_state(false);
  if (SoldierApi* m = model()) m->set_shown(false);
}

// --- queries

const CarriedWeapon& Actor::cur() const {
  // wd() dereferences cur().d unchecked, so even an actor without weapons needs an entry whose
  // data pointer is set.
  static const CarriedWeapon none = make_weapon("karn7");
  if (widx >= 0 && static_cast<size_t>(widx) < weapons.size()) return weapons[static_cast<size_t>(widx)];
  return none;
}

Vec3 Actor::eye_pos() const { return feet() + Vec3(0.0f, eye_h, 0.0f); }

Vec3 Actor::chest_pos() const {
  // Uses the stance's final eye height, not the eased eye_h, so it jumps with the stance: standing
  // 0.72 * 1.62, about 1.17 m above the feet.
  return feet() + Vec3(0.0f, CHEST_OF_EYE * EYES[static_cast<size_t>(std::clamp(static_cast<int>(stance), 0, 2))], 0.0f);
}

Basis Actor::aim_basis() const {
  // Recoil is kept in degrees and added here, so it shifts the aim without touching the commanded
  // yaw and pitch.
  return Basis::from_euler(Vec3(pitch + deg_to_rad(recoil.x), yaw + deg_to_rad(recoil.y), 0.0f));
}

Vec3 Actor::aim_dir() const { return -aim_basis().z(); }

Vec3 Actor::muzzle_pos() const {
  if (PlayerViewApi* v = view(); v && !in_backrooms) return v->muzzle_world();
  if (SoldierApi* m = model()) return m->muzzle_world();
  return eye_pos();
}

// --- lifecycle

void Actor::set_alive_state(bool a) { alive = a; }

CarriedWeapon Actor::make_weapon(const std::string& wid) {
  const WeaponData& d = G::wdata(wid);
  // Starts with a full magazine and reserve. The entry holds a pointer to the table's data, which
  // must outlive it.
  return CarriedWeapon{wid, &d, d.mag, d.reserve};
}

void Actor::reset_weapons() {
  weapons.clear();
  ActorHost* g = game();
  if (g && g->host_gun_game()) {
    const auto& order = G::GUN_GAME_ORDER;
    int last = static_cast<int>(order.size()) - 1;
    // The rank is clamped to the list, so one past the end keeps the last weapon.
    weapons.push_back(make_weapon(order[static_cast<size_t>(std::clamp(gun_rank, 0, std::max(last, 0)))]));
  } else {
    const Value& p = loadout.get("primary");
    const Value& s = loadout.get("secondary");
    weapons.push_back(make_weapon(p.is_string() ? p.as_string() : "karn7"));
    weapons.push_back(make_weapon(s.is_string() ? s.as_string() : "p5"));
  }
  widx = 0;
  reloading = false;
  reload_t = 0.0f;
  burst_left = 0;
  fire_cd = 0.0f;
  switch_t = 0.0f;
  recoil = Vec2(0.0f);
  bloom = 0.0f;
  if (SoldierApi* m = model()) m->set_gun(weapons.front().id);
  if (PlayerViewApi* v = view()) v->on_weapon_changed();
}

void Actor::spawn(const Vec3& at, float syaw) {
  ActorHost* g = game();
  in_backrooms = false;
  _place(is_finite(at) ? at : Vec3(0.0f));
  vel = Vec3(0.0f);
  set_velocity(vel);
  yaw = is_finite(syaw) ? syaw : 0.0f;
  pitch = 0.0f;
  hp = 100.0f;
  _set_stance(Stance::STAND);
  eye_h = EYES[0];
  sprinting = false;
  slide_t = 0.0f;
  diving = false;
  dive_recover = 0.0f;
  vault_t = -1.0f;
  ads_amt = 0.0f;
  // Read again at each spawn, so a loadout changed during a life takes effect in the next. It must
  // precede the stamina line, since _stamina_max gives 12 with "fleet" and 7 otherwise.
  perk = loadout.get("perk").is_string() ? loadout.get("perk").as_string() : "";
  stamina = _stamina_max();
  grenades = (g && g->host_gun_game()) ? 0 : 1;
  // Both flags are set so that the first step does not take the spawn for a landing.
  grounded = was_on_floor = true;
  set_on_floor(true);
  // Samples of the previous life would otherwise link the old place of death to the new position.
  hist.clear();
  net_buf.clear();
  spawn_time = g ? g->host_now() : 0.0;
  contact_done = false;
  slide_cd = fire_cd = melee_cd = gren_cd = sprint_out = 0.0f;
  streak_pts = 0;
  streak_used = {false, false, false};
  damage_from.clear();
  spawn_protect = SPAWN_PROTECT;
  last_hurt_time = -99.0;
  reset_weapons();
  if (SoldierApi* m = model()) {
    m->reset_pose();
    m->set_shown(true);
  }
  set_alive_state(true);
  // Keeps the jump to the spawn point out of the speed that _physics_process derives from
  // last_pos.
  last_pos = pos;
  reset_physics_interpolation();
  if (PlayerViewApi* v = view()) v->on_spawn();
}

void Actor::die() {
  // A second call in the same life changes nothing, so a death is counted once.
  if (!alive) return;
  set_alive_state(false);
  ++deaths;
  sprinting = false;
  slide_t = 0.0f;
  diving = false;
  vault_t = -1.0f;
  reloading = false;
  dead_t = 0.0f;
  vel = Vec3(0.0f);
  set_velocity(vel);
  if (SoldierApi* m = model()) m->start_death();
  if (PlayerViewApi* v = view()) v->on_death();
}

void Actor::teleport(const Vec3& at) {
  if (!is_finite(at)) return;
  _place(at);
  reset_physics_interpolation();
}

// Writes both copies of the position, the state's and the body's; setting one alone would let them
// drift apart.
void Actor::_place(const Vec3& at) {
  pos = at;
  set_global_position(at);
}

// --- prediction

ActorState Actor::save_state() const {
  ActorState s = *this;
  // The body holds the authoritative position, so it overrides the copied field.
  s.pos = feet();
  return s;
}

void Actor::restore_state(const ActorState& s) {
  static_cast<ActorState&>(*this) = s;
  _sanitize_state();
  set_global_position(pos);
  set_velocity(vel);
  set_on_floor(grounded);
  _apply_stance_shapes();
}

// A state may come from a peer: every real finite, the stance in range.
void Actor::_sanitize_state() {
  const ActorState def;
  // Repaired first, because the vault end points below fall back to pos.
  if (!is_finite(pos)) pos = feet();
  if (!is_finite(vel)) vel = Vec3(0.0f);
  if (!is_finite(vault_from)) vault_from = pos;
  if (!is_finite(vault_to)) vault_to = pos;
  const Vec3 dir = safe_normalized(Vec3(slide_dir.x, 0.0f, slide_dir.z));
  slide_dir = dir == Vec3(0.0f) ? def.slide_dir : dir;
  for (float* f : {&stamina, &slide_t, &slide_cd, &dive_recover, &vault_top})
    if (!std::isfinite(*f)) *f = 0.0f;
  if (!std::isfinite(vault_t)) vault_t = def.vault_t;
  // Has to stay above 0, as _vault_step divides by it.
  if (!std::isfinite(vault_dur) || vault_dur <= 0.0f) vault_dur = def.vault_dur;
  const int st = static_cast<int>(stance);
  if (st < 0 || st > 2) stance = Stance::STAND;
}

// --- stepping

void Actor::_physics_process(double step) {
  ActorHost* g = game();
  if (!g) return;
  const float dt = static_cast<float>(step);
  // REMOTE puppets are moved by the match's interpolation.
  if (alive && ctl != Ctl::INPUT && ctl != Ctl::REMOTE) _simulate(dt);
  SoldierApi* m = model();
  // Tested again after the step, which can itself have caused lethal damage.
  if (!alive) {
    dead_t += dt;
    if (dead_t > MODEL_HIDE_AFTER && m) m->set_shown(false);
  }
  const Vec3 now = feet();
  const Vec3 d = now - last_pos;
  const float moved = std::sqrt(d.x * d.x + d.z * d.z) / std::max(dt, 0.0001f);
  // Closes 30% of the gap per step: from rest at 5.5 m/s it reads 1.65, then about 2.8. Measuring
  // displacement makes this work for puppets too, which run no movement step.
  if (is_finite(moved)) anim_speed += (moved - anim_speed) * 0.3f;
  last_pos = now;
  if (!m) return;
  m->set_yaw(yaw);
  if (alive) m->set_shown(!in_backrooms || is_local());
  if (m->is_shown()) {
    // A puppet does not simulate sprinting or sliding, so those flags come from its net_ fields
    // and it is drawn as grounded.
    if (ctl == Ctl::REMOTE)
      m->animate(dt, stance, anim_speed, pitch, net_sprint, net_slide, true);
    else
      m->animate(dt, stance, anim_speed, pitch, sprinting, slide_t > 0.0f, grounded);
  }
}

void Actor::_simulate(float dt) {
  melee_cd = count_down(melee_cd, dt);
  melee_t = count_down(melee_t, dt);
  gren_cd = count_down(gren_cd, dt);
  sprint_out = count_down(sprint_out, dt);
  spawn_protect = count_down(spawn_protect, dt);
  // At 60 steps a second this removes 9/60, or 15%, of the kick per step; the cap at 1 stops a
  // long step from overshooting past 0.
  land_kick += (0.0f - land_kick) * std::min(1.0f, dt * LAND_KICK_EASE);
  _move(dt);
  _weapon_tick(dt, _blocked);
  _end_tick(dt);
}

void Actor::_end_tick(float dt) {
  const float target = slide_t > 0.0f ? SLIDE_EYE : EYES[static_cast<size_t>(std::clamp(static_cast<int>(stance), 0, 2))];
  eye_h += (target - eye_h) * std::min(1.0f, dt * EYE_EASE);
  // Cleared after movement and weapons, so both see the same press and the next step does not
  // repeat it.
  clear_one_shots();
}

// --- sounds and rumbles

bool Actor::_audible() const {
  ActorHost* g = game();
  return !replaying && !(g && g->host_server_role());
}

void Actor::_sound_at(const char* sname, float vol_db, float pitch_f, float max_dist) const {
  if (_audible()) SoundService::play_at(sname, feet(), vol_db, pitch_f, max_dist);
}

void Actor::_rumble(int ms, float amp) const {
  if (replaying) return;
  if (PlayerViewApi* v = view()) v->rumble(ms, amp);
}

}  // namespace quorl
