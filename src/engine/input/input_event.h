// InputEvent: one device event as the input layer delivers it, whether it
// came from a device or was injected. Plain data, no SDL.
#pragma once

#include "engine/input/input_codes.h"
#include "engine/math/math.h"

#include <cstdint>

namespace quorl {

struct InputEvent {
  enum class Type : uint8_t {
    KEY,           // key, pressed, repeat
    MOUSE_BUTTON,  // mouse_button, pressed, position
    MOUSE_MOTION,  // motion (pixels; relative while captured), position
    MOUSE_WHEEL,   // wheel (+ away from the user)
    TOUCH_DOWN,    // finger, position (0..1 of the screen)
    TOUCH_UP,
    TOUCH_MOTION,  // finger, position, motion (0..1 units)
    PAD_BUTTON,    // pad, pad_button, pressed
    PAD_AXIS,      // pad, pad_axis, axis_value
    PAD_ADDED,     // pad: a gamepad connected
    PAD_REMOVED,   // pad: a gamepad went away
  };

  Type type = Type::KEY;
  bool pressed = false;
  bool repeat = false;     // keyboard auto-repeat
  Key key = Key::UNKNOWN;
  MouseButton mouse_button = MouseButton::NONE;
  bool from_touch = false;  // a mouse event the platform made up from a touch
  Vec2 motion{0.0f};
  Vec2 position{0.0f};
  int wheel = 0;
  int64_t finger = 0;
  int pad = -1;  // gamepad device id
  PadButton pad_button = PadButton::A;
  PadAxis pad_axis = PadAxis::LEFT_X;
  float axis_value = 0.0f;

  bool is_mouse() const {
    return type == Type::MOUSE_BUTTON || type == Type::MOUSE_MOTION || type == Type::MOUSE_WHEEL;
  }
  bool is_touch() const { return type == Type::TOUCH_DOWN || type == Type::TOUCH_UP || type == Type::TOUCH_MOTION; }
};

}  // namespace quorl
