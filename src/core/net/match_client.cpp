// The client's network step: the mirror of the server's match. The own actor
// is predicted from its own command frames and corrected from snapshots; the
// others are drawn between snapshot samples; everything the client cannot
// decide comes as events.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/net/net_link.h"
#include "core/api/player_view_api.h"
#include "core/net/wire_actor.h"
#include "core/net/wire_quant.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/io/byte_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorl {

namespace {
// The server simulates each queued frame with the same 1/60 s. Replayed frames must use an equal
// step, or a correction would end somewhere else than the server does.
constexpr float STEP = 1.0f / 60.0f;
constexpr float PUPPET_EYE_RATE = 13.0f;

Value puppet_loadout(int weapon, const std::string& perk) {
  // The index comes from the network, so it is clamped into the weapon table: -1 becomes 0, and a
  // too large index becomes the last weapon.
  const int wi = std::clamp(weapon, 0, static_cast<int>(G::WEAPON_IDS.size()) - 1);
  return Value::map({{"primary", G::WEAPON_IDS[static_cast<size_t>(wi)]},
                     {"secondary", "p5"},
                     {"perk", G::is_perk(perk) ? perk : std::string("none")}});
}

// Interpolates an angle the short way round. From 3.0 to -3.0 the raw difference is -6.0; adding a
// full turn makes it about 0.283, so t = 0.5 gives about 3.14 instead of swinging back through 0.
float short_arc(float from, float to, float t) {
  constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
  float d = std::fmod(to - from, TAU);
  if (d > std::numbers::pi_v<float>) d -= TAU;
  if (d < -std::numbers::pi_v<float>) d += TAU;
  return from + d * t;
}
}  // namespace

// Local time counted in 60ths of a second, from the hook when one is set. Only its difference to
// the server's tick matters, so its zero point is free.
double Match::_local_ticks() const {
  return local_ticks ? local_ticks() : NetLink::now_ms() * 60.0 / 1000.0;
}

// --- set-up ------------------------------------------------------------------------

void Match::_setup_client(const Value& wv) {
  std::optional<WelcomeData> w = WelcomeData::from_value(wv);
  if (!w) return;
  time_left = w->time;
  state = w->state;
  state_t = w->state_t;
  team_scores = w->scores;
  room_code = w->code;
  // Must be set before the actors are added, as _client_add compares each id with it to tell the
  // own actor from the puppets.
  my_id = w->you;
  for (const ActorEntry& e : w->actors) _client_add(e.to_value());
  for (const DropInfo& d : w->drops) _spawn_drop(d.id, d.pos, DropEntry::Ammo(d.ammo.begin(), d.ammo.end()));
  for (const TurretInfo& t : w->turrets) _spawn_turret(t.id, t.owner, t.pos, t.yaw);
}

void Match::_client_add(const Value& v) {
  std::optional<ActorEntry> e = ActorEntry::from_value(v);
  // An id already present is ignored, so an actor named both in the welcome and in a later ADD
  // event is made once.
  if (!e || actors.count(e->id)) return;
  const bool me = e->id == my_id;
  Actor* a = me ? _make_actor(e->id, e->name, e->team, Actor::Ctl::LOCAL, e->bot, G::loadout(), 1, 0)
                : _make_actor(e->id, e->name, e->team, Actor::Ctl::REMOTE, e->bot, Value::map(), 0, -1);
  if (!a) return;
  if (e->full) {
    a->kills = e->kills;
    a->deaths = e->deaths;
    a->score = e->score;
    a->gun_rank = e->gun_rank;
  }
  if (me) {
    _make_view(a, 0, 1);
    _layout_views();
  }
  // The loadout is set before spawn here and in the SPAWN event, so that spawn finds the right
  // weapons. The own actor got its loadout when it was made.
  if (e->full && e->alive) {
    if (!me) a->loadout = puppet_loadout(e->weapon, e->perk);
    a->spawn(e->pos, e->yaw);
  }
  // A puppet that is down learns its perk now; its SPAWN repeats it.
  if (!me && !e->perk.empty()) {
    a->loadout.set("perk", e->perk);
    a->perk = e->perk;
  }
}

// --- network step ----------------------------------------------------------------------

