// Damage, kills and points: health loss with its notices, kills with points,
// assists, the drone bonus, team score, gun-game ranks and the end test; the
// kill feed; and the effects of every shot a machine draws.
#include "core/bots/bot_brain.h"
#include "core/api/fx_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"
#include "core/match/telemetry.h"
#include "engine/core/convert.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr int GUN_SOURCES = 200;  // sources below this are guns
constexpr float HURT_LIFT = 1.0f;
constexpr float HURT_PITCH = 0.8f;
constexpr float OWN_SHOT_DB = -3.0f;
constexpr float OTHER_SHOT_DB = 3.0f;
constexpr float OTHER_SHOT_RANGE = 110.0f;
constexpr float FLASH_SIZE = 0.9f;

// A weapon index of the table or one of the named sources; anything else
// (-1 for a weapon outside the table) is world damage.
bool known_source(int wi) {
  return (wi >= 0 && wi < static_cast<int>(G::WEAPON_IDS.size())) || (wi >= Match::W_KNIFE && wi <= Match::W_SENTRY);
}

int64_t whole_ms(double seconds) { return real_to_int<int64_t>(std::round(seconds * 1000.0)); }

}  // namespace

// --- labels and colours --------------------------------------------------------------

std::string Match::weapon_label(int wi) {
  if (wi >= 0 && wi < static_cast<int>(G::WEAPON_IDS.size())) return G::wdata(G::WEAPON_IDS[static_cast<size_t>(wi)]).name;
  switch (wi) {
    case W_KNIFE: return "KNIFE";
    case W_NADE: return "FRAG";
    case W_ARTY: return "ARTILLERY";
    case W_SENTRY: return "SENTRY";
    default: return "";
  }
}

Vec3 Match::actor_color(const Actor& a) const {
  if (teams) return G::TEAM_COLORS[a.team == 1 ? 1 : 0];
  // Without teams the hue depends on the id alone, so an actor keeps its colour: id 10 gives 1.37,
  // and the remainder 0.37 is the hue.
  return hsv_to_rgb(static_cast<float>(std::fmod(static_cast<double>(a.actor_id) * 0.137, 1.0)), 0.6f, 1.0f);
}

// --- damage --------------------------------------------------------------------------

void Match::apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from_in) {
  // Health is lost only where the authority runs and only during play. The alive test drops hits
  // on a dead victim, so one death is not counted twice.
  if (!authority || !victim.alive || state != "play") return;
  // A NaN would stick in hp and make every later hp <= 0 test false, leaving a victim that cannot
  // die.
  if (!std::isfinite(dmg)) return;
  // World damage (hard landings, the fall below the world) passes protection.
  if (wi != W_WORLD && (victim.spawn_protect > 0.0f || victim.in_backrooms)) return;
  // Hits between actors that are not enemies end here. Damage to oneself and damage without an
  // attacker go on.
  if (attacker && attacker != &victim && !are_enemies(*attacker, victim)) return;
  const Vec3 from = is_finite(from_in) ? from_in : victim.feet();
  const bool head = zone == 0;
  const bool other = attacker && attacker != &victim;

  victim.hp -= dmg;
  victim.last_hurt_time = now;
  if (other) {
    // Summed per attacker for the assist test in _kill; the whole hit counts, even the part beyond
    // the victim's remaining health.
    victim.damage_from[attacker->actor_id] += dmg;
    // try_emplace keeps the time of the first hit, from which _kill measures the time to kill.
    // Overwriting it would make that 0 for every kill.
    victim.damage_first.try_emplace(attacker->actor_id, now);
    for (Actor* c : {attacker, &victim}) {
      // A fight counts as first contact for both sides, the one hit as well as the one hitting,
      // and the flag keeps later hits from reporting again.
      if (c->contact_done) continue;
      c->contact_done = true;
      const int64_t ms = whole_ms(now - c->spawn_time);
      m_contact.push_back(ms);
      tele(Value::map({{"ev", "contact"}, {"id", c->actor_id}, {"ms_since_spawn", ms}, {"name", c->actor_name}}));
    }
  }

  if (PlayerViewApi* v = victim.view()) v->on_damage(from, dmg);
  if (is_server() && victim.ctl == Actor::Ctl::INPUT)
    _send_to(victim.owner_peer, Ev::DAMAGE, Value::array({victim.actor_id, from, static_cast<double>(dmg)}));
  if (auto* b = BotBrain::of(victim.brain.get())) b->on_damaged(attacker);

  const bool kill = victim.hp <= 0.0f;
  if (other) {
    if (PlayerViewApi* v = attacker->view()) v->on_hit_confirm(kill, head);
    if (is_server() && attacker->ctl == Actor::Ctl::INPUT)
      _send_to(attacker->owner_peer, Ev::HITMARK, Value::array({kill, head}));
  }
  if (kill) _kill(victim, attacker, wi, head, from);
}

