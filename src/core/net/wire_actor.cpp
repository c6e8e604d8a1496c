/*
 * Converts between live actors and their wire records, keeping no state of its own. The pack
 * functions build a record from the actor and write it. In the other direction unpack_state reads
 * a public record and hands it to apply_public, which writes into the actor. Private records are
 * only read here, not applied.
 */
#include "core/net/wire_actor.h"

#include "core/config/g.h"
#include "core/net/wire_quant.h"

#include <algorithm>

namespace quorl {

namespace {
// Interpolation samples a puppet keeps.
constexpr size_t NET_SAMPLES = 24;
}  // namespace

ActorPublicState public_state(const Actor& a) {
  ActorPublicState s;
  // Only the low byte travels, so an actor_id of 300 would go out as 44.
  s.id = static_cast<uint8_t>(a.actor_id & 0xFF);
  Vec3 p = a.feet();
  s.pos = {WireQuant::pos(p.x), WireQuant::pos(p.y), WireQuant::pos(p.z)};
  s.yaw = WireQuant::yaw(a.yaw);
  s.pitch = WireQuant::pub_pitch(a.pitch);
  int st = std::clamp(static_cast<int>(a.stance), 0, 2);
  s.flags = static_cast<uint8_t>(st | (a.sprinting ? ActorPublicState::F_SPRINTING : 0) |
                                 (a.ads_amt > 0.5f ? ActorPublicState::F_AIMING : 0) |
                                 (a.slide_t > 0.0f ? ActorPublicState::F_SLIDING : 0) |
                                 (a.alive ? ActorPublicState::F_ALIVE : 0) |
                                 (a.in_backrooms ? ActorPublicState::F_BACKROOMS : 0));
  int wi = a.weapons.empty() ? 0 : G::weapon_index(a.cur().id);
  // A negative index goes out as 0, the same as for an actor without weapons.
  s.weapon = static_cast<uint8_t>(std::max(wi, 0));
  s.health = WireQuant::health(a.hp);
  return s;
}

void pack_state(ByteWriter& b, const Actor& a) { public_state(a).write(b); }

ActorPrivateState private_state(const Actor& a) {
  ActorPrivateState p;
  p.move = a.save_state();
  p.widx = a.widx;
  p.ammo.reserve(a.weapons.size());
  // The entries carry no weapon id, so a reader has to match them to the weapons by their position
  // in this list.
  for (const CarriedWeapon& w : a.weapons) p.ammo.push_back(WeaponAmmo{w.mag, w.reserve});
  p.grenades = a.grenades;
  p.pts = a.streak_pts;
  p.used = static_cast<uint8_t>((a.streak_used[0] ? ActorPrivateState::USED_RECON : 0) |
                                (a.streak_used[1] ? ActorPrivateState::USED_ARTILLERY : 0) |
                                (a.streak_used[2] ? ActorPrivateState::USED_SENTRY : 0));
  return p;
}

void pack_private(ByteWriter& b, const Actor& a) { private_state(a).write(b); }

std::optional<ActorPrivateState> read_private(ByteReader& b) { return ActorPrivateState::read(b); }

void apply_public(Actor& a, const ActorPublicState& s, double tick, bool is_me) {
  a.hp = s.hp();
  if (is_me) return;
  if (s.in_backrooms() != a.in_backrooms) {
    a.in_backrooms = s.in_backrooms();
    a.set_alive_state(a.alive);
  }
  a.net_buf.push_back(ActorNetSample{tick, s.position(), s.yaw_rad(), s.pitch_rad()});
  // The oldest samples go first: a 25th pushes out the one at the front. The order is that of
  // arrival, as tick is not compared.
  if (a.net_buf.size() > NET_SAMPLES)
    a.net_buf.erase(a.net_buf.begin(), a.net_buf.begin() + static_cast<std::ptrdiff_t>(a.net_buf.size() - NET_SAMPLES));
  if (s.stance() != a.stance) a._set_stance(s.stance());
  a.net_sprint = s.sprinting();
  a.net_slide = s.sliding();
  a.ads_amt = s.aiming() ? 1.0f : 0.0f;
  // Puppets carry only the gun they are seen with.
  const std::string& wid = G::WEAPON_IDS[s.weapon];
  // Rebuilt only on a change, so the gun is not made and set on the model again for each record.
  // widx returns to 0 because the new list has a single entry.
  if (a.weapons.empty() || a.weapons.front().id != wid) {
    a.weapons = {Actor::make_weapon(wid)};
    a.widx = 0;
    if (SoldierApi* m = a.model()) m->set_gun(wid);
  }
}

// The id byte must already have been consumed from b, as reading continues right after it.
bool unpack_state(Actor& a, ByteReader& b, uint8_t id, double tick, bool is_me) {
  std::optional<ActorPublicState> s = ActorPublicState::read_body(id, b);
  if (!s) return false;
  apply_public(a, *s, tick, is_me);
  return true;
}

ActorQueuedFrame queued_frame(const CmdFrame& f, double view_tick) {
  ActorQueuedFrame q;
  q.seq = f.seq;
  q.buttons = f.buttons;
  q.move = f.move();
  q.yaw = f.yaw_rad();
  q.pitch = f.pitch_rad();
  q.view_tick = view_tick;
  return q;
}

}  // namespace quorl