void Match::_client_net(double delta) {
  // The newest pending frame was stored without a result, because its movement had not run yet. By
  // the start of this step it has, so the position reached is recorded now, before any snapshot is
  // compared with it.
  Actor* me = actor_by_id(my_id);
  if (me && !pending.empty() && !pending.back().pos) {
    pending.back().pos = me->feet();
    pending.back().stance = me->stance;
  }

  std::vector<NetLink::Packet> got;
  Net* net = Net::get();
  if (link) {
    got = link->poll();
  } else if (net) {
    got = net->poll_client();
  }
  for (const NetLink::Packet& p : got) {
    const std::vector<uint8_t>& b = p.second;
    if (b.empty() || p.first != NetLink::SERVER_PEER) continue;
    switch (b[0]) {
      case NetLink::S_SNAP:
        _on_snapshot(b, actor_by_id(my_id));
        break;
      case NetLink::S_EVENT: {
        std::optional<Value> v = reliable_value(b);
        // An event is an array of kind and data. The kind is clamped before it is narrowed to int,
        // so a huge number cannot wrap into a valid kind; on_event then rejects what is out of
        // range.
        if (v && v->is_array() && v->size() == 2 && v->at(0).is_int() && v->at(1).is_array())
          on_event(static_cast<int>(std::clamp<int64_t>(v->at(0).as_int(), -1, 1000)), v->at(1));
        break;
      }
      case NetLink::S_FIRE:
        _on_fire(b);
        break;
      case NetLink::S_VOICE:
        if (b.size() > 4 && net) net->play_voice(b[1], std::span<const uint8_t>(b).subspan(2));
        break;
      default:
        break;
    }
    // A handled packet may have led to this match being queued for deletion; the remaining packets
    // and the input step are then skipped.
    if (is_queued_for_deletion()) return;
  }
  if (!link && (!net || net->mode != "client")) return;  // the connection was lost during the poll

  // Puppets are drawn INTERP_TICKS behind the estimated server tick, so that usually a sample on
  // either side of the drawn moment has already arrived.
  render_tick = _local_ticks() + _tick_offset - INTERP_TICKS;
  const float dt = std::isfinite(delta) && delta > 0.0 ? static_cast<float>(delta) : STEP;
  for (Actor* a : actor_list)
    if (a->ctl == Actor::Ctl::REMOTE) _puppet(*a, dt);

  me = actor_by_id(my_id);
  if (!me) return;
  ++seq;
  const CmdFrame f = CmdFrame::from_commands(static_cast<uint32_t>(seq), *me);
  // The prediction uses exactly what the server will use.
  f.apply_to(*me);
  // The server seeds with the same sequence number when it runs this frame, so both sides start
  // its shots from an equal seed.
  me->seed_shots(seq);
  // Inside the exploration mode the server discards the frames: nothing to confirm.
  if (me->in_backrooms) pending.clear();
  if (me->alive && !me->in_backrooms) {
    pending.push_back(PendingFrame{seq, f.buttons, f.move_x, f.move_y, f.yaw, f.pitch, std::nullopt, me->stance});
    while (pending.size() > PENDING_MAX) pending.pop_front();
  }
  InputMessage m;
  m.frames.push_back(f);
  // The newest entry in pending is the frame just added, so counting starts at the second from the
  // end. With seq 100 the message carries 100, 99 and 98: input is sent unreliably, and a lost
  // message is covered by the next two.
  for (size_t back = 2; back <= 3 && pending.size() >= back; ++back) {
    const PendingFrame& e = pending[pending.size() - back];
    CmdFrame c;
    c.seq = static_cast<uint32_t>(e.seq);
    c.buttons = e.buttons;
    c.move_x = e.move_x;
    c.move_y = e.move_y;
    c.yaw = e.yaw;
    c.pitch = e.pitch;
    m.frames.push_back(c);
  }
  m.view_tick = WireQuant::view_tick(std::max(render_tick, 0.0));
  const std::vector<uint8_t> bytes = m.encode();
  if (bytes.empty()) return;
  if (link) {
    link->send(NetLink::SERVER_PEER, bytes, false);
  } else if (net) {
    net->send_input(bytes);
  }
}

// --- snapshots ------------------------------------------------------------------------

void Match::apply_private_move(Actor& a, const ActorPrivateState& d) {
  ActorState s = d.move;
  // The slide direction is kept horizontal before the server's state is restored.
  s.slide_dir.y = 0.0f;
  a.restore_state(s);
}

