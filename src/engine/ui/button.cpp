/*
 * Turns pointer and navigation events into activation and draws the framed label. A press of
 * button 1 sets _held, which makes later moves and the release return true; a release inside the
 * rectangle, like ACCEPT, goes through press(), which checks enabled() before _activate. Measuring
 * and drawing both use the theme's padding, so the minimum size leaves room for the text in
 * _inner_rect.
 */
#include "engine/ui/button.h"

namespace quorl {

Button::Button(std::string t) : text(std::move(t)) {
  focusable = true;
  mouse_filter = MouseFilter::STOP;
}

void Button::press() {
  if (enabled()) _activate();
}

bool Button::_on_pointer(const UiEvent& e) {
  switch (e.type) {
    case UiEvent::Type::POINTER_DOWN:
      if (e.button != 1) return false;
      _held = true;
      return true;
    case UiEvent::Type::POINTER_MOVE:
      return _held;
    case UiEvent::Type::POINTER_UP: {
      bool was = _held;
      // Cleared before press(), so a handler of `pressed` already sees is_held() as false.
      _held = false;
      if (was && e.button == 1 && rect().contains(e.pos)) press();
      return was;
    }
    default:
      return false;
  }
}

bool Button::_on_nav(UiNav n) {
  if (n != UiNav::ACCEPT) return false;
  press();
  return true;
}

Vec2 Button::_pads() const {
  const Theme& t = theme();
  return {t.button_pad_left + t.button_pad_right, t.button_pad_top + t.button_pad_bottom};
}

Vec2 Button::_content_min_size(float) const {
  Vec2 ts = fonts().text_size(text, _font_size(), _font());
  // An empty label takes one line's height, so the button does not shrink to its padding.
  if (text.empty()) ts.y = fonts().line_height(_font_size(), _font());
  return ts + _pads();
}

Rect2 Button::_inner_rect() const {
  const Theme& t = theme();
  const Rect2& r = rect();
  // Clamped at zero for a button smaller than its padding.
  return {r.pos + Vec2(t.button_pad_left, t.button_pad_top), glm::max(r.size - _pads(), Vec2(0.0f))};
}

Color Button::_text_color() const {
  if (!enabled()) return theme().text_disabled;
  return text_color ? *text_color : theme().text;
}

void Button::_draw_frame(Canvas& c) const {
  const Theme& t = theme();
  bool lit = enabled() && (_held || is_hovered() || has_focus());
  Color bg = _held ? t.button_bg_pressed : (is_hovered() || has_focus()) ? t.button_bg_hover : t.button_bg;
  if (!enabled()) bg = bg.faded(0.5f);
  c.rect_filled(rect(), bg);
  c.rect_filled({rect().pos, {t.button_edge_width, rect().size.y}}, lit ? t.accent : t.button_edge);
  if (has_focus()) c.rect_outline(rect(), t.accent.faded(0.6f), 1.0f);
}

void Button::_draw(Canvas& c) const {
  _draw_frame(c);
  c.text_in_box(_inner_rect(), text, _font_size(), _text_color(), align, VAlign::MIDDLE, _font());
}

}  // namespace quorl
