// The server's network step: admission and leaving of remote humans, their
// queued command frames, client events, snapshots, scores, relayed voice and
// the sending of the events and shots the match rules queue.
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net_link.h"
#include "core/net/wire_actor.h"
#include "core/net/wire_quant.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/io/byte_reader.h"
#include "engine/io/byte_writer.h"
#include "engine/io/console.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {
// Each queued frame stands for this much time, whatever the length of the server's own step. The
// client replays its frames with the same value.
constexpr float STEP = 1.0f / 60.0f;
}  // namespace

void Match::_server_net(double /*delta*/) {
  // Poses for lag compensation come before any frame of this step.
  for (Actor* a : actor_list) record_history(*a, tick);
  for (Actor* a : actor_list)
    if (a->ctl == Actor::Ctl::INPUT) {
      // Each step earns one frame of input, up to INPUT_BURST. _on_input spends the credit, so a
      // client sending faster than the server steps gains no extra movement, while a short backlog
      // can still be taken.
      double& c = _in_credit[a->actor_id];
      c = std::min(INPUT_BURST, c + 1.0);
    }

  if (link) {
    // What the rules queued since the last step goes out before anyone joins.
    _flush_out();
    for (NetLink::Packet& p : link->poll()) {
      const int64_t peer = p.first;
      const std::vector<uint8_t>& b = p.second;
      if (b.empty()) continue;
      switch (b[0]) {
        case NetLink::C_JOIN:
          if (std::optional<Value> v = reliable_value(b)) _on_join(peer, *v);
          break;
        case NetLink::C_INPUT:
          _on_input(peer, b);
          break;
        case NetLink::C_EVENT:
          // Only the kinds a client sends, each of its own shape.
          if (std::optional<EventMessage> ev = EventMessage::from_client(b.data(), b.size())) _on_client_event(peer, *ev);
          break;
        case NetLink::C_VOICE:
          _relay_voice(peer, b);
          break;
        default:
          break;
      }
      // Flushing after each packet keeps events ahead of the next join. A later joiner would
      // otherwise get events that its welcome already includes.
      _flush_out();
    }
    // Leaving is handled after the poll, so packets that arrived before the loss still count. The
    // list is taken over and cleared before _on_leave runs, so no peer is handled twice.
    std::vector<int> gone = std::move(link->disconnected);
    link->disconnected.clear();
    for (int peer : gone) _on_leave(peer);
    _drop_idle_peers();
  }

  // A copy, as frames may change the list; its room is kept between steps.
  _net_actors.assign(actor_list.begin(), actor_list.end());
  for (Actor* a : _net_actors) {
    if (a->ctl != Actor::Ctl::INPUT) continue;
    // A queue longer than QUEUE_BEHIND is worked off with more frames per step, so a delay after a
    // network hiccup shrinks again.
    int n = a->in_q.size() > QUEUE_BEHIND ? FRAMES_PER_STEP_BEHIND : FRAMES_PER_STEP;
    while (n > 0 && !a->in_q.empty()) {
      const ActorQueuedFrame f = a->in_q.front();
      a->in_q.erase(a->in_q.begin());
      --n;
      // Counted even when the frame is skipped for a dead or absent actor. Snapshots send this
      // number as the acknowledgement, and it has to keep moving.
      a->last_seq = f.seq;
      if (!a->alive || a->in_backrooms) continue;
      _apply_frame(*a, f);
      a->view_tick = f.view_tick;
      a->seed_shots(f.seq);
      a->_simulate(STEP);
    }
    // If the queue is still too long, only the newest QUEUE_KEEP frames stay. q_seq is unchanged,
    // so repeats of the frames cut are not queued again.
    if (a->in_q.size() > QUEUE_CUT_OVER)
      a->in_q.erase(a->in_q.begin(), a->in_q.end() - static_cast<std::ptrdiff_t>(QUEUE_KEEP));
  }

  // Snapshots go out on every second tick, after all frames of this step have run. The final flush
  // then sends what those frames queued.
  if (tick % 2 == 0) _send_snapshots();
  if (tick % SCORES_EVERY == 0) _send_scores();
  if (link) _flush_out();
}

void Match::_apply_frame(Actor& a, const ActorQueuedFrame& f) {
  a.c_move = f.move;
  a.yaw = f.yaw;
  // The angle is the client's, so the pitch is limited here before it is used for aiming.
  a.pitch = std::clamp(f.pitch, -ActorCommands::PITCH_LIMIT, ActorCommands::PITCH_LIMIT);
  const int64_t b = f.buttons;
  a.c_fire = b & CmdFrame::B_FIRE;
  a.c_ads = b & CmdFrame::B_ADS;
  a.c_sprint = b & CmdFrame::B_SPRINT;
  a.c_jump = b & CmdFrame::B_JUMP;
  a.c_stance_tap = b & CmdFrame::B_STANCE_TAP;
  a.c_stance_hold = b & CmdFrame::B_STANCE_HOLD;
  a.c_reload = b & CmdFrame::B_RELOAD;
  a.c_switch = b & CmdFrame::B_SWITCH;
  a.c_melee = b & CmdFrame::B_MELEE;
  a.c_grenade = b & CmdFrame::B_GRENADE;
}