void Match::_on_snapshot(const std::vector<uint8_t>& bytes, Actor* me) {
  std::optional<Snapshot> snap = Snapshot::decode(bytes);
  if (!snap) return;

  // The estimate follows the least delayed snapshots.
  const double off = static_cast<double>(snap->tick) - _local_ticks();
  // A delayed snapshot makes off smaller, so the estimate moves down slowly and up quickly. From
  // 100, a value of 98 gives 99.9 and a value of 102 gives 100.4. The first snapshot, or a gap
  // above CLOCK_JUMP, sets the estimate directly.
  if (!_have_time || std::abs(off - _tick_offset) > CLOCK_JUMP) {
    _tick_offset = off;
    _have_time = true;
  } else {
    _tick_offset += (off - _tick_offset) * (off < _tick_offset ? 0.05 : 0.2);
  }

  if (!me) return;
  for (const ActorPublicState& s : snap->actors) {
    Actor* a = actor_by_id(s.id);
    if (a) apply_public(*a, s, static_cast<double>(snap->tick), a == me);
  }
  const ActorPrivateState& priv = snap->me;
  me->grenades = priv.grenades;
  me->streak_pts = priv.pts;
  // The bits only ever set the flags here; a snapshot without a bit leaves the local flag as it
  // was.
  if (priv.used & ActorPrivateState::USED_RECON) me->streak_used[0] = true;
  if (priv.used & ActorPrivateState::USED_ARTILLERY) me->streak_used[1] = true;
  if (priv.used & ActorPrivateState::USED_SENTRY) me->streak_used[2] = true;
  if (!snap->active || !me->alive || me->in_backrooms) return;

  // The counter shown must not jump back while the player fires.
  if (now - me->last_fire_time > AMMO_SETTLE && !me->reloading && me->switch_t <= 0.0f &&
      priv.ammo.size() == me->weapons.size()) {
    for (size_t i = 0; i < priv.ammo.size(); ++i) {
      me->weapons[i].mag = priv.ammo[i].mag;
      me->weapons[i].reserve = priv.ammo[i].reserve;
    }
  }

  // ack is the last frame the server took from its queue. With 98 to 103 pending and ack 100,
  // frames 98 and 99 are dropped, 100 is compared and removed, and 101 to 103 stay for the replay.
  // A repeated ack finds no matching front and ends here.
  const int64_t ack = snap->ack;
  while (!pending.empty() && pending.front().seq < ack) pending.pop_front();
  if (pending.empty() || pending.front().seq != ack || !pending.front().pos) return;
  const PendingFrame e = pending.front();
  pending.pop_front();
  // Round trip as frames sent since the acknowledged one, smoothed by a tenth each time. With seq
  // 110 and ack 104 the sample is 6 / 60 s, or 100 ms; it includes time spent in the server's
  // queue.
  rtt_ms += ((static_cast<double>(seq - ack) / 60.0 * 1000.0) - rtt_ms) * 0.1;
  // A prediction close enough in place and equal in stance stands, which avoids small visible
  // corrections.
  if (glm::distance(*e.pos, priv.move.pos) <= PREDICT_TOLERANCE && e.stance == priv.move.stance) return;

  ++corrections;
  // The replay overwrites the commands with those of older frames, so the current ones are saved
  // here and put back at the end.
  const ActorCommands kept = me->commands();
  apply_private_move(*me, priv);
  me->replaying = true;
  for (PendingFrame& p : pending) {
    if (!p.pos) continue;
    CmdFrame c;
    c.seq = static_cast<uint32_t>(p.seq);
    // Reload, switch, melee and grenade are left out: the replay redoes movement through _move,
    // not those one-off actions.
    c.buttons = p.buttons & (CmdFrame::B_FIRE | CmdFrame::B_ADS | CmdFrame::B_SPRINT | CmdFrame::B_JUMP |
                             CmdFrame::B_STANCE_TAP | CmdFrame::B_STANCE_HOLD);
    c.move_x = p.move_x;
    c.move_y = p.move_y;
    c.yaw = p.yaw;
    c.pitch = p.pitch;
    ActorCommands& cmd = me->commands();
    c.apply_to(cmd);
    me->_move(STEP);
    // The stored results are replaced too. Otherwise the next snapshots would be compared with the
    // old, wrong path and cause a correction each.
    p.pos = me->feet();
    p.stance = me->stance;
  }
  me->replaying = false;
  me->commands() = kept;
}

