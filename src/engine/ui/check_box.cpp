/*
 * Draws a square box before a button's label and flips `checked` on activation, reusing the
 * Button's frame, padding and font.
 */
#include "engine/ui/check_box.h"

namespace quorl {

namespace {
constexpr float GAP = 10.0f;
}

CheckBox::CheckBox(std::string t, bool c) : Button(std::move(t)), checked(c) {}

void CheckBox::_activate() {
  // The flip comes before both signals, so handlers of `toggled` and then `pressed` read the new
  // state.
  checked = !checked;
  toggled.emit(checked);
  pressed.emit();
}

Vec2 CheckBox::_content_min_size(float w) const {
  Vec2 m = Button::_content_min_size(w);
  float box = theme().check_size;
  return {m.x + box + GAP, std::max(m.y, box + _pads().y)};
}

void CheckBox::_draw(Canvas& c) const {
  _draw_frame(c);
  const Theme& t = theme();
  Rect2 in = _inner_rect();
  float s = t.check_size;
  Rect2 box{{in.left(), in.center().y - s * 0.5f}, {s, s}};
  c.rect_outline(box, _text_color(), 1.5f);
  if (checked) {
    const Vec2 tick[3] = {box.pos + Vec2(s * 0.2f, s * 0.52f), box.pos + Vec2(s * 0.42f, s * 0.74f),
                          box.pos + Vec2(s * 0.8f, s * 0.26f)};
    c.polyline(tick, t.accent, 2.5f);
  }
  // The label gets what is left beside the box, with width clamped at 0 in a narrow control.
  Rect2 tr{{box.right() + GAP, in.top()}, {std::max(in.right() - box.right() - GAP, 0.0f), in.size.y}};
  c.text_in_box(tr, text, _font_size(), _text_color(), HAlign::LEFT, VAlign::MIDDLE, _font());
}

}  // namespace quorl
