// A button that shows one of several choices, "label:   choice". A press or
// accept moves to the next choice (wrapping); left and right step back and
// forth while it has focus.
#pragma once

#include "engine/ui/button.h"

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

  Signal<int> item_selected;

  bool _on_nav(UiNav n) override;

 protected:
  void _activate() override { _step(1); }

 private:
  void _step(int by);
  void _refresh_text();

  std::vector<std::string> _items;
  int _selected = 0;
};

}  // namespace quorl
