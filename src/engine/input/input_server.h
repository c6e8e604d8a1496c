// InputServer: the client's input devices on SDL2. Keyboard by physical key,
// mouse buttons, wheel and relative motion with capture, game controllers with
// hot-plug, rumble and motion sensors, multi-touch, and the handheld's own
// gyroscope and accelerometer where the platform has them.
//
// Every SDL event goes through `handle_event`, which keeps the held state and
// emits `events`. With a Window, its event hook calls `handle_event`; without
// one (the dedicated server never opens video, tests run headless) `pump`
// drains SDL's queue itself. Injected input is pushed into that same queue, and
// the virtual gamepad is a real SDL joystick, so synthetic input takes exactly
// the path of real input.
//
// One per process (SDL's event queue is global). Main thread only.
#pragma once

#include "engine/input/input_devices.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace quorl {

class InputServer : public InputDevices {
 public:
  InputServer();
  ~InputServer() override;

  // set-up: events, game controllers and sensors; never video (the Window
  // owns that). False with `error()` when SDL refuses.
  bool start();
  void stop();
  bool started() const { return _started; }
  const std::string& error() const { return _error; }

  // per frame
  void pump();                          // without a Window: drain SDL's queue
  void handle_event(const SDL_Event& e);

  // InputDevices
  bool key_down(Key key) const override;
  bool mouse_down(MouseButton button) const override;
  bool mouse_captured() const override { return _captured; }
  // Relative mouse mode. With no video at all only synthetic motion exists,
  // so capture is granted as asked.
  void set_mouse_captured(bool on) override;
  std::vector<Touch> touches() const override;
  std::vector<int> pads() const override;
  float pad_axis(int pad, PadAxis axis) const override;
  bool pad_button(int pad, PadButton button) const override;
  bool pad_has_gyro(int pad) const override;
  Vec3 pad_gyro(int pad) const override;
  Vec3 pad_accel(int pad) const override;
  void rumble_pad(int pad, float weak, float strong, float seconds) override;
  Vec3 handheld_gyro() const override;
  Vec3 handheld_gravity() const override;
  // Phones only; a desktop has no motor of its own.
  void vibrate_handheld(int ms, float amp) override;

  // synthetic input, read back by the next pump (or Window::poll_events)
  bool inject_key(Key key, bool pressed, bool repeat = false);
  // `at` is the cursor's place in the window, for clicks on things drawn there.
  bool inject_mouse_button(MouseButton button, bool pressed, bool from_touch = false, Vec2 at = Vec2(0.0f));
  bool inject_mouse_motion(Vec2 rel, bool from_touch = false, Vec2 at = Vec2(0.0f));
  bool inject_wheel(int steps);
  enum class TouchPhase : uint8_t { DOWN, MOTION, UP };
  bool inject_touch(int64_t finger, TouchPhase phase, Vec2 position, Vec2 motion = Vec2(0.0f));

  // virtual gamepad: a standard controller SDL treats like a plugged-in one.
  // Returns its device id (listed in pads() once its arrival is pumped), or -1.
  int attach_virtual_pad();
  bool detach_virtual_pad(int pad);
  // Take effect at the next pump, like a real pad's report.
  bool set_virtual_pad_axis(int pad, PadAxis axis, float value);
  bool set_virtual_pad_button(int pad, PadButton button, bool down);
  // Motor strengths (low frequency, high frequency) 0..1 the virtual pad was
  // last driven with, and how many times; zero for unknown pads.
  struct MotorState {
    float low = 0.0f;
    float high = 0.0f;
    int calls = 0;
  };
  MotorState virtual_pad_motors(int pad) const;

 private:
  struct Pad;
  struct Virtual;

  Pad* _pad(int id) const;
  void _open_pad(int device_index);
  void _close_pad(int id);
  bool _set_virtual_axis(Pad* p, PadAxis axis, float value);
  void _open_handheld_sensors();
  void _close_all();
  bool _push(SDL_Event& e);

  bool _started = false;
  uint32_t _subsystems = 0;
  std::string _error;
  std::bitset<KEY_COUNT> _keys;
  std::bitset<MOUSE_BUTTON_COUNT> _mouse;
  bool _captured = false;
  std::map<int64_t, Vec2> _touches;
  std::vector<std::unique_ptr<Pad>> _pads;  // connection order
  std::vector<std::unique_ptr<Virtual>> _virtuals;
  void* _gyro = nullptr;   // SDL_Sensor of the handheld
  void* _accel = nullptr;
};

}  // namespace quorl
