// A button that shows one of several choices, "label:   choice". A press or
// accept moves to the next choice (wrapping); left and right step back and
// forth while it has focus. Items may carry an icon, drawn at the right of
// the button, and may be disabled: stepping passes over them.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/canvas_image.h"

#include <vector>

namespace quorl {

class OptionList : public Button {
 public:
  explicit OptionList(std::string label = {}, std::vector<std::string> items = {}, int selected = 0);

  std::string label;
  std::string separator = ":   ";

  void set_items(std::vector<std::string> items);
  const std::vector<std::string>& items() const { return _items; }
  // Index clamped into the list (no signal).
  void select(int index);
  int selected() const { return _selected; }
  const std::string& selected_text() const;

  // One icon per item (null: none), at most `icon_max_width` wide.
  void set_icons(std::vector<ImageHandle> icons) { _icons = std::move(icons); }
  ImageHandle icon(int index) const;
  float icon_max_width = 96.0f;
  void set_item_disabled(int index, bool disabled);
  bool item_disabled(int index) const;

  Signal<int> item_selected;

  bool _on_nav(UiNav n) override;

 protected:
  void _activate() override { _step(1); }
  void _draw(Canvas& c) const override;

 private:
  void _step(int by);
  void _refresh_text();

  std::vector<std::string> _items;
  std::vector<ImageHandle> _icons;
  std::vector<bool> _disabled;
  int _selected = 0;
};

}  // namespace quorl