// --- sending -----------------------------------------------------------------------

void Match::_flush_out() {
  if (!link) return;
  if (peers.empty()) {
    // Nobody to send to: nothing is built.
    outbox.clear();
    fire_out.clear();
    return;
  }
  // The queue is moved out before sending, which leaves outbox empty for new entries; fire_out is
  // treated alike below.
  std::vector<Value> out = std::move(outbox);
  outbox.clear();
  for (Value& e : out) {
    if (!e.is_array() || e.size() < 2) continue;
    const int64_t kind = e.at(0).as_int();
    Value data = e.at(1);
    // Clients learn every perk with the spawn (OFF-GRID hides from their drones).
    if (kind == static_cast<int64_t>(Ev::SPAWN) && data.size() >= 1)
      if (const Actor* a = actor_by_id(data.at(0).as_int())) data.push_back(a->perk);
    const Value msg = Value::array({kind, std::move(data)});
    // An entry is kind and data, with an optional third element naming a single receiver. If that
    // peer has left meanwhile, the event is dropped; without a third element it goes to every
    // joined peer.
    if (e.size() >= 3) {
      const int64_t to = e.at(2).as_int();
      if (peers.count(to)) link->send_var(static_cast<int>(to), NetLink::S_EVENT, msg);
    } else {
      for (const auto& [peer, aid] : peers) link->send_var(static_cast<int>(peer), NetLink::S_EVENT, msg);
    }
  }
  std::vector<FireOut> shots = std::move(fire_out);
  fire_out.clear();
  for (const FireOut& s : shots) {
    FireMessage m;
    m.shooter = static_cast<uint8_t>(s.shooter & 0xFF);
    // A turret has no weapon index, so the check and the field apply to actors only. A shot with
    // an index outside the weapon table is not sent.
    if (s.shooter != TURRET_SHOOTER) {
      if (s.wi < 0 || s.wi >= static_cast<int>(G::WEAPON_IDS.size())) continue;
      m.weapon = static_cast<uint8_t>(s.wi);
    }
    m.points.assign(s.ends.begin(), s.ends.begin() + static_cast<std::ptrdiff_t>(std::min(s.ends.size(), FireMessage::MAX_POINTS)));
    const std::vector<uint8_t> bytes = m.encode();
    if (bytes.empty()) continue;
    // skip_peer is left out of the sending. Shots travel unreliably: a lost one costs only its
    // effect, as damage and kills have their own events.
    for (const auto& [peer, aid] : peers)
      if (peer != s.skip_peer) link->send(static_cast<int>(peer), bytes, false);
  }
}

void Match::_send_scores() { _broadcast(Ev::SCORES, _scores_payload()); }

void Match::_send_snapshots() {
  if (!link || peers.empty()) return;  // nobody to send to: nothing to build
  std::vector<ActorPublicState> pub;
  for (const Actor* a : actor_list) {
    if (pub.size() >= Snapshot::MAX_ACTORS) break;
    pub.push_back(public_state(*a));
  }
  // The public part is the same for everybody and is encoded once. Only the tick, the
  // acknowledgement and the private state are added per peer.
  const std::vector<uint8_t> shared = Snapshot::encode_public(pub);
  for (const auto& [peer, aid] : peers) {
    const Actor* a = actor_by_id(aid);
    if (!a) continue;
    const bool active = a->alive && !a->in_backrooms;
    const std::vector<uint8_t> bytes = Snapshot::encode(static_cast<uint32_t>(tick), static_cast<uint32_t>(a->last_seq),
                                                        active, private_state(*a), shared);
    link->send(static_cast<int>(peer), bytes, false);
  }
}

