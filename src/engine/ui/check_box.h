// A button that holds an on/off state; each press flips it.
#pragma once

#include "engine/ui/button.h"

namespace quorl {

class CheckBox : public Button {
 public:
  explicit CheckBox(std::string text = {}, bool checked = false);

  bool checked = false;
  Signal<bool> toggled;

 protected:
  Vec2 _content_min_size(float width) const override;
  void _draw(Canvas& c) const override;
  void _activate() override;
};

}  // namespace quorl
