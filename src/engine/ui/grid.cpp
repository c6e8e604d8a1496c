/*
 * Places visible children in cells row by row, with columns and rows sized from the children's
 * minimum sizes. The reported minimum and the layout start from the same measuring pass, so they
 * agree on sizes. Layout then gives spare room to expanding columns and rows and positions each
 * child in its cell. No sizes are kept between calls.
 */
#include "engine/ui/grid.h"

#include <numeric>

namespace quorl {

Grid::Grid(int columns) : _columns(std::max(columns, 1)) {}

Grid::Sizes Grid::_measure() const {
  auto kids = _visible_children();
  size_t cols = static_cast<size_t>(_columns);
  // Rounds up so that a partly filled last row counts: 5 children in 2 columns give (5 + 1) / 2 =
  // 3 rows.
  size_t rows = (kids.size() + cols - 1) / cols;
  Sizes s{std::vector<float>(cols, 0.0f), std::vector<float>(rows, 0.0f), std::vector<bool>(cols, false),
          std::vector<bool>(rows, false)};
  for (size_t i = 0; i < kids.size(); ++i) {
    Vec2 m = kids[i]->min_size();
    size_t c = i % cols, r = i / cols;
    s.col_w[c] = std::max(s.col_w[c], m.x);
    s.row_h[r] = std::max(s.row_h[r], m.y);
    if (kids[i]->size_flags_h & SIZE_EXPAND) s.col_expand[c] = true;
    if (kids[i]->size_flags_v & SIZE_EXPAND) s.row_expand[r] = true;
  }
  return s;
}

Vec2 Grid::_content_min_size(float) const {
  Sizes s = _measure();
  float w = std::accumulate(s.col_w.begin(), s.col_w.end(), 0.0f);
  float h = std::accumulate(s.row_h.begin(), s.row_h.end(), 0.0f);
  if (s.col_w.size() > 1) w += _hsep() * static_cast<float>(s.col_w.size() - 1);
  // Gaps lie only between rows. With no children the row count is 0, and without this test the
  // unsigned subtraction would wrap.
  if (s.row_h.size() > 1) h += _vsep() * static_cast<float>(s.row_h.size() - 1);
  return {w, h};
}

void Grid::_layout_children() {
  auto kids = _visible_children();
  if (kids.empty()) return;
  Sizes s = _measure();
  Vec2 need = _content_min_size(0.0f);
  auto share = [](std::vector<float>& sizes, const std::vector<bool>& expand, float extra) {
    size_t n = static_cast<size_t>(std::count(expand.begin(), expand.end(), true));
    // Nothing shrinks when the rect is too small: sizes stay at their minimum and the cells run
    // past the edge. With 30 to spare and two expanding columns, each gains 15.
    if (n == 0 || !(extra > 0.0f)) return;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (expand[i]) sizes[i] += extra / static_cast<float>(n);
    }
  };
  share(s.col_w, s.col_expand, rect().size.x - need.x);
  share(s.row_h, s.row_expand, rect().size.y - need.y);
  size_t cols = static_cast<size_t>(_columns);
  float y = rect().top();
  for (size_t r = 0; r < s.row_h.size(); ++r) {
    float x = rect().left();
    for (size_t c = 0; c < cols; ++c) {
      size_t i = r * cols + c;
      if (i >= kids.size()) break;
      Control* k = kids[i];
      Vec2 m = k->min_size();
      Rect2 cell{{x, y}, {s.col_w[c], s.row_h[r]}};
      Rect2 place = cell;
      // FILL wins over the shrink flags; with none of them set, the child keeps its minimum width
      // at the cell's left edge.
      if (!(k->size_flags_h & SIZE_FILL)) {
        place.size.x = m.x;
        if (k->size_flags_h & SIZE_SHRINK_CENTER) place.pos.x += (cell.size.x - m.x) * 0.5f;
        else if (k->size_flags_h & SIZE_SHRINK_END) place.pos.x += cell.size.x - m.x;
      }
      if (!(k->size_flags_v & SIZE_FILL)) {
        place.size.y = m.y;
        if (k->size_flags_v & SIZE_SHRINK_CENTER) place.pos.y += (cell.size.y - m.y) * 0.5f;
        else if (k->size_flags_v & SIZE_SHRINK_END) place.pos.y += cell.size.y - m.y;
      }
      _place(k, place);
      x += s.col_w[c] + _hsep();
    }
    y += s.row_h[r] + _vsep();
  }
}

}  // namespace quorl
