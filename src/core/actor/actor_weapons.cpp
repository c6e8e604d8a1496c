// The actor's weapon step and its verbs: aiming, cooldowns, switching,
// reloads, the five fire modes with seeded spread and recoil, the knife, the
// grenade throw and the scorestreak request. Shots are resolved by the host;
// the actor only computes where its pellets go.
//
// A kill during a shot may replace the shooter's weapons (gun game), so no
// reference into `weapons` is held across a call into the host or the view.
#include "core/actor/actor.h"

#include "core/api/sound_service.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float BLOOM_PER_SHOT = 0.22f;  // x "hip"
constexpr float BLOOM_MAX = 1.3f;        // x "hip"
constexpr float BLOOM_DECAY = 2.2f;      // x "hip" per second
constexpr float KICK_UP_MIN = 0.8f;
constexpr float KICK_UP_MAX = 1.2f;
constexpr float SPREAD_SPEED_REF = 7.0f;  // m/s
constexpr float SPREAD_SPEED_GAIN = 0.7f;
constexpr float SCOPE_BLEND_MIN = 0.92f;  // a scope narrows nothing until the sight is this far up
constexpr float AIR_SPREAD = 1.6f;
constexpr float THROW_AHEAD = 0.5f;
constexpr float THROW_SPEED = 17.0f;
constexpr float THROW_LIFT = 3.0f;
constexpr float THROW_INHERIT = 0.4f;
constexpr float LOCAL_SND_DB = -4.0f;
constexpr float SND_HEIGHT = 1.2f;
constexpr float SND_RANGE = 80.0f;
// A cooldown that runs out exactly on a step boundary waits for the next
// step, whatever the rounding of its sums: a held trigger then keeps the
// table's rate exactly (750 rpm: 25 shots in 2 s), on every machine alike.
constexpr float COOL_EPS = 1e-4f;  // seconds, far below one step

bool cooled(float fire_cd) { return fire_cd <= -COOL_EPS; }

float stance_factor(G::Stance st, float crouch, float prone) {
  switch (st) {
    case G::Stance::CROUCH: return crouch;
    case G::Stance::PRONE: return prone;
    default: return 1.0f;
  }
}

}  // namespace

// --- queries

uint64_t Actor::shot_seed(int64_t seq, int64_t aid) {
  // unsigned arithmetic: wraps the same way on every machine
  return static_cast<uint64_t>(seq) * 7919u + static_cast<uint64_t>(aid) * 104729u;
}

float Actor::current_spread() const {
  const WeaponData& d = wd();
  const float hspeed = std::sqrt(vel.x * vel.x + vel.z * vel.z);
  float s = d.hip * (1.0f + hspeed / SPREAD_SPEED_REF * SPREAD_SPEED_GAIN) + bloom;
  s *= stance_factor(stance, 0.8f, 0.65f);
  if (!grounded) s *= AIR_SPREAD;
  float a = ads_amt * ads_amt;
  if (d.scope && ads_amt < SCOPE_BLEND_MIN) a = 0.0f;
  return s + (d.ads_spread - s) * a;
}

int Actor::widx_global() const { return G::weapon_index(cur().id); }

int Actor::streak_cost(int i) {
  if (i < 0 || static_cast<size_t>(i) >= G::STREAKS.size()) return 0;
  return G::STREAKS[static_cast<size_t>(i)].cost;
}

bool Actor::streak_ready(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= G::STREAKS.size() || static_cast<size_t>(i) >= streak_used.size())
    return false;
  return !streak_used[static_cast<size_t>(i)] && streak_pts >= streak_cost(i);
}

// --- the weapon step