// --- puppets ------------------------------------------------------------------------------

void Match::_puppet(Actor& a, float delta) {
  if (!a.alive || a.in_backrooms) return;
  const float target = Actor::EYES[static_cast<size_t>(std::clamp(static_cast<int>(a.stance), 0, 2))];
  // Moves a share of the remaining distance each step, about 0.22 at 1/60 s. The cap of 1 keeps a
  // long step from overshooting.
  a.eye_h += (target - a.eye_h) * std::min(1.0f, PUPPET_EYE_RATE * delta);
  const std::vector<ActorNetSample>& buf = a.net_buf;
  if (buf.empty()) return;
  const double rt = render_tick;
  // Both pointers start at the newest sample, so a puppet whose samples run out stands still there
  // instead of being extrapolated. Before the oldest sample it is held at that one in the same
  // way.
  const ActorNetSample* older = &buf.back();
  const ActorNetSample* newer = &buf.back();
  if (rt < buf.back().tick) {
    older = newer = &buf.front();
    for (size_t i = buf.size() - 1; i > 0; --i) {
      if (buf[i - 1].tick <= rt) {
        older = &buf[i - 1];
        newer = &buf[i];
        break;
      }
    }
  }
  const double span = newer->tick - older->tick;
  // With samples at ticks 100 and 104 and rt at 101, t is 0.25. When both pointers name one sample
  // the span is 0, and the test avoids dividing by it.
  const float t = span > 0.0 ? static_cast<float>(std::clamp((rt - older->tick) / span, 0.0, 1.0)) : 0.0f;
  const Vec3 p = older->pos + (newer->pos - older->pos) * t;
  // A gap above PUPPET_SNAP, such as after a respawn elsewhere, is a jump and not a movement.
  if (glm::distance(p, a.feet()) > PUPPET_SNAP) {
    a.teleport(p);
  } else {
    a.set_global_position(p);
  }
  a.pos = p;
  a.yaw = short_arc(older->yaw, newer->yaw, t);
  a.pitch = older->pitch + (newer->pitch - older->pitch) * t;
}

// --- fire messages ------------------------------------------------------------------------

void Match::_on_fire(const std::vector<uint8_t>& bytes) {
  std::optional<FireMessage> m = FireMessage::decode(bytes);
  if (!m) return;
  if (m->from_turret()) {
    if (m->points.size() >= 2) turret_fire_fx(m->points[0], m->points[1]);
    return;
  }
  Actor* a = actor_by_id(m->shooter);
  // The own actor's shots are skipped, as are those of actors unknown or dead here; fire messages
  // are unreliable and may arrive late.
  if (!a || a->actor_id == my_id || !a->alive) return;
  a->last_fire_time = now;
  _fire_fx(a->muzzle_pos(), m->weapon, m->points, false);
}

// --- events -----------------------------------------------------------------------------

