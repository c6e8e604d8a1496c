// InputDevices: what game code reads of the input devices, and where it sends
// vibration. Every event goes out through `events`; the rest is the state of
// the moment. This base is the device set of a machine with nothing attached
// (the dedicated server, logic tests); the client's InputServer fills it in.
// Header only and free of SDL: headless libraries use it without linking the
// client input module.
#pragma once

#include "engine/input/input_codes.h"
#include "engine/input/input_event.h"
#include "engine/math/math.h"
#include "engine/scene/signal.h"

#include <cstdint>
#include <vector>

namespace quorl {

class InputDevices {
 public:
  struct Touch {
    int64_t finger = 0;
    Vec2 position{0.0f};  // 0..1 of the screen
  };

  InputDevices() = default;
  virtual ~InputDevices() = default;
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  // Every device event, real or injected, in arrival order. Main thread.
  Signal<const InputEvent&> events;

  // keyboard and mouse
  virtual bool key_down(Key /*key*/) const { return false; }
  virtual bool mouse_down(MouseButton /*button*/) const { return false; }
  virtual bool mouse_captured() const { return false; }
  virtual void set_mouse_captured(bool /*on*/) {}

  // touch screen
  virtual std::vector<Touch> touches() const { return {}; }

  // gamepads, by device id, in the order they connected
  virtual std::vector<int> pads() const { return {}; }
  virtual float pad_axis(int /*pad*/, PadAxis /*axis*/) const { return 0.0f; }
  virtual bool pad_button(int /*pad*/, PadButton /*button*/) const { return false; }
  virtual bool pad_has_gyro(int /*pad*/) const { return false; }
  virtual Vec3 pad_gyro(int /*pad*/) const { return Vec3(0.0f); }    // rad/s
  virtual Vec3 pad_accel(int /*pad*/) const { return Vec3(0.0f); }   // m/s^2
  // Motor strengths 0..1 for `seconds`; unknown pads and pads without motors ignore it.
  virtual void rumble_pad(int /*pad*/, float /*weak*/, float /*strong*/, float /*seconds*/) {}

  // the handheld itself (phones): angular velocity in rad/s and gravity in
  // m/s^2 in device axes; zero where the device has no such sensor
  virtual Vec3 handheld_gyro() const { return Vec3(0.0f); }
  virtual Vec3 handheld_gravity() const { return Vec3(0.0f); }
  virtual void vibrate_handheld(int /*ms*/, float /*amp*/) {}
};

}  // namespace quorl