void Actor::_weapon_tick(float dt, bool blk) {
  if (weapons.empty()) {
    prev_fire = c_fire;
    return;
  }
  widx = std::clamp(widx, 0, static_cast<int>(weapons.size()) - 1);
  CarriedWeapon& w = weapons[static_cast<size_t>(widx)];
  if (!w.d) w.d = &G::wdata(w.id);
  const WeaponData& d = *w.d;  // the static table: stays valid whatever happens to `weapons`
  const float qh = _qh();

  // cooldowns, bloom and recoil recovery; fire_cd keeps up to one step of
  // overshoot so the rate holds on average
  fire_cd = std::max(fire_cd - dt, -dt);
  bloom = std::max(0.0f, bloom - dt * BLOOM_DECAY * d.hip);
  recoil *= std::exp(-d.recover * dt);

  const bool aim = c_ads && !sprinting && !blk && switch_t <= 0.0f && !in_backrooms;
  const float aim_time = d.ads_time * qh;
  const float rate = aim_time > 0.0f ? dt / aim_time : 1.0f;
  ads_amt = clampf(ads_amt + (aim ? rate : -ADS_OUT_RATE * rate), 0.0f, 1.0f);

  if (in_backrooms) {
    prev_fire = c_fire;
    return;
  }

  if (cycle_snd_t > 0.0f) {
    cycle_snd_t -= dt;
    if (cycle_snd_t <= 0.0f) _snd("pump", -6.0f, d.mode == "pump"sv ? 1.0f : 0.8f);
  }

  if (switch_t > 0.0f) {
    switch_t = std::max(0.0f, switch_t - dt);
    prev_fire = c_fire;
    return;
  }
  if (c_switch && weapons.size() > 1 && !blk) {
    switch_weapon();
    return;
  }

  const bool edge = c_fire && !prev_fire;

  if (reloading) {
    reload_t -= dt;
    if (d.shells && edge && w.mag > 0) {
      reloading = false;  // the shell in progress stays out
    } else if (reload_t <= 0.0f) {
      _finish_reload(w, d, qh);
    }
  } else if ((c_reload || (w.mag <= 0 && cooled(fire_cd))) && w.mag < d.mag && w.reserve > 0 && !blk) {
    _start_reload(d, qh);
  }

  const bool can_fire = !blk && !reloading && !sprinting && sprint_out <= 0.0f && melee_t <= 0.0f;
  _fire_modes(w, d, edge, can_fire);

  // `w` may be gone now (a kill in gun game replaces the weapons)
  if (edge && !reloading && cur().mag <= 0 && is_local() && _audible()) SoundService::play_flat("dry", -6.0f);
  prev_fire = c_fire;

  if (c_melee && melee_cd <= 0.0f && !blk) _knife();
  if (c_grenade && grenades > 0 && gren_cd <= 0.0f && !blk) _throw_grenade();
  if (c_streak) {
    if (ActorHost* g = game()) g->use_streak(*this);
  }
}

// One step of the fire modes. Each shot's bookkeeping is done before _fire,
// which may replace the weapons.
void Actor::_fire_modes(CarriedWeapon& w, const WeaponData& d, bool edge, bool can_fire) {
  if (!can_fire) {
    burst_left = 0;
    return;
  }
  if (d.mode == "auto"sv) {
    if (c_fire && cooled(fire_cd) && w.mag > 0) _fire(w, d);
  } else if (d.mode == "burst"sv) {
    if (c_fire && burst_left == 0 && cooled(fire_cd)) burst_left = std::max(d.burst, 1);
    if (burst_left > 0 && cooled(fire_cd)) {
      if (w.mag > 0) {
        --burst_left;
        if (burst_left == 0) fire_cd += d.burst_delay;
        _fire(w, d);
      } else {
        burst_left = 0;
      }
    }
  } else {  // "semi", "pump", "bolt": one shot per press; a press in the cooldown is lost
    if (edge && cooled(fire_cd) && w.mag > 0) {
      if (d.mode == "pump"sv || d.mode == "bolt"sv) cycle_snd_t = CYCLE_SND_DELAY;
      _fire(w, d);
    }
  }
}

// --- verbs

void Actor::switch_weapon() {
  if (weapons.size() <= 1) return;
  widx = (std::clamp(widx, 0, static_cast<int>(weapons.size()) - 1) + 1) % static_cast<int>(weapons.size());
  switch_t = SWITCH_TIME * _qh();
  reloading = false;
  burst_left = 0;
  ads_amt = 0.0f;
  if (SoldierApi* m = model()) m->set_gun(cur().id);
  _snd("mag_in", -10.0f, 1.3f);
  if (PlayerViewApi* v = view()) v->on_weapon_changed();
}