Value Match::_welcome(int64_t for_id) const {
  WelcomeData w;
  w.mode = mode;
  w.map = arena.map_id;
  w.time = time_left;
  w.state = state;
  w.state_t = state_t;
  w.scores = team_scores;
  w.you = for_id;
  for (const Actor* a : actor_list) {
    ActorEntry e;
    e.id = a->actor_id;
    e.name = a->actor_name;
    e.team = a->team;
    e.bot = a->is_bot;
    e.full = true;
    e.alive = a->alive;
    e.pos = a->feet();
    e.yaw = a->yaw;
    e.kills = a->kills;
    e.deaths = a->deaths;
    e.score = a->score;
    e.gun_rank = a->gun_rank;
    // An actor without weapons, or with one not in the table, is reported as index 0.
    e.weapon = a->weapons.empty() ? 0 : std::max(0, G::weapon_index(a->weapons.front().id));
    // Clients need the perk too (OFF-GRID hides from their drones).
    e.perk = a->perk;
    w.actors.push_back(std::move(e));
  }
  w.tick = tick;
  for (const TurretEntry& t : turrets) w.turrets.push_back(TurretInfo{t.id, t.owner, t.pos, t.yaw});
  w.code = room_code;
  for (const DropEntry& d : drops) w.drops.push_back(DropInfo{d.id, d.pos, AmmoMap(d.ammo.begin(), d.ammo.end())});
  return w.to_value();
}

// --- joining and leaving -------------------------------------------------------------

void Match::_on_join(int64_t peer, const Value& data) {
  // A repeated join is ignored, whether the peer was accepted or refused, so one connection cannot
  // gain two actors.
  if (!link || peers.count(peer) || _refused.count(peer)) return;
  std::optional<JoinRequest> req = JoinRequest::from_value(data);
  if (!req) return;
  // A refused peer is not cut at once, which gives the reject message time to arrive.
  // _drop_idle_peers disconnects it when REFUSED_GRACE has passed.
  const auto refuse = [&](const RejectReason& r) {
    link->send_var(static_cast<int>(peer), NetLink::S_REJECT, r.to_value());
    _refused.insert(peer);
    _conn_deadline[peer] = now + REFUSED_GRACE;
  };
  if (!req->version_matches()) return refuse(RejectReason::version_mismatch());
  if (humans() >= MAX_HUMANS) return refuse(RejectReason::full());
  // Only looks whether an id is free. The check comes before a bot is removed, so a refusal does
  // not cost the match a bot; _take_id claims the id further down.
  const int64_t aid = peek_id();
  if (aid == 0) return refuse(RejectReason::full());  // every id is held

  int team = 0;
  if (teams) {
    int n0 = 0, n1 = 0;
    for (const Actor* a : actor_list)
      if (!a->is_bot) (a->team == 0 ? n0 : n1) += 1;
    // Only humans are counted, since bots give way. Two against one puts the joiner in team 1, and
    // a tie in team 0.
    team = n1 < n0 ? 1 : 0;
  }
  for (Actor* a : actor_list) {
    // One bot makes room, from the joiner's own team when there are teams. The loop must end after
    // the removal, because that changes the list being walked.
    if (a->is_bot && (!teams || a->team == team)) {
      _broadcast(Ev::REMOVE, Value::array({a->actor_id}));
      _remove_actor(a);
      break;
    }
  }
  const int64_t id = _take_id();
  Actor* a = _make_actor(id, req->name, team, Actor::Ctl::INPUT, false, req->loadout, peer, -1);
  if (!a) return;
  _broadcast(Ev::ADD, Value::array({id, req->name, team, false}));
  // The joiner hears neither the REMOVE nor the ADD: the welcome has both.
  _flush_out();
  peers[peer] = id;
  _conn_deadline.erase(peer);
  _in_credit[id] = INPUT_BURST;
  // The welcome goes before _respawn, so the client has its actors when events about the new spawn
  // arrive.
  link->send_var(static_cast<int>(peer), NetLink::S_WELCOME, _welcome(id));
  if (state == "warmup" || state == "play") _respawn(*a);
  _send_scores();
  Console::stdout_console().line("SERVER join: " + req->name + " (peer " + std::to_string(peer) +
                                 "), humans=" + std::to_string(humans()));
}

void Match::_on_leave(int64_t peer) {
  _conn_deadline.erase(peer);
  _refused.erase(peer);
  auto it = peers.find(peer);
  if (it == peers.end()) return;
  const int64_t aid = it->second;
  // Removed from peers first, so the broadcasts below are no longer sent to the one who left.
  peers.erase(it);
  _in_credit.erase(aid);
  Actor* a = actor_by_id(aid);
  if (!a) return;
  const int team = a->team;
  Console::stdout_console().line("SERVER leave: " + a->actor_name);
  _broadcast(Ev::REMOVE, Value::array({aid}));
  _remove_actor(a);
  // A bot takes the free place on the same team, but only while a human remains to play with. An
  // id of 0 means none was free, and the place then stays empty.
  if (fill_bots && state != "lobby" && humans() >= 1) {
    const int64_t bid = _take_id();
    if (bid != 0) {
      const std::string name =
          G::BOT_NAMES.empty() ? std::string("Bot") : G::BOT_NAMES[static_cast<size_t>(bid) % G::BOT_NAMES.size()];
      if (Actor* b = _make_actor(bid, name, team, Actor::Ctl::BOT, true, G::random_loadout(rng), 1, -1)) {
        _broadcast(Ev::ADD, Value::array({bid, name, team, true}));
        b->respawn_t = REPLACEMENT_RESPAWN;
      }
    }
  }
  if (humans() == 0 && state != "lobby") _back_to_lobby();
}

