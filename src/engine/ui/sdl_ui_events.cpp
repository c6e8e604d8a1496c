/*
 * Translates one SDL event at a time into a UiEvent, with small helpers for key codes and touch
 * data. Nothing is kept between calls; the wheel case alone also asks SDL for current state. The
 * output is overwritten even when the result is false, so callers should read it only on true.
 */
#include "engine/ui/sdl_ui_events.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace quorl {

namespace {

UiKey key_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return UiKey::BACKSPACE;
    case SDLK_DELETE: return UiKey::DELETE;
    case SDLK_LEFT: return UiKey::LEFT;
    case SDLK_RIGHT: return UiKey::RIGHT;
    case SDLK_UP: return UiKey::UP;
    case SDLK_DOWN: return UiKey::DOWN;
    case SDLK_HOME: return UiKey::HOME;
    case SDLK_END: return UiKey::END;
    case SDLK_PAGEUP: return UiKey::PAGE_UP;
    case SDLK_PAGEDOWN: return UiKey::PAGE_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return UiKey::ENTER;
    case SDLK_ESCAPE: return UiKey::ESCAPE;
    case SDLK_TAB: return UiKey::TAB;
    case SDLK_SPACE: return UiKey::SPACE;
    // Letters and other unlisted keys end here and are dropped by the key case; typed characters
    // come through SDL_TEXTINPUT instead.
    default: return UiKey::NONE;
  }
}

// Finger ids are 64-bit; the UI only needs them distinct and never 0 (the mouse).
int finger_id(SDL_FingerID f) { return 1 + static_cast<int>(static_cast<uint64_t>(f) % 1000000u); }

// SDL gives touch positions as fractions of the window, so x = 0.25 in a window 800 wide becomes
// 200. Values outside 0 to 1 are clamped, and non-finite ones become 0.
Vec2 finger_pos(float x, float y, Vec2 window) {
  float fx = std::isfinite(x) ? clampf(x, 0.0f, 1.0f) : 0.0f;
  float fy = std::isfinite(y) ? clampf(y, 0.0f, 1.0f) : 0.0f;
  return {fx * window.x, fy * window.y};
}

}  // namespace

bool ui_event_from_sdl(const SDL_Event& e, Vec2 window, UiEvent& out) {
  out = UiEvent{};
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // the touch events come too
      out = UiEvent::pointer_move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // As with motion, SDL can make mouse events out of touches; passing both on would press
      // twice for one tap.
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      out = e.type == SDL_MOUSEBUTTONDOWN ? UiEvent::pointer_down(p, e.button.button)
                                          : UiEvent::pointer_up(p, e.button.button);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int mx = 0, my = 0;
      // The position comes from SDL's mouse state rather than from the wheel event, so the scroll
      // goes to whatever is under the pointer.
      SDL_GetMouseState(&mx, &my);
      // A flipped wheel reports opposite signs; multiplying by -1 gives the controls one direction
      // on both settings.
      float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      out = UiEvent::wheel_at({static_cast<float>(mx), static_cast<float>(my)},
                              {static_cast<float>(e.wheel.x) * dir, static_cast<float>(e.wheel.y) * dir});
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      Vec2 p = finger_pos(e.tfinger.x, e.tfinger.y, window);
      // Down, motion and up derive the id the same way, so a finger keeps its id for the whole
      // touch.
      int id = finger_id(e.tfinger.fingerId);
      // Touches are sent as button 1, which controls such as Slider require before they start a
      // drag.
      if (e.type == SDL_FINGERDOWN) out = UiEvent::pointer_down(p, 1, PointerSource::TOUCH, id);
      else if (e.type == SDL_FINGERUP) out = UiEvent::pointer_up(p, 1, PointerSource::TOUCH, id);
      else out = UiEvent::pointer_move(p, PointerSource::TOUCH, id);
      return true;
    }
    case SDL_WINDOWEVENT:
      // Leaving the window is the only window event passed on.
      if (e.window.event != SDL_WINDOWEVENT_LEAVE) return false;
      out.type = UiEvent::Type::POINTER_LEAVE;
      return true;
    case SDL_KEYDOWN: {
      UiKey k = key_of(e.key.keysym.sym);
      if (k == UiKey::NONE) return false;
      // The masks cover the left and right modifier keys alike.
      out = UiEvent::key_press(k, (e.key.keysym.mod & KMOD_SHIFT) != 0, (e.key.keysym.mod & KMOD_CTRL) != 0);
      out.repeat = e.key.repeat != 0;
      return true;
    }
    case SDL_TEXTINPUT:
      // The length is bounded by the array, so a text without a terminator isn't read past its
      // end.
      out = UiEvent::text_input(std::string(e.text.text, strnlen(e.text.text, sizeof(e.text.text))));
      return !out.text.empty();
    case SDL_CONTROLLERBUTTONDOWN:
      // Only presses are translated; releases fall to the outer default, so one press gives one
      // navigation step.
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = UiEvent::navigate(UiNav::UP); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = UiEvent::navigate(UiNav::DOWN); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = UiEvent::navigate(UiNav::LEFT); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = UiEvent::navigate(UiNav::RIGHT); return true;
        case SDL_CONTROLLER_BUTTON_A: out = UiEvent::navigate(UiNav::ACCEPT); return true;
        case SDL_CONTROLLER_BUTTON_B: out = UiEvent::navigate(UiNav::BACK); return true;
        default: return false;
      }
    default:
      return false;
  }
}

}  // namespace quorl