void Actor::_start_reload(const WeaponData& d, float qh) {
  reloading = true;
  reload_total = d.reload * qh;
  reload_t = reload_total;
  burst_left = 0;
  _snd(d.shells ? "shell" : "mag_out", -5.0f);
  if (PlayerViewApi* v = view()) v->on_reload();
}

void Actor::_finish_reload(CarriedWeapon& w, const WeaponData& d, float qh) {
  if (d.shells) {
    if (w.reserve > 0 && w.mag < d.mag) {
      ++w.mag;
      --w.reserve;
    }
    if (w.mag < d.mag && w.reserve > 0) {
      reload_t = d.reload * qh;
      _snd("shell", -5.0f);
      if (PlayerViewApi* v = view()) v->on_reload();
    } else {
      reloading = false;
      _snd("pump", -6.0f);
    }
    return;
  }
  const int moved = std::min(std::max(d.mag - w.mag, 0), std::max(w.reserve, 0));
  w.mag += moved;
  w.reserve -= moved;
  reloading = false;
  _snd("mag_in", -5.0f);
}

void Actor::_fire(CarriedWeapon& w, const WeaponData& d) {
  --w.mag;
  fire_cd += d.shot_interval();
  ActorHost* g = game();
  const Vec3 origin = eye_pos();
  float spread = current_spread();
  if (d.pellets > 1) spread = std::max(spread, PELLET_SPREAD_MIN);
  const float cone = deg_to_rad(spread);
  const Basis aim = aim_basis();  // the recoil before this shot
  const int wi = widx_global();
  const float sf = stance_factor(stance, 0.8f, 0.6f);

  std::vector<Vec3> ends;
  ends.reserve(static_cast<size_t>(std::max(d.pellets, 0)));
  for (int p = 0; p < d.pellets; ++p) {
    const float around = TAU * rng.randf();
    const float off = cone * std::sqrt(rng.randf());  // even over the cone's cross-section
    const Vec3 local(std::sin(off) * std::cos(around), std::sin(off) * std::sin(around), -std::cos(off));
    const Vec3 dir = safe_normalized(aim.xform(local));
    ends.push_back(g ? g->hitscan(*this, origin, dir, d, wi) : origin + dir * ActorHost::RAY_LEN);
  }

  const float up = rng.randf_range(KICK_UP_MIN, KICK_UP_MAX);
  const float side = rng.randf_range(-1.0f, 1.0f);
  recoil.x += d.kick[0] * up * sf;
  recoil.y += d.kick[1] * side * sf;
  bloom = std::min(bloom + BLOOM_PER_SHOT * d.hip, BLOOM_MAX * d.hip);
  ++shot_seq;
  if (g) last_fire_time = g->host_now();

  if (g) g->on_actor_fired(*this, ends);
  if (PlayerViewApi* v = view()) v->on_shot(d);
}

void Actor::_knife() {
  melee_cd = MELEE_CD;
  melee_t = MELEE_SWING;
  reloading = false;  // an interrupted reload loads nothing
  _snd("swish", -4.0f);
  if (ActorHost* g = game()) g->melee(*this);
  if (PlayerViewApi* v = view()) v->on_melee();
}

void Actor::_throw_grenade() {
  --grenades;
  gren_cd = GRENADE_CD;
  const Vec3 dir = aim_dir();
  const Vec3 origin = eye_pos() + dir * THROW_AHEAD;
  const Vec3 velocity = dir * THROW_SPEED + Vec3(0.0f, THROW_LIFT, 0.0f) + vel * THROW_INHERIT;
  if (ActorHost* g = game()) g->throw_grenade(*this, origin, velocity);
  _snd("swish", -6.0f, 0.7f);
  if (PlayerViewApi* v = view()) v->on_melee();
}

void Actor::_snd(const char* sname, float vol_db, float pitch_f) const {
  if (!_audible()) return;
  if (is_local())
    SoundService::play_flat(sname, vol_db + LOCAL_SND_DB, pitch_f);
  else
    SoundService::play_at(sname, feet() + Vec3(0.0f, SND_HEIGHT, 0.0f), vol_db, pitch_f, SND_RANGE);
}

}  // namespace quorl
