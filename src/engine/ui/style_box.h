// How a panel-like control paints its box: fill, per-side borders, corner
// rounding, and the margins its content keeps from the edges.
#pragma once

#include "engine/ui/canvas.h"

namespace quorl {

// Paints a background with borders over it, and shrinks an outer rect to the area left for
// content. The border widths play no part in that area, so the margins must be at least as wide to
// keep content off the borders. The setters return the box itself, so calls can be chained.
struct StyleBox {
  Color bg = TRANSPARENT;
  Color border = TRANSPARENT;
  float border_left = 0.0f, border_top = 0.0f, border_right = 0.0f, border_bottom = 0.0f;
  float rounding = 0.0f;
  float margin_left = 0.0f, margin_top = 0.0f, margin_right = 0.0f, margin_bottom = 0.0f;

  StyleBox& set_border(float w) {
    border_left = border_top = border_right = border_bottom = w;
    return *this;
  }
  StyleBox& set_margins(float l, float t, float r, float b) {
    margin_left = l, margin_top = t, margin_right = r, margin_bottom = b;
    return *this;
  }
  Rect2 content_rect(const Rect2& r) const {
    // Oversized margins give an empty area, not a negative one: width 10 with margins of 8 and 8
    // gives 0.
    return {r.pos + Vec2(margin_left, margin_top),
            glm::max(r.size - Vec2(margin_left + margin_right, margin_top + margin_bottom), Vec2(0.0f))};
  }
  Vec2 margins_size() const { return {margin_left + margin_right, margin_top + margin_bottom}; }

  void draw(Canvas& c, const Rect2& r) const {
    if (bg.a > 0.0f) c.rect_filled(r, bg, rounding);
    if (!(border.a > 0.0f)) return;
    // Four equal widths use a single outline that follows the rounding; the separate strips have
    // square corners.
    bool even = border_left == border_top && border_top == border_right && border_right == border_bottom;
    if (even && border_left > 0.0f) {
      float w = border_left;
      // Moved in by half the width so a stroke centred on the path stays inside: width 2 on a 100
      // pixel box outlines 98 pixels starting at 1.
      c.rect_outline(Rect2(r.pos + Vec2(w * 0.5f), r.size - Vec2(w)), border, w, rounding);
      return;
    }
    // Uneven borders are drawn as strips inside the box.
    if (border_left > 0.0f) c.rect_filled({r.pos, {border_left, r.size.y}}, border);
    if (border_right > 0.0f) c.rect_filled({{r.right() - border_right, r.top()}, {border_right, r.size.y}}, border);
    if (border_top > 0.0f) c.rect_filled({r.pos, {r.size.x, border_top}}, border);
    if (border_bottom > 0.0f) c.rect_filled({{r.left(), r.bottom() - border_bottom}, {r.size.x, border_bottom}}, border);
  }
};

}  // namespace quorl
