// InputSource: one local player's intent, made from the input devices: a look
// delta, a movement vector, held flags and one-shot edges. The player view
// makes one per local player as its child, calls `setup` once, `poll` every
// rendered frame, takes the look delta, maps the intent onto the actor's
// commands in its fixed step and then clears the edges. It knows nothing of
// actors or matches.
//
// Devices come through InputDevices (the client's SDL layer, or nothing on a
// server and in logic tests): every source sees every device event, and reads
// held keys, sticks and sensors in `poll`. Game input is ignored while
// `G::ui_open` holds or the view has disabled the source.
#pragma once

#include "core/api/input_touch.h"
#include "engine/input/input_devices.h"
#include "engine/math/math.h"
#include "engine/scene/node.h"

#include <memory>
#include <string>
#include <vector>

namespace quorl {

class InputSource : public Node {
 public:
  static constexpr float MOUSE_LOOK = 0.0022f;  // radians per pixel at "sens_mouse" 1
  static constexpr float LEFT_DEAD = 0.2f;
  static constexpr float LEFT_RANGE = 0.75f;
  static constexpr float RIGHT_DEAD = 0.14f;
  static constexpr float TURN_RATE = 3.4f;      // radians per second at full stick
  static constexpr float PITCH_SHARE = 0.62f;
  static constexpr float TRIGGER_HELD = 0.35f;
  static constexpr float SPRINT_KEEP_LEN = 0.5f;
  static constexpr float SPRINT_KEEP_FWD = 0.3f;
  static constexpr double HOLD_TIME = 0.28;      // tap or hold
  static constexpr float GYRO_MIN_GRAVITY = 1.0f;
  static constexpr float GYRO_MIN_RATE = 0.015f;

  // The devices of the process: what a source made without its own reads.
  // Nothing is attached until the client installs its input layer.
  static void set_devices(std::shared_ptr<InputDevices> devices);
  static std::shared_ptr<InputDevices> devices();

  explicit InputSource(std::shared_ptr<InputDevices> devices = nullptr);

  // set-up: slot 0..3 of n local players; assigns devices now and again on
  // every gamepad connect or disconnect
  void setup(int s, int n);

  // per event (connected by setup; callable directly) and per frame
  void handle_event(const InputEvent& e);
  void poll(double dt);

  // consumers
  Vec2 take_look();
  void clear_edges();
  // Vibrates the device used last: its gamepad, the phone, or nothing for
  // keyboard and mouse.
  void rumble(int ms, float amp);

  // The on-screen controls (slot 0); null for none. Held by a checked handle.
  void set_touch(InputTouch* t);
  InputTouch* touch() const;

  // set-up and assignment
  int slot = 0;
  int n_local = 1;
  bool use_kbm = true;
  std::vector<int> pads;
  bool enabled = true;

  // intent
  Vec2 look{0.0f};
  Vec2 move{0.0f};
  bool fire = false, ads = false, sprint = false, scoreboard = false, talk = false;
  bool jump = false, stance_tap = false, stance_hold = false, reload = false, switch_w = false, melee = false,
       grenade = false, interact = false, streak = false, pause = false;
  int streak_idx = -1;
  int slot_req = -1;
  std::string last_device = "kbm";
  int active_pad = -1;

 private:
  bool _blocked() const;
  void _assign();
  void _key_pressed(Key k);
  void _pad_pressed(int pad, PadButton b);
  void _reset_holds();

  std::shared_ptr<InputDevices> _dev;
  Connection _conn;
  InputTouch* _touch = nullptr;
  std::weak_ptr<const void> _touch_life;

  bool _lmb = false, _rmb = false;
  double _c_down_t = -1.0;
  bool _c_fired = false;
  double _pad_b_t = -1.0;
  bool _pad_b_fired = false;
  bool _pad_sprint = false;
};

}  // namespace quorl
