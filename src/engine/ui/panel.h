// A painted box whose children fill its content area (inside the style's
// margins). Stops the pointer by default, so clicks don't fall through.
#pragma once

#include "engine/ui/control.h"

#include <optional>

namespace quorl {

class Panel : public Control {
 public:
  Panel();
  explicit Panel(StyleBox style);

  std::optional<StyleBox> style;  // none: the theme's panel
  const StyleBox& effective_style() const { return style ? *style : theme().panel; }

 protected:
  Vec2 _content_min_size(float width) const override;
  void _layout_children() override;
  void _draw(Canvas& c) const override;
};

}  // namespace quorl
