#include "engine/ui/option_list.h"

#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/vbox.h"

#include <algorithm>

namespace quorl {
namespace {

constexpr float ICON_GAP = 8.0f;

bool usable(const ImageHandle& img) { return img && img->height() > 0 && img->width() > 0; }

// Draws `img` at the right of `inner`, at most `max_w` wide and centred
// across; returns the room left for the text.
Rect2 draw_icon(Canvas& c, Rect2 inner, const ImageHandle& img, float max_w, bool enabled) {
  if (!usable(img)) return inner;
  const float h = inner.size.y;
  const float aspect = static_cast<float>(img->width()) / static_cast<float>(img->height());
  const float w = std::min({max_w, h * aspect, inner.size.x});
  const Rect2 dst(Vec2(inner.right() - w, inner.pos.y + (h - w / aspect) * 0.5f), Vec2(w, w / aspect));
  c.image(img, dst, enabled ? WHITE : WHITE.faded(0.5f));
  inner.size.x = std::max(0.0f, inner.size.x - w - ICON_GAP);
  return inner;
}

constexpr float POPUP_MARGIN = 8.0f;

}  // namespace

class OptionPopup;

// One item's row in the pop-up. The rows keep the focus among themselves
// while the pop-up is open.
class OptionRow : public Button {
 public:
  OptionRow(OptionPopup& popup, int index, std::string text) : Button(std::move(text)), _popup(popup), _index(index) {}
  int index() const { return _index; }
  ImageHandle icon;
  float icon_max_width = 96.0f;

  bool _on_nav(UiNav n) override;

  // The width that shows the whole text at its own size beside the icon.
  float whole_width() const {
    return Button::_content_min_size(0.0f).x + (usable(icon) ? icon_max_width + ICON_GAP : 0.0f);
  }

 protected:
  // A long text is fitted beside the icon; the pop-up decides how wide the
  // rows are.
  Vec2 _content_min_size(float width) const override {
    const float icon_w = usable(icon) ? icon_max_width + ICON_GAP : 0.0f;
    return Vec2(_pads().x + icon_w, Button::_content_min_size(width).y);
  }
  void _draw(Canvas& c) const override {
    _draw_frame(c);
    const Rect2 room = draw_icon(c, _inner_rect(), icon, icon_max_width, enabled());
    c.text_fitted(room, text, _font_size(), _text_color(), align, VAlign::MIDDLE, _font());
  }

 private:
  OptionPopup& _popup;
  int _index;
};

// The full-window layer of an open pop-up: the framed list of rows, and
// around it a catcher that closes the pop-up on a click outside.
class OptionPopup : public Control {
 public:
  explicit OptionPopup(OptionList& list) : _list(&list) {
    name = "OptionPopup";
    mouse_filter = MouseFilter::STOP;
    set_preset(AnchorPreset::FULL_RECT);
    StyleBox fs;
    fs.bg = list.theme().panel.bg.with_alpha(0.97f);
    fs.border = list.theme().accent;
    fs.set_border(1.0f);
    fs.set_margins(4.0f, 4.0f, 4.0f, 4.0f);
    _frame = add_new<Panel>(fs);
    _scroll = _frame->add_new<ScrollContainer>();
    _rows = _scroll->add_new<VBox>();
    _rows->separation = 2.0f;
    const float row_h = list.custom_min_size.y;
    for (int i = 0; i < static_cast<int>(list.items().size()); ++i) {
      auto* r = _rows->add_new<OptionRow>(*this, i, list.items()[static_cast<size_t>(i)]);
      r->name = "row " + std::to_string(i);
      r->custom_min_size = Vec2(0.0f, row_h);
      r->font_size = list.font_size;
      r->icon = list.icon(i);
      r->icon_max_width = list.icon_max_width;
      r->set_enabled(!list.item_disabled(i));
      if (i == list.selected()) r->text_color = list.theme().accent;
      r->pressed.connect([this, i] { choose(i); });
    }
  }

  Button* row(int i) const {
    return i >= 0 && static_cast<size_t>(i) < _rows->child_count() ? dynamic_cast<Button*>(_rows->child(static_cast<size_t>(i)))
                                                                    : nullptr;
  }
  int row_count() const { return static_cast<int>(_rows->child_count()); }

  // The next row that can be chosen from `from` in steps of `by`; `from`
  // itself when there is none.
  int neighbour(int from, int by) const {
    for (int i = from + by; i >= 0 && i < row_count(); i += by)
      if (row(i)->enabled()) return i;
    return from;
  }

  void choose(int i) {
    OptionList* list = _list.get();
    if (!list) return;
    list->close_popup();
    list->_choose(i);
  }
  void close() {
    if (OptionList* list = _list.get()) list->close_popup();
  }

  bool _on_pointer(const UiEvent& e) override {
    if (e.type != UiEvent::Type::POINTER_DOWN) return false;
    if (!_frame->rect().contains(e.pos)) close();
    return true;
  }

