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

ImageHandle OptionList::icon(int index) const {
  return index >= 0 && index < static_cast<int>(_icons.size()) ? _icons[static_cast<size_t>(index)] : nullptr;
}

void OptionList::set_item_disabled(int index, bool disabled) {
  if (index < 0 || index >= static_cast<int>(_items.size())) return;
  if (_disabled.size() < _items.size()) _disabled.resize(_items.size(), false);
  _disabled[static_cast<size_t>(index)] = disabled;
}

bool OptionList::item_disabled(int index) const {
  return index >= 0 && index < static_cast<int>(_disabled.size()) && _disabled[static_cast<size_t>(index)];
}

void OptionList::_step(int by) {
  if (_items.empty()) return;
  int n = static_cast<int>(_items.size());
  int next = _selected;
  for (int tries = 0; tries < n; ++tries) {
    next = ((next + by) % n + n) % n;
    if (!item_disabled(next)) break;
  }
  if (item_disabled(next)) return;  // every item is disabled
  _selected = next;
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

void OptionList::_draw(Canvas& c) const {
  const ImageHandle img = icon(_selected);
  if (!img || img->height() <= 0) {
    Button::_draw(c);
    return;
  }
  _draw_frame(c);
  Rect2 inner = _inner_rect();
  const float h = inner.size.y;
  const float w = std::min(icon_max_width, h * static_cast<float>(img->width()) / static_cast<float>(img->height()));
  const Rect2 dst(Vec2(inner.right() - w, inner.pos.y + (h - w * img->height() / img->width()) * 0.5f),
                  Vec2(w, w * static_cast<float>(img->height()) / static_cast<float>(img->width())));
  c.image(img, dst, enabled() ? WHITE : WHITE.faded(0.5f));
  inner.size.x = std::max(0.0f, inner.size.x - w - 8.0f);
  c.text_in_box(inner, text, _font_size(), _text_color(), align, VAlign::MIDDLE, _font());
}

}  // namespace quorl
