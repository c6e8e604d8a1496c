// The secret door: the prompt at it, the way into the exploration mode and
// the way back into the match, and a server's check of a client's word that
// it went in.
#include "core/match/backrooms_api.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/api/player_view_api.h"
#include "core/api/sound_service.h"

#include <algorithm>

namespace quorl {

namespace {

constexpr const char* DOOR_PROMPT = "OPEN  ???";
constexpr float MIN_LOOK_LEN = 0.01f;  // an eye inside the door point sees no direction

}  // namespace

std::string Match::interact_prompt(const Actor* a) const {
  if (!a || !a->alive) return "";
  if (a->in_backrooms) {
    BackroomsApi* br = backrooms.get();
    return br ? br->prompt(a->feet()) : "";
  }
  const Vec3 to = arena.secret_door_pos - a->eye_pos();
  const float len = glm::length(to);
  if (!(len < DOOR_REACH)) return "";
  const float cosine = glm::dot(a->aim_dir(), to) / std::max(len, MIN_LOOK_LEN);
  return cosine > DOOR_COS ? DOOR_PROMPT : "";
}

void Match::try_interact(Actor& a) {
  if (interact_prompt(&a).empty()) return;
  BackroomsApi* br = backrooms.get();
  if (a.in_backrooms) {
    if (br) br->use_exit(a);
    return;
  }
  if (!br) return;
  a.in_backrooms = true;
  a.ads_amt = 0.0f;
  a.vel = Vec3(0.0f);
  a.set_velocity(a.vel);
  a.teleport(br->entry_point());
  a.yaw = 0.0f;
  a.pitch = 0.0f;
  if (!is_server()) {
    SoundService::play_flat("door", 0.0f);
    SoundService::play_flat("glitch", -2.0f);
  }
  if (PlayerViewApi* v = a.view()) v->set_backrooms(true);
  if (net_mode == "client") {
    if (Net* net = Net::get()) net->send_client_event(static_cast<int>(Ev::BACKROOMS), Value::array({true}));
  }
}

void Match::leave_backrooms(Actor& a) {
  if (!a.in_backrooms) return;
  if (!is_server()) SoundService::play_flat("glitch", -4.0f, 1.4f);
  if (net_mode == "client") {
    // The server's respawn brings the actor back.
    if (Net* net = Net::get()) net->send_client_event(static_cast<int>(Ev::BACKROOMS), Value::array({false}));
    return;
  }
  a.in_backrooms = false;
  const SpawnPick sp = pick_spawn(a);
  a.teleport(sp.pos);
  a.yaw = sp.yaw;
  a.pitch = 0.0f;
  a.vel = Vec3(0.0f);
  a.set_velocity(a.vel);
  a.spawn_protect = BACKROOMS_RETURN_PROTECT;
  if (PlayerViewApi* v = a.view()) v->set_backrooms(false);
}

bool Match::_client_backrooms(Actor& a, bool on) {
  if (on) {
    // Inside, an actor is out of every fight and comes back at full health:
    // only one standing at the door may go in.
    if (!a.alive || a.in_backrooms) return false;
    if (!(glm::distance(a.eye_pos(), arena.secret_door_pos) < DOOR_REACH + DOOR_LAG_SLACK)) return false;
    a.in_backrooms = true;
    a.set_alive_state(true);
    return true;
  }
  if (!a.in_backrooms) return false;
  a.in_backrooms = false;
  if (a.alive) _respawn(a);
  return true;
}

}  // namespace quorl
