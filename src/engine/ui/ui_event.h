// Input for the Control tree, in engine terms: the SDL input layer, the
// touch layer and tests all feed these to UiRoot::feed.
#pragma once

#include "engine/math/math.h"

#include <string>

namespace quorl {

enum class UiKey {
  NONE,
  BACKSPACE,
  DELETE,
  LEFT,
  RIGHT,
  UP,
  DOWN,
  HOME,
  END,
  PAGE_UP,
  PAGE_DOWN,
  ENTER,
  ESCAPE,
  TAB,
  SPACE,
};

// Focus navigation from a gamepad (or from keys the focused control left alone).
enum class UiNav { UP, DOWN, LEFT, RIGHT, ACCEPT, BACK, NEXT, PREVIOUS };

enum class PointerSource { MOUSE, TOUCH };

struct UiEvent {
  enum class Type {
    POINTER_MOVE,  // pos
    POINTER_DOWN,  // pos, button
    POINTER_UP,    // pos, button
    WHEEL,         // pos, wheel (+y scrolls up, as a mouse wheel turned away)
    KEY,           // key, shift, ctrl, repeat; key releases are not sent
    TEXT,          // text: UTF-8 typed text
    NAV,           // nav
    POINTER_LEAVE, // the pointer left the window
  };

  Type type = Type::POINTER_MOVE;
  // pointer
  PointerSource source = PointerSource::MOUSE;
  int pointer_id = 0;  // touch finger; 0 for the mouse
  Vec2 pos{0.0f};
  int button = 1;  // 1 left, 2 middle, 3 right; touches are 1
  Vec2 wheel{0.0f};
  // keys
  UiKey key = UiKey::NONE;
  bool shift = false;
  bool ctrl = false;
  bool repeat = false;
  // text
  std::string text;
  // navigation
  UiNav nav = UiNav::ACCEPT;

  // builders
  static UiEvent pointer_move(Vec2 p, PointerSource s = PointerSource::MOUSE, int id = 0) {
    UiEvent e;
    e.type = Type::POINTER_MOVE;
    e.pos = p;
    e.source = s;
    e.pointer_id = id;
    return e;
  }
  static UiEvent pointer_down(Vec2 p, int button = 1, PointerSource s = PointerSource::MOUSE, int id = 0) {
    UiEvent e = pointer_move(p, s, id);
    e.type = Type::POINTER_DOWN;
    e.button = button;
    return e;
  }
  static UiEvent pointer_up(Vec2 p, int button = 1, PointerSource s = PointerSource::MOUSE, int id = 0) {
    UiEvent e = pointer_down(p, button, s, id);
    e.type = Type::POINTER_UP;
    return e;
  }
  static UiEvent wheel_at(Vec2 p, Vec2 amount) {
    UiEvent e = pointer_move(p);
    e.type = Type::WHEEL;
    e.wheel = amount;
    return e;
  }
  static UiEvent key_press(UiKey k, bool shift = false, bool ctrl = false) {
    UiEvent e;
    e.type = Type::KEY;
    e.key = k;
    e.shift = shift;
    e.ctrl = ctrl;
    return e;
  }
  static UiEvent text_input(std::string t) {
    UiEvent e;
    e.type = Type::TEXT;
    e.text = std::move(t);
    return e;
  }
  static UiEvent navigate(UiNav n) {
    UiEvent e;
    e.type = Type::NAV;
    e.nav = n;
    return e;
  }
};

}  // namespace quorl
