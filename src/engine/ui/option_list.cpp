#include "engine/ui/option_list.h"

#include <algorithm>

namespace quorl {

OptionList::OptionList(std::string l, std::vector<std::string> items, int sel)
    : label(std::move(l)), _items(std::move(items)) {
  select(sel);
}

void OptionList::set_items(std::vector<std::string> items) {
  _items = std::move(items);
  select(_selected);
}

void OptionList::select(int index) {
  _selected = _items.empty() ? 0 : std::clamp(index, 0, static_cast<int>(_items.size()) - 1);
  _refresh_text();
}

const std::string& OptionList::selected_text() const {
  static const std::string none;
  return _items.empty() ? none : _items[static_cast<size_t>(_selected)];
}

void OptionList::_refresh_text() { text = label.empty() ? selected_text() : label + separator + selected_text(); }

void OptionList::_step(int by) {
  if (_items.empty()) return;
  int n = static_cast<int>(_items.size());
  _selected = ((_selected + by) % n + n) % n;
  _refresh_text();
  item_selected.emit(_selected);
  pressed.emit();
}

bool OptionList::_on_nav(UiNav n) {
  if (!enabled()) return false;
  if (n == UiNav::LEFT) _step(-1);
  else if (n == UiNav::RIGHT) _step(1);
  else return Button::_on_nav(n);
  return true;
}

}  // namespace quorl