 protected:
  // Under the list, at least as wide as it and as wide as its longest row
  // where the window allows, moved up and left to stay inside the window.
  void _layout_children() override {
    OptionList* list = _list.get();
    const Rect2 area = rect();
    const Rect2 at = list ? list->rect() : area;
    const Vec2 margins = _frame->effective_style().margins_size();
    const float room = std::max(0.0f, area.size.y - 2.0f * POPUP_MARGIN);
    const float want = _rows->min_size(at.size.x).y + margins.y;
    const float h = std::min(want, room);
    float rows_w = 0.0f;
    for (int i = 0; i < row_count(); ++i)
      if (auto* r = dynamic_cast<OptionRow*>(row(i))) rows_w = std::max(rows_w, r->whole_width());
    const float bar = want > room ? theme().scrollbar_width : 0.0f;
    const float widest = std::max(0.0f, area.size.x - 2.0f * POPUP_MARGIN);
    const float w = std::max(at.size.x, std::min(rows_w + margins.x + bar, widest));
    float left = at.pos.x;
    if (w > at.size.x) left = std::max(std::min(left, area.right() - POPUP_MARGIN - w), area.left() + POPUP_MARGIN);
    float top = std::min(at.bottom(), area.bottom() - POPUP_MARGIN - h);
    top = std::max(top, area.top() + POPUP_MARGIN);
    _place(_frame, Rect2(Vec2(left, top), Vec2(w, h)));
  }

 private:
  ControlRef<OptionList> _list;
  Panel* _frame = nullptr;
  ScrollContainer* _scroll = nullptr;
  VBox* _rows = nullptr;
};

bool OptionRow::_on_nav(UiNav n) {
  switch (n) {
    case UiNav::UP:
    case UiNav::PREVIOUS:
    case UiNav::DOWN:
    case UiNav::NEXT: {
      const int by = (n == UiNav::UP || n == UiNav::PREVIOUS) ? -1 : 1;
      if (UiRoot* ui = ui_root()) ui->request_focus(_popup.row(_popup.neighbour(_index, by)));
      return true;
    }
    case UiNav::LEFT:
    case UiNav::RIGHT:
      return true;
    case UiNav::BACK:
      _popup.close();
      return true;
    case UiNav::ACCEPT:
      return Button::_on_nav(n);
  }
  return false;
}

OptionList::OptionList(std::string l, std::vector<std::string> items, int sel)
    : label(std::move(l)), _items(std::move(items)) {
  select(sel);
}

OptionList::~OptionList() {
  // Freed with its screen: its pop-up goes too. When the whole tree is torn
  // down the pop-up goes with it and must not be touched.
  for (const Control* c = this; c; c = c->parent())
    if (c->is_queued_for_deletion()) {
      if (Control* p = _popup.get()) p->queue_free();
      break;
    }
}

void OptionList::_activate() {
  if (use_popup) open_popup();
  else _step(1);
}

void OptionList::open_popup() {
  if (_popup || _items.empty()) return;
  UiRoot* ui = ui_root();
  if (!ui) return;
  // The top-most container holding the list, so the pop-up shows and hides
  // with it and draws above its siblings.
  Control* host = this;
  while (host->parent() && host->parent() != &ui->root()) host = host->parent();
  if (!host->parent()) return;
  auto* p = host->add_new<OptionPopup>(*this);
  _popup = ControlRef<Control>(p);
  const int first = item_disabled(_selected) ? p->neighbour(-1, 1) : _selected;
  if (Button* r = p->row(first)) ui->request_focus(r);
}

void OptionList::close_popup() {
  Control* p = _popup.get();
  if (!p) return;
  p->queue_free();
  _popup.reset();
  if (UiRoot* ui = ui_root()) ui->request_focus(this);
}

Button* OptionList::popup_row(int index) const {
  auto* p = dynamic_cast<OptionPopup*>(_popup.get());
  return p ? p->row(index) : nullptr;
}

void OptionList::_choose(int index) {
  if (index < 0 || index >= static_cast<int>(_items.size()) || item_disabled(index) || index == _selected) return;
  _selected = index;
  _refresh_text();
  item_selected.emit(_selected);
  pressed.emit();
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

bool OptionList::_has_icons() const {
  return std::any_of(_icons.begin(), _icons.end(), [](const ImageHandle& i) { return usable(i); });
}

Vec2 OptionList::_content_min_size(float width) const {
  const Vec2 plain = Button::_content_min_size(width);
  if (!_has_icons()) return plain;
  return Vec2(_pads().x + icon_max_width + ICON_GAP, plain.y);
}

void OptionList::_draw(Canvas& c) const {
  if (!_has_icons()) {
    Button::_draw(c);
    return;
  }
  _draw_frame(c);
  const Rect2 room = draw_icon(c, _inner_rect(), icon(_selected), icon_max_width, enabled());
  c.text_fitted(room, text, _font_size(), _text_color(), align, VAlign::MIDDLE, _font());
}

}  // namespace quorl
