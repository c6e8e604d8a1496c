// Damage entry point. Minimal until kills and scoring land: it lowers health
// and kills, and a kill schedules the respawn; there are no points, assists,
// kill feed, team score, gun ranks, events or end test yet.
#include "core/match.h"
#include "core/player_view_api.h"

#include <cmath>

namespace quorl {

void Match::apply_damage(Actor& victim, Actor* attacker, float dmg, int zone, int wi, const Vec3& from) {
  if (!authority || !victim.alive || state != "play") return;
  if (!std::isfinite(dmg)) return;
  // World damage (hard landings, the fall below the world) passes protection.
  if (wi != W_WORLD && (victim.spawn_protect > 0.0f || victim.in_backrooms)) return;
  if (attacker && attacker != &victim && !are_enemies(*attacker, victim)) return;

  victim.hp -= dmg;
  victim.last_hurt_time = now;
  if (attacker && attacker != &victim) {
    victim.damage_from[attacker->actor_id] += dmg;
    victim.damage_first.try_emplace(attacker->actor_id, now);
  }
  if (PlayerViewApi* v = victim.view()) v->on_damage(from, dmg);
  const bool kill = victim.hp <= 0.0f;
  if (attacker && attacker != &victim) {
    if (PlayerViewApi* v = attacker->view()) v->on_hit_confirm(kill, zone == 0);
  }
  if (kill) _kill_minimal(victim, attacker, wi, zone == 0);
}

void Match::rescue(Actor& a) { apply_damage(a, nullptr, 999.0f, 1, W_WORLD, a.feet()); }

void Match::_kill_minimal(Actor& victim, Actor* killer, int /*wi*/, bool /*head*/) {
  victim.respawn_t = RESPAWN_DELAY;
  victim.die();
  if (PlayerViewApi* v = victim.view()) v->killed_by = (killer && killer != &victim) ? killer->actor_name : "";
}

}  // namespace quorl
