// Device codes shared by the input layer and its users. Keys are physical
// positions (USB HID usage ids, so a layout never moves them); mouse buttons,
// gamepad buttons and axes follow the usual standard-controller numbering.
// Header only and free of SDL, so headless code can name them.
#pragma once

#include <cstdint>

namespace quorl {

enum class Key : uint16_t {
  UNKNOWN = 0,
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  N1 = 30, N2, N3, N4, N5, N6, N7, N8, N9, N0,
  RETURN = 40, ESCAPE = 41, BACKSPACE = 42, TAB = 43, SPACE = 44,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  RIGHT = 79, LEFT = 80, DOWN = 81, UP = 82,
  LCTRL = 224, LSHIFT = 225, LALT = 226, LGUI = 227, RCTRL = 228, RSHIFT = 229, RALT = 230, RGUI = 231,
};
inline constexpr int KEY_COUNT = 512;

enum class MouseButton : uint8_t { NONE = 0, LEFT = 1, MIDDLE = 2, RIGHT = 3, X1 = 4, X2 = 5 };
inline constexpr int MOUSE_BUTTON_COUNT = 6;

enum class PadButton : uint8_t {
  A = 0, B, X, Y, BACK, GUIDE, START, LEFT_STICK, RIGHT_STICK, LEFT_SHOULDER, RIGHT_SHOULDER,
  DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT, MISC1, PADDLE1, PADDLE2, PADDLE3, PADDLE4, TOUCHPAD,
};
inline constexpr int PAD_BUTTON_COUNT = 21;

// Sticks read -1..1 (x right, y down); triggers 0..1.
enum class PadAxis : uint8_t { LEFT_X = 0, LEFT_Y, RIGHT_X, RIGHT_Y, TRIGGER_LEFT, TRIGGER_RIGHT };
inline constexpr int PAD_AXIS_COUNT = 6;

}  // namespace quorl
