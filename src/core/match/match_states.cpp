// The match's fixed step: clock, the four states and their timers,
// regeneration and respawn countdowns, the result and the server's return to
// its lobby.
#include "core/match/backrooms_api.h"
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/shell/main.h"
#include "core/match/match.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"

#include <algorithm>
#include <cmath>

namespace quorl {

// Advances the match by one fixed step and carries it through lobby, warmup, play and end. The
// order matters: clock, network, state timers, then bots and equipment, so bots act on a state
// that is already up to date. The client's network step and the state step can both end the match,
// hence the deletion check after each. Only the side with authority starts play, respawns actors
// and finishes; a client merely counts its timers down. Messages are not sent here but queued in
// `outbox`.
void Match::_physics_process(double dt) {
  if (!_set_up) return;
  now += dt;
  tick += 1;
  // The network step of the online roles comes first.
  if (is_server()) {
    _server_net(dt);
  } else if (net_mode == "client"sv) {
    _client_net(dt);
    if (is_queued_for_deletion()) return;
  }
  _step_state(dt);
  if (is_queued_for_deletion()) return;  // the shell ended this match
  if (authority)
    for (Actor* a : actor_list)
      if (auto* b = BotBrain::of(a->brain.get())) b->tick(*a, static_cast<float>(dt));
  _tick_equipment(static_cast<float>(dt));
  while (!feed.empty() && now - feed.front().t > FEED_LIFE) feed.erase(feed.begin());
}

void Match::_step_state(double dt) {
  if (state == "lobby"sv) {
    if (authority && humans() >= min_players) {
      // Bots are added before the start so that _start_match resets and spawns them with everyone
      // else.
      if (fill_bots) _fill_bots(MAX_HUMANS);
      _start_match(WARMUP_SERVER);
    }
  } else if (state == "warmup"sv) {
    state_t -= dt;
    // Rounding up turns the timer into the number on show: 2.3 s left is 3. A beep sounds only
    // when that number changes, so once each for 3, 2 and 1.
    const int b = static_cast<int>(std::ceil(state_t));
    if (b != _last_beep && b >= 1 && b <= 3 && !is_server()) SoundService::play_flat("beep", -6.0f);
    _last_beep = b;
    if (authority && state_t <= 0.0) _set_state("play");
  } else if (state == "play"sv) {
    if (!authority) {
      time_left = std::max(0.0, time_left - dt);
      return;
    }
    time_left -= dt;
    const float step = static_cast<float>(dt);
    // A copy, as respawns may change the list; its room is kept between steps.
    _state_actors.assign(actor_list.begin(), actor_list.end());
    for (Actor* a : _state_actors) {
      if (!a->alive) {
        a->respawn_t -= step;
        if (a->respawn_t <= 0.0f) _respawn(*a);
      } else if (a->hp < 100.0f && now - a->last_hurt_time > REGEN_WAIT) {
        // Healing starts only after REGEN_WAIT seconds without a hurt and stops at 100.
        a->hp = std::min(100.0f, a->hp + REGEN_RATE * step);
      }
    }
    if (time_left <= 0.0) _finish();
  } else if (state == "end"sv) {
    end_t += dt;
    if (end_t > END_SHOW) {
      if (is_server()) {
        _back_to_lobby();
      } else if (net_mode == "off"sv) {
        // The shell discards this match: nothing more may run in this step.
        if (auto* shell = dynamic_cast<Main*>(main.get())) shell->end_match("");
      }
    }
  }
}

void Match::_start_match(double countdown) {
  team_scores = {0, 0};
  time_left = G::MODES.find(mode)->second.time;
  winner_team = -1;
  winner_id = -1;
  for (Actor* a : actor_list) {
    a->kills = 0;
    a->deaths = 0;
    a->score = 0;
    a->gun_rank = 0;
  }
  state = "warmup";
  state_t = countdown;
  // Any value outside 1 to 3 works here; it lets the first beep sound even if the countdown starts
  // at 3.
  _last_beep = 99;
  // Nothing of a drone from the last match pays out in this one.
  _reset_recon();
  _tele_open();
  // The respawns come before the two broadcasts below, so the spawn events precede the new state
  // in the outbox.
  for (Actor* a : std::vector<Actor*>(actor_list)) _respawn(*a);
  if (is_server()) {
    _broadcast(Ev::STATE, Value::array({state, time_left, state_t}));
    _broadcast(Ev::SCORES, _scores_payload());
  }
}

void Match::_set_state(const std::string& s) {
  state = s;
  if (s == "play"sv) {
    // Spawn times restart when play begins, so the time spent waiting in the warmup does not count
    // as time since the spawn.
    for (Actor* a : actor_list) a->spawn_time = now;
    if (!is_server()) SoundService::play_flat("go", -4.0f);
  }
  if (is_server()) _broadcast(Ev::STATE, Value::array({s, time_left, state_t}));
}

void Match::_finish() {
  if (state == "end"sv) return;
  winner_team = -1;
  winner_id = -1;
  if (teams) {
    // Equal scores leave winner_team at -1, a draw that won_by grants to neither side.
    if (team_scores[0] != team_scores[1]) winner_team = team_scores[0] > team_scores[1] ? 0 : 1;
  } else {
    // Strictly higher keys only: ties go to the earliest-made actor.
    int64_t best = -1;
    const bool gun = mode == "gun"sv;
    for (const Actor* a : actor_list) {
      // The factor puts rank before kills: rank 5 with 3 kills gives 5003 and beats rank 4 with 20
      // kills at 4020.
      const int64_t key = gun ? int64_t(a->gun_rank) * 1000 + a->kills : a->kills;
      if (key > best) {
        best = key;
        winner_id = a->actor_id;
      }
    }
  }
  _tele_summary();
  _do_end();
  if (is_server()) {
    _broadcast(Ev::SCORES, _scores_payload());
    _broadcast(Ev::END, Value::array({winner_team, winner_id}));
  }
}

void Match::_do_end() {
  state = "end";
  end_t = 0.0;
  for (const NodeRef<Node>& ref : views)
    if (auto* v = dynamic_cast<PlayerViewApi*>(ref.get())) v->on_match_end();
}

void Match::_back_to_lobby() {
  // Runs over a copy because _remove_actor erases from actor_list. Humans keep their place and id
  // and are only set to not alive, ready for the next start.
  for (Actor* a : std::vector<Actor*>(actor_list)) {
    if (a->is_bot) {
      _broadcast(Ev::REMOVE, Value::array({a->actor_id}));
      _remove_actor(a);
    } else {
      a->set_alive_state(false);
    }
  }
  _clear_streaks();
  _clear_drops();
  state = "lobby";
  _broadcast(Ev::RESET, Value::array());
}

bool Match::won_by(const Actor* a) const {
  if (!a) return false;
  return teams ? winner_team == a->team : winner_id == a->actor_id;
}

std::string Match::host_step_snd() const {
  if (BackroomsApi* b = backrooms.get()) return b->step_snd();
  return "step";
}

void Match::_broadcast(Ev kind, Value data) {
  if (!is_server()) return;
  outbox.push_back(Value::array({static_cast<int>(kind), std::move(data)}));
}

void Match::_send_to(int64_t peer, Ev kind, Value data) {
  if (!is_server()) return;
  // The third element names the one peer meant; entries queued by _broadcast have only two.
  outbox.push_back(Value::array({static_cast<int>(kind), std::move(data), peer}));
}

Value Match::_scores_payload() const {
  // Recon seconds left per team, negative once expired.
  Value v = Value::array({time_left, team_scores[0], team_scores[1], recon_until[0] - now, recon_until[1] - now});
  // Five values follow for each actor after the five leading ones, so two actors make 15. Whoever
  // reads the list depends on this order and stride.
  for (const Actor* a : actor_list) {
    v.push_back(a->actor_id);
    v.push_back(a->kills);
    v.push_back(a->deaths);
    v.push_back(a->score);
    v.push_back(a->gun_rank);
  }
  return v;
}

}  // namespace quorl
