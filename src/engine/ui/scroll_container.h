// Shows part of one content child (its first visible child), clipped to its
// own rect. The wheel and dragging the bar scroll it; a control that takes
// focus inside it is scrolled into view. Vertical scrolling by default.
#pragma once

#include "engine/ui/control.h"

namespace quorl {

class ScrollContainer : public Control {
 public:
  ScrollContainer();

  bool scroll_vertical = true;
  bool scroll_horizontal = false;
  Vec2 scroll() const { return _scroll; }
  void set_scroll(Vec2 s) { _scroll = s; _clamp(); }
  // Largest scroll offset from the last layout.
  Vec2 max_scroll() const { return _max; }
  void ensure_visible(const Control* c);

  bool _on_pointer(const UiEvent& e) override;
  void _on_pointer_cancel() override { _dragging = false; }
  void _on_descendant_focused(Control* c) override { ensure_visible(c); }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _layout_children() override;
  void _draw_over(Canvas& c) const override;
  bool _clips_children() const override { return true; }

 private:
  Control* _content() const;
  void _clamp();
  bool _bar_visible() const { return scroll_vertical && _max.y > 0.0f; }
  Rect2 _bar_rect() const;
  Rect2 _grabber_rect() const;

  Vec2 _scroll{0.0f};
  Vec2 _max{0.0f};
  Vec2 _content_size{0.0f};
  bool _dragging = false;
  float _drag_from = 0.0f;
  float _drag_scroll = 0.0f;
};

}  // namespace quorl