// World damage gets past spawn protection and the secret area, and with no attacker nobody earns
// points. The 999 only has to reach the health left.
void Match::rescue(Actor& a) { apply_damage(a, nullptr, 999.0f, 1, W_WORLD, a.feet()); }

void Match::_award(Actor& a, int pts) {
  a.score += pts;
  a.streak_pts += pts;
}

// --- kills ---------------------------------------------------------------------------

void Match::_kill(Actor& victim, Actor* killer_in, int wi_in, bool head, const Vec3& from) {
  // A source outside the table counts as world damage: nobody's kill.
  const bool world = !known_source(wi_in);
  const int wi = world ? W_WORLD : wi_in;
  // Suicides and world deaths leave this null, which skips all points, the team score and the
  // weapon statistics below.
  Actor* killer = (killer_in && killer_in != &victim && !world) ? killer_in : nullptr;
  const std::string label = weapon_label(wi);
  const double alive_s = Telemetry::round_to(now - victim.spawn_time, 0.01);

  if (killer) {
    killer->kills += 1;
    _award(*killer, (wi == W_ARTY || wi == W_SENTRY) ? STREAK_KILL_POINTS : KILL_POINTS);
    if (teams) {
      const size_t t = killer->team == 1 ? 1 : 0;
      team_scores[t] += 1;
      // While a team's recon time runs, its owner earns a bonus for kills by teammates but not for
      // their own, and only if still on the roster.
      if (recon_until[t] > now && recon_owner[t] != killer->actor_id) {
        if (Actor* owner = actor_by_id(recon_owner[t])) _award(*owner, DRONE_POINTS);
      }
    }
    for (Actor* o : actor_list) {
      if (o == killer || o == &victim) continue;
      auto it = victim.damage_from.find(o->actor_id);
      // Going through the roster means that attackers who have left it get nothing. The killer is
      // skipped above, so nobody earns both kill and assist points from the same death.
      if (it != victim.damage_from.end() && it->second >= ASSIST_DAMAGE) _award(*o, ASSIST_POINTS);
    }
    const bool gun = wi < GUN_SOURCES;
    if (mode == "gun" && gun) {
      killer->gun_rank += 1;
      // Past the last rank there is no weapon to hand out, and a killer who is already dead is not
      // rearmed here.
      if (killer->gun_rank < static_cast<int>(G::GUN_GAME_ORDER.size()) && killer->alive) killer->reset_weapons();
    }
    auto first = victim.damage_first.find(killer->actor_id);
    // Hits at 10.00 s and 10.35 s give 350 ms; a kill with the first hit gives 0.
    const int64_t ttk = first == victim.damage_first.end() ? 0 : whole_ms(now - first->second);
    m_weapon_kills[label] += 1;
    if (gun) m_ttk[label].push_back(ttk);
    tele(Value::map({{"ev", "kill"},
                     {"dist_m", Telemetry::round_to(glm::distance(from, victim.feet()), 0.1)},
                     {"head", head},
                     {"killer", killer->actor_name},
                     {"killer_bot", killer->is_bot},
                     {"killer_id", killer->actor_id},
                     {"ttk_ms", ttk},
                     {"victim", victim.actor_name},
                     {"victim_alive_s", alive_s},
                     {"victim_bot", victim.is_bot},
                     {"victim_id", victim.actor_id},
                     {"victim_spawn_idx", victim.spawn_idx},
                     {"weapon", label}}));
  } else {
    tele(Value::map({{"ev", "kill"},
                     {"killer", ""},
                     {"killer_id", -1},
                     {"victim", victim.actor_name},
                     {"victim_alive_s", alive_s},
                     {"victim_id", victim.actor_id},
                     {"victim_spawn_idx", victim.spawn_idx},
                     {"weapon", "WORLD"}}));
  }

  if (victim.spawn_idx >= 0) {
    // The first life recorded for a spawn point also puts it in m_spawn_order, which keeps the
    // indices there in order of their first death.
    std::vector<double>& lives = m_spawn_life[victim.spawn_idx];
    if (lives.empty()) m_spawn_order.push_back(victim.spawn_idx);
    lives.push_back(now - victim.spawn_time);
  }
  victim.respawn_t = RESPAWN_DELAY;
  // Runs before _kill_local calls die() and before _finish: the box is built from the weapons and
  // feet the victim has now, and only while the state is play.
  _drop_ammo(victim);
  const int64_t killer_id = killer ? killer->actor_id : -1;
  _kill_local(victim.actor_id, killer_id, wi, head);
  if (is_server()) {
    _broadcast(Ev::KILL, Value::array({victim.actor_id, killer_id, wi, head}));
    _broadcast(Ev::SCORES, _scores_payload());
  }

  if (state != "play") return;
  bool over = false;
  if (teams) {
    over = std::max(team_scores[0], team_scores[1]) >= limit;
  } else if (killer) {
    // Only the killer's count has just changed, so checking that one is enough; a world death
    // cannot end a match without teams.
    over = (mode == "gun" ? killer->gun_rank : killer->kills) >= limit;
  }
  if (over) _finish();
}

