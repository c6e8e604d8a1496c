// Text that takes no input; wraps at spaces when `autowrap` is on.
#pragma once

#include "engine/ui/control.h"

#include <optional>

namespace quorl {

class Label : public Control {
 public:
  explicit Label(std::string text = {});

  std::string text;
  float font_size = 0.0f;  // 0: the theme's
  std::optional<Color> color;
  std::optional<FontId> font;
  HAlign h_align = HAlign::LEFT;
  VAlign v_align = VAlign::TOP;
  bool autowrap = false;

  float effective_font_size() const { return font_size > 0.0f ? font_size : theme().font_size; }
  FontId effective_font() const { return font ? *font : theme().font; }
  // Lines as drawn at `width` (autowrap) or as written.
  std::vector<std::string> lines(float width) const;

 protected:
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;
};

}  // namespace quorl
