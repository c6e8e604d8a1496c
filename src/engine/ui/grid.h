// Children in rows of `columns` cells, in order. A column is as wide as its
// widest child and a row as tall as its tallest; columns (rows) holding an
// EXPAND child share the room left over.
#pragma once

#include "engine/ui/control.h"

namespace quorl {

class Grid : public Control {
 public:
  explicit Grid(int columns = 1);

  void set_columns(int n) { _columns = std::max(n, 1); }
  int columns() const { return _columns; }
  float h_separation = -1.0f;  // negative: the theme's separation
  float v_separation = -1.0f;

 protected:
  Vec2 _content_min_size(float width) const override;
  void _layout_children() override;

 private:
  struct Sizes {
    std::vector<float> col_w, row_h;
    std::vector<bool> col_expand, row_expand;
  };
  Sizes _measure() const;
  float _hsep() const { return h_separation >= 0.0f ? h_separation : theme().separation; }
  float _vsep() const { return v_separation >= 0.0f ? v_separation : theme().separation; }

  int _columns;
};

}  // namespace quorl
