/*
 * Shows a window onto one child by placing it at the view's origin minus a scroll offset. Layout
 * measures the child and works out the largest offset; the wheel, bar drags and ensure_visible
 * then change the offset and clamp it to that limit. The bar's visibility and geometry come from
 * the sizes the last layout stored, so they are current only after a layout.
 */
#include "engine/ui/scroll_container.h"

#include <cmath>

namespace quorl {

ScrollContainer::ScrollContainer() { mouse_filter = MouseFilter::PASS; }

Control* ScrollContainer::_content() const {
  auto v = _visible_children();
  return v.empty() ? nullptr : v.front();
}

void ScrollContainer::_clamp() {
  _scroll = glm::clamp(_scroll, Vec2(0.0f), _max);
  // NaN can pass through the clamp, so a non-finite offset sends both axes back to the start.
  if (!std::isfinite(_scroll.x) || !std::isfinite(_scroll.y)) _scroll = Vec2(0.0f);
}

Vec2 ScrollContainer::_content_min_size(float width) const {
  Control* c = _content();
  if (!c) return {0.0f, 0.0f};
  Vec2 m = c->min_size(width);
  // A scrolling axis asks for no room, since its content may be cut. The width includes the bar's
  // strip even while the bar is hidden.
  return {scroll_horizontal ? 0.0f : m.x + (scroll_vertical ? theme().scrollbar_width : 0.0f),
          scroll_vertical ? 0.0f : m.y};
}

void ScrollContainer::_layout_children() {
  Control* c = _content();
  if (!c) {
    // A zero range also resets the offset and hides the bar.
    _max = Vec2(0.0f);
    _clamp();
    return;
  }
  const Rect2& r = rect();
  float bar = theme().scrollbar_width;
  Vec2 m = c->min_size(r.size.x);
  // The bar takes its strip only when the content is taller than the view.
  float w = r.size.x;
  if (scroll_vertical && m.y > r.size.y) {
    w = r.size.x - bar;
    // Measured again because content can grow taller in the narrower width.
    m = c->min_size(w);
  }
  Vec2 size{scroll_horizontal ? std::max(m.x, w) : w, scroll_vertical ? std::max(m.y, r.size.y) : r.size.y};
  _content_size = size;
  // With a view 100 high and content 300 high, the offset runs from 0 to 200.
  _max = glm::max(size - Vec2(w, r.size.y), Vec2(0.0f));
  if (!scroll_horizontal) _max.x = 0.0f;
  if (!scroll_vertical) _max.y = 0.0f;
  _clamp();
  _place(c, {r.pos - _scroll, size});
}

void ScrollContainer::ensure_visible(const Control* c) {
  if (!c) return;
  // This layout brings the target's rect and the scroll limits up to date; the one at the end
  // applies the new offset.
  layout_in(rect());
  const Rect2 t = c->rect();
  const Rect2& r = rect();
  // A target taller than the view is scrolled only until its top meets the view's top: view 0 to
  // 100, target 50 to 250 gives min(150, 50) = 50.
  if (t.top() < r.top()) _scroll.y -= r.top() - t.top();
  else if (t.bottom() > r.bottom()) _scroll.y += std::min(t.bottom() - r.bottom(), t.top() - r.top());
  if (t.left() < r.left()) _scroll.x -= r.left() - t.left();
  else if (t.right() > r.right()) _scroll.x += std::min(t.right() - r.right(), t.left() - r.left());
  _clamp();
  layout_in(rect());
}

Rect2 ScrollContainer::_bar_rect() const {
  float bar = theme().scrollbar_width;
  return {{rect().right() - bar, rect().top()}, {bar, rect().size.y}};
}

Rect2 ScrollContainer::_grabber_rect() const {
  Rect2 b = _bar_rect();
  float total = _content_size.y;
  if (!(total > 0.0f)) return b;
  // The grabber's share of the bar is the view's share of the content, but at least 16 pixels: a
  // view of 100 over content of 400 gives 25.
  float h = std::max(b.size.y * rect().size.y / total, 16.0f);
  float t = _max.y > 0.0f ? _scroll.y / _max.y : 0.0f;
  return {{b.left(), b.top() + (b.size.y - h) * t}, {b.size.x, h}};
}

bool ScrollContainer::_on_pointer(const UiEvent& e) {
  switch (e.type) {
    case UiEvent::Type::WHEEL: {
      Vec2 before = _scroll;
      float step = theme().scroll_step;
      _scroll.y -= e.wheel.y * step;
      _scroll.x += e.wheel.x * step;
      _clamp();
      // False when clamping left the offset as it was, such as at an end.
      return _scroll != before;
    }
    case UiEvent::Type::POINTER_DOWN:
      if (!_bar_visible() || !_bar_rect().contains(e.pos)) return false;
      _dragging = true;
      _drag_from = e.pos.y;
      if (!_grabber_rect().contains(e.pos)) {
        // A click on the track jumps the grabber's centre there.
        Rect2 b = _bar_rect(), g = _grabber_rect();
        float room = b.size.y - g.size.y;
        // With a bar 100 high and a grabber of 20, a click 60 down gives (60 - 10) / 80 = 0.625 of
        // the range.
        if (room > 0.0f) _scroll.y = (e.pos.y - b.top() - g.size.y * 0.5f) / room * _max.y;
        _clamp();
      }
      // Stored after the jump, so a drag goes on from the new offset.
      _drag_scroll = _scroll.y;
      return true;
    case UiEvent::Type::POINTER_MOVE:
      if (_dragging) {
        Rect2 b = _bar_rect(), g = _grabber_rect();
        float room = b.size.y - g.size.y;
        // Worked out from the press point, not the previous move, so clamping at an end adds no
        // drift.
        if (room > 0.0f) _scroll.y = _drag_scroll + (e.pos.y - _drag_from) / room * _max.y;
        _clamp();
      }
      return _dragging;
    case UiEvent::Type::POINTER_UP: {
      bool was = _dragging;
      _dragging = false;
      return was;
    }
    default:
      return false;
  }
}

void ScrollContainer::_draw_over(Canvas& c) const {
  if (!_bar_visible()) return;
  const Theme& t = theme();
  c.rect_filled(_bar_rect(), t.scrollbar);
  c.rect_filled(_grabber_rect(), _dragging ? t.accent : t.scrollbar_grabber, t.scrollbar_width * 0.5f);
}

}  // namespace quorl
