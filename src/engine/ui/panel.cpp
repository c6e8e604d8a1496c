/*
 * Sizes, stacks and paints a box. The minimum is the largest child minimum per axis plus the
 * margins, and the visible children share one content origin, so several of them overlap.
 */
#include "engine/ui/panel.h"

namespace quorl {

Panel::Panel() { mouse_filter = MouseFilter::STOP; }
Panel::Panel(StyleBox s) : style(s) { mouse_filter = MouseFilter::STOP; }

Vec2 Panel::_content_min_size(float width) const {
  const StyleBox& s = effective_style();
  Vec2 m{0.0f};
  float inner_w = std::max(width - s.margins_size().x, 0.0f);
  for (Control* c : _visible_children()) m = glm::max(m, c->min_size(inner_w));
  return m + s.margins_size();
}

void Panel::_layout_children() {
  Rect2 in = effective_style().content_rect(rect());
  // A child that needs more than the content area keeps its minimum and runs past the margins.
  for (Control* c : _visible_children()) _place(c, {in.pos, glm::max(in.size, c->min_size(in.size.x))});
}

void Panel::_draw(Canvas& c) const { effective_style().draw(c, rect()); }

}  // namespace quorl
