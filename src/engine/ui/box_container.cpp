/*
 * Measures and places the visible children along one axis, with _vertical choosing which component
 * counts as along and which as across. _content_min_size sums the minimums along the axis and
 * keeps the largest across it. _layout_children asks for the minimums again, shares out what is
 * left of rect() and gives each child its rectangle through _place.
 */
#include "engine/ui/box_container.h"

namespace quorl {

BoxContainer::BoxContainer(bool v) : _vertical(v) {}

Vec2 BoxContainer::_content_min_size(float width) const {
  auto kids = _visible_children();
  float along = 0.0f, across = 0.0f;
  for (Control* c : kids) {
    Vec2 m = c->min_size(_vertical ? width : 0.0f);
    along += _vertical ? m.y : m.x;
    across = std::max(across, _vertical ? m.x : m.y);
  }
  if (kids.size() > 1) along += effective_separation() * static_cast<float>(kids.size() - 1);
  return _vertical ? Vec2(across, along) : Vec2(along, across);
}

void BoxContainer::_layout_children() {
  auto kids = _visible_children();
  if (kids.empty()) return;
  const Rect2& r = rect();
  float sep = effective_separation();
  float avail = _vertical ? r.size.y : r.size.x;
  float cross = _vertical ? r.size.x : r.size.y;
  std::vector<Vec2> mins;
  float used = sep * static_cast<float>(kids.size() - 1);
  float ratio_sum = 0.0f;
  for (Control* c : kids) {
    mins.push_back(c->min_size(_vertical ? cross : 0.0f));
    used += _vertical ? mins.back().y : mins.back().x;
    int flags = _vertical ? c->size_flags_v : c->size_flags_h;
    if (flags & SIZE_EXPAND) ratio_sum += std::max(c->stretch_ratio, 0.0f);
  }
  // Never negative: when room is short, children keep their minimum and run past the end.
  float extra = std::max(avail - used, 0.0f);
  float pos = 0.0f;
  if (!(ratio_sum > 0.0f)) {
    if (alignment == BoxAlign::CENTER) pos = extra * 0.5f;
    if (alignment == BoxAlign::END) pos = extra;
  }
  for (size_t i = 0; i < kids.size(); ++i) {
    Control* c = kids[i];
    int flags_along = _vertical ? c->size_flags_v : c->size_flags_h;
    int flags_across = _vertical ? c->size_flags_h : c->size_flags_v;
    float len = _vertical ? mins[i].y : mins[i].x;
    // With 100 pixels extra and ratios 1 and 3, the two children grow by 25 and 75.
    if ((flags_along & SIZE_EXPAND) && ratio_sum > 0.0f) len += extra * std::max(c->stretch_ratio, 0.0f) / ratio_sum;
    float min_across = _vertical ? mins[i].x : mins[i].y;
    float w = cross, off = 0.0f;
    if (!(flags_across & SIZE_FILL)) {
      w = std::min(min_across, cross);
      if (flags_across & SIZE_SHRINK_CENTER) off = (cross - w) * 0.5f;
      else if (flags_across & SIZE_SHRINK_END) off = cross - w;
    }
    // Here off is zero if the minimum exceeds cross, so such a child overhangs the far edge only.
    w = std::max(w, min_across);
    Rect2 cr = _vertical ? Rect2{r.pos + Vec2(off, pos), {w, len}} : Rect2{r.pos + Vec2(pos, off), {len, w}};
    _place(c, cr);
    pos += len + sep;
  }
}

}  // namespace quorl