void Match::_drop_idle_peers() {
  if (!link) return;
  for (int peer : link->peers()) {
    // Joined peers need no deadline, and one already running must not be restarted, or a silent
    // connection would stay for ever. Refused peers already have theirs.
    if (peers.count(peer) || _conn_deadline.count(peer)) continue;
    _conn_deadline[peer] = now + JOIN_DEADLINE;
  }
  for (auto it = _conn_deadline.begin(); it != _conn_deadline.end();) {
    if (now >= it->second) {
      link->disconnect(static_cast<int>(it->first));
      it = _conn_deadline.erase(it);
    } else {
      ++it;
    }
  }
}

// --- input, events, voice --------------------------------------------------------------

void Match::_on_input(int64_t peer, const std::vector<uint8_t>& bytes) {
  auto it = peers.find(peer);
  if (it == peers.end()) return;
  Actor* a = actor_by_id(it->second);
  if (!a) return;
  // A count that is not the frames sent, trailing bytes or a frame that does
  // not read spoil the message whole.
  std::optional<InputMessage> m = InputMessage::decode(bytes);
  if (!m) return;
  const double vt = m->view_tick_ticks();
  std::vector<CmdFrame> frames = std::move(m->frames);
  // Messages repeat earlier frames, newest first. With q_seq at 99, the frames 101, 100 and 99 are
  // sorted, 99 is skipped as known, and 100 and 101 are queued in order. Unsorted, 101 would raise
  // q_seq and make 100 look old.
  std::sort(frames.begin(), frames.end(), [](const CmdFrame& x, const CmdFrame& y) { return x.seq < y.seq; });
  double& credit = _in_credit[a->actor_id];
  for (const CmdFrame& f : frames) {
    if (static_cast<int64_t>(f.seq) <= a->q_seq) continue;
    // Beyond the credit the frame is dropped unqueued; a later repeat of it
    // may still be taken.
    if (credit < 1.0) break;
    credit -= 1.0;
    a->in_q.push_back(queued_frame(f, vt));
    // This is the newest frame queued, while last_seq is the newest one taken out; repeats are
    // judged by the former.
    a->q_seq = f.seq;
  }
}

void Match::_on_client_event(int64_t peer, const EventMessage& ev) {
  auto it = peers.find(peer);
  if (it == peers.end()) return;
  Actor* a = actor_by_id(it->second);
  if (!a) return;
  if (const LoadoutEvent* lo = ev.as<LoadoutEvent>()) {
    a->loadout = lo->loadout;
  } else if (const StreakReqEvent* sr = ev.as<StreakReqEvent>()) {
    _client_streak_req(*a, Value::array({sr->streak, sr->target}));
  } else if (const BackroomsEvent* br = ev.as<BackroomsEvent>()) {
    _client_backrooms(*a, br->enter);
  }
}

void Match::_relay_voice(int64_t peer, const std::vector<uint8_t>& bytes) {
  auto it = peers.find(peer);
  if (!link || it == peers.end()) return;
  const Actor* speaker = actor_by_id(it->second);
  if (!speaker) return;
  // The speaker's id comes from the server's own peer table, so a client cannot speak under
  // another's id.
  std::optional<std::vector<uint8_t>> out =
      VoicePacket::relay(static_cast<uint8_t>(speaker->actor_id & 0xFF), bytes.data(), bytes.size());
  if (!out) return;
  // A new speaker starts with a full burst. Later packets refill it by elapsed time, so half a
  // second adds half of VOICE_RELAY_RATE, up to the burst. A packet that finds less than one
  // credit is dropped.
  auto [cit, fresh] = _voice_credit.try_emplace(speaker->actor_id, VoiceCredit{VOICE_RELAY_BURST, now});
  VoiceCredit& c = cit->second;
  if (!fresh && now > c.t) c.packets = std::min(VOICE_RELAY_BURST, c.packets + (now - c.t) * VOICE_RELAY_RATE);
  c.t = std::max(c.t, now);
  if (c.packets < 1.0) return;
  c.packets -= 1.0;
  for (const auto& [other, aid] : peers) {
    if (other == peer) continue;
    // With teams, voice reaches only the speaker's own side; otherwise everyone but the sender
    // hears it.
    if (teams) {
      const Actor* l = actor_by_id(aid);
      if (!l || l->team != speaker->team) continue;
    }
    link->send(static_cast<int>(other), *out, false);
  }
}

}  // namespace quorl
