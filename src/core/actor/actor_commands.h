// ActorCommands: the command fields of an actor. The player view, the bot
// brain, the server's command frames, the client's replay and the diagnostic
// runner write them; the actor's command step reads them.
//
// Held fields stay as written. One-shot fields are only ever set by writers
// and are cleared by the actor at the end of its next command step.
#pragma once

#include "engine/math/math.h"

namespace quorl {

struct ActorCommands {
  static constexpr float PITCH_LIMIT = 1.45f;

  // held
  Vec2 c_move{0.0f};  // x right, y forward; the step shortens a longer one to length 1
  bool c_fire = false;
  bool c_ads = false;
  bool c_sprint = false;
  // one-shot
  bool c_jump = false;
  bool c_stance_tap = false;
  bool c_stance_hold = false;
  bool c_reload = false;
  bool c_switch = false;
  bool c_melee = false;
  bool c_grenade = false;
  bool c_streak = false;
  // look, radians: yaw 0 faces -z and grows counter-clockwise seen from
  // above; pitch positive looks up, within +-PITCH_LIMIT
  float yaw = 0.0f;
  float pitch = 0.0f;

  ActorCommands& commands() { return *this; }
  const ActorCommands& commands() const { return *this; }
  void clear_one_shots() {
    c_jump = c_stance_tap = c_stance_hold = c_reload = c_switch = c_melee = c_grenade = c_streak = false;
  }
  bool operator==(const ActorCommands&) const = default;
};

}  // namespace quorl
