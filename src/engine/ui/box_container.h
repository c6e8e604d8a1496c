// Lays its children out in a row (HBox) or a column (VBox), each at its
// minimum size along the axis, `separation` apart; EXPAND children share the
// room left by stretch ratio. Across the axis a FILL child takes the whole
// width (or height), others sit at their minimum by their shrink flags.
#pragma once

#include "engine/ui/control.h"

namespace quorl {

enum class BoxAlign { BEGIN, CENTER, END };

class BoxContainer : public Control {
 public:
  explicit BoxContainer(bool vertical);

  bool vertical() const { return _vertical; }
  float separation = -1.0f;  // negative: the theme's
  BoxAlign alignment = BoxAlign::BEGIN;  // where the row sits when nothing expands

  float effective_separation() const { return separation >= 0.0f ? separation : theme().separation; }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _layout_children() override;

 private:
  bool _vertical;
};

}  // namespace quorl