void Match::on_event(int kind, const Value& raw) {
  if (kind < 0 || kind >= EventMessage::KIND_COUNT) return;
  const Ev k = static_cast<Ev>(kind);
  Value data = raw;
  std::string perk = "none";
  if (k == Ev::SPAWN && data.size() == 5) {
    // Our servers add the spawned actor's perk.
    if (data.at(4).is_string()) perk = data.at(4).as_string();
    Value cut = Value::array();
    // from_parts gets only the first four elements; the perk was taken out above and is used when
    // the loadout is built.
    for (size_t i = 0; i < 4; ++i) cut.push_back(data.at(i));
    data = std::move(cut);
  } else if (k == Ev::SCORES && data.size() > 5 && (data.size() - 5) % 5 != 0) {
    // A trailing incomplete group is left out.
    Value cut = Value::array();
    // Five leading values are followed by groups of five. With 13 elements, (13 - 5) % 5 = 3 are
    // left over, so the first 10 are kept.
    for (size_t i = 0; i < data.size() - (data.size() - 5) % 5; ++i) cut.push_back(data.at(i));
    data = std::move(cut);
  }
  std::optional<EventMessage> ev = EventMessage::from_parts(k, data);
  if (!ev || EventMessage::client_kind(k)) return;
  Actor* me = actor_by_id(my_id);
  PlayerViewApi* my_view = me ? me->view() : nullptr;

  if (const auto* e = ev->as<KillEvent>()) {
    _kill_local(e->victim, e->killer, e->source, e->headshot);
    // Frames from before a death or spawn must not be replayed onto the new life, so both events
    // empty the list.
    if (e->victim == my_id) pending.clear();
  } else if (const auto* e = ev->as<SpawnEvent>()) {
    Actor* a = actor_by_id(e->id);
    if (!a) return;
    if (a == me) {
      a->loadout = G::loadout();
      pending.clear();
    } else {
      a->loadout = puppet_loadout(e->weapon, perk);
    }
    a->spawn(e->pos, e->yaw);
  } else if (const auto* e = ev->as<ScoresEvent>()) {
    time_left = e->time_left;
    team_scores = e->team;
    // The event carries remaining seconds, turned into end times on the local clock: 8 seconds
    // received at now = 50 end at 58.
    recon_until = {now + e->recon[0], now + e->recon[1]};
    for (const ScoreRow& r : e->rows) {
      Actor* a = actor_by_id(r.id);
      if (!a) continue;
      a->kills = r.kills;
      a->deaths = r.deaths;
      a->score = r.score;
      // Compared before the rank is overwritten, so that the weapons are reset once per change and
      // not on each score message.
      const bool changed = a->gun_rank != r.gun_rank;
      a->gun_rank = r.gun_rank;
      if (changed && a == me && a->alive && mode == "gun") a->reset_weapons();
    }
  } else if (const auto* e = ev->as<StateEvent>()) {
    const bool entering = state != e->state;
    time_left = e->time_left;
    state_t = e->warmup;
    // Only the change into play runs _set_state. A repeated "play" just refreshes the times and
    // the name.
    if (entering && e->state == "play") {
      _set_state("play");
    } else {
      state = e->state;
    }
    if (entering && e->state == "warmup") {
      end_t = 0.0;
      feed.clear();
    }
  } else if (ev->as<AddEvent>()) {
    // The value itself is passed on, because _client_add does its own parsing, as it does for the
    // welcome.
    _client_add(data);
  } else if (const auto* e = ev->as<RemoveEvent>()) {
    Actor* a = actor_by_id(e->id);
    // The own actor is kept even if the server names it; my_id and the view still refer to it.
    if (a && a != me) _remove_actor(a);
  } else if (const auto* e = ev->as<StreakEvent>()) {
    Value extra = Value::array();
    if (e->sentry) extra = Value::array({e->sentry->id, e->sentry->pos, e->sentry->yaw});
    _streak_local(e->id, e->streak, e->target, extra);
  } else if (const auto* e = ev->as<ExplodeEvent>()) {
    _explode_fx(e->pos);
  } else if (const auto* e = ev->as<GrenadeEvent>()) {
    _spawn_nade(e->owner, e->origin, e->vel);
  } else if (const auto* e = ev->as<DamageEvent>()) {
    Actor* a = actor_by_id(e->victim);
    if (a && a->view()) {
      a->last_hurt_time = now;
      a->view()->on_damage(e->from, static_cast<float>(e->damage));
    }
  } else if (const auto* e = ev->as<EndEvent>()) {
    winner_team = e->team;
    winner_id = e->actor;
    _do_end();
  } else if (const auto* e = ev->as<HitmarkEvent>()) {
    ++hitmarks;
    if (my_view) my_view->on_hit_confirm(e->killed, e->headshot);
  } else if (const auto* e = ev->as<TurretEvent>()) {
    _remove_turret(e->id, true);
  } else if (ev->as<ResetEvent>()) {
    _clear_drops();
    _clear_streaks();
    // Actors stay in the list and are only marked dead and hidden; a later SPAWN brings them back.
    for (Actor* a : actor_list) {
      a->set_alive_state(false);
      if (SoldierApi* m = a->model()) m->set_shown(false);
    }
    state = "lobby";
  } else if (const auto* e = ev->as<DropEvent>()) {
    _spawn_drop(e->drop.id, e->drop.pos, DropEntry::Ammo(e->drop.ammo.begin(), e->drop.ammo.end()));
  } else if (const auto* e = ev->as<PickupEvent>()) {
    _pickup_local(e->drop, e->taker, e->rounds);
  }
}

}  // namespace quorl