void Match::_kill_local(int64_t victim_id, int64_t killer_id, int wi, bool head) {
  Actor* victim = actor_by_id(victim_id);
  if (!victim) return;
  Actor* killer = killer_id >= 0 ? actor_by_id(killer_id) : nullptr;
  // The authority has already subtracted the damage; elsewhere the health is still whatever was
  // last known and has to be set to zero.
  if (!authority) victim->hp = 0.0f;
  victim->die();
  if (!is_server()) SoundService::play_at("hurt", victim->feet() + Vec3(0.0f, HURT_LIFT, 0.0f), 0.0f, HURT_PITCH);

  KillFeedEntry e;
  e.t = now;
  if (killer) {
    e.a = killer->actor_name;
    e.ac = actor_color(*killer);
  }
  e.b = victim->actor_name;
  e.bc = actor_color(*victim);
  e.w = weapon_label(wi);
  e.head = head;
  feed.push_back(std::move(e));
  while (feed.size() > FEED_MAX) feed.erase(feed.begin());

  if (killer) {
    if (PlayerViewApi* v = killer->view()) v->on_kill(*victim, head, wi);
  }
  if (PlayerViewApi* v = victim->view()) v->killed_by = killer ? killer->actor_name : "";
}

// --- shots ---------------------------------------------------------------------------

FxApi* Match::fx_api() const { return dynamic_cast<FxApi*>(fx.get()); }

void Match::on_actor_fired(Actor& shooter, const std::vector<Vec3>& ends) {
  shooter.last_fire_time = now;
  const int wi = std::max(0, G::weapon_index(shooter.cur().id));
  if (is_server()) {
    // A remote human's client drew its own shot already.
    const int64_t skip = shooter.ctl == Actor::Ctl::INPUT ? shooter.owner_peer : -1;
    // A server draws nothing; it queues the shot with the peer to leave out, or -1 when nobody is
    // left out.
    fire_out.push_back(FireOut{shooter.actor_id, wi, ends, skip});
    return;
  }
  _fire_fx(shooter.muzzle_pos(), wi, ends, shooter.view() != nullptr);
}

void Match::_fire_fx(const Vec3& muzzle, int wi, const std::vector<Vec3>& ends, bool own) {
  const int n = static_cast<int>(G::WEAPON_IDS.size());
  const WeaponData& d = G::wdata(G::WEAPON_IDS[static_cast<size_t>(std::clamp(wi, 0, n - 1))]);
  FxApi* f = fx_api();
  if (f) {
    for (const Vec3& e : ends) f->tracer(muzzle, e);
    // One casing per shot, however many ends the shot has, and its direction comes from the first
    // end.
    if (!ends.empty() && d.model != "shotgun") f->casing(muzzle, ends.front(), d.model == "sniper" || d.model == "lmg");
  }
  const float pitch = d.pitch * _fx_rng.randf_range(0.97f, 1.03f);
  if (own) {
    if (f) f->muzzle_smoke(muzzle);
    SoundService::play_flat(d.snd, OWN_SHOT_DB, pitch);
  } else {
    if (f) f->flash(muzzle, FLASH_SIZE);
    SoundService::play_at(d.snd, muzzle, OTHER_SHOT_DB, pitch, OTHER_SHOT_RANGE);
  }
}

}  // namespace quorl
